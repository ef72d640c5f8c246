/*
 * Checks how typed hex text becomes a Modbus frame and what comes back for it. The text is turned
 * into bytes, a two-byte CRC is appended, the frame goes out over the simulated port, and the
 * reply is shown as hex or as "No Response". The port's transcript gives the bytes actually sent,
 * as line settings, a bar and the data. The last test runs the same path through the panel's
 * button and its counters.
 */
#include "link/Link.h"
#include "mainwindow/ModbusPanel.h"
#include "mainwindow/ModbusSend.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

TEST(ModbusSend, FrameTextToBytes)
{
    struct Case { const char* text; const char* hex; };
    // Blanks drop out before the digits are paired, so the grouping typed by the user does not
    // matter.
    const Case cases[] = {
        {"01 46 30 00", "01463000"},
        {"0146 3000", "01463000"},
        {"01463000", "01463000"},
        {"0a", "0a"},
        {"", ""},
        {"ABC", "ab0c"},      // length 3: the single last character is a byte of its own
        {"A", ""},            // length 1: it is dropped
        {"ABCDE", "abcd"},    // length 5: dropped
        {"G1", "00"},         // a pair that starts with no hex digit
        {"1G", "01"},         // reading stops at the first non-hex character
        {" f F ", "ff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zr::modbusMessageBytes(c.text).toHex(), QByteArray(c.hex)) << c.text;
}

// A new host for each test, so transcripts, modules and waiting input never carry over.
struct ModbusSendOnBus : ::testing::Test {
    simtest::SimHost sim;
    zr::SerialPort& port() { return sim.host.port(); }
};

TEST_F(ModbusSendOnBus, SendsFrameWithCrcAndShowsReply)
{
    sim.add("6417M", 1, 9600, false, 1);
    const zr::ModbusSendResult r = zr::ModbusSend(port(), "01 46 30 00", 50);
    EXPECT_EQ(sim.port().transcript(), QStringList{"9600,n,8,1|hex:01 46 30 00 F4 0D"});
    EXPECT_EQ(r.crc0, "F4");
    EXPECT_EQ(r.crc1, "0D");
    EXPECT_TRUE(r.answered);
    // This module's reply repeats the request, so the text alone cannot tell a reply from an echo;
    // answered is checked as well.
    EXPECT_EQ(r.display, "01 46 30 00 F4 0D ");
    EXPECT_TRUE(port().isOpen());
    // The send leaves the port in binary mode.
    EXPECT_EQ(port().inputMode(), zr::InputMode::Binary);
}

TEST_F(ModbusSendOnBus, EmptyTextSendsCrcAlone)
{
    const zr::ModbusSendResult r = zr::ModbusSend(port(), "", 0);
    // With no data the CRC keeps its start value FFFF, so both bytes are FF.
    EXPECT_EQ(sim.port().transcript(), QStringList{"9600,n,8,1|hex:FF FF"});
    EXPECT_EQ(r.crc0, "FF");
    EXPECT_EQ(r.crc1, "FF");
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.display, "No Response");
}

TEST_F(ModbusSendOnBus, InputWaitingBeforeTheSendIsNotTakenForTheReply)
{
    sim.add("6417", 1);
    port().open();
    zr::sendCommand(port(), "$01M", false);
    // Makes sure the module's answer to $01M is already waiting; otherwise the test could pass
    // without any old input to discard.
    ASSERT_TRUE(port().waitForInput(zrtest::kGuardMs));
    const zr::ModbusSendResult r = zr::ModbusSend(port(), "01 46 30 00", 20);
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.display, "No Response");
}

TEST_F(ModbusSendOnBus, RefusesMoreThan127Bytes)
{
    // 256 digits make 128 bytes, one too many, and are refused before anything is sent; 254 digits
    // make 127 and pass.
    EXPECT_THROW(zr::ModbusSend(port(), QString(256, u'0'), 0), std::length_error);
    EXPECT_TRUE(sim.port().transcript().isEmpty());
    EXPECT_NO_THROW(zr::ModbusSend(port(), QString(254, u'0'), 0));
}

TEST_F(ModbusSendOnBus, PanelCountsAnsweredAndUnansweredSends)
{
    sim.add("6417M", 1, 9600, false, 1);
    zr::ModbusPanel panel(sim.host);
    auto* send = panel.findChild<QPushButton*>("b_Send");
    auto* text = panel.findChild<QLineEdit*>("txtSendM");
    auto* reply = panel.findChild<QPlainTextEdit*>("txtReceive");
    ASSERT_TRUE(send && text && reply);

    QTest::mouseClick(send, Qt::LeftButton);  // the design text "01 46 30 00"
    EXPECT_EQ(reply->toPlainText(), "01 46 30 00 F4 0D ");
    EXPECT_EQ(panel.findChild<QLineEdit*>("txtSendMCRC(0)")->text(), "F4");
    EXPECT_EQ(panel.findChild<QLineEdit*>("txtSendMCRC(1)")->text(), "0D");

    text->setText("02 46 30 00");  // nobody at 02
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(reply->toPlainText(), "No Response");
    // One answered and one unanswered click leave each counter at 1.
    EXPECT_EQ(panel.findChild<QLineEdit*>("ok")->text(), "1");
    EXPECT_EQ(panel.findChild<QLineEdit*>("Error")->text(), "1");

    panel.SendModbus4630("01");
    // Unlike a bare ModbusSend, this call puts the port back in text mode.
    EXPECT_EQ(port().inputMode(), zr::InputMode::Text);
    EXPECT_EQ(sim.port().transcript().last(), "9600,n,8,1|hex:01 46 30 00 F4 0D");
}

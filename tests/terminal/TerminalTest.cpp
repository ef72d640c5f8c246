// The command terminal against the simulated bus: the frames on the line, the
// reply box and the log.
#include "link/Link.h"
#include "mainwindow/Terminal.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Fixture that joins a simulated bus, a recorder of message boxes and the terminal under test. The
// terminal is built on the bus's host, so it is declared last: built after the bus and destroyed
// before it. Tests add modules to the bus, drive the controls by object name inside open, and then
// compare the port's transcript with the terminal's log.
class TerminalTest : public ::testing::Test {
protected:
    template <class W = QWidget>
    W* control(const QString& name)
    {
        auto* w = term.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const char* name) { return control<QLineEdit>(name)->text(); }
    void check(const char* option) { control<QRadioButton>(option)->setChecked(true); }

    // Types the command and clicks Run.
    void send(const QString& command)
    {
        control<QLineEdit>("txtSend")->setText(command);
        control<QPushButton>("Command1")->click();
    }

    // Shows the terminal modally and runs `drive` while it is open.
    void open(const std::function<void()>& drive)
    {
        // The hook has to exist before showModal, which runs it while the dialog is open; it goes
        // out of scope with this call, so each open brings its own.
        zr::ScopedModalHook hook([&](QDialog&) { drive(); });
        zr::showModal(term);
    }

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    Terminal term{sim.host};
};

TEST_F(TerminalTest, AsciiCommandAndItsReply)
{
    sim.add("6417", 1);
    open([&] {
        EXPECT_TRUE(sim.port().isOpen());  // showing the terminal opened the port
        send("$01M");
        send("$02M");  // nobody at 2
    });
    // Each transcript entry is the port's settings, a bar, and what was sent; an ASCII command
    // goes out with a carriage return added.
    EXPECT_EQ(sim.port().transcript(), (QStringList{"9600,n,8,1|$01M\r", "9600,n,8,1|$02M\r"}));
    EXPECT_EQ(text("txtReceive"), "No Response!");
    // The reply keeps its own \r and the log ends the entry with \r\n, hence \r\r\n. The text box
    // takes these as two line breaks, which shows as a blank line.
    EXPECT_EQ(term.log(), "--> $01M\r\n!016417\r\r\n--> $02M\r\nNo Response!\r\n");
    EXPECT_EQ(control<QPlainTextEdit>("txtMsg")->toPlainText(), "--> $01M\n!016417\n\n--> $02M\nNo Response!\n");
    EXPECT_EQ(sim.port().inputMode(), zr::InputMode::Text);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TerminalTest, ChecksumCoversTheTrimmedCommand)
{
    sim.add("6417", 1, 9600, true);
    open([&] {
        check("optCheckyes");
        send("  $01M ");
        EXPECT_EQ(text("txtReceive"), zr::AddChecksum("!016417") + "\r");
        // An empty command still goes out; its checksum is the single digit 0, not 00.
        send("");
    });
    // The module answers only a valid checksum: the one over the characters sent.
    EXPECT_EQ(sim.port().transcript(), (QStringList{"9600,n,8,1|$01MD2\r", "9600,n,8,1|0\r"}));
    // The log keeps the command as typed, blanks included, while the frame carries the trimmed
    // one. The sum of "$01M" is 24+30+31+4D = D2 in hex; the three blanks would have made it 32.
    EXPECT_TRUE(term.log().startsWith("-->   $01M \r\n!016417"));
}

TEST_F(TerminalTest, BaudAndParityOfTheChoicesAreSetBeforeEachFrame)
{
    sim.add("6417", 1, 38400);
    // Differs from the 9600 the list shows, so the first frame tells whether the port's settings
    // were left alone or replaced by the list's entry.
    sim.port().setSettings("19200,n,8,1");
    open([&] {
        auto* baud = control<QComboBox>("cmbBaudrate");
        EXPECT_EQ(baud->currentText(), "9600");
        baud->setEditText("1234");  // typed, no entry of the list: the port keeps its settings
        send("$01M");
        baud->setCurrentIndex(5);
        send("$01M");
        check("optEven");
        check("optModbusOn");
        send("01 04 00 00 00 08");
        check("optOdd");
        check("optModbusOff");
        send("$01M");
    });
    EXPECT_EQ(sim.port().transcript(),
              (QStringList{"19200,n,8,1|$01M\r", "38400,n,8,1|$01M\r", "38400,e,8,1|hex:01 04 00 00 00 08 F1 CC",
                           "38400,o,8,1|$01M\r"}));
    // The module listens at 38400, so the frame at 19200 gets no answer and the next one does.
    EXPECT_TRUE(term.log().startsWith("--> $01M\r\nNo Response!\r\n--> $01M\r\n!016417\r\r\n"));
}

TEST_F(TerminalTest, ModbusFrameWithCrcAndTheReplyInHex)
{
    sim.add("6417M", 1, 9600, false, 1);
    open([&] {
        check("optModbusOn");
        control<QLineEdit>("txtTimeOut")->setText("20");
        send("01 46 30 00");
        EXPECT_EQ(text("txtReceive"), "01 46 30 00 F4 0D ");
        EXPECT_EQ(text("txtSendMCRC(0)"), "F4");
        EXPECT_EQ(text("txtSendMCRC(1)"), "0D");
        // Blanks need not fall between bytes: the digits are paired across the uneven groups into
        // 01 04 00 00 00 08.
        send("0104 000000 08");
        EXPECT_EQ(text("txtReceive"), "No Response");
        EXPECT_EQ(text("txtSendMCRC(0)"), "F1");
        EXPECT_EQ(text("txtSendMCRC(1)"), "CC");
        send("");  // the CRC of no bytes alone
    });
    // The Modbus CRC starts at FFFF, and with no bytes to work on it stays there, so the empty
    // command sends FF FF.
    EXPECT_EQ(sim.port().transcript(),
              (QStringList{"9600,n,8,1|hex:01 46 30 00 F4 0D", "9600,n,8,1|hex:01 04 00 00 00 08 F1 CC",
                           "9600,n,8,1|hex:FF FF"}));
    // One answered frame against two without a reply: the read and the bare CRC.
    EXPECT_EQ(text("ok"), "1");
    EXPECT_EQ(text("Error"), "2");
    EXPECT_EQ(sim.port().inputMode(), zr::InputMode::Text);
    EXPECT_TRUE(term.log().startsWith("--> 01 46 30 00\r\n01 46 30 00 F4 0D \r\n--> 0104 000000 08\r\nNo Response\r\n"));
}

TEST_F(TerminalTest, RefusesWhatCannotBeSentAsOneFrame)
{
    struct Case {
        const char* what;
        bool modbus;
        QString command;
    };
    const Case cases[] = {
        {"control character", false, QString("$01M") + QChar(0x0D) + "$02M"},
        {"tab", false, "$01\tM"},
        {"beyond ASCII", false, QString("$01M") + QChar(0xE9)},
        {"not hex", true, "01 0G"},
        {"half a byte", true, "01 4"},
        {"more than 127 bytes", true, QString("01 ").repeated(128)},
    };
    sim.add("6417", 1);
    open([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Cleared for each case, so the count of one below belongs to this command alone.
            boxes.clear();
            check(c.modbus ? "optModbusOn" : "optModbusOff");
            send(c.command);
            // Inside the lambda a failed ASSERT leaves only the lambda; the checks after open
            // still run.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].title, "Error message!");
        }
        check("optModbusOn");
        send(QString("01 ").repeated(127));  // the longest frame still goes
    });
    // Only the longest frame reached the line; none of the refused commands did.
    ASSERT_EQ(sim.port().transcript().size(), 1);
    // 127 bytes and 2 of CRC make 129, each two digits and a blank except the last: 129 * 3 - 1 =
    // 386 characters after the prefix.
    EXPECT_EQ(sim.port().transcript()[0].size(), QString("9600,n,8,1|hex:").size() + 129 * 3 - 1);
    EXPECT_TRUE(term.log().startsWith("--> 01 01"));
}

TEST_F(TerminalTest, TypedLettersBecomeCapitalsAndEnterRunsOnce)
{
    sim.add("6417", 1);
    open([&] {
        auto* box = control<QLineEdit>("txtSend");
        box->setFocus();
        QTest::keyClicks(box, "$01m");
        EXPECT_EQ(box->text(), "$01M");
        QTest::keyClick(box, Qt::Key_Return);
    });
    // A single entry shows that Return ran the command once, without a click on Run.
    EXPECT_EQ(sim.port().transcript(), QStringList{"9600,n,8,1|$01M\r"});
}

TEST_F(TerminalTest, RunDuringAnExchangeIsIgnored)
{
    sim.add("6417", 1);
    open([&] {
        // A second Run arrives while the first exchange waits for its reply.
        QTimer::singleShot(0, &term, [&] { control<QPushButton>("Command1")->click(); });
        send("$01M");
    });
    // One frame and one log entry: the second click is dropped, not kept for later.
    EXPECT_EQ(sim.port().transcript(), QStringList{"9600,n,8,1|$01M\r"});
    EXPECT_EQ(term.log(), "--> $01M\r\n!016417\r\r\n");
}

TEST_F(TerminalTest, FailedActivationHidesAndKeepsTheLog)
{
    sim.add("6417", 1);
    // This first showing gives the log something to lose and creates the native window that is
    // watched below.
    open([&] { send("$01M"); });
    const QString log = term.log();
    ASSERT_FALSE(log.isEmpty());

    // The port must be closed first, so that the next showing has to open it and meets the
    // failure.
    sim.port().close();
    sim.port().setOpenFails(true);
    // Never on the screen, not even for an instant: a busy window manager
    // may leave a window there that the program took back at once.
    QWindow* onScreen = term.windowHandle();
    ASSERT_NE(onScreen, nullptr);
    bool shown = false;
    // The flag only ever turns true, so a window shown and hidden again between two checks is
    // still caught.
    const QMetaObject::Connection watch = QObject::connect(onScreen, &QWindow::visibleChanged, &term,
                                                           [&shown](bool visible) { shown = shown || visible; });
    open([&] {
        QCoreApplication::processEvents();
        EXPECT_FALSE(term.isVisible());
    });
    EXPECT_FALSE(shown) << "the terminal went on the screen";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error!!");
    EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Warning);
    EXPECT_FALSE(boxes.boxes[0].text.isEmpty());
    // A failed activation hides the terminal without unloading it, which is why its log survives.
    EXPECT_FALSE(term.unloaded());
    EXPECT_EQ(term.log(), log);

    // The port opens again: so does the terminal, on the screen.
    sim.port().setOpenFails(false);
    open([&] { EXPECT_TRUE(term.windowHandle() && term.windowHandle()->isVisible()); });
    // The watch is still connected, so this also proves that it would have noticed the window in
    // the failed showing.
    EXPECT_TRUE(shown);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    QObject::disconnect(watch);
}

TEST_F(TerminalTest, VanishedPortIsReported)
{
    sim.add("6417", 1);
    open([&] {
        sim.port().setVanished(true);
        send("$01M");
        check("optModbusOn");
        send("01 46 30 00");
    });
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, "Error!!");
    EXPECT_EQ(boxes.boxes[1].title, "Error!!");
    // A command that meets a vanished port leaves no trace in the log, in either protocol.
    EXPECT_TRUE(term.log().isEmpty());
}

TEST_F(TerminalTest, ExitAndTitleBarUnloadEscDoesNot)
{
    open([&] {
        // A plain QDialog is rejected, and so hidden, by Esc; the terminal must stay open.
        QTest::keyClick(&term, Qt::Key_Escape);
        EXPECT_TRUE(term.isVisible());
        EXPECT_FALSE(term.unloaded());
        control<QPushButton>("Command2")->click();
        EXPECT_FALSE(term.isVisible());
    });
    EXPECT_TRUE(term.unloaded());

    // The first terminal is already unloaded, so closing by the title bar is tried on a fresh one.
    Terminal other(sim.host);
    zr::ScopedModalHook hook([&](QDialog& d) { d.close(); });
    zr::showModal(other);
    EXPECT_TRUE(other.unloaded());
}

}  // namespace

namespace {

// Of the "Module Config:" frame only the caption is bold: the four frames
// inside it, their captions and their controls are in the window's font.
TEST_F(TerminalTest, OnlyTheModuleConfigCaptionIsBold)
{
    QGroupBox* config = nullptr;
    for (QGroupBox* g : term.findChildren<QGroupBox*>())
        if (g->title() == "Module Config:")
            config = g;
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->font().bold());
    const QList<QWidget*> inside = config->findChildren<QWidget*>();
    QStringList captions;
    for (QGroupBox* g : config->findChildren<QGroupBox*>())
        captions << g->title();
    EXPECT_EQ(captions, (QStringList{"Baud Rate:", "Protocol:", "Parity Check:", "Check Sum:"}));
    // Keeps the loop below from passing on an almost empty frame.
    ASSERT_GE(inside.size(), 12);
    // Qt hands a parent's font down to its children, so the bold set on the frame would spread to
    // these widgets unless their own font sets it back.
    for (QWidget* w : inside) {
        if (w->window() != &term)
            continue;  // a list's popup is a window of its own
        SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
        EXPECT_FALSE(w->font().bold());
        EXPECT_EQ(w->font().family(), term.font().family());
        EXPECT_EQ(w->font().pointSizeF(), term.font().pointSizeF());
    }
}

}  // namespace

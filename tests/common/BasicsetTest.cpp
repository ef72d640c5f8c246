// The basic settings dialog against a simulated module: what it sends, what
// it shows, and what it does to the result row.
#include "dialogs/common/Basicset.h"
#include "link/Crc16.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using dlgtest::click;
using dlgtest::textOf;

// For a new name or address only; a new baud rate or checksum setting gives kReboot.
const QString kSuccess = "You successfully changed the configuration settings!";
const QString kReboot = "You successfully changed the configuration settings! Please reboot the module";
// The two blanks at the end are part of the text compared.
const QString kInit = "Sorry! To change the baudrate & data format, You should be INIT to GND first!  ";
const QString kCantFind = "Can't find this module, please research again!";

// An entry of the port's transcript: line settings, "|", the frame and its CR, as in
// "9600,n,8,1|$0A2\r".
QString basicsetLine(const QString& frame, const QString& settings = "9600,n,8,1")
{
    return settings + "|" + frame + "\r";
}

// Holds a simulated host, the recorded message boxes and the script that acts while a dialog is
// open. A test adds a module, which also selects its row, and then opens either `dlg` or a dialog
// of its own.
class BasicsetTest : public ::testing::Test {
protected:
    // A module of no family of its own at address 10 (row 1 of the grid).
    sim::Module& add(int address = 10, bool checksum = false, int ff = 0x0A)
    {
        sim::Module& m = sim.add("6050", address, 9600, checksum);
        // The dialog takes the type code from the module's reply and sends it back in the
        // configuration frame, where it is the third pair: "%0A0A0D060A".
        m.setTypeCode("0D");
        m.setDataFormat(ff);
        sim.select(m);
        return m;
    }

    // Opens the dialog modally and runs `whileOpen` once its first activation
    // has ended.
    void run(const std::function<void()>& whileOpen) { dlgtest::runDialog(modals, dlg, whileOpen); }

    // Lets the cases of a loop share one fixture: modules, port state, transcript and boxes of the
    // case before must not reach the next.
    void clearBus()
    {
        for (sim::Module* m : sim.bus.modules())
            sim.bus.remove(m);
        sim.host.lineRecord().forget();  // a bus of its own
        // Undoes the case in which the port cannot be opened.
        sim.port().setOpenFails(false);
        // Closed, so that the next dialog has to open the port itself and a failing open can show.
        if (sim.port().isOpen())
            sim.port().close();
        sim.port().clearTranscript();
        boxes.clear();
    }

    // The cells of a grid row in column order: address, name, protocol, baud rate, checksum, line
    // format, description.
    QStringList row(int r = 1)
    {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << sim.host.rows().cell(r, c);
        return cells;
    }

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;
    // Declared last, so it is destroyed first, while the host it was built on still exists.
    zr::Basicset dlg{sim.host};
};

// The panel is filled from two sources, the selected row and the reply to "$0A2". Until that reply
// is in, the Setting button must be disabled.
TEST_F(BasicsetTest, ActivationReadsTheModuleAndFillsThePanel)
{
    add(10, false, 0x8A);
    // Starts as true, so the check after the dialog also fails if the script never ran.
    bool settingBeforeRead = true;
    modals.on("Basicset", [&](QDialog&) {
        // Taken before the wait below, while the read has not finished.
        settingBeforeRead = dlgtest::isEnabled(dlg, "cmdset");
        ASSERT_TRUE(dlgtest::waitActivations(dlg, 1));
        EXPECT_EQ(dlg.windowTitle(), "6050  configuration");
        EXPECT_EQ(textOf(dlg, "lblstatus(0)"), "6050");
        EXPECT_EQ(textOf(dlg, "lblstatus(1)"), "10[A]");
        EXPECT_EQ(textOf(dlg, "lblstatus(2)"), "9600");
        EXPECT_EQ(textOf(dlg, "lblstatus(3)"), "Disable");
        EXPECT_EQ(textOf(dlg, "txtname(0)"), "6050");
        EXPECT_EQ(textOf(dlg, "cmbID"), "10");
        EXPECT_EQ(textOf(dlg, "cmbBaudrate"), "9600");
        EXPECT_EQ(textOf(dlg, "cmbChecksum"), "Disable");
        // Label i shows bit i, so the joined text has the lowest bit first, the reverse of the
        // usual notation.
        QStringList bits;
        for (int i = 0; i < 8; ++i)
            bits << textOf(dlg, QString("lblDataformat(%1)").arg(i));
        EXPECT_EQ(bits.join(""), "01010001");  // 8A, bit 0 first
        EXPECT_EQ(textOf(dlg, "fixID"), "50");
        EXPECT_TRUE(dlgtest::isEnabled(dlg, "cmdset"));
        EXPECT_TRUE(dlgtest::isEnabled(dlg, "cmdexit"));
        // Esc does not close a module dialog.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
    });
    zr::showModal(dlg);
    EXPECT_FALSE(settingBeforeRead);
    EXPECT_EQ(sim.port().transcript(), QStringList{basicsetLine("$0A2")});
    EXPECT_TRUE(boxes.boxes.empty());
}

// Whatever the cause, a failed activation ends in one warning and a closed dialog. A module that
// is silent or refuses costs one frame; a row text that cannot be used, or a port that does not
// open, is noticed before anything is sent.
TEST_F(BasicsetTest, ActivationFailuresCloseTheDialog)
{
    struct Case {
        const char* what;
        // Spoils the module, the selected row or the port.
        std::function<void(sim::Module&)> spoil;
        QStringList frames;
    };
    const Case cases[] = {
        {"module silent", [](sim::Module& m) { m.setNoReply(true); }, {basicsetLine("$0A2")}},
        {"refusal", [](sim::Module& m) { m.setGarbleWith([](const QByteArray&) { return QByteArray("?0A\r"); }); },
         {basicsetLine("$0A2")}},
        {"checksum text unknown", [this](sim::Module&) { sim.host.selected.tosetupchecksum = "Yes"; }, {}},
        {"address without bracket", [this](sim::Module&) { sim.host.selected.tosetupID = "10"; }, {}},
        {"address above FF", [this](sim::Module&) { sim.host.selected.tosetupID = "300[12C]"; }, {}},
        {"port cannot be opened", [this](sim::Module&) { sim.port().setOpenFails(true); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearBus();
        // add() runs first and selects the row, so the spoilt text is not overwritten by the
        // selection.
        c.spoil(add());
        // Built after the spoiling, a new one for each case.
        zr::Basicset d(sim.host);
        // Nothing to do while it is open: the dialog has to end by itself.
        dlgtest::runDialog(modals, d, [] {});
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.configurationRead());
        EXPECT_EQ(sim.port().transcript(), c.frames);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Note!");
        EXPECT_EQ(boxes.boxes[0].text, kCantFind);
        EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Warning);
    }
}

// The name is written first and the configuration second, both to the old address, even if only
// one thing was changed. Box and row then follow what was accepted.
TEST_F(BasicsetTest, AcceptedSettingRewritesTheRowAndHides)
{
    struct Case {
        const char* what;
        bool checksum;  // the module's present setting
        // The format byte the module reports; its bit 40 tells that the checksum is on.
        int ff;
        std::function<void(zr::Basicset&)> choose;
        QStringList frames;  // after the activation's read
        QString box;
        QStringList row;
    };
    // For address 20 the frame is "%0A140D060A": old address 0A, new 14, type code 0D, baud code
    // 06, format 0A. Switching the checksum changes only bit 40 of the format, 00 to 40 or C2 to
    // 82, while the frame itself is still framed the way the module listens at that moment: with
    // C2 both frames carry a sum, 09 and 4B.
    const Case cases[] = {
        {"name only", false, 0x0A, [](zr::Basicset& d) { dlgtest::setText(d, "txtname(0)", "ABC"); },
         {basicsetLine("~0AOABC"), basicsetLine("%0A0A0D060A")}, kSuccess,
         {"10[A]", "ABC", "ASCII", "9600", "Disable", "n,8,1", ""}},
        {"new address", false, 0x0A, [](zr::Basicset& d) { dlgtest::choose(d, "cmbID", "20"); },
         {basicsetLine("~0AO6050"), basicsetLine("%0A140D060A")}, kSuccess,
         {"20[14]", "6050", "ASCII", "9600", "Disable", "n,8,1", ""}},
        {"new baud rate", false, 0x0A, [](zr::Basicset& d) { dlgtest::choose(d, "cmbBaudrate", "19200"); },
         {basicsetLine("~0AO6050"), basicsetLine("%0A0A0D070A")}, kReboot,
         {"10[A]", "6050", "ASCII", "19200", "Disable", "n,8,1", ""}},
        {"checksum on: new bit, old framing", false, 0x00,
         [](zr::Basicset& d) { dlgtest::choose(d, "cmbChecksum", "Enable"); },
         {basicsetLine("~0AO6050"), basicsetLine("%0A0A0D0640")}, kReboot,
         {"10[A]", "6050", "ASCII", "9600", "Enable", "n,8,1", ""}},
        {"checksum off: framed with the checksum", true, 0xC2,
         [](zr::Basicset& d) { dlgtest::choose(d, "cmbChecksum", "Disable"); },
         {basicsetLine("~0AO605009"), basicsetLine("%0A0A0D06824B")}, kReboot,
         {"10[A]", "6050", "ASCII", "9600", "Disable", "n,8,1", ""}},
        {"a name the catalogue knows", false, 0x0A, [](zr::Basicset& d) { dlgtest::setText(d, "txtname(0)", "7521"); },
         {basicsetLine("~0AO7521"), basicsetLine("%0A0A0D060A")}, kSuccess,
         {"10[A]", "7521", "ASCII", "9600", "Disable", "n,8,1", "Addressable RS232*1 to RS485 converter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearBus();
        sim::Module& m = add(10, c.checksum, c.ff);
        // INIT grounded, since the module refuses a new baud rate without it.
        m.setInit(true);
        zr::Basicset d(sim.host);
        dlgtest::runDialog(modals, d, [&] {
            c.choose(d);
            click(d, "cmdset");
            // Checked inside the script: the dialog is hidden by the time the click returns.
            EXPECT_FALSE(d.isVisible());
        });
        // The activation's read carries the sum C7 when the module's checksum is on.
        QStringList expected{basicsetLine(c.checksum ? "$0A2C7" : "$0A2")};
        expected << c.frames;
        EXPECT_EQ(sim.port().transcript(), expected);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Note!");
        EXPECT_EQ(boxes.boxes[0].text, c.box);
        EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Information);
        // The last cell follows the name: "7521" is in the catalogue and brings its description,
        // "ABC" leaves the cell empty.
        EXPECT_EQ(row(), c.row);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

// A row rate that is none of the eight: the list shows the rate the module
// reports, and the Setting writes that one, never a default.
TEST_F(BasicsetTest, UnknownBaudTextLeavesListAndPort)
{
    sim.select(sim.add("6050", 10, 19200));
    sim.host.selected.tosetupbaudrate = "fast";
    // The row's text names no rate, so the port is set by hand to the one the module listens at.
    sim.port().setSettings("19200,n,8,1");
    run([&] {
        EXPECT_EQ(textOf(dlg, "cmbBaudrate"), "19200");
        click(dlg, "cmdset");
    });
    EXPECT_TRUE(dlg.configurationRead());
    // The read, the name and the configuration; the last of them is examined below.
    ASSERT_EQ(sim.port().transcript().size(), 3);
    EXPECT_EQ(sim.port().transcript()[0], basicsetLine("$0A2", "19200,n,8,1"));
    const QString write = sim.port().transcript()[2];
    EXPECT_TRUE(write.startsWith("19200,n,8,1|%0A0A")) << write.toStdString();
    // Skips the two characters of the type code after "%0A0A"; the next two are the baud code.
    EXPECT_EQ(write.mid(QString("19200,n,8,1|%0A0A").size() + 2, 2), "07") << write.toStdString();  // 19200
}

// A row rate that is none of the eight, and a configuration whose baud code
// is none either (or no configuration at all): the list shows no rate and
// the Setting asks for one before it sends anything.
TEST_F(BasicsetTest, BaudRateNobodyReportedIsNotWritten)
{
    sim::Module& m = add();
    // A well-formed reply: address 0A, type code 00, baud code 99, format 0A. Only the 99 matches
    // no rate.
    m.setGarbleWith([](const QByteArray&) { return QByteArray("!0A00990A\r"); });
    sim.host.selected.tosetupbaudrate = "fast";
    run([&] {
        EXPECT_EQ(static_cast<QComboBox*>(dlgtest::find(dlg, "cmbBaudrate"))->currentIndex(), -1);
        click(dlg, "cmdset");
        // The dialog stays open for the choice to be made, so the script has to leave by the exit
        // button.
        EXPECT_TRUE(dlg.isVisible());
        click(dlg, "cmdexit");
    });
    EXPECT_EQ(sim.port().transcript(), QStringList{basicsetLine("$0A2")});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error message!");
    EXPECT_EQ(boxes.boxes[0].text, "Sorry! The module's baud rate is unknown, please choose the baud rate first!");
}

TEST_F(BasicsetTest, GarbledTypeCodeIsNotSentBack)
{
    sim::Module& m = add();
    // "#Z" stands where the two hex digits of the type code belong. That code would go back to the
    // module in the configuration frame, so with this reply neither the name nor the configuration
    // is written.
    m.setGarbleWith([](const QByteArray&) { return QByteArray("!0A#Z060A\r"); });
    run([&] { click(dlg, "cmdset"); });
    EXPECT_EQ(sim.port().transcript(), QStringList{basicsetLine("$0A2")});
    EXPECT_EQ(boxes.texts(), QStringList{kCantFind});
}

// Enter must send the same frames as a click on the Setting button, the name first and then the
// configuration.
TEST_F(BasicsetTest, EnterInTheNameBoxIsTheSetting)
{
    add();
    run([&] {
        dlgtest::setText(dlg, "txtname(0)", "XY");
        dlgtest::pressEnter(dlg, "txtname(0)");
    });
    EXPECT_EQ(sim.port().transcript(), (QStringList{basicsetLine("$0A2"), basicsetLine("~0AOXY"), basicsetLine("%0A0A0D060A")}));
    EXPECT_EQ(boxes.texts(), QStringList{kSuccess});
    EXPECT_EQ(row()[1], "XY");
}

// The name has already gone out when the configuration "%0A0A0D080A", with 08 for 38400, is
// refused. The row is rewritten only after an accepted configuration, so it must equal the copy
// taken before.
TEST_F(BasicsetTest, RefusedSettingKeepsRowAndDialog)
{
    sim::Module& m = add();  // INIT not grounded: a new baud rate is refused
    const QStringList before = row();
    run([&] {
        dlgtest::choose(dlg, "cmbBaudrate", "38400");
        click(dlg, "cmdset");
        EXPECT_TRUE(dlg.isVisible());
        // The choice stays in the list, so the user can ground INIT and press the button again.
        EXPECT_EQ(textOf(dlg, "cmbBaudrate"), "38400");
        EXPECT_TRUE(dlgtest::isEnabled(dlg, "cmdexit"));
        click(dlg, "cmdexit");
    });
    EXPECT_EQ(sim.port().transcript(), (QStringList{basicsetLine("$0A2"), basicsetLine("~0AO6050"), basicsetLine("%0A0A0D080A")}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error message!");
    EXPECT_EQ(boxes.boxes[0].text, kInit);
    EXPECT_EQ(boxes.boxes[0].icon, zr::Icon::Error);
    EXPECT_EQ(row(), before);
    // The simulated module has kept its rate as well.
    EXPECT_EQ(m.baud(), 9600);
}

// Without an answer the dialog cannot tell whether the module moved from 0A to 0B. It asks at the
// new address first, "$0B2", then at the old one, "$0A2", and reports the module as not found only
// when both stay silent.
TEST_F(BasicsetTest, UnansweredSettingIsNoSuccess)
{
    sim::Module& m = add();
    const QStringList before = row();
    run([&] {
        // Silenced only now: the activation's read needs its answer, or the dialog would close
        // before the Setting.
        m.setNoReply(true);
        dlgtest::choose(dlg, "cmbID", "11");
        click(dlg, "cmdset");
        EXPECT_TRUE(dlg.isVisible());
    });
    // The name's silence does not stop the Setting; the configuration's does
    // not count as success, nor does silence at both addresses it may be at.
    EXPECT_EQ(sim.port().transcript(), (QStringList{basicsetLine("$0A2"), basicsetLine("~0AO6050"), basicsetLine("%0A0B0D060A"),
                                                    basicsetLine("$0B2"), basicsetLine("$0A2")}));
    EXPECT_EQ(boxes.texts(), QStringList{kCantFind});
    EXPECT_EQ(row(), before);
}

// Frames end with a CR, so one inside the name would cut the frame short. The tab lies below the
// printable range and the "ü" above it. A single bad character holds back the whole Setting,
// configuration included.
TEST_F(BasicsetTest, NameOutsidePrintableAsciiIsNotSent)
{
    add();
    for (const QString& name : {QString("A\rB"), QString("A\tB"), QString::fromUtf8("Zürich")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.clear();
        sim.port().clearTranscript();
        zr::Basicset d(sim.host);
        dlgtest::runDialog(modals, d, [&] {
            // Drops the activation's read, so that any frame seen later comes from the Setting.
            sim.port().clearTranscript();
            dlgtest::setText(d, "txtname(0)", name);
            click(d, "cmdset");
            EXPECT_TRUE(d.isVisible());
        });
        EXPECT_TRUE(sim.port().transcript().isEmpty());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error message!");
    }
}

// The exit button only closes: the one frame is the activation's read, with no further frame for
// the protocol.
TEST_F(BasicsetTest, ExitSendsNothingEvenForAModbusRow)
{
    add();
    sim.host.selected.tosetupProtocol = "Modbus";
    run([&] { click(dlg, "cmdexit"); });
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.isClosing());
    EXPECT_EQ(sim.port().transcript(), QStringList{basicsetLine("$0A2")});
}

}  // namespace

namespace {

// The same dialog in a real modal loop (no test hook): it activates at its
// first show and ends the loop itself.
TEST(BasicsetModalLoop, ActivatesAtFirstShowAndClosesItself)
{
    // The first dialog is ended by its exit button, the second by its own failed activation. Both
    // have to leave the nested event loop, or showModal would not return.
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    sim.select(sim.add("6050", 3));
    {
        zr::Basicset dlg(sim.host);
        // Declared after the dialog and so destroyed before it, since its handler refers to the
        // dialog.
        QTimer exit;
        QObject::connect(&exit, &QTimer::timeout, [&] {
            // The timer fires again and again, but clicks only after the activation is over; an
            // earlier click would end the dialog before it was read.
            if (dlg.activationCount() >= 1)
                dlg.findChild<QPushButton*>("cmdexit")->click();
        });
        exit.start(10);
        // Leaving by the exit button counts as rejected; an accepted Setting gives Accepted.
        EXPECT_EQ(zr::showModal(dlg), QDialog::Rejected);
        // Showing the dialog must activate it once, not a second time while the loop runs.
        EXPECT_EQ(dlg.activationCount(), 1);
    }
    sim.bus.module(3)->setNoReply(true);
    zr::Basicset silent(sim.host);
    zr::showModal(silent);  // the failed activation ends the loop
    EXPECT_EQ(boxes.texts(), QStringList{kCantFind});
    // One read from each dialog; the silent module is not asked again.
    EXPECT_EQ(sim.port().transcript(), (QStringList{basicsetLine("$032"), basicsetLine("$032")}));
}

}  // namespace

namespace {

// A Setting that writes no protocol leaves the row's Protocol as the module
// has it: a "Modbus" row stays "Modbus", so that the next row click sends the
// switch frame the module needs, also once it has been powered again.
TEST(SettingOfAModbusRow, KeepsTheProtocolSoTheNextClickReachesTheModule)
{
    // A model and the object name of the dialog that a click on its row opens: the basic dialog
    // and one of a module family must behave alike.
    struct Case {
        const char* model;
        const char* dialog;
    };
    const Case cases[] = {{"6050", "Basicset"}, {"6412", "ZR6412setup"}};
    // The body is a lambda called at once, so a failed ASSERT leaves only this case and the other
    // still runs.
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.model);
        mwtest::MainWindowSim w;
        w.useSettings(20);
        // The last argument starts the module in Modbus, as the row's protocol cell shows.
        sim::Module& m = w.sim.add(c.model, 10, 9600, false, 1);
        w.sim.select(m, 1);
        ASSERT_EQ(w.row(1)[2], "Modbus");
        // Address 0A, then 46 30 00, closed by the Modbus CRC. It must be the first frame after a
        // click, because the dialog's ASCII commands get no answer before it.
        const QString switchFrame =
            sim::SimulatedPort::transcriptEntry("9600,n,8,1", zr::withCrc(QByteArray::fromHex("0A463000")));
        dlgtest::ModalScript modals;
        // Clicks the row, waits until the dialog has been activated and runs `whileOpen` in it.
        // The transcript is emptied first, so entry 0 is the first frame of this click.
        auto clickRow = [&](const std::function<void(zr::ModuleDialog&)>& whileOpen) {
            int shown = 0;
            modals.on(c.dialog, [&](QDialog& q) {
                auto& d = static_cast<zr::ModuleDialog&>(q);
                ++shown;
                // Waits for one activation more than there have been, since a dialog shown before
                // may already have some.
                ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
                whileOpen(d);
            });
            w.sim.port().clearTranscript();
            w.clickCell(1, 1);
            // Without this a dialog that never opened would go unnoticed, as `whileOpen` would not
            // have run.
            EXPECT_EQ(shown, 1);
        };

        clickRow([&](zr::ModuleDialog& d) { click(d, "cmdset"); });  // the name stays: the same dialog again
        ASSERT_FALSE(w.transcript().isEmpty());
        EXPECT_EQ(w.transcript()[0], switchFrame);
        EXPECT_EQ(w.messages.texts(), QStringList{kSuccess});
        // Leaves out the seventh cell, the description, which depends on the model.
        EXPECT_EQ(w.row(1).mid(0, 6), (QStringList{"10[A]", c.model, "Modbus", "9600", "Disable", "n,8,1"}));

        m.powerCycle();  // the module listens to ASCII only after the switch frame again
        w.messages.clear();
        // Set from inside the dialog before it is left; it stays false if the dialog did not open
        // or got no configuration.
        bool read = false;
        clickRow([&](zr::ModuleDialog& d) {
            read = d.configurationRead();
            click(d, "cmdexit");
        });
        ASSERT_FALSE(w.transcript().isEmpty());
        // The row still says "Modbus" after the Setting, so the second click sends the switch
        // frame again and the restarted module answers the read.
        EXPECT_EQ(w.transcript()[0], switchFrame);
        EXPECT_TRUE(read);
        EXPECT_TRUE(w.messages.boxes.empty());
    }();
}

}  // namespace

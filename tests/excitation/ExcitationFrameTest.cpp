// The excitation dialogs' frame: activation and its failures, the
// configuration panel's Setting, Exit and the title-bar close, the watchdog
// hand-off and the row click's dispatch.
#include "tests/alarm/AlarmBench.h"

#include "dialogs/common/Watchdogform.h"
#include "link/Crc16.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Twips.h"

using namespace alarmtest;

namespace {

// With false as the last argument of openAlarm the transcript still holds the activation's own
// frame, so the whole exchange can be compared. The tests that pass true expect lists without that
// frame. Polling or a panel read sent during the opening would show up here as an extra entry.
TEST(ExcitationActivation, ReadsTheConfigurationOnly)
{
    struct {
        QString model;
        // Decimal here, two hex digits in the frame: 10 is sent as 0A and 255 as FF.
        int address;
        bool checksum;
        // Bit 6 of this byte is the checksum flag, so it has to agree with the checksum column:
        // 0x40 goes with true, while 0x0C and 0xA1 leave the bit clear.
        int ff;
        // With the checksum on, two hex digits follow the command, the low byte of the sum of its
        // characters: for "$032" that is 24 + 30 + 33 + 32 = B9 in hex.
        QString read;  // the one frame of the activation
        QString bits;  // lblDataformat(7) .. (0)
    } cases[] = {
        {"6416P", 10, false, 0x0C, "$0A2", "00001100"},
        {"6416", 3, true, 0x40, "$032B9", "01000000"},
        {"6416D", 255, false, 0xA1, "$FF2", "10100001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addExcitation(b, c.model, c.address, c.checksum);
        m.setDataFormat(c.ff);
        auto d = openAlarm(b, c.model, false);
        EXPECT_EQ(b.sim.port().transcript(), frames({c.read}));
        EXPECT_EQ(dataFormatBits(*d), c.bits);
        EXPECT_EQ(d->objectName(), dialogName(c.model));
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        // The list starts at address 0 and leaves none out, so the row index is the address
        // itself.
        EXPECT_EQ(child<QComboBox>(*d, "cmbID")->currentIndex(), c.address);
        EXPECT_EQ(child<QComboBox>(*d, "cmbChecksum")->currentText(), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(text(*d, "lblstatus(0)"), c.model);
        // The narrow width is that of the window with its Extend panel closed.
        EXPECT_EQ(d->width(), zr::twips(4065) - 3);
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(child<QPushButton>(*d, button)->isEnabled()) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_FALSE(d->isClosing());
    }
}

// The first four cases fail after the read: silence, a "?" refusal, a frame that ends before the
// data format, and a full-length frame whose last two characters are not hex. In the last case the
// reply would be good, but the address cannot be taken from the row, so nothing is sent at all.
// The user gets the same single note for each.
TEST(ExcitationActivation, EveryFailureShowsTheNoteAndCloses)
{
    struct {
        QString what;
        // The form is decimal followed by hex in brackets, as in "10[A]".
        QString address;  // the Address column as the row holds it
        QByteArray reply;  // what the module answers to $AA2 ("" = nothing)
        QStringList sent;
    } cases[] = {
        {"no reply", "1[1]", "", {"$012"}},
        {"refused", "1[1]", "?01\r", {"$012"}},
        {"too short", "1[1]", "!01000\r", {"$012"}},
        {"no hex data format", "1[1]", "!010006ZZ\r", {"$012"}},
        {"address without brackets", "1", "!01000600\r", {}},
    };
    for (const QString& model : kExcitationModels) {
        for (const auto& c : cases) {
            SCOPED_TRACE((model + ": " + c.what).toStdString());
            Bench b;
            auto& m = addExcitation(b, model);
            if (c.reply.isEmpty())
                m.setNoReply(true);
            else
                m.setGarbleWith([r = c.reply](const QByteArray&) { return r; });
            // Must be set before the dialog opens, because the activation takes the address from
            // the selected row.
            b.sim.host.selected.tosetupID = c.address;
            auto d = openAlarm(b, model, false);
            EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
            EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
            // The EXPECT above does not stop the test, so this guards the indexing below against
            // an empty list.
            ASSERT_FALSE(b.boxes.boxes.empty());
            EXPECT_EQ(b.boxes.boxes[0].title, "Note!");
            EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Warning);
            EXPECT_TRUE(d->isClosing());
        }
    }
}

TEST(ExcitationActivation, StaleInputIsNotTakenForTheConfiguration)
{
    // A reply still waiting from before (here: the module's name) must not
    // be read as the configuration.
    for (const QString& model : kExcitationModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addExcitation(b, model);
        m.setDataFormat(0x82);
        // The reply falls due while the dialog waits after opening the port.
        m.setLateReply(150);
        // Written straight to the bus, so the reply answers no request of the dialog.
        b.sim.bus.write("$01M\r", {});
        // Reset before the dialog opens, so that the delay applies to the leftover reply and not
        // to the configuration read.
        m.setLateReply(0);
        auto d = openAlarm(b, model, false);
        EXPECT_TRUE(b.boxes.boxes.empty());
        // 0x82 in binary, which can only have come from the reply to the dialog's own read.
        EXPECT_EQ(dataFormatBits(*d), "10000010");
        EXPECT_FALSE(d->isClosing());
    }
}

// ---------------------------------------------------------------------------
// The configuration panel's Setting

QStringList rowOf(Bench& b) { return dlgtest::rowCells(b.sim.host); }

// An accepted Setting takes two frames, the name and then the configuration. "%030A050740" reads:
// module 03, new address 0A, range code 05, baud code 07 for 19200, data format 40 for checksum
// on. Both frames still go to the old address and follow the old checksum setting, which is why
// the first case sends them without a checksum although it turns the checksum on.
TEST(ExcitationSetting, AcceptedRefusedAndUnanswered)
{
    const QString reboot = kSuccess + " Please reboot the module";
    const QString one = "16 bit DIO(DI*1, DO*4) & AI(diff*1) module";
    const QString two = "16 bit DIO(DI*1, DO*4) & AI(diff*2) module";
    // After success the 6416P dialog closes for good, while the 6416 and 6416D dialogs hide and
    // can be shown again. A refused Setting leaves the window open.
    enum class After { Closed, Hidden, Open };
    struct {
        QString what;
        QString model;
        int address;
        bool checksum;
        // Whether the module is in its INIT state. Without it a new baud rate is refused, as the
        // two 19200 cases with false show.
        bool init;
        // Commands that the module carries out without answering, written without their checksum
        // even where the checksum is on. The dialog then sends $AA2 and compares what the module
        // reports.
        QStringList quiet;
        QString name, newAddress, baud, checksumChoice;
        QStringList sent;
        QString message;
        // An empty last cell means that the description is not compared.
        QStringList row;  // empty: the row keeps its texts
        After after;
    } cases[] = {
        {"new address, baud and checksum", "6416P", 3, false, true, {}, "6416P", "10", "19200", "Enable",
         {"~03O6416P", "%030A050740"}, reboot, {"10[A]", "6416P", "ASCII", "19200", "Enable", "n,8,1", one},
         After::Closed},
        {"new address only", "6416", 1, false, false, {}, "6416", "2", "9600", "Disable",
         {"~01O6416", "%0102050600"}, kSuccess, {"2[2]", "6416", "ASCII", "9600", "Disable", "n,8,1", two},
         After::Hidden},
        {"name only, checksum on", "6416D", 1, true, false, {}, "TANK1", "1", "9600", "Enable",
         {zr::AddChecksum("~01OTANK1"), zr::AddChecksum("%0101050640")}, kSuccess,
         {"1[1]", "TANK1", "ASCII", "9600", "Enable", "n,8,1", ""}, After::Hidden},
        {"baud rate without INIT", "6416P", 1, false, false, {}, "6416P", "1", "19200", "Disable",
         {"~01O6416P", "%0101050700"}, kInitText, {}, After::Open},
        {"baud rate without INIT", "6416", 1, false, false, {}, "6416", "1", "19200", "Disable",
         {"~01O6416", "%0101050700"}, kInitText, {}, After::Open},
        // The module still answers where it is, and reports what was
        // written: the Setting is decided from that.
        {"configuration unanswered", "6416P", 1, false, false, {"%0101050600"}, "6416P", "1", "9600", "Disable",
         {"~01O6416P", "%0101050600", "$012"}, kSuccess, {"1[1]", "6416P", "ASCII", "9600", "Disable", "n,8,1", ""},
         After::Closed},
        {"configuration unanswered", "6416D", 1, true, false, {"%0101050640"}, "6416D", "1", "9600", "Enable",
         {zr::AddChecksum("~01O6416D"), zr::AddChecksum("%0101050640"), zr::AddChecksum("$012")}, kSuccess,
         {"1[1]", "6416D", "ASCII", "9600", "Enable", "n,8,1", ""}, After::Hidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addExcitation(b, c.model, c.address, c.checksum, c.quiet);
        // Set before opening, since the Setting does not read the range code again but sends back
        // the one it has: this 05 is the third pair of each configuration frame above.
        m.setTypeCode("05");
        m.setInit(c.init);
        auto d = openAlarm(b, c.model, true);
        // Taken once the dialog is open, so that only changes made by the Setting count.
        const QStringList rowBefore = rowOf(b);
        child<QLineEdit>(*d, "txtname(0)")->setText(c.name);
        dlgtest::choose(*d, "cmbID", c.newAddress);
        dlgtest::choose(*d, "cmbBaudrate", c.baud);
        dlgtest::choose(*d, "cmbChecksum", c.checksumChoice);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        if (!b.boxes.boxes.empty()) {
            // Of the messages in the table, the one about INIT is the one with the error title.
            EXPECT_EQ(b.boxes.boxes[0].title, c.message == kSuccess || c.message == reboot
                                                  ? "Note!"
                                                  : c.message == kCantFind ? "Note!" : "Error message!");
        }
        QStringList row = rowOf(b);
        if (c.row.isEmpty()) {
            EXPECT_EQ(row, rowBefore);
        } else {
            // Blanks the actual cell as well, so that the other six are still compared.
            if (c.row[6].isEmpty())
                row[6] = "";
            EXPECT_EQ(row, c.row);
        }
        EXPECT_EQ(d->isClosing(), c.after == After::Closed);
        // A closed dialog is hidden too, so isClosing above is what tells Closed from Hidden.
        EXPECT_EQ(d->isHidden(), c.after != After::Open);
        if (c.after == After::Open) {
            EXPECT_TRUE(child<QPushButton>(*d, "cmdexit")->isEnabled());
        }
    }
}

// This dialog survives a successful Setting, so one object serves several row clicks. Whatever is
// filled or set up once must not be repeated when it is shown again, and what the user last saw
// must still be there.
TEST(ExcitationSetting, TwoChannelDialogComesBackAsItWasLeft)
{
    Bench b;
    auto& m = addExcitation(b, "6416");
    m.setAlarmMode(1);
    m.setPowerOnValue(0x03);
    auto d = b.open<zr::ZR6416setup>(true);
    // Open and close the Extend panel once, then a successful Setting.
    b.whileDetecting(*d, [] {}, 2);
    dlgtest::click(*d, "cmdset");
    // The rest needs a dialog that is hidden but still alive, so the test stops here if the
    // Setting failed or closed it.
    ASSERT_EQ(b.boxes.texts(), QStringList{kSuccess});
    ASSERT_TRUE(d->isHidden());
    ASSERT_FALSE(d->isClosing());
    // The next row click shows the same dialog: only the activation runs.
    b.sim.select(m);
    // Cleared before the dialog is shown, so that the list below holds the second activation
    // alone.
    b.sim.port().clearTranscript();
    d->show();
    // The count runs from the dialog's creation: the first opening was 1, this one is 2.
    ASSERT_TRUE(dlgtest::waitActivations(*d, 2));
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012"}));
    // Appending the entries a second time would double these counts, giving 512 addresses instead
    // of 256.
    EXPECT_EQ(child<QComboBox>(*d, "cmbID")->count(), 256);
    EXPECT_EQ(child<QComboBox>(*d, "cmbBaudrate")->count(), 8);
    EXPECT_EQ(child<QComboBox>(*d, "cmbChecksum")->count(), 2);
    // The alarm box, its layout and the stored-value lamps are as they were left.
    EXPECT_TRUE(child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked());
    EXPECT_EQ(text(*d, "Label6"), "Alarm already enable, so the DO0,DO1 status can't be change...");
    // The lamp row starts with bit 0, so 0x03 lights the first two.
    EXPECT_EQ(lampRow(*d, "imgDO1"), (QStringList{"on", "on", "off", "off"}));
    int channels = 0;
    // Passes are counted on from the earlier opening, so the wait is for one more than the present
    // count. A fixed small number would already be met before the panel had been read again.
    b.whileDetecting(*d, [&] { channels = child<QComboBox>(*d, "cmbAIChannel")->count(); },
                     d->readerPasses() + 1);
    EXPECT_EQ(channels, 2);
    // The module's mode still matches the box: nothing was sent back.
    EXPECT_EQ(m.alarmCommands(), QStringList{});
}

// Enter sends the same two frames as a click on the button. No range code is set here, so the
// module's 00 goes back in the third pair.
TEST(ExcitationSetting, EnterInTheNameBoxRunsIt)
{
    for (const QString& model : kExcitationModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addExcitation(b, model);
        auto d = openAlarm(b, model, true);
        child<QLineEdit>(*d, "txtname(0)")->setText("N1");
        dlgtest::pressEnter(*d, "txtname(0)");
        EXPECT_EQ(b.sim.port().transcript(), frames({"~01ON1", "%0101000600"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    }
}

// ---------------------------------------------------------------------------
// Exit and the title-bar close

TEST(ExcitationExit, EndsTheLoopAndSendsNothing)
{
    // The dialog is left from inside the running reading loop, after its first pass. The
    // transcript is cleared at that moment, so a poll sent after the click, or a command sent on
    // leaving, would fail the test.
    struct {
        QString model;
        // 1 means Modbus ASCII; the module is switched over below, before the dialog opens.
        int protocol;
        bool titleBar;
    } cases[] = {
        {"6416P", 0, false}, {"6416P", 1, false}, {"6416", 1, false}, {"6416P", 0, true}, {"6416D", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + (c.titleBar ? " title bar" : " Exit") + QString::number(c.protocol)).toStdString());
        Bench b;
        addExcitation(b, c.model, 1, false, {}, c.protocol);
        if (c.protocol == 1)
            b.sim.bus.write(zr::modbusAsciiSwitchFrame(1), {});
        auto d = openAlarm(b, c.model, true);
        int passesThen = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1), [&] {
                             b.sim.port().clearTranscript();
                             passesThen = d->readerPasses();
                             if (c.titleBar)
                                 d->close();
                             else
                                 dlgtest::click(*d, "cmdexit");
                         }}});
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(d->isHidden());
        EXPECT_EQ(b.sim.port().transcript(), QStringList{});
        // A pass under way must not be completed after the close, so the count stays where it was
        // at the click.
        EXPECT_EQ(d->readerPasses(), passesThen);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// ---------------------------------------------------------------------------
// Watchdog hand-off

TEST(ExcitationWatchdog, ButtonGivesAddressAndModelName)
{
    for (const QString& model : {QString("6416P"), QString("6416D")}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addExcitation(b, model, 10);
        auto d = openAlarm(b, model, true);
        QString id;
        b.modals.on("Watchdogform", [&](QDialog& w) {
            id = child<QLabel>(w, "lblID")->text();
            // Ends the modal dialog, so that the click which opened it can return.
            w.reject();
        });
        b.whileDetecting(*d, [&] { dlgtest::click(*d, "Command1"); });
        EXPECT_EQ(b.modals.opened, QStringList{"Watchdogform"});
        // The address is handed over as two hex digits, so 10 becomes 0A.
        EXPECT_EQ(id, "0A");
    }
}

// The reading loop finds the time-out and asks; Yes leads to the watchdog dialog, whose Reset
// clears the module's flag. That makes three activations: the opening, the one after the question
// and the one after the watchdog dialog.
TEST(ExcitationWatchdog, TimeOutQuestionAndResetReachTheDialog)
{
    for (const QString& model : {QString("6416P"), QString("6416"), QString("6416D")}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addExcitation(b, model);
        m.setWatchdogTimeout(true);
        auto d = openAlarm(b, model, true);
        QString question;
        b.modals.on("msgForm", [&](QDialog& q) {
            question = child<QLabel>(q, "Label1")->text();
            dlgtest::click(q, "cmdYes");
        });
        b.modals.on("Watchdogform", [&](QDialog& w) {
            // Reset is not enabled at once, and a click on a disabled button does nothing, so
            // events are pumped until it is. A failed ASSERT leaves this handler only, not the
            // whole test.
            ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
            dlgtest::click(w, "cmdReset");
        });
        QString markThen;
        // Starts as true so that the check below fails if the step never runs.
        bool controlEnabled = true;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       // The question's activation opens the watchdog dialog, whose
                       // closing brings one more: Close extend comes after both
                       // (a click during an activation is not taken).
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 3; },
                         [&] {
                             markThen = text(*d, "WDT");
                             // Extend Control stays off while the panel is open,
                             // even after the activation that the question raised.
                             controlEnabled = child<QPushButton>(*d, "cmdControl")->isEnabled();
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "Watchdogform"}));
        EXPECT_TRUE(question.contains(model)) << question.toStdString();
        EXPECT_EQ(markThen, "disable");
        EXPECT_EQ(text(*d, "lblWDTstatus"), "");
        EXPECT_FALSE(controlEnabled);
        // Asks the simulated module itself, since the window's texts alone would not prove that
        // the reset reached it.
        EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
    }
}

// Follows the way from a model name to its dialog: the name gives a kind, the kind gives the
// object. The dialogs are built but not shown, so no module is needed on the bus.
TEST(ExcitationDispatch, RowClickKindsMakeTheExcitationDialogs)
{
    simtest::SimHost sim;
    for (const QString model : {"6416P", "6416", "6416D"}) {
        const auto kind = zr::dispatchFor(model).kind;
        auto dialog = zr::makeDialog(kind, sim.host, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), dialogName(model));
        // The cast gives null if the factory returns a dialog outside the AIOAlarmSetup family,
        // even one with the right object name.
        EXPECT_NE(dynamic_cast<zr::AIOAlarmSetup*>(dialog.get()), nullptr);
    }
}

}  // namespace

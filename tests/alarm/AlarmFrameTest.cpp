// The alarm dialogs' frame: opening and activation, the configuration panel's
// Setting, Exit, the Watchdog button and the row click's dispatch.
#include "AlarmBench.h"

#include "dialogs/common/Watchdogform.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Twips.h"
#include "tests/support/DispatchFixtures.h"

using namespace alarmtest;

namespace {

// Opens the dialog on five module setups and checks that one "$AA2" read fills every field.
// Address 10 gives "$0A2"; with checksum on, the low byte of the character sum follows:
// 24+30+41+32 = C7 hex, so "$0A2C7".
TEST(AlarmActivation, ReadsTheConfigurationOnly)
{
    struct {
        QString model;
        int address;
        bool checksum;
        int baud;
        // Bit 6 (0x40) is set in exactly the rows with checksum on, so the format byte and the
        // checksum setting agree. A new row should keep to that.
        int ff;
        QString read;  // the one frame of the activation
        QString bits;  // lblDataformat(7) .. (0)
    } cases[] = {
        {"6412", 10, false, 9600, 0x0C, "$0A2", "00001100"},
        {"6414FD", 10, true, 9600, 0x4A, "$0A2C7", "01001010"},
        {"6412D", 255, false, 9600, 0xA1, "$FF2", "10100001"},
        {"6411", 10, false, 9600, 0x82, "$0A2", "10000010"},
        {"6411", 1, true, 19200, 0x41, "$012B7", "01000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, c.address, c.checksum, 0, c.baud);
        // Set before opening, because the activation reads the format once and the bit labels are
        // filled from that answer.
        m.setDataFormat(c.ff);
        auto d = openAlarm(b, c.model);
        // Compares the whole transcript, so a second frame sent during activation would fail here,
        // as would a wrong baud rate.
        EXPECT_EQ(b.sim.port().transcript(), frames({c.read}, QString::number(c.baud) + ",n,8,1"));
        EXPECT_EQ(dataFormatBits(*d), c.bits);
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        // Only 6411 is matched whole; 6414 goes by prefix so that 6414FD is included, and the
        // rest, such as 6412D, fall to the 6412 dialog.
        EXPECT_EQ(d->objectName(), c.model == "6411"             ? "ZR6411setup"
                                   : c.model.startsWith("6414") ? "ZR6414setup"
                                                                : "ZR6412setup");
        // Decimal address with its hex in brackets: 10 gives "10[A]", 255 gives "255[FF]". toUpper
        // is needed because arg writes hex digits in lower case.
        const QString id = QString("%1[%2]").arg(c.address).arg(c.address, 0, 16).toUpper();
        EXPECT_EQ(dlgtest::texts(*d, "lblstatus", 4),
                  (QStringList{c.model, id, QString::number(c.baud), c.checksum ? "Enable" : "Disable"}));
        EXPECT_EQ(text(*d, "txtname(0)"), c.model);
        // The list starts at address 0, so index and address are the same number, up to 255.
        EXPECT_EQ(child<QComboBox>(*d, "cmbID")->currentIndex(), c.address);
        EXPECT_EQ(text(*d, "cmbBaudrate"), QString::number(c.baud));
        EXPECT_EQ(child<QComboBox>(*d, "cmbChecksum")->currentText(), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(d->width(), zr::twips(4065) - 3);
        EXPECT_EQ(dlgtest::textOf(*d, "Label1(5)"), "Module's Baudrate:");
        // The notes of the stored-value tabs, by the dialog's own names.
        const bool is6414 = c.model.startsWith("6414");
        EXPECT_EQ(dlgtest::textOf(*d, is6414 ? "Label8(6)" : "Label8"), "The status will enable after power on");
        EXPECT_EQ(dlgtest::textOf(*d, is6414 ? "Label11" : "Label9"), "The status will enable after WDT on");
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(child<QPushButton>(*d, button)->isEnabled()) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_FALSE(d->isClosing());
    }
}

// Two ways to fail end alike, with one message and a closing dialog. The difference is in the
// traffic: a silent module was asked once, while an address that can't be parsed stops the
// activation before anything is sent.
TEST(AlarmActivation, FailureShowsTheNoteAndCloses)
{
    struct {
        QString what;
        bool silent;
        QString address;  // the Address column as the row holds it
        QStringList sent;
    } cases[] = {
        {"no reply", true, "1[1]", {"$012"}},
        {"address without brackets", false, "1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        addAlarm(b, "6412").setNoReply(c.silent);
        // Overrides the selected row's address after the module was added; the module itself stays
        // at address 1.
        b.sim.host.selected.tosetupID = c.address;
        auto d = b.open<zr::ZR6412setup>();
        EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_EQ(b.boxes.boxes[0].title, "Note!");
        EXPECT_TRUE(d->isClosing());
    }
}

// ---------------------------------------------------------------------------
// The configuration panel's Setting

TEST(AlarmSetting, AcceptedRefusedAndUnanswered)
{
    // Expected when address, baud or checksum changed; a change of name alone gets the plain
    // success text.
    const QString reboot = kSuccess + " Please reboot the module";
    struct {
        QString what;
        QString model;
        bool checksum;
        bool init;
        bool silent;
        QString name, address, baud, checksumChoice;
        // The name goes out first, still to the old address, then the "%" frame with the new
        // settings. In "%010A08074A" 01 is the old address, 0A the new one, 07 stands for 19200
        // and 4A is the format byte. After silence the dialog asks the new address, then the old
        // one.
        QStringList sent;
        QString message;
        // The row changes only on success. Without INIT the baud change is refused and the row
        // stays at 9600.
        QStringList row;  // the row afterwards: address, name, protocol, baud, checksum, data format
    } cases[] = {
        {"new address, baud and checksum", "6412", false, true, false, "6412", "10", "19200", "Enable",
         {"~01O6412", "%010A08074A"}, reboot, {"10[A]", "6412", "ASCII", "19200", "Enable", "n,8,1"}},
        {"name only, checksum on", "6414", true, false, false, "TANK1", "1", "9600", "Enable",
         {zr::AddChecksum("~01OTANK1"), zr::AddChecksum("%010108064A")}, kSuccess,
         {"1[1]", "TANK1", "ASCII", "9600", "Enable", "n,8,1"}},
        {"new baud rate without INIT", "6412", false, false, false, "6412", "1", "19200", "Disable",
         {"~01O6412", "%010108070A"}, kInitText, {"1[1]", "6412", "ASCII", "9600", "Disable", "n,8,1"}},
        {"no reply", "6412", false, false, true, "6412", "5", "9600", "Disable", {"~01O6412", "%010508060A", "$052", "$012"}, kCantFind,
         {"1[1]", "6412", "ASCII", "9600", "Disable", "n,8,1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        // The low bits 0x0A must survive the setting: choosing Enable sends 4A, Disable sends 0A.
        m.setDataFormat((c.checksum ? 0x40 : 0) | 0x0A);
        m.setInit(c.init);
        auto d = openAlarm(b, c.model, true);
        // Silenced only after opening, since a module silent during activation would close the
        // dialog before Setting could be clicked.
        m.setNoReply(c.silent);
        child<QLineEdit>(*d, "txtname(0)")->setText(c.name);
        dlgtest::choose(*d, "cmbID", c.address);
        dlgtest::choose(*d, "cmbBaudrate", c.baud);
        dlgtest::choose(*d, "cmbChecksum", c.checksumChoice);
        child<QPushButton>(*d, "cmdset")->click();
        EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        QStringList row;
        // Row 1 belongs to the one module added; its first six columns follow the order of the
        // expected list.
        for (int col = 0; col < 6; ++col)
            row << b.sim.host.rows().cell(1, col);
        EXPECT_EQ(row, c.row);
        // The dialog closes whatever the module answered.
        EXPECT_TRUE(d->isClosing());
    }
}

// ---------------------------------------------------------------------------
// Exit, Watchdog button, dispatch

TEST(AlarmExit, PostSendOnModbusRowsOnly)
{
    for (int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        Bench b;
        // Checksum is on so that the exit frame can show it goes without one; with it the frame
        // would end in FE.
        addAlarm(b, "6412", 1, true, protocol);
        // The dialog talks in ASCII frames, so a module on a Modbus row is switched over before
        // the dialog opens.
        if (protocol == 1)
            b.sim.bus.write(zr::modbusAsciiSwitchFrame(1), {});
        auto d = b.open<zr::ZR6412setup>(true);
        child<QPushButton>(*d, "cmdexit")->click();
        // Never with the checksum, whatever the module's setting.
        EXPECT_EQ(b.sim.port().transcript(), protocol == 1 ? frames({"~012X041"}) : QStringList{});
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(AlarmWatchdog, ButtonGivesAddressAndModelName)
{
    // The 6412 family answers the watchdog time first: the dialog only reads
    // it right when it is told the model.
    Bench b;
    auto& m = addAlarm(b, "6412FD", 10);
    // The time counts in tenths: 0x64 is 100, shown as "10".
    m.watchdog().set(true, 0x64);
    auto d = b.open<zr::ZR6412setup>();
    QString id, time;
    // Registered before the click, because the watchdog dialog is modal and the click returns only
    // once it has closed. The texts are copied out here, while its labels still exist.
    b.modals.on("Watchdogform", [&](QDialog& w) {
        // The labels are read only after the activation has finished, as it fills them from the
        // module's answers.
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
        id = child<QLabel>(w, "lblID")->text();
        time = child<QLabel>(w, "lblTime")->text();
        w.reject();
    });
    child<QPushButton>(*d, "Command1")->click();
    EXPECT_EQ(b.modals.opened, QStringList{"Watchdogform"});
    // Two hex digits here, unlike the "10[A]" form of the row.
    EXPECT_EQ(id, "0A");
    EXPECT_EQ(time, "10");
    // Closing the watchdog dialog activates the alarm dialog again.
    EXPECT_TRUE(dlgtest::waitActivations(*d, 2));
}

// Builds each dialog through the dispatch table and factory without opening it, so no module is
// needed. The D and FD variants must land on their base model's dialog.
TEST(AlarmDispatch, RowClickKindsMakeTheAlarmDialogs)
{
    simtest::SimHost sim;
    for (const QString model : {"6412", "6412D", "6412FD", "6414", "6414D", "6414FD"}) {
        const auto kind = zr::dispatchFor(model).kind;
        auto dialog = zr::makeDialog(kind, sim.host, nullptr);
        EXPECT_EQ(dialog->objectName(), model.startsWith("6414") ? "ZR6414setup" : "ZR6412setup");
        // The object name alone would not prove the type; the cast checks that both dialogs share
        // the AIOAlarmSetup base.
        EXPECT_NE(dynamic_cast<zr::AIOAlarmSetup*>(dialog.get()), nullptr);
    }
}

}  // namespace

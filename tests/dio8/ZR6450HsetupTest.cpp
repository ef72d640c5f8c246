// The eight-channel digital I/O dialog's frame: activation (configuration and
// protocol, no company code), the Setting with its soft INIT, Exit, and the
// row click that opens the dialog.
#include "Dio8Bench.h"

#include "catalogue/Catalogue.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/MainWindowFixtures.h"

using namespace dio8test;

namespace {

using dlgtest::kCantFind;
using dlgtest::kConfigInit;
using dlgtest::kProtocolInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using dlgtest::rowCells;


// Each case checks the whole transcript, so a further query, such as one for the company code,
// would fail the test. Opening with true keeps the activation's frames in the transcript. The
// Setting and Exit tests open without it and see only what follows.
TEST(ZR6450Hsetup, ActivationReadsConfigurationAndProtocolOnly)
{
    struct Case {
        QString model;
        int address;
        bool checksum;
        int protocol;
        std::optional<QString> protocolReply;  // scripted; nullopt: the module's own
        QString id, protocolShown;
        bool protocolEnabled;
    };
    const Case cases[] = {
        {"6450H", 1, false, 0, {}, "1[1]", "ASCII", true},
        {"6450HD", 10, true, 0, {}, "10[A]", "ASCII", true},
        {"6450HM", 255, false, 1, {}, "255[FF]", "Modbus", true},
        // No protocol digit: the list is disabled and shows its design text.
        {"6450H", 5, false, 0, QString("!05"), "5[5]", "ASCII", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        Bench b;
        auto& m = b.add(c.model, c.address, c.checksum);
        m.setProtocol(c.protocol);
        // The address goes into the frames as two hex digits: 10 gives "$0A2" and "$0AP", while
        // the dialog's ID label shows the same address as "10[A]".
        const QString aa = sim::hex2(c.address);
        // The scripted reply has to be in place before the dialog opens, since the activation
        // sends the protocol query.
        if (c.protocolReply)
            m.replies["$" + aa + "P"] = *c.protocolReply;
        b.sim.select(m);
        auto& d = b.open(true);

        EXPECT_EQ(b.transcript(), lines({"$" + aa + "2", "$" + aa + "P"}, c.checksum));
        EXPECT_EQ(d.windowTitle(), c.model + "  configuration");
        EXPECT_EQ(dlgtest::textOf(d, "lblstatus(0)"), c.model);
        EXPECT_EQ(dlgtest::textOf(d, "lblstatus(1)"), c.id);
        EXPECT_EQ(dlgtest::textOf(d, "cmbID"), QString::number(c.address));
        EXPECT_EQ(dlgtest::textOf(d, "cmbChecksum"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(dlgtest::textOf(d, "fixID"), "50");
        auto* protocol = child<QComboBox>(d, "cmbProtocol");
        // A combo box without a selection has index -1 and an empty current text. What the user
        // sees then is the placeholder, so that is compared instead.
        EXPECT_EQ(protocol->currentIndex() < 0 ? protocol->placeholderText() : protocol->currentText(),
                  c.protocolShown);
        EXPECT_EQ(protocol->isEnabled(), c.protocolEnabled);
        EXPECT_TRUE(b.hasWidth(4035));
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(dlgtest::isEnabled(d, button)) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_FALSE(d.isClosing());
    }
}

TEST(ZR6450Hsetup, ActivationThatCannotReadTheModuleCloses)
{
    struct Case {
        const char* what;
        // Takes the bench as well as the module because the faults lie in different places: two
        // cases change how the module answers, the third changes the selected row's checksum text.
        std::function<void(Bench&, Scripted&)> arrange;
        QStringList frames;
    };
    const Case cases[] = {
        {"silent module", [](Bench&, Scripted& m) { m.setNoReply(true); }, {"$012"}},
        {"refused read", [](Bench&, Scripted& m) { m.replies["$012"] = "?01"; }, {"$012"}},
        // A checksum text that frames nothing: nothing is read.
        {"unknown checksum text", [](Bench& b, Scripted&) { b.sim.host.selected.tosetupchecksum = "Yes"; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        // The fault is arranged after the module is added and before the dialog opens, so the
        // activation's first read already meets it.
        c.arrange(b, b.add());
        auto& d = b.open(true);
        // A failed configuration read ends the activation: "$012" goes out once and no protocol
        // query follows it.
        EXPECT_EQ(b.transcript(), lines(c.frames));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_TRUE(d.isClosing());
        EXPECT_FALSE(dlgtest::isEnabled(d, "cmdControl"));
    }
}

// One press of the Setting button: the module's state beforehand, the user's choices, and the
// frames, messages and result row expected afterwards.
struct SettingCase {
    const char* what;
    QString model;
    bool checksum;
    int dataFormat;                          // FF of the module
    QString company;                         // "8000" takes the soft INIT
    std::map<QString, std::optional<QString>> script;  // during the activation
    std::function<void(Bench&)> choose;      // the user's choices
    QStringList frames;                      // after the activation
    QStringList texts;                       // message boxes
    QStringList row;                         // cells 0..5 afterwards; empty: unchanged
};

// The frames keep one order: name, the soft INIT pair, protocol, configuration, reset. In
// "%0102400681" 01 is the present address, 02 the new one, 06 goes with 9600 baud (07 with 19200,
// 08 with 38400) and 81 is the data format. The reset is sent even after a refusal.
TEST(ZR6450Hsetup, SettingAlwaysWrapsTheWritesInTheSoftInit)
{
    // The two failures differ. A refused configuration reports kConfigInit and goes straight to
    // the reset. An unanswered one is followed by a "$012" read, and when that stays silent too,
    // kCantFind is the only message. Both leave the row as it was.
    const SettingCase cases[] = {
        {"name and address", "6450H", false, 0x81, "8000", {},
         [](Bench& b) {
             dlgtest::setText(*b.dlg, "txtname(0)", "ABC");
             // The configuration frame still starts with the old address 01, but the reset goes to
             // the new one as "$02RS".
             dlgtest::choose(*b.dlg, "cmbID", "2");
         },
         {"~01OABC", "~01T20", "~01I", "$01P0", "%0102400681", "$02RS"}, {kSuccess},
         {"2[2]", "ABC", "ASCII", "9600", "Disable", "n,8,1"}},
        // The module's present checksum frames every command; the list sets FF bit 6.
        {"checksum kept on", "6450HD", true, 0xC1, "8000", {},
         [](Bench& b) { dlgtest::setText(*b.dlg, "txtname(0)", "ABC"); },
         {"~01OABC", "~01T20", "~01I", "$01P0", "%01014006C1", "$01RS"}, {kSuccess},
         {"1[1]", "ABC", "ASCII", "9600", "Enable", "n,8,1"}},
        {"checksum switched off, address 255", "6450HD", true, 0xC1, "8000", {},
         [](Bench& b) {
             // Disabling the checksum clears bit 6 of the data format, C1 to 81. The expected
             // frames, the reset included, still carry a checksum because the module had one when
             // the Setting began.
             dlgtest::choose(*b.dlg, "cmbChecksum", "Disable");
             dlgtest::choose(*b.dlg, "cmbID", "255");
         },
         {"~01O6450HD", "~01T20", "~01I", "$01P0", "%01FF400681", "$FFRS"}, {kSuccessReboot},
         {"255[FF]", "6450HD", "ASCII", "9600", "Disable", "n,8,1"}},
        {"Modbus and a new baud rate", "6450HM", false, 0x00, "8000", {},
         [](Bench& b) {
             dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus");
             // The new rate shows up as 07 in the configuration frame. Changing the protocol or
             // the rate also turns the closing message into the one that mentions a reboot.
             dlgtest::choose(*b.dlg, "cmbBaudrate", "19200");
         },
         {"~01O6450HM", "~01T20", "~01I", "$01P1", "%0101400700", "$01RS"}, {kSuccessReboot},
         {"1[1]", "6450HM", "Modbus", "19200", "Disable", "n,8,1"}},
        // The 6450H has no Modbus: the refusal is reported, the rest goes on
        // and the row keeps the protocol the module still has.
        {"protocol refused", "6450H", false, 0x00, "8000", {},
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus"); },
         {"~01O6450H", "~01T20", "~01I", "$01P1", "%0101400600", "$01RS"}, {kProtocolInit, kSuccess},
         {"1[1]", "6450H", "ASCII", "9600", "Disable", "n,8,1"}},
        // A module that does not take the soft INIT refuses the new rate.
        {"configuration refused", "6450H", false, 0x00, "0000", {},
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbBaudrate", "38400"); },
         {"~01O6450H", "~01T20", "~01I", "$01P0", "%0101400800", "$01RS"}, {kConfigInit}, {}},
        // No protocol digit at activation: no protocol command can be formed.
        {"protocol list disabled", "6450H", false, 0x00, "8000", {{"$01P", std::nullopt}},
         [](Bench&) {},
         {"~01O6450H", "~01T20", "~01I", "%0101400600", "$01RS"}, {kSuccess},
         {"1[1]", "6450H", "ASCII", "9600", "Disable", "n,8,1"}},
        {"module gone", "6450H", false, 0x00, "8000", {},
         [](Bench& b) { b.sim.bus.module(1)->setNoReply(true); },
         {"~01O6450H", "~01T20", "~01I", "$01P0", "%0101400600", "$012", "$01RS"}, {kCantFind}, {}},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = b.add(c.model, 1, c.checksum);
        m.setDataFormat(c.dataFormat);
        m.setCompanyCode(c.company);
        m.replies = c.script;
        // Taken before the dialog opens, so that the failure cases can compare the entire row and
        // not just the first six cells.
        const QStringList before = rowCells(b.sim.host);
        auto& d = b.open();
        // The script serves the activation alone. Clearing it lets the module answer the Setting's
        // commands by its own state.
        m.replies.clear();
        c.choose(b);
        dlgtest::click(d, "cmdset");
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        if (c.row.isEmpty()) {
            EXPECT_EQ(rowCells(b.sim.host), before);
        } else {
            EXPECT_EQ(rowCells(b.sim.host).mid(0, 6), c.row);
            // The description is derived from a name reply, built here from the name in cell 1.
            // Its prefix stays "!01" even where the address has changed to 2 or 255.
            EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description),
                      zr::ModelDescription("!01" + c.row[1]));
        }
        // The dialog closes after every outcome, including refusals and a module that has gone
        // silent.
        EXPECT_TRUE(d.isClosing());
    }
}

// The soft INIT lets the module take what needs INIT otherwise.
TEST(ZR6450Hsetup, SoftInitSettingChangesTheModule)
{
    Bench b;
    auto& m = b.add("6450HM", 1);
    auto& d = b.open();
    dlgtest::setText(d, "txtname(0)", "PUMPS");
    dlgtest::choose(d, "cmbProtocol", "Modbus");
    dlgtest::choose(d, "cmbBaudrate", "19200");
    dlgtest::choose(d, "cmbChecksum", "Enable");
    dlgtest::choose(d, "cmbID", "7");
    dlgtest::pressEnter(d, "txtname(0)");  // Enter in the name box is the Setting
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccessReboot});
    // These checks read the simulated module itself, not the frames, so a command that was sent
    // but not accepted would show up here.
    EXPECT_EQ(m.name(), "PUMPS");
    EXPECT_EQ(m.address(), 7);
    EXPECT_EQ(m.protocol(), 1);
    EXPECT_EQ(m.baud(), 19200);
    EXPECT_TRUE(m.checksum());
    EXPECT_TRUE(d.isClosing());
}

// SendRS follows the configuration's 500 ms wait at once.
TEST(ZR6450Hsetup, SendRsFollowsTheConfigurationsWait)
{
    dlgtest::checkSendRsFollowsTheConfigurationsWait<Bench>("6450H");
}

// The expected frames are written out in full, with port settings and carriage return, and
// compared without the lines helper. That is how a checksum wrongly added to the post-send would
// be noticed.
TEST(ZR6450Hsetup, ExitSendsTheModbusPostSendOnlyForModbusRows)
{
    struct Case {
        QString rowProtocol;
        bool checksum;
        QStringList frames;
    };
    const Case cases[] = {
        {"Modbus", false, {"9600,n,8,1|~012X041\r"}},
        {"Modbus", true, {"9600,n,8,1|~012X041\r"}},  // never with a checksum
        {"modbus", false, {}},
        {"ASCII", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.rowProtocol + (c.checksum ? " checksum" : "")).toStdString());
        Bench b;
        b.add("6450HM", 1, c.checksum);
        // Only the row's text is changed; the module is added the same way in each case. Exit
        // therefore decides by that text, and the match is case-sensitive: "modbus" sends nothing.
        b.sim.host.selected.tosetupProtocol = c.rowProtocol;
        auto& d = b.open();
        dlgtest::click(d, "cmdexit");
        EXPECT_EQ(b.transcript(), c.frames);
        EXPECT_TRUE(d.isClosing());
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Every model of the line opens this dialog; a Modbus module answers ASCII
// after the row click's pre-send and is switched back by Exit's post-send.
TEST(ZR6450Hsetup, RowClickOpensTheDialog)
{
    for (const QString model : {"6450H", "6450HD", "6450HM"}) {
        SCOPED_TRACE(model.toStdString());
        EXPECT_EQ(zr::dispatchFor(model).kind, zr::DialogKind::ZR6450Hsetup);
        simtest::SimHost s;
        // The cast gives null if the factory built another dialog type. The result is only
        // compared with null, as its temporary owner is gone at the end of the statement.
        EXPECT_NE(dynamic_cast<zr::ZR6450Hsetup*>(zr::makeDialog(zr::DialogKind::ZR6450Hsetup, s.host, nullptr).get()),
                  nullptr);
    }

    mwtest::MainWindowSim w;
    w.useSettings(20);
    auto& m = w.sim.add("6450HM", 10, 9600, false, 1);
    w.sim.select(m);
    dlgtest::ModalScript modals;
    QString protocol;
    // The handler must be registered before the row click, because it is what leaves the dialog
    // through Exit.
    modals.on("ZR6450Hsetup", [&](QDialog& d) {
        // The protocol list is filled by the activation, so reading it earlier could give an empty
        // text.
        ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
        protocol = dlgtest::textOf(d, "cmbProtocol");
        // Drops the frames of the row click and the activation, so that the transcript checked at
        // the end holds nothing but Exit's post-send.
        w.sim.port().clearTranscript();
        dlgtest::click(d, "cmdexit");
    });
    w.clickCell(1, 0);
    EXPECT_EQ(modals.opened, QStringList{"ZR6450Hsetup"});
    EXPECT_EQ(protocol, "Modbus");
    EXPECT_EQ(w.transcript(), QStringList{"9600,n,8,1|~0A2X041\r"});
    // Confirms the effect of the post-send on the module: the ASCII window opened for the dialog
    // is closed again.
    EXPECT_FALSE(m.asciiOpen());
    EXPECT_TRUE(w.messages.boxes.empty());
}

}  // namespace

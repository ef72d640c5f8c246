// The digital I/O dialog's frame: activation (configuration, protocol digit,
// company code), the Setting with and without the soft INIT, and Exit.
#include "DigitalBench.h"

#include "catalogue/Catalogue.h"
#include "tests/support/DispatchFixtures.h"

using namespace digitaltest;

namespace {

using dlgtest::kCantFind;
using dlgtest::kConfigInit;
using dlgtest::kProtocolInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using dlgtest::rowCells;

// The 6444M at address 1 with its company code, checksum and scripted replies.
ScriptedDigital& addSetupModule(Bench& b, const QString& company, bool checksum,
                           const std::map<QString, std::optional<QString>>& script)
{
    // The script replaces the module's whole reply map: a key is a command, a text is the reply
    // given in its place, and std::nullopt means no answer at all. It is installed before the
    // dialog opens, so it already governs the activation's reads.
    auto& m = b.add("6444M", 1, checksum);
    m.setCompanyCode(company);
    m.replies = script;
    return m;
}


// Each case varies one thing the activation reads and expects the same three requests. A protocol
// or company code that can't be read therefore costs only its own control: the remaining reads
// still go out, no box appears and the dialog stays open.
TEST(DioSetup, ActivationReadsConfigurationProtocolAndCompanyCode)
{
    struct Case {
        const char* what;
        QString company;                  // module's company code
        int protocol;                     // module's stored protocol
        bool checksum;
        std::map<QString, std::optional<QString>> script;
        // The first two characters of the company code, so "8050" shows as "80". It stays empty
        // when the reply is missing, refused or too short, as with "!01800", which brings three
        // digits instead of four.
        QString code;                     // lblName
        QString protocolShown;            // cmbProtocol's text
        bool protocolEnabled;
    };
    const Case cases[] = {
        {"plain module", "0000", 0, false, {}, "00", "ASCII", true},
        {"soft-INIT company, Modbus", "8050", 1, false, {}, "80", "Modbus", true},
        {"checksum on", "8050", 0, true, {}, "80", "ASCII", true},
        {"no company code", "0000", 1, false, {{"$01IM", std::nullopt}}, "", "Modbus", true},
        {"refused company code", "8050", 0, false, {{"$01IM", "?01"}}, "", "ASCII", true},
        {"no protocol digit", "0000", 0, false, {{"$01P", std::nullopt}}, "00", "ASCII", false},
        {"short protocol reply", "0000", 0, false, {{"$01P", "!01"}}, "00", "ASCII", false},
        // A character gained after two: no reply of the protocol's form.
        {"digit at another place", "0000", 0, false, {{"$01P", "!01001"}}, "00", "ASCII", false},
        {"company code cut short", "0000", 0, false, {{"$01IM", "!01800"}}, "", "ASCII", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addSetupModule(b, c.company, c.checksum, c.script);
        m.setProtocol(c.protocol);
        // The stored protocol is changed after the module was added, so the module is selected
        // explicitly before opening. Tests that leave the protocol alone open without this call.
        b.sim.select(m);
        // With true the activation's own frames stay in the transcript for the check below. The
        // tests that call open() without it compare only what is sent afterwards.
        auto& d = b.open(true);

        EXPECT_EQ(b.transcript(), lines({"$012", "$01P", "$01IM"}, c.checksum));
        EXPECT_EQ(d.windowTitle(), "6444M  configuration");
        EXPECT_EQ(dlgtest::textOf(d, "lblstatus(1)"), "1[1]");
        EXPECT_EQ(dlgtest::textOf(d, "lblstatus(3)"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(dlgtest::textOf(d, "cmbID"), "1");
        EXPECT_EQ(dlgtest::textOf(d, "cmbChecksum"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(dlgtest::textOf(d, "lblName"), c.code);
        // An empty protocol list counts as ASCII here. What tells an unread protocol from a
        // reported one is the enabled state checked next: without a usable digit the list is
        // disabled.
        EXPECT_EQ(child<QComboBox>(d, "cmbProtocol")->currentText().isEmpty()
                      ? QString("ASCII")
                      : child<QComboBox>(d, "cmbProtocol")->currentText(),
                  c.protocolShown);
        EXPECT_EQ(dlgtest::isEnabled(d, "cmbProtocol"), c.protocolEnabled);
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(dlgtest::isEnabled(d, button)) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_FALSE(d.isClosing());
    }
}

// The configuration read comes first and decides whether the dialog can work at all. When $012
// gets no answer it is not repeated, the protocol and company code are not asked for, and the user
// gets one box before the dialog closes.
TEST(DioSetup, SilentModuleClosesTheDialog)
{
    Bench b;
    b.add("6441").setNoReply(true);
    auto& d = b.open(true);
    EXPECT_EQ(b.transcript(), lines({"$012"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_TRUE(d.isClosing());
    EXPECT_FALSE(dlgtest::isEnabled(d, "cmdControl"));
}

// One press of the Setting button: the module's state before opening, the user's choices, and what
// must follow on the line, in the boxes and in the host's row. Company code "8050" selects the
// soft INIT path, while init sets the module's own INIT state.
struct SettingCase {
    const char* what;
    QString company;
    bool init;
    bool checksum;
    std::map<QString, std::optional<QString>> script;  // during the activation
    std::function<void(Bench&)> choose;                 // the user's choices
    QStringList frames;                                 // after the activation
    QStringList texts;                                  // message boxes
    QStringList row;                                    // cells 0..5 afterwards; empty: unchanged
    bool closes = true;
};

TEST(DioSetup, SettingWritesByCompanyCodeAndJudgesEachReply)
{
    const QStringList untouched = {"1[1]", "6444M", "ASCII", "9600", "Disable", "n,8,1"};
    // The frames keep a fixed order: the name (~01O), for the soft INIT company ~01T20 and ~01I,
    // the protocol if one can be chosen, the configuration, and last the reset $01RS, again for
    // the soft INIT only. A refused protocol does not hold back the configuration.
    const SettingCase cases[] = {
        {"name only", "0000", false, false, {},
         [](Bench& b) { dlgtest::setText(*b.dlg, "txtname(0)", "DIO-A"); },
         {"~01ODIO-A", "$01P0", "%0101400600"}, {kSuccess},
         {"1[1]", "DIO-A", "ASCII", "9600", "Disable", "n,8,1"}},
        {"soft INIT: protocol and baud rate", "8050", false, false, {},
         [](Bench& b) {
             // The choices end up as $01P1 and as the 07 in %0101400700, where 9600 baud gives 06.
             // Both go out between ~01I and $01RS; the next two cases make the same choices
             // without INIT and are refused.
             dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus");
             dlgtest::choose(*b.dlg, "cmbBaudrate", "19200");
         },
         {"~01O6444M", "~01T20", "~01I", "$01P1", "%0101400700", "$01RS"}, {kSuccessReboot},
         {"1[1]", "6444M", "Modbus", "19200", "Disable", "n,8,1"}},
        {"protocol refused without INIT", "0000", false, false, {},
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus"); },
         {"~01O6444M", "$01P1", "%0101400600"}, {kProtocolInit, kSuccess},
         untouched},
        {"configuration refused without INIT", "0000", false, false, {},
         [](Bench& b) { dlgtest::choose(*b.dlg, "cmbBaudrate", "19200"); },
         {"~01O6444M", "$01P0", "%0101400700"}, {kConfigInit}, {}},
        {"checksum and address with INIT", "0000", true, false, {},
         [](Bench& b) {
             // The configuration is still sent to the old address: in %0114400640, 01 is the
             // current address, 14 is 20 in hex, and the closing 40 stands where a disabled
             // checksum gives 00. The row then reads "20[14]".
             dlgtest::choose(*b.dlg, "cmbChecksum", "Enable");
             dlgtest::choose(*b.dlg, "cmbID", "20");
         },
         {"~01O6444M", "$01P0", "%0114400640"}, {kSuccessReboot},
         {"20[14]", "6444M", "ASCII", "9600", "Enable", "n,8,1"}},
        {"protocol list disabled", "0000", false, false, {{"$01P", std::nullopt}},
         [](Bench& b) { dlgtest::setText(*b.dlg, "txtname(0)", "X"); },
         {"~01OX", "%0101400600"}, {kSuccess},
         {"1[1]", "X", "ASCII", "9600", "Disable", "n,8,1"}},
        {"soft INIT without a protocol choice", "8050", false, false, {{"$01P", "!012"}},
         [](Bench&) {},
         {"~01O6444M", "~01T20", "~01I", "%0101400600", "$01RS"}, {kSuccess},
         untouched},
        // SetProtocol unanswered stops nothing: the configuration goes
        // out (once more right behind itself: its answer could be
        // SetProtocol's late one), then the protocol the module reports
        // tells, before the reset.
        {"soft INIT with checksum, protocol unanswered", "8050", false, true, {},
         [](Bench& b) { static_cast<ScriptedDigital*>(b.sim.bus.module(1))->replies["$01P0"] = std::nullopt; },
         {"~01O6444M", "~01T20", "~01I", "$01P0", "%0101400640", "%0101400640", "$01P", "$01RS"}, {kSuccess},
         {"1[1]", "6444M", "ASCII", "9600", "Enable", "n,8,1"}},
        {"module gone", "0000", false, false, {},
         [](Bench& b) { b.sim.bus.module(1)->setNoReply(true); },
         {"~01O6444M", "$01P0", "%0101400600", "$012"}, {kCantFind}, {}},
        {"name with a control character", "0000", false, false, {},
         [](Bench& b) { dlgtest::setText(*b.dlg, "txtname(0)", "A\rB"); },
         {}, {"Sorry! The module's name may hold printable ASCII characters only!"}, {}, false},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addSetupModule(b, c.company, c.checksum, c.script);
        m.setInit(c.init);
        // Taken before the dialog opens, so a case with an empty row also proves that the
        // activation left the row alone.
        const QStringList before = rowCells(b.sim.host);
        auto& d = b.open();
        // The script is meant for the activation only. It must be cleared before the choices are
        // made, because a choice may install a reply of its own, as the unanswered $01P0 does.
        m.replies.clear();
        c.choose(b);
        dlgtest::click(d, "cmdset");
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        if (c.row.isEmpty()) {
            EXPECT_EQ(rowCells(b.sim.host), before);
        } else {
            EXPECT_EQ(rowCells(b.sim.host).mid(0, 6), c.row);
            // The description follows the name just written: it is looked up from a name reply
            // built with that name, such as "!01DIO-A".
            EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description),
                      zr::ModelDescription("!01" + c.row[1]));
        }
        // A refused configuration or a silent module still closes the dialog. Only the name with a
        // control character keeps it open, and that is caught before anything is sent.
        EXPECT_EQ(d.isClosing(), c.closes);
    }
}

// The test above checks the frames; this one checks their effect, reading name, protocol and baud
// rate back from the simulated module after a full soft INIT sequence.
TEST(DioSetup, SoftInitSettingChangesTheModule)
{
    Bench b;
    auto& m = b.add("6444M");
    m.setCompanyCode("8050");
    auto& d = b.open();
    dlgtest::setText(d, "txtname(0)", "LINE2");
    dlgtest::choose(d, "cmbProtocol", "Modbus");
    dlgtest::choose(d, "cmbBaudrate", "19200");
    dlgtest::pressEnter(d, "txtname(0)");  // Enter in the name box is the Setting
    EXPECT_EQ(m.name(), "LINE2");
    EXPECT_EQ(m.protocol(), 1);
    EXPECT_EQ(m.baud(), 19200);
    EXPECT_TRUE(d.isClosing());
}

// Exit sends one frame when the module's protocol is 1 and nothing when it is 0, whatever the
// checksum setting.
TEST(DioSetup, ExitSendsTheModbusPostSendWithoutChecksum)
{
    struct Case {
        int protocol;
        bool checksum;
        QStringList frames;
    };
    // The expected frames are written out raw, with port settings and carriage return, instead of
    // through lines(). The first two cases are identical, so checksum characters added in the
    // second would fail the comparison.
    const Case cases[] = {
        {1, false, {"9600,n,8,1|~012X041\r"}},
        {1, true, {"9600,n,8,1|~012X041\r"}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: protocol 1 with checksum
        // gives 11, protocol 0 with checksum gives 1.
        SCOPED_TRACE(c.protocol * 10 + c.checksum);
        Bench b;
        auto& m = b.add("6468DM", 1, c.checksum);
        m.setProtocol(c.protocol);
        b.sim.select(m);
        auto& d = b.open();
        dlgtest::click(d, "cmdexit");
        EXPECT_EQ(b.transcript(), c.frames);
        // The dialog is examined after it has closed, so the bench must keep the object alive
        // beyond Exit.
        EXPECT_TRUE(d.isClosing());
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace

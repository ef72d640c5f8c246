// The counter dialog's frame: which rows open it, its activation, Exit, and
// the Setting of the configuration panel.
#include "CounterBench.h"

#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"

using namespace countertest;

namespace {

// The last cell expected in a row that a successful Setting rewrote. The selected row starts with
// that cell empty, so finding this text there shows the row was really updated.
const QString kDescription = QStringLiteral("Counter / Frequency input module");

// Takes each model through both steps that lead to the window: the dispatch entry gives the kind,
// and the factory builds the dialog from that kind alone. No module is added to the bench, so only
// construction is tested here, not activation.
TEST(CounterFrame, EveryCounterModelOpensTheCounterDialog)
{
    simtest::SimHost sim;
    for (const char* model : {"6480", "6480D", "6480R", "6480RD", "6480S", "6480RM", "6480SM"}) {
        const zr::DispatchEntry e = zr::dispatchFor(model);
        EXPECT_EQ(e.kind, zr::DialogKind::ZR6480setup) << model;
        auto dialog = zr::makeDialog(e.kind, sim.host, nullptr);
        EXPECT_NE(dynamic_cast<zr::ZR6480setup*>(dialog.get()), nullptr) << model;
        EXPECT_EQ(dialog->objectName(), "ZR6480setup") << model;
    }
}

// Activation is expected to send just two reads, the configuration and then the protocol, and to
// fill the panel from the answers and the selected row.
TEST(CounterFrame, ActivationReadsTheModuleAndExitSendsNothing)
{
    // The addresses are chosen to tell decimal from hexadecimal: 10 must show as "10[A]" in the
    // status line but as plain "10" in the ID list. The last status text serves a second time as
    // the text expected in the checksum list.
    const struct {
        QString model;
        int address;
        bool checksum;
        int protocol;
        int baud;
        QStringList status;  // lblstatus(0) .. (3)
        QString id, protocolText;
    } cases[] = {
        {"6480D", 10, false, 0, 9600, {"6480D", "10[A]", "9600", "Disable"}, "10", "ASCII"},
        {"6480RM", 255, true, 1, 19200, {"6480RM", "255[FF]", "19200", "Enable"}, "255", "Modbus"},
        {"6480", 1, false, 0, 115200, {"6480", "1[1]", "115200", "Disable"}, "1", "ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        addCounter(b, c.model, c.address, c.checksum, c.protocol, c.baud);
        auto d = openCounter(b, false);
        const QString aa = sim::hex2(c.address);
        const QString line = QString::number(c.baud) + ",n,8,1";
        // The line settings are compared along with each command, so a read sent at the wrong baud
        // rate fails too. For address 1 the commands are $012 and $01P.
        EXPECT_EQ(b.sim.port().transcript(), framed({"$" + aa + "2", "$" + aa + "P"}, c.checksum, line));
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        QStringList status;
        for (int i = 0; i < 4; ++i)
            status << text(*d, QString("lblstatus(%1)").arg(i));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(text(*d, "txtname(0)"), c.model);
        EXPECT_EQ(text(*d, "cmbID"), c.id);
        EXPECT_EQ(text(*d, "cmbBaudrate"), QString::number(c.baud));
        EXPECT_EQ(text(*d, "cmbChecksum"), c.status[3]);
        EXPECT_EQ(text(*d, "cmbProtocol"), c.protocolText);
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(enabled(*d, button)) << button;
        EXPECT_TRUE(b.boxes.boxes.empty());

        // Exit sends nothing, whatever the protocol.
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdexit");
        EXPECT_TRUE(d->isClosing());
        EXPECT_EQ(b.sim.port().transcript(), QStringList{});
    }
}

// Whether the configuration read gets no answer or one that ends too early, the outcome is the
// same: the protocol read is not sent, one message appears and the dialog closes.
TEST(CounterFrame, ActivationFailsOnAMissingOrShortConfiguration)
{
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "short reply");
        Bench b;
        auto& m = addCounter(b, "6480");
        if (silent)
            m.setNoReply(true);
        else
            m.setGarbleWith([](const QByteArray&) { return QByteArray("!0150\r"); });
        auto d = openCounter(b, false);
        EXPECT_EQ(b.sim.port().transcript(), framed({"$012"}));
        EXPECT_EQ(boxesOf(b), std::vector<Box>{kCantFindBox});
        EXPECT_TRUE(d->isClosing());
    }
}

// The setting is matched with its case: "enable" is neither "Enable" nor "Disable", so activation
// fails before the first frame, even though the list still shows "Enable".
TEST(CounterFrame, ChecksumTextOfNeitherKindSendsNothingAndFails)
{
    Bench b;
    addCounter(b, "6480D");
    // Has to come after the counter is added and before the dialog opens, since activation works
    // from the selected row.
    b.sim.host.selected.tosetupchecksum = "enable";
    auto d = openCounter(b, false);
    EXPECT_EQ(b.sim.port().transcript(), QStringList{});
    EXPECT_EQ(text(*d, "cmbChecksum"), "Enable");
    EXPECT_EQ(boxesOf(b), std::vector<Box>{kCantFindBox});
    EXPECT_TRUE(d->isClosing());
}

TEST(CounterFrame, EnterInTheNameBoxRunsTheSettingWhileThePanelIsStopped)
{
    Bench b;
    addCounter(b, "6480R");
    auto d = openCounter(b);
    extend(*d, {{morePolls(b, 1), [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
    // With the button disabled, the frames checked below can only come from Enter in the name box.
    EXPECT_FALSE(enabled(*d, "cmdset"));
    ASSERT_TRUE(enabled(*d, "txtname(0)"));
    b.sim.port().clearTranscript();
    dlgtest::setText(*d, "txtname(0)", "CNT");
    dlgtest::pressEnter(*d, "txtname(0)");
    // The name goes out first, then the configuration: present address 01, new address 01, type
    // code 50, 06 for 9600 baud and data format 00.
    EXPECT_EQ(b.sim.port().transcript(), framed({"~01OCNT", "%0101500600"}));
    EXPECT_EQ(boxesOf(b), (std::vector<Box>{{"Note!", kSuccess, zr::Icon::Information}}));
    EXPECT_TRUE(d->isClosing());
}

TEST(CounterFrame, UnansweredProtocolReadDisablesTheProtocolList)
{
    Bench b;
    auto& m = addCounter(b, "6480S");
    // Fault patterns leave out the address, so "$P" matches the frame $01P while $012 is still
    // answered.
    m.quiet = {"$P"};
    auto d = openCounter(b, false);
    EXPECT_EQ(b.sim.port().transcript(), framed({"$012", "$01P"}));
    EXPECT_FALSE(enabled(*d, "cmbProtocol"));
    EXPECT_TRUE(b.boxes.boxes.empty());
    EXPECT_FALSE(d->isClosing());
    // Not a failure: the Setting still runs and writes "ASCII" as the protocol.
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(boxesOf(b), (std::vector<Box>{{"Note!", kSuccess, zr::Icon::Information}}));
    // Column 2 holds the protocol, in the same order as the rows listed in the next test.
    EXPECT_EQ(b.sim.host.rows().cell(1, 2), "ASCII");
}

// An unanswered configuration write is not yet a failure: the dialog reads the configuration back
// with $012 and reports success if it matches what was written. The row changes only on success.
TEST(CounterFrame, SettingIsReportedByTheModulesAnswer)
{
    const QStringList selectedRow = {"1[1]", "6480D", "ASCII", "9600", "Disable", "n,8,1", ""};
    const struct {
        const char* label;
        // Without INIT the module takes a new address but refuses a new baud rate; with it, the
        // checksum change is taken and the success text is the reboot one.
        bool init;
        QStringList quiet;                // commands left unanswered from the Setting on
        QString address, baud, checksum;  // chosen in the panel
        // In %0105510604 the fields are present address 01, new address 05, type code 51, 06 for
        // 9600 baud and format 04. Choosing 19200 turns 06 into 07, and enabling the checksum adds
        // hex 40 to the format, giving 44.
        QString written;                  // the WriteConfiguration frame
        QStringList readBack;             // what is read after an unanswered configuration
        std::vector<Box> boxes;
        QStringList row;  // empty: unchanged
    } cases[] = {
        {"accepted", false, {}, "5", "9600", "Disable", "%0105510604", {},
         {{"Note!", kSuccess, zr::Icon::Information}},
         {"5[5]", "6480D", "ASCII", "9600", "Disable", "n,8,1", kDescription}},
        {"accepted, reboot", true, {}, "1", "9600", "Enable", "%0101510644", {},
         {{"Note!", dlgtest::kSuccessReboot, zr::Icon::Information}},
         {"1[1]", "6480D", "ASCII", "9600", "Enable", "n,8,1", kDescription}},
        {"refused", false, {}, "1", "19200", "Disable", "%0101510704", {},
         {{"Error message!", kInitText, zr::Icon::Error}}, {}},
        {"unanswered", false, {"%*", "$2"}, "1", "9600", "Disable", "%0101510604", {"$012"}, {kCantFindBox}, {}},
        {"unanswered, it holds what was written", false, {"%*"}, "1", "9600", "Disable", "%0101510604", {"$012"},
         {{"Note!", kSuccess, zr::Icon::Information}},
         {"1[1]", "6480D", "ASCII", "9600", "Disable", "n,8,1", kDescription}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480D");
        // The type code and data format have no box set in this test; they must come back in the
        // written frame as the module reported them.
        m.setTypeCode("51");
        m.setDataFormat(0x04);
        m.setInit(c.init);
        auto d = openCounter(b);
        // Set only once the dialog is open, because a module silent to $2 would already fail
        // activation.
        m.quiet = c.quiet;  // from the Setting on
        dlgtest::choose(*d, "cmbID", c.address);
        dlgtest::choose(*d, "cmbBaudrate", c.baud);
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), framed(QStringList{"~01O6480D", c.written} + c.readBack));
        EXPECT_EQ(boxesOf(b), c.boxes);
        EXPECT_EQ(dlgtest::rowCells(b.sim.host), c.row.isEmpty() ? selectedRow : c.row);
        // Comparing with a std::string compares the text, not the pointers, and only an exact
        // match is left out, so the case whose label merely begins with "unanswered" is still
        // checked for closing.
        if (c.label != std::string("unanswered")) {
            EXPECT_TRUE(d->isClosing());  // closed after success and after the INIT-to-GND text
        }
    }
}

}  // namespace

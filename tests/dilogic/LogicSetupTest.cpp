// The isolated-input digital dialog's frame: dispatch, activation with the
// count edge, the two FF bit lists, the Setting and Exit.
#include "LogicBench.h"

#include "catalogue/Catalogue.h"
#include "platform/Twips.h"
#include "tests/support/DispatchFixtures.h"

using namespace logictest;

namespace {

using dlgtest::kCantFind;
using dlgtest::kConfigInit;
using dlgtest::kProtocolInit;
using dlgtest::kSuccess;
using dlgtest::kSuccessReboot;
using dlgtest::rowCells;


// Bit fields 7 down to 0.
QString bitFields(LogicBench& b)
{
    QString s;
    // Counting down puts bit 7 first, so the string reads like the binary form of the FF byte:
    // 0x81 gives "10000001".
    for (int i = 7; i >= 0; --i)
        s += b.text(QString("lblDataformat(%1)").arg(i));
    return s;
}

TEST(LogicSetup, RowClickOpensThisDialogForTheFourModels)
{
    simtest::SimHost sim;
    for (const char* model : {"6451", "6451M", "6455", "6455M"}) {
        SCOPED_TRACE(model);
        // The table entry and the object built from it are checked apart, because a right kind
        // could still be turned into another dialog class.
        const zr::DispatchEntry entry = zr::dispatchFor(model);
        EXPECT_EQ(entry.kind, zr::DialogKind::ZR645155setup);
        const auto dialog = zr::makeDialog(entry.kind, sim.host, nullptr);
        EXPECT_NE(dynamic_cast<zr::ZR645155setup*>(dialog.get()), nullptr);
    }
}

TEST(LogicSetup, ActivationReadsTheModuleAndShowsTheCountEdge)
{
    struct Case {
        QString model;
        int address;
        bool checksum;
        int ff;                 // without the checksum bit
        QString aa, listedId, fix, edge, bits;
    };
    // The bits expected are ff plus bit 6 when the checksum is on: 0x81 with checksum becomes
    // 0xC1, "11000001". Bit 7 alone decides the edge, so 0x3C still reads Falling. The address is
    // hex in the frames but decimal in the list: 10 is "0A" there and "10" here.
    const Case cases[] = {
        {"6455M", 10, false, 0x80, "0A", "10", "55", "Rising", "10000000"},
        {"6451", 255, true, 0x00, "FF", "255", "51", "Falling", "01000000"},
        {"6451M", 5, false, 0x3C, "05", "5", "51", "Falling", "00111100"},
        {"6455", 1, true, 0x81, "01", "1", "55", "Rising", "11000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        LogicBench b;
        b.add(c.model, c.ff, c.address, c.checksum);
        // With true the frames of the activation stay in the transcript to be checked; after a
        // plain open() the later tests start from an empty one.
        auto& d = b.open(true);
        EXPECT_EQ(b.transcript(), lines({"$" + c.aa + "2", "$" + c.aa + "P", "$" + c.aa + "IM"}, c.checksum));
        EXPECT_EQ(d.windowTitle(), c.model + "  configuration");
        EXPECT_EQ(b.text("cmbID"), c.listedId);
        EXPECT_EQ(b.text("fixID"), c.fix);
        EXPECT_EQ(b.text("lblstatus(4)"), c.edge);
        EXPECT_EQ(b.text("cmbEdge"), c.edge);
        EXPECT_EQ(bitFields(b), c.bits);
        EXPECT_EQ(b.text("cmbChecksum"), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(b.text("cmbProtocol"), "ASCII");
        for (const char* button : {"cmdexit", "cmdControl", "Command1", "cmdset"})
            EXPECT_TRUE(dlgtest::isEnabled(d, button)) << button;
        EXPECT_EQ(d.width(), zr::twips(zr::ZR645155setup::NarrowWidthTwips) - 3);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(LogicSetup, UnreadableConfigurationClosesTheDialog)
{
    // The empty optional is a module that does not answer, "?01" one that refuses; both must end
    // the same way.
    for (const std::optional<QString>& reply : {std::optional<QString>(), std::optional<QString>("?01")}) {
        LogicBench b;
        b.add("6451").replies["$012"] = reply;
        auto& d = b.open(true);
        // The first failed read ends the activation: neither $01P nor $01IM follows.
        EXPECT_EQ(b.transcript(), lines({"$012"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_TRUE(d.isClosing());
    }
}

// Each list sets its own bit when an entry is picked, also the entry it
// already shows; the count edge shown stays what the module reported.
TEST(LogicSetup, ChecksumAndEdgeListsSetTheirBits)
{
    LogicBench b;
    b.add("6455", 0x01);
    auto& d = b.open();
    auto* edge = child<QComboBox>(d, "cmbEdge");
    auto* checksum = child<QComboBox>(d, "cmbChecksum");
    struct Pick {
        QComboBox* list;
        int index;
        QString bits;
    };
    const Pick picks[] = {
        {edge, 1, "10000001"},
        {checksum, 1, "11000001"},
        {edge, 0, "01000001"},
        {checksum, 0, "00000001"},
    };
    // The picks build on each other, so their order matters. From 00000001, Rising sets bit 7,
    // Enable adds bit 6, Falling clears bit 7 alone, and Disable clears bit 6. Bit 0 has to
    // survive all four.
    for (const Pick& p : picks) {
        p.list->setCurrentIndex(p.index);
        EXPECT_EQ(bitFields(b), p.bits);
    }
    // A bit field changed by other means is set again by a pick of the entry shown.
    child<QLabel>(d, "lblDataformat(7)")->setText("1");
    // The list already stands at index 0, so setCurrentIndex(0) would emit nothing. Emitting
    // activated imitates a user who picks the same entry again.
    emit edge->activated(0);
    EXPECT_EQ(bitFields(b), "00000001");
    EXPECT_EQ(b.text("lblstatus(4)"), "Falling");
    // Picks change only the dialog's fields; nothing goes to the module before the Setting.
    EXPECT_TRUE(b.transcript().isEmpty());
}

// One run of the Setting: the module's state beforehand, what is done once the dialog is open,
// then the frames, messages and result row expected.
struct SettingCase {
    const char* what;
    QString model;
    // Given without the checksum bit, which the checksum flag adds: 0x81 goes back out as C1 when
    // the flag is set.
    int ff;
    bool checksum;
    QString company;
    bool init;
    std::function<void(LogicBench&)> choose;
    QStringList frames;
    QStringList texts;
    QStringList row;  // cells 0..5 afterwards; empty: unchanged
};

TEST(LogicSetup, SettingWritesTheBitFieldsAndAlwaysRestarts)
{
    // In "%0102400681" the present address 01 is followed by the new address 02; 06 is the code
    // for 9600 baud (19200 gives 07) and the last two digits are the bit fields.
    const SettingCase cases[] = {
        // The reset goes where the module now is: its new address.
        {"name and address", "6451", 0x81, false, "0000", false,
         [](LogicBench& b) {
             dlgtest::setText(*b.dlg, "txtname(0)", "ABC");
             dlgtest::choose(*b.dlg, "cmbID", "2");
         },
         {"~01OABC", "$01P0", "%0102400681", "$02RS"}, {kSuccess},
         {"2[2]", "ABC", "ASCII", "9600", "Disable", "n,8,1"}},
        {"the same with checksum", "6451", 0x81, true, "0000", false,
         [](LogicBench& b) {
             dlgtest::setText(*b.dlg, "txtname(0)", "ABC");
             dlgtest::choose(*b.dlg, "cmbID", "2");
         },
         {"~01OABC", "$01P0", "%01024006C1", "$02RS"}, {kSuccess},
         {"2[2]", "ABC", "ASCII", "9600", "Enable", "n,8,1"}},
        {"count edge and checksum with INIT", "6455", 0x81, false, "0000", true,
         [](LogicBench& b) {
             // Starting from 0x81, Falling clears bit 7 and leaves 01, then Enable sets bit 6,
             // hence the 41 that ends the configuration frame.
             dlgtest::choose(*b.dlg, "cmbEdge", "Falling");
             dlgtest::choose(*b.dlg, "cmbChecksum", "Enable");
         },
         {"~01O6455", "$01P0", "%0101400641", "$01RS"}, {kSuccessReboot},
         {"1[1]", "6455", "ASCII", "9600", "Enable", "n,8,1"}},
        // The Setting's own reset puts the new protocol in force: no
        // reboot is asked for it.
        {"soft INIT with checksum", "6455M", 0x00, true, "8000", false,
         [](LogicBench& b) { dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus"); },
         {"~01O6455M", "~01T20", "~01I", "$01P1", "%0101400640", "$01RS"}, {kSuccess},
         {"1[1]", "6455M", "Modbus", "9600", "Enable", "n,8,1"}},
        {"protocol refused, configuration taken", "6451", 0x00, false, "0000", false,
         [](LogicBench& b) { dlgtest::choose(*b.dlg, "cmbProtocol", "Modbus"); },
         {"~01O6451", "$01P1", "%0101400600", "$01RS"}, {kProtocolInit, kSuccess},
         {"1[1]", "6451", "ASCII", "9600", "Disable", "n,8,1"}},
        {"configuration refused without INIT", "6451M", 0x80, false, "0000", false,
         [](LogicBench& b) { dlgtest::choose(*b.dlg, "cmbBaudrate", "19200"); },
         {"~01O6451M", "$01P0", "%0101400780", "$01RS"}, {kConfigInit}, {}},
        // An unanswered protocol stops nothing: the configuration goes
        // out, the module is looked for where it is, and the Setting's
        // reset goes as always.
        {"module gone", "6455", 0x00, false, "0000", false,
         [](LogicBench& b) { b.module->setNoReply(true); },
         {"~01O6455", "$01P0", "%0101400600", "$012", "$01RS"}, {kCantFind}, {}},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogicBench b;
        auto& m = b.add(c.model, c.ff, 1, c.checksum);
        m.setCompanyCode(c.company);
        m.setInit(c.init);
        // Taken before the dialog opens, as the reference for the cases whose row must stay
        // unchanged.
        const QStringList before = rowCells(b.sim.host);
        auto& d = b.open();
        // This has to come after open(): a module silenced earlier would fail the activation read,
        // and the dialog would close before any Setting.
        c.choose(b);
        dlgtest::click(d, "cmdset");
        EXPECT_EQ(b.transcript(), lines(c.frames, c.checksum));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        if (c.row.isEmpty()) {
            EXPECT_EQ(rowCells(b.sim.host), before);
        } else {
            EXPECT_EQ(rowCells(b.sim.host).mid(0, 6), c.row);
            // The description follows the name now in the row, so a module renamed to ABC is
            // looked up as "!01ABC", with 01 even though its address is now 2.
            EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Description), zr::ModelDescription("!01" + c.row[1]));
        }
        // The dialog closes in every case, also after a refusal or no answer.
        EXPECT_TRUE(d.isClosing());
    }
}

// What the Setting leaves in the module; Enter in the name box is the Setting.
TEST(LogicSetup, SettingChangesTheModule)
{
    LogicBench b;
    auto& m = b.add("6455M", 0x80);
    // With this code the module takes the soft INIT; without any INIT the new baud rate and
    // protocol would be refused, as in the cases above.
    m.setCompanyCode("8000");
    auto& d = b.open();
    dlgtest::setText(d, "txtname(0)", "LINE 7");
    dlgtest::choose(d, "cmbEdge", "Falling");
    dlgtest::choose(d, "cmbProtocol", "Modbus");
    dlgtest::choose(d, "cmbBaudrate", "38400");
    dlgtest::pressEnter(d, "txtname(0)");
    // Only the first frame is compared; the module's own state below shows that the rest arrived.
    EXPECT_EQ(b.transcript().first(), line("~01OLINE 7"));
    EXPECT_EQ(m.name(), "LINE 7");
    // The module started with bit 7 set, so this proves that the picked edge was really written.
    EXPECT_FALSE(m.countsRising());
    EXPECT_EQ(m.protocol(), 1);
    EXPECT_EQ(m.baud(), 38400);
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccessReboot});
    EXPECT_TRUE(d.isClosing());
}

TEST(LogicSetup, ExitSendsTheModbusPostSendWithoutChecksum)
{
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol);
        LogicBench b;
        auto& m = b.add("6451M", 0x00, 10, true);
        m.setProtocol(protocol);  // stored: the module still speaks ASCII
        b.sim.select(m);
        auto& d = b.open();
        dlgtest::click(d, "cmdexit");
        // The frame is compared raw, not through lines(), since it must carry no checksum although
        // the module has it on. Address 10 appears as 0A. With protocol 0 Exit sends nothing.
        EXPECT_EQ(b.transcript(), protocol ? QStringList{"9600,n,8,1|~0A2X041\r"} : QStringList{});
        EXPECT_TRUE(d.isClosing());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace

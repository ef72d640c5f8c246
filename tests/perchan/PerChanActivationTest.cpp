// Opening the per-channel dialogs: what is read, what the lists show, the
// gating by model, the failure path and Exit.
#include "PerChanBench.h"

#include "link/Link.h"

using namespace perchantest;

namespace {

// Gives a simulated module its type code, data format, protocol or silence first, then opens a
// dialog on it and compares the port's transcript, the lists and the message boxes with fixed
// expectations. That order matters, because the dialog fills its lists from the replies to its
// opening reads. ActivationCase describes one module with its expected outcome, and framesOf turns
// the case's command bodies into transcript entries. The later tests go on from an opened dialog
// to a Setting, a failed opening or an Exit.
struct ActivationCase {
    const char* what;
    QString model;
    bool checksum;
    QString tt;
    int ff;
    QStringList sent;                 // frames before checksum
    QStringList shown;                // rejection, burnout, all-channel, ASCII format, protocol, Modbus format
    QList<bool> enabled;              // burnout, protocol, Modbus format
};

// An entry is the line settings, a bar, the body and a carriage return. The checksum is counted
// over the body alone, so it has to be added before the return.
QStringList framesOf(const QStringList& bodies, bool checksum)
{
    QStringList out;
    for (const QString& t : bodies)
        out << "9600,n,8,1|" + (checksum ? zr::AddChecksum(t) : t) + "\r";
    return out;
}

TEST(PerChanActivation, ListsShowTheModuleAndTheModelGatesThem)
{
    // In the first row, data format 82 joins 80 for 50 Hz rejection and 02 for 2's complement; 41
    // in the second row ends in 1, Percent. Type code FF shows as "keep individual" instead of a
    // range. The 6417H row expects an empty burnout text because no ~01BO is among its reads.
    const ActivationCase cases[] = {
        {"6418: K type, 50 Hz, 2's complement; its lists locked", "6418", false, "0F", 0x82,
         {"$012", "~01BO", "$01P", "~01M"},
         {"50Hz rejection", "Disable", "-270~1372" + kDegC + "(K type)", "2's complement", "ASCII", "Engineer unit"},
         {false, false, false}},
        {"6418BM with checksum: keep individual, nothing locked", "6418BM", true, "FF", 0x41,
         {"$012", "~01BO", "$01P", "~01M"},
         {"60Hz rejection", "Disable", "All CH keep individual", "Percent(%)", "ASCII", "Engineer unit"},
         {true, true, true}},
        {"6418M: only burnout locked", "6418M", false, "06", 0x00, {"$012", "~01BO", "$01P", "~01M"},
         {"60Hz rejection", "Disable", "-20~20mA", "Engineer unit", "ASCII", "Engineer unit"}, {false, true, true}},
        {"6417H: no burnout read, protocol locked", "6417H", false, "0B", 0x20, {"$012", "$01P", "~01M"},
         {"60Hz rejection", "", "-500~500mV", "Engineer unit", "ASCII", "Engineer unit"}, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addModule(b, c.model, 1, c.checksum);
        m.setTypeCode(c.tt);
        m.setDataFormat(c.ff);
        m.setBurnout(false);
        std::unique_ptr<zr::PerChannelInputDialog> d;
        if (c.model.startsWith("6417"))
            d = b.open<zr::ZR6417HMsetup>();
        else
            d = b.open<zr::ZR6418setup>();
        EXPECT_EQ(b.sim.port().transcript(), framesOf(c.sent, c.checksum));
        const QStringList shown = {dlgtest::textOf(*d, "cmbRejection"), dlgtest::textOf(*d, "cmbBurnout"),
                                   dlgtest::textOf(*d, "cmbAllchformat"), dlgtest::textOf(*d, "cmbASCIIformat"),
                                   dlgtest::textOf(*d, "cmbProtocol"), dlgtest::textOf(*d, "cmbModbusformat")};
        EXPECT_EQ(shown, c.shown);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ((QList<bool>{dlgtest::isEnabled(*d, "cmbBurnout"), dlgtest::isEnabled(*d, "cmbProtocol"),
                               dlgtest::isEnabled(*d, "cmbModbusformat")}),
                  c.enabled);
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        expectPanelControls(*d, true, true, true);
        EXPECT_TRUE(b.boxes.texts().isEmpty());
    }
}

// The module starts with data format 20, fast mode with engineer units. Choosing Normal clears the
// 20 and Percent sets the low digit to 1, so the Setting's last two digits are 01. No ~01BO goes
// out, in keeping with the hidden burnout list.
TEST(PerChanActivation, ModeListFollowsTheModuleAndKeepsTheBitsInStep)
{
    Bench b;
    auto& m = addModule(b, "6417HM");
    m.setDataFormat(0x20);  // fast mode
    auto d = b.open<zr::ZR6417HMsetup>(true);
    EXPECT_EQ(dlgtest::textOf(*d, "cmbMode"), "Fast(12 bit)");
    EXPECT_FALSE(child<QComboBox>(*d, "cmbBurnout")->isVisible());
    // Normal mode and Percent: FF 01 goes out in the Setting.
    dlgtest::choose(*d, "cmbMode", "Normal(16 bit)");
    dlgtest::choose(*d, "cmbASCIIformat", "Percent(%)");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(),
              frames({"~01O6417HM", "~01M0", "~01T20", "~01I", "$01P0", "%0101080601", "~01RB"}));
    EXPECT_EQ(m.dataFormat(), 0x01);
}

TEST(PerChanActivation, SilentModuleClosesTheDialog)
{
    for (const QString model : {"6418", "6417H"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model);
        // Silenced before the opening, so that the reads of the opening itself go unanswered.
        m.setNoReply(true);
        std::unique_ptr<zr::PerChannelInputDialog> d;
        if (model == "6417H")
            d = b.open<zr::ZR6417HMsetup>();
        else
            d = b.open<zr::ZR6418setup>();
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(PerChanActivation, ExitSendsTheModbusPostSendOnModbusRowsOnly)
{
    for (int protocol : {0, 1}) {
        Bench b;
        addModule(b, "6418M", 10, true);
        // Only the selected row's text changes between the passes; the simulated module's own
        // protocol stays 0 in both. It is set after addModule, which selects the module. Address
        // 10 appears as hexadecimal 0A in the frame.
        b.sim.host.selected.tosetupProtocol = protocol ? "Modbus" : "ASCII";
        auto d = b.open<zr::ZR6418setup>(true);
        dlgtest::click(*d, "cmdexit");
        EXPECT_EQ(b.sim.port().transcript(), protocol ? frames({"~0A2X041"}) : QStringList{});
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace

// The readers of the per-channel input dialog against replies spoilt on
// their way: every value is taken only from the module's own reply of its
// form, and nothing is written from a value the dialog did not get.
#include "PerChanBench.h"

#include "tests/rtd/SpoiltReply.h"

using namespace perchantest;

namespace {

using Reader = spoilt::Reader<zr::ZR6418setup>;
using spoilt::textOf;

template <std::size_t N>
void run(const Reader (&readers)[N])
{
    spoilt::run<zr::ZR6418setup>(
        readers,
        // A 6419M (every list of the configuration panel enabled) with
        // burn-out detection on, two's complement for Modbus, channel 0 of
        // type 0E at 20 degrees with the offset +1.00, channels 0 and 2 on,
        // compensation on with the offset +12.34, the cold junction at 25.3
        // degrees.
        [](Bench& b, bool checksum) -> sim::Module& {
            auto& m = addModule(b, "6419M", 1, checksum);
            m.setBurnout(true);
            m.setModbusFormat(1);
            m.setChannelType(0, "0E");
            m.setReading(0, 20.0);
            m.setChannelOffset(0, 100);
            m.setChannelMask(0x05);
            m.setCjcEnabled(true);
            m.setCjcOffset(1234);
            m.setColdJunction(25.3);
            return m;
        },
        [](Bench& b) { return b.open<zr::ZR6418setup>(); });
}

// The configuration panel's Setting, and its frames that begin with `prefix`.
spoilt::Act<zr::ZR6418setup> setting(const QString& list, const QString& prefix)
{
    return spoilt::onPanel<zr::ZR6418setup>(textOf(list), "cmdset", prefix);
}

const QString kChooseEveryList = QStringLiteral("Sorry! Please choose an entry in every list first! | Error message!");
const QString kSettingDone = QStringLiteral("You successfully changed the configuration settings! | Note!");
const QString kOffsetUnknown =
    QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message!");

TEST(PerChanSpoiltReply, ConfigurationReadersTakeOnlyTheModulesOwnReplyOfItsForm)
{
    const Reader readers[] = {
        {"burn-out detection",
         {"~01BO", "!01", "!0101", "!020"},
         setting("cmbBurnout", "~01BO"),
         {"Enable", {"~01BO1"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
        {"Modbus data format",
         {"~01M", "!01", "!0101", "!020"},
         setting("cmbModbusformat", "~01M"),
         {"2's complement", {"~01M1"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
        {"protocol",
         {"$01P", "!01", "!01000", "!021"},
         setting("cmbProtocol", "$01P"),
         {"ASCII", {"$01P0"}, {kSettingDone}},
         {"", {}, {kChooseEveryList}}},
    };
    run(readers);
}

TEST(PerChanSpoiltReply, PanelReadersTakeOnlyTheModulesOwnReplyOfItsForm)
{
    using spoilt::inPanel;
    const auto ticks = [](QWidget& d) {
        QString t;
        for (int i = 0; i < 8; ++i)
            t += child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked() ? '1' : '0';
        return t;
    };
    const QString zeros = QStringLiteral("+0000").repeated(7);
    // The cold-junction temperature and the readings carry no address:
    // another module's frame cannot be told from this one's, and has no row.
    const Reader readers[] = {
        {"channel type",
         {"$018C0", "!01C0R0", "!01C0R00E", "!02C0R15"},
         inPanel<zr::ZR6418setup>(textOf("cmbRANGE(0)"), "cmdTypeSet(0)", "$017C"),
         {"-210~760" + kDegC + "(J type)", {"$017C0R0E"}, {}},
         {"", {}, {"Sorry! Please choose the input type first! | Error message!"}}},
        {"channel mask",
         {"$016", "!015", "!01005", "!0230"},
         inPanel<zr::ZR6418setup>(ticks, "checkAI(1)", "$015"),
         {"10100000", {"$01507"}, {}},
         {"00000000", {},
          {"Sorry! The module did not report which channels are enabled, please read it again (Detect) first! | Error "
           "message!"}}},
        {"channel offsets",
         {"~019", "!01+064" + zeros, "!01+00064" + zeros, "!02-0FA0" + zeros},
         inPanel<zr::ZR6418setup>(textOf("txtOffset(0)"), "cmdOffset(0)", "~0190"),
         {"+01.00", {"~0190+0064"}, {}},
         {"+00.00", {}, {kOffsetUnknown}}},
        {"cold-junction compensation",
         {"~01C", "!01", "!0101", "!020"},
         inPanel<zr::ZR6418setup>(
             [](QWidget& d) { return QString(child<QCheckBox>(d, "chkCJC")->isChecked() ? "on" : "off"); }),
         {"on", {}, {}},
         {"off", {}, {}}},
        {"cold-junction offset",
         {"$019", "!01+4D2", "!01+004D2", "!02-0FA0"},
         inPanel<zr::ZR6418setup>(textOf("txtCJCoffset"), "cmdCJCset", "$019"),
         {"+12.34", {"$019+04D2"}, {}},
         {"", {}, {kOffsetUnknown}}},
        {"cold-junction temperature",
         {"$013", ">+25.30", ">+0025.30", ""},
         inPanel<zr::ZR6418setup>(textOf("CJC")),
         {"+025.30", {}, {}},
         {"", {}, {}}},
        {"channel reading",
         {"#010", ">+020.0", ">+00020.0", ""},
         inPanel<zr::ZR6418setup>(textOf("AI(0)")),
         {"+0020.0" + kDegC, {}, {}},
         {kDegC, {}, {}}},
    };
    run(readers);
}

}  // namespace

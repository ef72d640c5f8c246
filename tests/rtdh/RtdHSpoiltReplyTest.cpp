// The readers of the H-line RTD dialog against replies spoilt on their way:
// the Modbus data format and the two rows of offsets are taken only from
// the module's own reply of their form, and nothing is written from a value
// the dialog did not get.
#include "RtdHBench.h"

#include "tests/rtd/SpoiltReply.h"

using namespace rtdhtest;

namespace {

using Reader = spoilt::Reader<zr::RtdHSetupDialog>;

TEST(RtdHSpoiltReply, EveryReaderTakesOnlyTheModulesOwnReplyOfItsForm)
{
    using spoilt::inPanel;
    using spoilt::textOf;
    const QString offsetUnknown =
        QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message!");
    // The offset rows carry no address: another module's frame cannot be
    // told from this one's, and has no row here.
    const Reader readers[] = {
        // Two's complement ("!011"); the Setting writes the format back.
        {"Modbus data format",
         {"~01M", "!01", "!0101", "!020"},
         spoilt::onPanel<zr::RtdHSetupDialog>(textOf("cmbModbusformat"), "cmdset", "~01M"),
         {"2's complement", {"~01M1"}, {kSuccess + " | Note!"}},
         {"", {}, {"Sorry! Please choose the rejection, data formats and protocol first! | Error message!"}}},
        // Channel 0: +1.5 degrees and 12.3 Ohm.
        {"temperature offsets",
         {"$019T", "!+15+000+000+000+000+000", "!+0015+000+000+000+000+000", ""},
         inPanel<zr::RtdHSetupDialog>(textOf("txtOffset(0)"), "cmdOffset(0)", "$019C"),
         {"+01.5", {"$019C0T+015"}, {}},
         {"+00.0", {}, {offsetUnknown}}},
        {"resistance offsets",
         {"$019R", "!12300000000000000", "!1230000000000000000", ""},
         inPanel<zr::RtdHSetupDialog>(textOf("txtOffsetO(0)"), "cmdOffsetO(0)", "$019C"),
         {"12.3", {"$019C0R123"}, {}},
         {"00.0", {}, {offsetUnknown}}},
    };
    spoilt::run<zr::RtdHSetupDialog>(
        readers,
        [](Bench& b, bool checksum) -> sim::Module& {
            auto& m = addH(b, "6415H", 1, checksum);
            m.setModbusFormat(1);
            m.setTemperatureOffset(0, 15);
            m.setResistanceOffset(0, 123);
            return m;
        },
        [](Bench& b) { return dlgtest::openDispatched<zr::RtdHSetupDialog>(b.sim); });
}

}  // namespace

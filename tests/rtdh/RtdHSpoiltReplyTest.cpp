// The readers of the H-line RTD dialog against replies spoilt on their way:
// the Modbus data format and the two rows of offsets are taken only from
// the module's own reply of their form, and nothing is written from a value
// the dialog did not get.
#include "RtdHBench.h"

#include "tests/rtd/SpoiltReply.h"

using namespace rtdhtest;
using spoilt::Seen;

namespace {

using Act = std::function<Seen(Bench&, zr::RtdHSetupDialog&, bool checksum)>;

struct Reader {
    const char* what;
    spoilt::Reply reply;
    Act act;
    Seen known;    // after the module's own reply
    Seen unknown;  // after no reply of its form
};

// In the Extend panel: offset box 0 of a column, then its "set".
Act offsetSet(QString box, QString button)
{
    return [=](Bench& b, zr::RtdHSetupDialog& d, bool checksum) {
        Seen seen;
        b.whileDetecting(d, [&] {
            seen.shown = dlgtest::textOf(d, box);
            b.sim.port().clearTranscript();
            b.boxes.clear();
            dlgtest::click(d, button);
            seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, "$019C");
            seen.boxes = spoilt::told(b.boxes);
        });
        return seen;
    };
}

TEST(RtdHSpoiltReply, EveryReaderTakesOnlyTheModulesOwnReplyOfItsForm)
{
    const QString offsetUnknown =
        QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message!");
    // The offset rows carry no address: another module's frame cannot be
    // told from this one's, and has no row here.
    const Reader readers[] = {
        // Two's complement ("!011"); the Setting writes the format back.
        {"Modbus data format",
         {"~01M", "!01", "!0101", "!020"},
         [](Bench& b, zr::RtdHSetupDialog& d, bool checksum) {
             Seen seen;
             seen.shown = dlgtest::textOf(d, "cmbModbusformat");
             b.sim.port().clearTranscript();
             b.boxes.clear();
             dlgtest::click(d, "cmdset");
             seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, "~01M");
             seen.boxes = spoilt::told(b.boxes);
             return seen;
         },
         {"2's complement", {"~01M1"}, {kSuccess + " | Note!"}},
         {"", {}, {"Sorry! Please choose the rejection, data formats and protocol first! | Error message!"}}},
        // Channel 0: +1.5 degrees and 12.3 Ohm.
        {"temperature offsets",
         {"$019T", "!+15+000+000+000+000+000", "!+0015+000+000+000+000+000", ""},
         offsetSet("txtOffset(0)", "cmdOffset(0)"),
         {"+01.5", {"$019C0T+015"}, {}},
         {"+00.0", {}, {offsetUnknown}}},
        {"resistance offsets",
         {"$019R", "!12300000000000000", "!1230000000000000000", ""},
         offsetSet("txtOffsetO(0)", "cmdOffsetO(0)"),
         {"12.3", {"$019C0R123"}, {}},
         {"00.0", {}, {offsetUnknown}}},
    };
    for (const Reader& r : readers) {
        for (const spoilt::Case& c : spoilt::casesOf(r.reply)) {
            SCOPED_TRACE(std::string(r.what) + ", " + c.name());
            Bench b;
            auto& m = addH(b, "6415H", 1, c.checksum);
            m.setModbusFormat(1);
            m.setTemperatureOffset(0, 15);
            m.setResistanceOffset(0, 123);
            spoilt::spoil(m, r.reply, c.fault);
            auto d = dlgtest::openDispatched<zr::RtdHSetupDialog>(b.sim);
            ASSERT_TRUE(d);
            EXPECT_EQ(r.act(b, *d, c.checksum), c.known() ? r.known : r.unknown);
        }
    }
}

}  // namespace

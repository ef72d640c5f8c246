// The readers of the per-channel RTD dialog against replies spoilt on their
// way: a reader takes its value only from the module's own reply of its
// form, and nothing is written from a value it did not get.
#include "RtdBench.h"
#include "SpoiltReply.h"

using namespace rtdtest;
using spoilt::Seen;

namespace {

struct Reader {
    const char* what;
    spoilt::Reply reply;
    // Reads the module (opening the Extend panel where the reader is
    // there), then asks for the write that starts from the value.
    std::function<Seen(Bench&, zr::RtdSetupDialog&, bool checksum)> act;
    Seen known;    // after the module's own reply
    Seen unknown;  // after no reply of its form
};

QString ticks(QWidget& d)
{
    QString t;
    for (int i = 0; i < 6; ++i)
        t += child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked() ? '1' : '0';
    return t;
}

// In the Extend panel: what `shown` reads, then a click on `button` and the
// frames it sends that begin with `prefix`.
std::function<Seen(Bench&, zr::RtdSetupDialog&, bool)> inPanel(std::function<QString(QWidget&)> shown,
                                                              QString button, QString prefix)
{
    return [=](Bench& b, zr::RtdSetupDialog& d, bool checksum) {
        Seen seen;
        b.whileDetecting(d, [&] {
            seen.shown = shown(d);
            b.sim.port().clearTranscript();
            b.boxes.clear();
            dlgtest::click(d, button);
            seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, prefix);
            seen.boxes = spoilt::told(b.boxes);
        });
        return seen;
    };
}

const QString kError = QStringLiteral(" | Error message!");

TEST(RtdSpoiltReply, EveryReaderTakesOnlyTheModulesOwnReplyOfItsForm)
{
    const QString maskUnknown = QStringLiteral("Sorry! The module did not report which channels are enabled, please "
                                               "read it again (Detect) first!");
    const QString offsetUnknown =
        QStringLiteral("Sorry! The module did not report this offset, please type the offset first!");
    const Reader readers[] = {
        // Channel 0 holds type 2A (row 10) and reports "!01C0R2A".
        {"channel type",
         {"$018C0", "!01C0R2", "!01C0R2A0", "!02C0R83"},
         inPanel([](QWidget& d) { return dlgtest::textOf(d, "cmbRANGE(0)"); }, "cmdTypeSet(0)", "$017C"),
         {"Pt1000/0.00385 -200~600" + kDegC, {"$017C0R2A"}, {}},
         {"", {}, {"Sorry! Please choose the input type first!" + kError}}},
        // Channels 0 and 2 are on ("!0105"); box 1 then turns channel 1 on.
        {"channel mask",
         {"$016", "!015", "!01005", "!0230"},
         inPanel(ticks, "checkAI(1)", "$015"),
         {"101000", {"$01507"}, {}},
         {"000000", {}, {maskUnknown + kError}}},
        // Channel 0's offset is -0.07 ("!01A0R-07").
        {"channel offset",
         {"$01A0", "!01A0R-7", "!01A0R-007", "!02A0R+50"},
         inPanel([](QWidget& d) { return dlgtest::textOf(d, "txtOffset(0)"); }, "cmdOffset(0)", "$01D"),
         {"-0.07", {"$01D0R-07"}, {}},
         {"+0.00", {}, {offsetUnknown + kError}}},
        // ASCII ("!010"); the Setting writes the protocol only when it was read.
        {"protocol",
         {"$01P", "!01", "!0100", "!021"},
         [](Bench& b, zr::RtdSetupDialog& d, bool checksum) {
             Seen seen;
             auto* list = child<QComboBox>(d, "cmbProtocol");
             seen.shown = list->isEnabled() ? list->currentText() : QStringLiteral("disabled");
             b.sim.port().clearTranscript();
             dlgtest::click(d, "cmdset");
             seen.sent = spoilt::framesStarting(b.sim.port().transcript(), checksum, "$01P");
             return seen;
         },
         {"ASCII", {"$01P0"}, {}},
         {"disabled", {}, {}}},
    };
    for (const Reader& r : readers) {
        for (const spoilt::Case& c : spoilt::casesOf(r.reply)) {
            SCOPED_TRACE(std::string(r.what) + ", " + c.name());
            Bench b;
            auto& m = addRtd(b, "6415", 1, c.checksum);
            m.setChannelType(0, "2A");
            m.setChannelMask(0x05);
            m.setOffset(0, -7);
            spoilt::spoil(m, r.reply, c.fault);
            auto d = openFor(b);
            ASSERT_TRUE(d);
            EXPECT_EQ(r.act(b, *d, c.checksum), c.known() ? r.known : r.unknown);
        }
    }
}

}  // namespace

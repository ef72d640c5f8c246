// The readers of the per-channel RTD dialog against replies spoilt on their
// way: a reader takes its value only from the module's own reply of its
// form, and nothing is written from a value it did not get.
#include "RtdBench.h"
#include "SpoiltReply.h"

using namespace rtdtest;

namespace {

using Reader = spoilt::Reader<zr::RtdSetupDialog>;

QString ticks(QWidget& d)
{
    QString t;
    for (int i = 0; i < 6; ++i)
        t += child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked() ? '1' : '0';
    return t;
}

// The protocol list: its entry, or "disabled" (the Setting then leaves the
// protocol alone).
QString protocolList(QWidget& d)
{
    auto* list = child<QComboBox>(d, "cmbProtocol");
    return list->isEnabled() ? list->currentText() : QStringLiteral("disabled");
}

TEST(RtdSpoiltReply, EveryReaderTakesOnlyTheModulesOwnReplyOfItsForm)
{
    using spoilt::inPanel;
    using spoilt::textOf;
    const QString error = QStringLiteral(" | Error message!");
    const QString maskUnknown = QStringLiteral("Sorry! The module did not report which channels are enabled, please "
                                               "read it again (Detect) first!");
    const QString offsetUnknown =
        QStringLiteral("Sorry! The module did not report this offset, please type the offset first!");
    const Reader readers[] = {
        // Channel 0 holds type 2A (row 10) and reports "!01C0R2A".
        {"channel type",
         {"$018C0", "!01C0R2", "!01C0R2A0", "!02C0R83"},
         inPanel<zr::RtdSetupDialog>(textOf("cmbRANGE(0)"), "cmdTypeSet(0)", "$017C"),
         {"Pt1000/0.00385 -200~600" + kDegC, {"$017C0R2A"}, {}},
         {"", {}, {"Sorry! Please choose the input type first!" + error}}},
        // Channels 0 and 2 are on ("!0105"); box 1 then turns channel 1 on.
        {"channel mask",
         {"$016", "!015", "!01005", "!0230"},
         inPanel<zr::RtdSetupDialog>(ticks, "checkAI(1)", "$015"),
         {"101000", {"$01507"}, {}},
         {"000000", {}, {maskUnknown + error}}},
        // Channel 0's offset is -0.07 ("!01A0R-07").
        {"channel offset",
         {"$01A0", "!01A0R-7", "!01A0R-007", "!02A0R+50"},
         inPanel<zr::RtdSetupDialog>(textOf("txtOffset(0)"), "cmdOffset(0)", "$01D"),
         {"-0.07", {"$01D0R-07"}, {}},
         {"+0.00", {}, {offsetUnknown + error}}},
        // ASCII ("!010"); the Setting writes the protocol only when it was read.
        {"protocol",
         {"$01P", "!01", "!01000", "!021"},
         spoilt::onPanel<zr::RtdSetupDialog>(protocolList, "cmdset", "$01P"),
         {"ASCII", {"$01P0"}, {kSuccess + " | Note!"}},
         {"disabled", {}, {kSuccess + " | Note!"}}},
    };
    spoilt::run<zr::RtdSetupDialog>(
        readers,
        [](Bench& b, bool checksum) -> sim::Module& {
            auto& m = addRtd(b, "6415", 1, checksum);
            m.setChannelType(0, "2A");
            m.setChannelMask(0x05);
            m.setOffset(0, -7);
            return m;
        },
        [](Bench& b) { return openFor(b); });
}

}  // namespace

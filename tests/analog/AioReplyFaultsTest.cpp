// Every reader of the analog input dialogs takes its value only from this
// module's own reply of its whole form: a reply that lost or gained a
// character, or whose checksum is wrong, leaves the value unknown (nothing
// is written from it), and another address's frame before the module's own
// is passed over, so that the module's own value is shown and written.  Each
// case runs the real dialog against the simulator, with the module's
// checksum off and on.
#include "AnalogBench.h"
#include "ReplyFaults.h"

#include "tests/support/ReplyFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using namespace analogtest;
using namespace faulttest;

namespace {

using Module = Faulty<sim::AnalogModule>;

// What a case saw: the value shown, then the frames the user's write sent.
using Observe = std::function<QString(Bench&, Module&)>;

struct Reader {
    const char* name;
    QString model;
    QStringList commands;  // the reads whose replies are faulted
    QString foreign;       // another module's reply of the same form, "" when the reply carries no address
    std::function<void(Module&)> setUp;
    Observe observe;
    QString unknown;  // what the case sees when the value is unknown
    QString known;    // ... when the module's own reply came
};

QCheckBox* channelBox(QDialog& d, int i) { return child<QCheckBox>(d, QString("checkAI(%1)").arg(i)); }

// Channels 0..2 ticked ("1") or not, then the frames of a click on box 2.
QString maskAndClick(Bench& b, Module& m)
{
    auto d = b.open<zr::AIOsetup>(true);
    QString shown;
    QStringList sent;
    b.whileDetecting(*d, [&] {
        for (int i = 0; i < 3; ++i)
            shown += channelBox(*d, i)->isChecked() ? '1' : '0';
        b.sim.port().clearTranscript();
        channelBox(*d, 2)->click();
        sent = sentTexts(b.sim.port().transcript(), m.activeChecksum());
    });
    return shown + " | " + sent.join(' ');
}

// The protocol list after the activation, then the protocol the Setting writes.
QString protocolAndSetting(Bench& b, Module& m)
{
    auto d = b.open<zr::ZR6417setup>(true);
    const QString shown = child<QComboBox>(*d, "cmbProtocol")->currentText();
    dlgtest::click(*d, "cmdset");
    QStringList sent;
    for (const QString& t : sentTexts(b.sim.port().transcript(), m.activeChecksum()))
        if (t.startsWith("$01P"))
            sent << t;
    return (shown.isEmpty() ? "none" : shown) + " | " + sent.join(' ');
}

// Channel 0's reading box after the first pass of the status loop.
QString firstReading(Bench& b, Module&)
{
    auto d = b.open<zr::AIOsetup>(true);
    QString shown;
    b.whileDetecting(*d, [&] { shown = child<QLineEdit>(*d, "AI(0)")->text(); });
    return shown;
}

// The LED option the panel selected and whether the LED group shows.
QString ledSource(Bench& b, Module&)
{
    auto d = b.open<zr::AIOsetup>(true);
    QString shown;
    b.whileDetecting(*d, [&] {
        for (int i = 0; i < 4; ++i)
            if (child<QRadioButton>(*d, QString("optLed(%1)").arg(i))->isChecked())
                shown += QString::number(i);
        shown += child<QRadioButton>(*d, "optLed(2)")->isHidden() ? " hidden" : " shown";
    });
    return shown;
}

const Reader kReaders[] = {
    // Channels 0 and 1 on: a click on box 2 writes 07 over the module's 03.
    {"ChannelMask", "6417", {"$016"}, "!020C", [](Module& m) { m.setChannelMask(0x03); }, maskAndClick,
     "000 | ", "110 | $01507"},
    // An ASCII module: the unchanged Setting writes its protocol back.
    {"Protocol", "6417M", {"$01P"}, "!021", [](Module&) {}, protocolAndSetting, "none | ", "ASCII | $01P0"},
    {"Reading", "6417", {"#010"}, "", [](Module& m) { m.setReading(0, 5.0); }, firstReading, "V", "+05.000V"},
    {"LedSource", "6413", {"$018"}, "!021", [](Module& m) { m.setLedSource(2); }, ledSource, " hidden",
     "2 shown"},
};

class AioReplyFaults : public testing::TestWithParam<ReaderCase> {};

TEST_P(AioReplyFaults, ValueOnlyFromTheModulesWholeReply)
{
    const Reader& r = kReaders[std::get<0>(GetParam())];
    const FaultCase c = std::get<1>(GetParam());
    Bench b;
    auto& m = addFaulty<sim::AnalogModule>(b.sim, r.model, c.checksum);
    r.setUp(m);
    // A protocol reply may carry one character or two before its digit: a
    // character gained is one past the longer shape.
    if (QString(r.name) == "Protocol" && c.fault == Fault::Gained) {
        sim::ReplyShapes shapes;
        shapes.protocolTwoChars = true;
        m.setShapes(shapes);
    }
    m.faults = {r.commands, c.fault, r.foreign};
    EXPECT_EQ(r.observe(b, m), ownReplyArrives(c.fault) ? r.known : r.unknown);
}

INSTANTIATE_TEST_SUITE_P(Readers, AioReplyFaults, testing::ValuesIn(readerCases(kReaders)),
                         [](const auto& info) { return readerCaseName(kReaders, info.param); });

}  // namespace

// A channel that never answers costs its own reading and nothing else: the
// channel after it answers every pass and its reading is shown by the end
// of the next pass, in every dialog of the analog channel readers (the
// generic, the single-range RTD and the per-channel dialog).  Checksum off
// and on.
#include "tests/analog/AnalogBench.h"

#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "sim/AnalogModule.h"
#include "sim/Factory.h"
#include "sim/LineFaults.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdModule.h"

using namespace analogtest;

namespace {

// Channel 1's reading, fixed so that a pass shows it the same each time.
void fixChannelOne(sim::Module& m)
{
    if (auto* a = dynamic_cast<sim::AnalogModule*>(&m))
        a->setReading(1, 1.25);
    else if (auto* r = dynamic_cast<sim::RtdModule*>(&m))
        r->setReading(1, 25.0);
    else if (auto* p = dynamic_cast<sim::PerChannelModule*>(&m))
        p->setReading(1, 1.25);
    else
        ADD_FAILURE() << "no reading for " << m.model().toStdString();
}

// The channel boxes 0 and 1 after two passes of the status loop; channel 0
// never answers when told.
template <class D>
QStringList channelsShown(const QString& model, bool checksum, bool channelZeroSilent)
{
    Bench b;
    sim::Module& m = b.sim.bus.add(sim::makeModule(sim::ModuleSetup{model, 1, 9600, checksum, 0}));
    fixChannelOne(m);
    b.sim.select(m);
    if (channelZeroSilent)
        m.addReplyFault(sim::ReplyFault::lose("#010", 0));
    auto d = b.open<D>(true);
    QStringList shown;
    // Two passes, however long a silent channel makes them (the guard only
    // keeps a broken test from hanging).
    dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                          {{[&] { return d->readerPasses() >= 2; },
                            [&] {
                                shown = {dlgtest::textOf(*d, "AI(0)"), dlgtest::textOf(*d, "AI(1)")};
                                child<QPushButton>(*d, "cmdextralexit")->click();
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
    EXPECT_TRUE(m.handled().contains("#011")) << "channel 1 was never read";
    return shown;
}

template <class D>
void checkSilentChannelZero(const QString& model)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(QString("%1, checksum %2").arg(model, checksum ? "on" : "off").toStdString());
        const QStringList answering = channelsShown<D>(model, checksum, false);
        ASSERT_EQ(answering.size(), 2);
        const QString reading = answering[1];
        // The reading, not the unit alone.
        ASSERT_TRUE(reading.contains(QRegularExpression("[0-9]"))) << reading.toStdString();
        const QStringList silentZero = channelsShown<D>(model, checksum, true);
        ASSERT_EQ(silentZero.size(), 2);
        EXPECT_EQ(silentZero[1], reading) << "channel 1 answered and was not shown";
        EXPECT_FALSE(silentZero[0].contains(QRegularExpression("[0-9]")))
            << "channel 0 never answered: " << silentZero[0].toStdString();
    }
}

TEST(DoubtfulReplyChannel, ASilentChannelHidesNotTheNextOne)
{
    checkSilentChannelZero<zr::AIOsetup>("6417");
    checkSilentChannelZero<zr::ZR643336setup>("6433");
    checkSilentChannelZero<zr::ZR6418setup>("6419");
}

}  // namespace

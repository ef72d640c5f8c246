// ReadChannelType ($AA8CN) answers "!AAC", the channel digit N, "R" and the
// type code.  The type lists of the per-channel and RTD dialogs take a code
// only from such a reply that begins with "!" and repeats the channel asked
// for: channel 1's frame answered to channel 0's read, a refusal-led frame,
// or one with a character gained, leaves channel 0's list without the other
// type, and its Set does not write it.  Checksum on and off.
#include "AnalogBench.h"

#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ForeignReplyFixtures.h"

using namespace analogtest;
using shapetest::BadReply;

namespace {

struct TypeDialog {
    QString model;
    QString own, other;  // channel 0's type and channel 1's
    std::function<std::unique_ptr<zr::AioSetupDialog>(Bench&)> open;
};

template <class D>
std::unique_ptr<zr::AioSetupDialog> openTypeAs(Bench& b)
{
    return b.open<D>();
}

const TypeDialog kTypeDialogs[] = {
    {"6419", "0F", "0E", openTypeAs<zr::ZR6418setup>},    {"6417H", "08", "0D", openTypeAs<zr::ZR6417HMsetup>},
    {"6415", "20", "2A", openTypeAs<zr::ZR6415setup>},    {"6433P", "20", "2A", openTypeAs<zr::ZR643336Psetup>},
    {"6436P", "20", "2A", openTypeAs<zr::ZR643336Psetup>}, {"6415H", "20", "2A", openTypeAs<zr::ZR6415Hsetup>},
    {"6436H", "20", "2A", openTypeAs<zr::ZR6436Hsetup>},
};

// A reply to channel 0's read, and the code its characters 7 and 8 hold.
struct BadType {
    BadReply reply;
    QString misread;
};

// Channel 1's frame, one led by "?", and channel 0's own with a character
// gained.
std::vector<BadType> badRepliesOf(const TypeDialog& t)
{
    return {
        {{"channel 1's frame", "!01C1R" + t.other}, t.other},
        {{"not led by \"!\"", "?01C0R" + t.other}, t.other},
        {{"one character gained", "!01C0R" + t.own.left(1) + t.other}, t.own.left(1) + t.other.left(1)},
    };
}

void setTypes(sim::Module& m, const TypeDialog& t)
{
    if (auto* pc = dynamic_cast<sim::PerChannelModule*>(&m)) {
        pc->setChannelType(0, t.own);
        pc->setChannelType(1, t.other);
    } else {
        auto& rtd = dynamic_cast<sim::RtdModule&>(m);
        rtd.setChannelType(0, t.own);
        rtd.setChannelType(1, t.other);
    }
}

QString typeOf(sim::Module& m, int channel)
{
    if (auto* pc = dynamic_cast<sim::PerChannelModule*>(&m))
        return pc->channelType(channel);
    return dynamic_cast<sim::RtdModule&>(m).channelType(channel);
}

struct TypeOutcome {
    QString channel0, channel1;  // the entries the two lists show
    QStringList sent;            // what channel 0's Set sent
    QString held;                // channel 0's type in the module afterwards
};

TypeOutcome openAndSet(const TypeDialog& t, bool checksum, const std::optional<QString>& reply)
{
    Bench b;
    sim::Module& m = b.sim.add(t.model, 1, 9600, checksum);
    b.sim.select(m);
    setTypes(m, t);
    if (reply)
        shapetest::answerWith(m, {{"$018C0", *reply}});
    auto d = t.open(b);
    TypeOutcome o;
    b.whileDetecting(*d, [&] {
        o.channel0 = dlgtest::textOf(*d, "cmbRANGE(0)");
        o.channel1 = dlgtest::textOf(*d, "cmbRANGE(1)");
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdTypeSet(0)");
        o.sent = shapetest::writes(b.sim.port().transcript(), checksum, {"$013"}, {"#"});
    });
    o.held = typeOf(m, 0);
    return o;
}

TEST(AioChannelTypeShape, AnotherChannelsOrMisshapenTypeReplyIsNotChannel0sType)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const TypeDialog& t : kTypeDialogs) {
            for (const BadType& r : badRepliesOf(t)) {
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(t.model, r.reply.how, r.reply.text, shapetest::checksumName(checksum))
                                 .toStdString());
                const TypeOutcome o = openAndSet(t, checksum, r.reply.text);
                ASSERT_FALSE(o.channel1.isEmpty());
                EXPECT_NE(o.channel0, o.channel1) << "channel 1's type shown for channel 0";
                EXPECT_FALSE(o.sent.contains("$017C0R" + r.misread)) << o.sent.join(' ').toStdString();
                EXPECT_EQ(o.held, t.own);
            }
        }
    }
}

// The module's own replies: each list shows its channel's type, and channel
// 0's Set writes channel 0's.
TEST(AioChannelTypeShape, TypeRepliesOfTheirOwnChannelAreShown)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const TypeDialog& t : kTypeDialogs) {
            SCOPED_TRACE(QString("%1, %2").arg(t.model, shapetest::checksumName(checksum)).toStdString());
            const TypeOutcome o = openAndSet(t, checksum, std::nullopt);
            EXPECT_NE(o.channel0, o.channel1);
            EXPECT_FALSE(o.channel0.isEmpty());
            EXPECT_EQ(o.sent, QStringList{"$017C0R" + t.own});
            EXPECT_EQ(o.held, t.own);
        }
    }
}

}  // namespace

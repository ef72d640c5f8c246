// An offset read fills its box only from a reply of exactly its form and,
// where the reply repeats the channel asked for, only from that channel's.
// ReadRtdOffset ($AAAN) is "!AAA", N, "R", a sign and two digits:
// "!01A0R+025" (+0.25 with a character gained) would read +0.02, and channel
// 1's frame "!01A1R-07" answered to $01A0 is not channel 0's offset.
// ReadCjcOffset ($AA9) is "!AA", a sign and four hex digits: "!01+00019"
// (+0.25, gained) would read +00.01.  Such a reply leaves the offset unknown:
// the box does not show the misread value and its "set" sends nothing and
// tells the user, in every dialog with these boxes, checksum on and off.
#include "AnalogBench.h"

#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFixtures.h"

using namespace analogtest;
using replytest::boxTexts;

namespace {

const QString kUnknownOffset =
    QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message! | error");

struct BadOffset {
    const char* how;
    QString reply;
    QString misread;  // what the box would show, the reply's characters taken at their places ("": not checked)
};

struct OffsetBox {
    QString model;
    QString read, box, button;
    std::vector<BadOffset> replies;
};

// RTD: channel 0 holds +0.25 ("!01A0R+25"); 6419: the cold-junction offset
// is +0.25 ("!01+0019").
const std::vector<BadOffset> kRtdReplies = {
    {"one character gained", "!01A0R+025", "+0.02"},
    {"one character lost", "!01A0R+5", "+0.05"},
    {"one character garbled", "!01A0R+2Z", "+0.02"},
    {"channel 1's frame", "!01A1R-07", "-0.07"},
};
const std::vector<BadOffset> kCjcReplies = {
    {"one character gained", "!01+00019", "+00.01"},
    {"one character lost", "!01+019", ""},
    {"one character garbled", "!01+00Z9", ""},
};

const OffsetBox kBoxes[] = {
    {"6415", "$01A0", "txtOffset(0)", "cmdOffset(0)", kRtdReplies},
    {"6433P", "$01A0", "txtOffset(0)", "cmdOffset(0)", kRtdReplies},
    {"6436P", "$01A0", "txtOffset(0)", "cmdOffset(0)", kRtdReplies},
    {"6433", "$01A0", "txtOffset(0)", "cmdOffset(0)", kRtdReplies},
    {"6436", "$01A0", "txtOffset(0)", "cmdOffset(0)", kRtdReplies},
    {"6419", "$019", "txtCJCoffset", "cmdCJCset", kCjcReplies},
};

std::unique_ptr<zr::AioSetupDialog> open(Bench& b, const QString& model)
{
    if (model == "6419")
        return b.open<zr::ZR6418setup>();
    if (model == "6415")
        return b.open<zr::ZR6415setup>();
    if (model.endsWith('P'))
        return b.open<zr::ZR643336Psetup>();
    return b.open<zr::ZR643336setup>();
}

int storedOffset(sim::Module& m, const QString& model)
{
    if (model == "6419")
        return static_cast<sim::PerChannelModule&>(m).cjcOffset();
    return static_cast<sim::RtdModule&>(m).offset(0);
}

struct SetClick {
    QString shown;  // the box as the status loop runs
    QStringList sent, told;
    int stored = 0;  // the module's offset afterwards
};

// A module of the box's model holding +0.25 (channel 0, or the cold
// junction), its read answered by `reply` (nullopt: its own reply); once the
// status loop runs, a click on the box's "set".
SetClick clickSet(const OffsetBox& c, bool checksum, const std::optional<QString>& reply)
{
    Bench b;
    sim::Module& m = b.sim.add(c.model, 1, 9600, checksum);
    b.sim.select(m);
    if (c.model == "6419")
        static_cast<sim::PerChannelModule&>(m).setCjcOffset(25);
    else
        static_cast<sim::RtdModule&>(m).setOffset(0, 25);
    if (reply)
        shapetest::answerWith(m, {{c.read, *reply}});
    auto d = open(b, c.model);
    SetClick o;
    b.whileDetecting(*d, [&] {
        o.shown = child<QLineEdit>(*d, c.box)->text();
        b.sim.port().clearTranscript();
        b.boxes.clear();
        dlgtest::click(*d, c.button);
        o.sent = shapetest::writes(b.sim.port().transcript(), checksum, {"$013"}, {"#"});
        o.told = boxTexts(b.boxes);
    });
    o.stored = storedOffset(m, c.model);
    return o;
}

TEST(AioOffsetShape, AnOffsetReplyOfAnotherFormOrChannelLeavesTheOffsetUnknown)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const OffsetBox& c : kBoxes) {
            for (const BadOffset& r : c.replies) {
                SCOPED_TRACE(QString("%1 %2, %3 (%4), %5")
                                 .arg(c.model, c.box, r.how, r.reply, shapetest::checksumName(checksum))
                                 .toStdString());
                const SetClick o = clickSet(c, checksum, r.reply);
                if (!r.misread.isEmpty()) {
                    EXPECT_NE(o.shown, r.misread);
                }
                EXPECT_EQ(o.sent, QStringList());
                EXPECT_EQ(o.told, QStringList{kUnknownOffset});
                EXPECT_EQ(o.stored, 25);
            }
        }
    }
}

// The module's own reply: the box shows +0.25 and its "set" writes it.
TEST(AioOffsetShape, AnOffsetReplyOfItsOwnFormIsShownAndSet)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const OffsetBox& c : kBoxes) {
            SCOPED_TRACE(QString("%1, %2").arg(c.model, shapetest::checksumName(checksum)).toStdString());
            const bool cjc = c.model == "6419";
            const SetClick o = clickSet(c, checksum, std::nullopt);
            EXPECT_EQ(o.shown, cjc ? "+00.25" : "+0.25");
            EXPECT_EQ(o.sent, QStringList{cjc ? "$019+0019" : "$01D0R+25"});
            EXPECT_EQ(o.told, QStringList());
            EXPECT_EQ(o.stored, 25);
        }
    }
}

}  // namespace

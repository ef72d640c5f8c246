// With the module's checksum on, the cold-junction offset counts only from a
// reply that ends in its right checksum.  A reply that lost a character
// (before the module counted its checksum, or on the line) or whose checksum
// is wrong leaves the offset unknown: the box does not show what its
// characters would give, and "set" writes nothing from it.
#include "PerChanBench.h"

#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ReplyFixtures.h"

using namespace perchantest;

namespace {

using Module = simtest::Scripted<sim::PerChannelModule>;

// Extend Control; once the status loop has made a pass, `act` runs and Close
// extend ends the loop.  The guard leaves room for a loading that waits out
// a read whose reply did not count.
void whileDetecting(zr::AioSetupDialog& d, const std::function<void()>& act)
{
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"),
                          {{[&] { return d.readerPasses() >= 1; },
                            [&] {
                                act();
                                child<QPushButton>(d, "cmdextralexit")->click();
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
}

const QString kUnknownOffset =
    QStringLiteral("Sorry! The module did not report this offset, please type the offset first! | Error message! | error");

TEST(PerChanCjcChecksum, AnOffsetWithoutItsRightChecksumIsNeitherShownNorWritten)
{
    struct Case {
        const char* what;
        std::function<void(Module&, foreigntest::LineFaults&)> script;
        QString misread;  // what the box would show taken as it stands ("" when the module's own)
    };
    // The module holds +0.25: $019 answers "!01+0019" and its checksum.
    const Case cases[] = {
        // "!01+01947": characters 4-8 read "+0194", +4.04.
        {"a character lost before the checksum", [](Module& m, auto&) { m.replies["$019"] = QString("!01+019"); },
         "+04.04"},
        // "!01+01977": characters 4-8 read "+0197", +4.07.
        {"a character lost on the line", [](Module&, auto& l) { l.rewrite["$019"] = foreigntest::losing(4); },
         "+04.07"},
        {"the checksum wrong", [](Module&, auto& l) { l.rewrite["$019"] = foreigntest::spoilChecksum(); }, ""},
        {"the checksum lost", [](Module&, auto& l) { l.rewrite["$019"] = foreigntest::droppingChecksum(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = replytest::addScripted<sim::PerChannelModule>(b.sim, "6419", true);
        m.setCjcOffset(25);
        c.script(m, foreigntest::lineFaults(m));
        auto d = b.open<zr::ZR6418setup>();
        QString shown;
        QStringList sent, told;
        whileDetecting(*d, [&] {
            shown = dlgtest::textOf(*d, "txtCJCoffset");
            b.sim.port().clearTranscript();
            b.boxes.clear();
            dlgtest::click(*d, "cmdCJCset");
            sent = foreigntest::bodiesStarting(b.sim.port().transcript(), true, {"$019"});
            told = replytest::boxTexts(b.boxes);
        });
        if (!c.misread.isEmpty()) {
            EXPECT_NE(shown, c.misread) << "an offset the module did not report is shown";
        }
        EXPECT_EQ(sent, QStringList{}) << "\"set\" wrote an offset taken from a reply without its right checksum";
        EXPECT_EQ(told, QStringList{kUnknownOffset});
        EXPECT_EQ(m.cjcOffset(), 25);
    }
}

// The same reply with its right checksum is read and written back as it is.
TEST(PerChanCjcChecksum, AnOffsetWithItsRightChecksumIsReadAndWritten)
{
    Bench b;
    auto& m = replytest::addScripted<sim::PerChannelModule>(b.sim, "6419", true);
    m.setCjcOffset(25);
    auto d = b.open<zr::ZR6418setup>();
    QString shown;
    QStringList sent;
    whileDetecting(*d, [&] {
        shown = dlgtest::textOf(*d, "txtCJCoffset");
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdCJCset");
        sent = foreigntest::bodiesStarting(b.sim.port().transcript(), true, {"$019"});
    });
    EXPECT_EQ(shown, "+00.25");
    EXPECT_EQ(sent, QStringList{"$019+0019"});
    EXPECT_EQ(replytest::boxTexts(b.boxes), QStringList{});
    EXPECT_EQ(m.cjcOffset(), 25);
}

}  // namespace

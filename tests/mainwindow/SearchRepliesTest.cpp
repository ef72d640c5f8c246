// The search's reading of a window: the probed address's own frames, whether
// a frame can be a late reply of an earlier command, whether it came in time
// by the clock, and when the address was last heard.
#include "link/Link.h"
#include "mainwindow/SearchReplies.h"

#include <gtest/gtest.h>

#include <optional>

using zr::AddressLog;
using zr::SentCommand;

TEST(SearchReplies, TheFramesOfTheProbedAddress)
{
    struct Case {
        QString bytes;
        QStringList frames;  // of address 03
    };
    const Case cases[] = {
        {"!036417\r", {"!036417\r"}},
        // Bytes after the CR are not part of the frame; a frame without its CR is none.
        {"!036417\r!026450\r", {"!036417\r"}},
        {"!026450\r!036417\r", {"!036417\r"}},
        {"!036417\r!0264", {"!036417\r"}},
        {"!0364", {}},
        {"", {}},
        // Stray bytes before a frame are skipped, also a stray "!" or "?".
        {"x!036417\r", {"!036417\r"}},
        {"\xFF!036417\r", {"!036417\r"}},
        {"?!036417\r", {"!036417\r"}},
        {"!0!036417\r", {"!036417\r"}},
        // A frame of another address whose text holds "!03" is that address's frame.
        {"!02!03x\r", {}},
        // The tail of a frame cut at the window's start.
        {"6417\r!030\r", {"!030\r"}},
        // Refusals, and every frame of the address in order.
        {"?03\r", {"?03\r"}},
        {"!036417\r!030\r", {"!036417\r", "!030\r"}},
        // The address is upper-case hex.
        {"!0a6417\r", {}},
        // Bytes that look like a frame start but hold a byte no frame holds
        // (the echo of the Modbus pre-send at address 21 or 3F, without a
        // CR) are skipped.
        {QString::fromLatin1("!F0\x00\xFF\xCD!036417\r", 14), {"!036417\r"}},
        {QString::fromLatin1("?F0\x00\xF9\xE5!036417\r", 14), {"!036417\r"}},
        {QString::fromLatin1("!02\x00!036417\r", 12), {"!036417\r"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zr::framesOf(c.bytes, "03"), c.frames) << c.bytes.toStdString();
        EXPECT_EQ(zr::firstFrameOf(c.bytes, "03"), c.frames.value(0)) << c.bytes.toStdString();
    }
}

namespace {

using Kind = AddressLog::Kind;

// A log of address 03 written step by step: a command sent, the port
// listened to, and what came.
struct Log {
    AddressLog log;
    long long bound;  // each command's bound on lateness
    explicit Log(long long boundMs = AddressLog::NoBound) : bound(boundMs) { log.begin("03"); }
    // Sends a command, waits `ms` and reads `bytes`; its number.
    int exchange(Kind kind, bool checksum, int ms, const QString& bytes = {})
    {
        const int c = log.sent(kind, checksum, ms, bound);
        log.waited(ms);
        log.read(bytes);
        return c;
    }
    // Waits `ms` more and reads `bytes`.
    void more(int ms, const QString& bytes = {})
    {
        log.waited(ms);
        log.read(bytes);
    }
    // The last frame read.
    int last(int command) const { return log.framesAfter(command).back(); }
};

}  // namespace

TEST(SearchReplies, AFrameIsDoubtedOnlyWhereAnEarlierCommandCouldHaveGivenItsForm)
{
    const QString plainName = "!036417\r";
    const QString summedName = zr::AddChecksum("!036417") + "\r";
    struct Earlier {
        Kind kind;
        bool checksum;
        bool answered;
    };
    struct Case {
        std::vector<Earlier> earlier;
        bool checksum;  // of the name command whose window holds the frame
        QString frame;
        bool doubted;
    };
    const Case cases[] = {
        // The first command to the address; after answered ones a second
        // module at the address may still answer them, late.
        {{}, false, plainName, false},
        {{{Kind::Name, false, true}, {Kind::Protocol, false, true}}, false, plainName, true},
        {{{Kind::Protocol, false, true}}, false, plainName, false},
        // An unanswered name command could have given any frame of its framing.
        {{{Kind::Name, false, false}, {Kind::Name, false, true}}, false, plainName, true},
        {{{Kind::Name, false, false}}, false, "!03\r", true},
        {{{Kind::Name, true, false}}, true, summedName, true},
        // A late protocol reply is "!AA" and one or two characters ...
        {{{Kind::Protocol, false, false}}, false, plainName, false},
        {{{Kind::Protocol, false, false}}, false, "!030\r", true},
        {{{Kind::Protocol, false, false}}, false, "!0300\r", true},
        {{{Kind::Protocol, false, false}}, false, "!03\r", false},
        // ... with its checksum when the module's checksum is on: read
        // without it, "!0300" and its checksum E3 is a name "00E3".
        {{{Kind::Protocol, true, false}}, false, zr::AddChecksum("!0300") + "\r", true},
        {{{Kind::Protocol, true, false}}, false, "!0300\r", false},
        // A late reply to the Modbus post-send is "!AA" alone.
        {{{Kind::PostSend, false, false}}, false, "!03\r", true},
        {{{Kind::PostSend, false, false}}, false, plainName, false},
        {{{Kind::PostSend, true, false}}, false, zr::AddChecksum("!03") + "\r", true},
        // The other framing: a module with its checksum on sends summed
        // frames, one without it plain frames (which may end like a checksum).
        {{{Kind::Name, true, false}}, false, plainName, false},
        {{{Kind::Name, true, false}}, false, summedName, true},
        {{{Kind::Name, false, false}}, true, plainName, true},
        // In a checksummed window a frame with a valid checksum is taken for
        // a checksummed module's: a plain module would send one by chance.
        {{{Kind::Name, false, false}}, true, summedName, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A command sent longer ago than the bound on lateness of its ask
        // gives none.
        for (const long long bound : {AddressLog::NoBound, 1LL}) {
            Log l(bound);
            for (const Earlier& e : c.earlier) {
                const int sent = l.exchange(e.kind, e.checksum, 20, e.answered ? "!03x\r" : "");
                if (e.answered)
                    l.log.take(l.last(sent), sent);
            }
            const int name = l.exchange(Kind::Name, c.checksum, 20, c.frame);
            EXPECT_EQ(l.log.doubted(l.last(name), name), c.doubted && bound > 1) << "case " << i << ", bound " << bound;
        }
        ++i;
    }
}

// A frame is in time when the read that brought it was done within the
// time-out of its command, on the search's clock: the sum of the waits, or
// the wall's time where the search has it.  A wait that overran (a busy
// machine) leaves the frames of its read unshown in time, however early in
// it they may have come.
TEST(SearchReplies, AFrameIsInTimeWhenItsReadWasDoneWithinTheTimeOut)
{
    const QString F = "!036417\r";
    struct Case {
        std::string label;
        bool byWall;
        int waitedMs;   // before the read that brings F
        int wallMs;     // the wall's time meanwhile, where it counts
        bool inTime;
    };
    const Case cases[] = {
        {"the waits: read at the time-out", false, 20, 0, true},
        {"the waits: read 1 ms after it", false, 21, 0, false},
        {"the waits: read early in the window", false, 3, 0, true},
        {"the wall: read at the time-out", true, 20, 20, true},
        {"the wall: the wait of 20 ms overran to 23", true, 20, 23, false},
        {"the wall: read early", true, 1, 4, true},
    };
    for (const Case& c : cases) {
        long long wall = 1000;
        AddressLog log;
        if (c.byWall)
            log.begin("03", [&wall] { return wall; });
        else
            log.begin("03");
        const int name = log.sent(Kind::Name, false);
        log.waited(c.waitedMs);
        wall += c.wallMs;
        log.read(F);
        ASSERT_EQ(log.framesAfter(name).size(), 1u) << c.label;
        EXPECT_EQ(log.inTime(log.framesAfter(name).front(), name, 20), c.inTime) << c.label;
    }
}

// The address is heard when a frame of it comes, or the first bytes of one
// that is still under way; frames of other addresses and stray bytes are not
// it.
TEST(SearchReplies, WhenTheAddressWasLastHeard)
{
    struct Read {
        int afterMs;
        QString bytes;
    };
    struct Case {
        std::string label;
        std::vector<Read> reads;
        long long heard;
    };
    const Case cases[] = {
        {"nothing", {{20, ""}, {20, ""}}, -1},
        {"a frame, then nothing", {{5, "!036417\r"}, {20, ""}}, 5},
        {"a refusal", {{5, "?03\r"}, {7, ""}}, 5},
        {"the first bytes of a frame, its CR later", {{5, ""}, {4, "!036"}, {10, ""}, {6, "417\r"}, {3, ""}}, 25},
        {"the first bytes of a frame, never ended", {{5, "x!03"}, {20, ""}}, 5},
        {"frames of another address and stray bytes", {{5, "!026417\r"}, {5, "\xFF"}, {5, "!0"}, {5, "x\r"}}, -1},
    };
    for (const Case& c : cases) {
        Log l;
        l.log.sent(Kind::Name, false);
        for (const Read& r : c.reads)
            l.more(r.afterMs, r.bytes);
        EXPECT_EQ(l.log.lastHeardAt(l.log.rate()), c.heard) << c.label;
    }
}

// A reply sent at one baud rate is no frame at another: only the commands at
// the frame's rate doubt it, this search's and those recalled from the line's
// record (the last search's, a window's open ask), each within the bound of
// its own ask and where its form fits.
TEST(SearchReplies, OnlyACommandAtTheFramesRateWithinItsBoundDoubtsIt)
{
    struct Case {
        std::string label;
        int rate;                  // of the earlier command; 0: none of this search
        std::optional<SentCommand> recalled;  // its times from the address's start
        bool doubted;
    };
    const SentCommand window{"03", 9600, "$03M", false, zr::ReplyForm::anyText(), -100, 400, false};
    SentCommand otherRate = window;
    otherRate.baud = 1200;
    SentCommand ended = window;
    ended.endsMs = 10;
    SentCommand otherForm = window;
    otherForm.form = zr::ReplyForm::withAddress("S99.999");
    const Case cases[] = {
        {"an unanswered name at 9600", 9600, std::nullopt, true},
        {"an unanswered name at 1200", 1200, std::nullopt, false},
        {"a window's name at 9600", 0, window, true},
        {"a window's name at 1200", 0, otherRate, false},
        {"a window's name whose bound passed", 0, ended, false},
        {"a window's reading, another form", 0, otherForm, false},
    };
    for (const Case& c : cases) {
        Log l(200);
        if (c.recalled)
            l.log.recall({*c.recalled});
        if (c.rate != 0) {
            l.log.atRate(c.rate);
            l.exchange(Kind::Name, false, 20);
        }
        l.log.atRate(9600);
        const int name = l.exchange(Kind::Name, false, 20, "!036417\r");
        EXPECT_EQ(l.log.doubted(l.last(name), name), c.doubted) << c.label;
    }
}

// Whether the address answered one by one at a rate (nothing there may
// still answer but what a second module could): every command there
// answered within its limit by one frame of its form (or a refusal), every
// frame in a window; and whether some window held a second frame.
TEST(SearchReplies, OneFrameACommandAtTheRate)
{
    struct Step {
        Kind kind;
        int rate;
        QString reply;   // in its window
        QString after;   // after its limit
    };
    struct Case {
        std::string label;
        std::vector<Step> steps;
        bool oneByOne;
        bool second;
    };
    const QString name = "!036417\r";
    const QString protocol = "!030\r";
    const Case cases[] = {
        {"each answered", {{Kind::Name, 9600, name, ""}, {Kind::Protocol, 9600, protocol, ""}}, true, false},
        {"a refusal answers", {{Kind::Name, 9600, "?03\r", ""}, {Kind::Name, 9600, name, ""}}, true, false},
        {"unanswered at another rate", {{Kind::Name, 1200, "", ""}, {Kind::Name, 9600, name, ""}}, true, false},
        {"unanswered", {{Kind::Name, 9600, name, ""}, {Kind::Protocol, 9600, "", ""}}, false, false},
        {"a frame of another form", {{Kind::Name, 9600, name, ""}, {Kind::Protocol, 9600, name, ""}}, false, false},
        {"two frames in a window", {{Kind::Name, 9600, name + protocol, ""}}, false, true},
        {"a frame after the limit", {{Kind::Name, 9600, name, protocol}, {Kind::Name, 9600, name, ""}}, false, false},
    };
    for (const Case& c : cases) {
        Log l(1000);
        for (const Step& s : c.steps) {
            l.log.atRate(s.rate);
            l.exchange(s.kind, false, 20, s.reply);
            if (!s.after.isEmpty())
                l.more(5, s.after);
        }
        EXPECT_EQ(l.log.answeredOneByOne(9600), c.oneByOne) << c.label;
        EXPECT_EQ(l.log.secondFrame(9600), c.second) << c.label;
    }
    // A command recalled from the line's record that may still answer:
    // answered there, or not.
    for (const bool answered : {true, false}) {
        Log l(1000);
        l.log.recall({{"03", 9600, "$03M", false, zr::ReplyForm::anyText(), -100, 900, answered}});
        l.log.atRate(9600);
        l.exchange(Kind::Name, false, 20, name);
        EXPECT_EQ(l.log.answeredOneByOne(9600), answered) << "recalled, answered " << answered;
    }
}

// The search's reading of a window: the probed address's own frames, whether
// a frame can be a late reply of an earlier command, whether it came in time
// by the clock, and when the address was last heard.
#include "link/Link.h"
#include "mainwindow/SearchReplies.h"

#include <gtest/gtest.h>

using zr::AddressLog;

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
    Log() { log.begin("03"); }
    // Sends a command, waits `ms` and reads `bytes`; its number.
    int exchange(Kind kind, bool checksum, int ms, const QString& bytes = {})
    {
        const int c = log.sent(kind, checksum);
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
        Log l;
        for (const Earlier& e : c.earlier) {
            const int sent = l.exchange(e.kind, e.checksum, 20, e.answered ? "!03x\r" : "");
            if (e.answered)
                l.log.take(l.last(sent), sent);
        }
        const int name = l.exchange(Kind::Name, c.checksum, 20, c.frame);
        EXPECT_EQ(l.log.doubted(l.last(name), name, 1LL << 40), c.doubted) << "case " << i;
        // A command sent longer ago than the bound on lateness gives none.
        EXPECT_FALSE(l.log.doubted(l.last(name), name, 1)) << "case " << i;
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
        EXPECT_EQ(l.log.lastHeard(), c.heard) << c.label;
    }
}

// The search's reading of a window: the probed address's own frames, whether
// a frame can be a late reply of an earlier command, and whether one late
// module can have given a frame and its confirmation.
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
    // Sends a command at `setting`, waits `ms` and reads `bytes`; its number.
    int exchange(Kind kind, const QString& setting, bool checksum, int ms, const QString& bytes = {})
    {
        const int c = log.sent(kind, setting, checksum);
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

TEST(SearchReplies, AFrameIsDoubtedOnlyWhereAnUnansweredCommandCouldHaveGivenItsForm)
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
        // The first command to the address, and commands after answered ones.
        {{}, false, plainName, false},
        {{{Kind::Name, false, true}, {Kind::Protocol, false, true}}, false, plainName, false},
        // An unanswered name command could have given any frame of its framing.
        {{{Kind::Name, false, false}, {Kind::Name, false, true}}, false, plainName, true},
        {{{Kind::Name, false, false}}, false, "!03\r", true},
        {{{Kind::Name, true, false}}, true, summedName, true},
        // A late protocol reply is "!AA" and one or two characters ...
        {{{Kind::Name, false, true}, {Kind::Protocol, false, false}}, false, plainName, false},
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
            const int sent = l.exchange(e.kind, "1200,n", e.checksum, 20, e.answered ? "!03x\r" : "");
            if (e.answered)
                l.log.take(l.last(sent), sent);
        }
        const int name = l.exchange(Kind::Name, "9600,n", c.checksum, 20, c.frame);
        EXPECT_EQ(l.log.doubted(l.last(name), name), c.doubted) << "case " << i;
        ++i;
    }
}

// Whether one module slower than the time-out, at one delay, could have given
// the doubted frame and the same frame in the confirmation's window.  Each
// case lists the commands before, each listened to for the time-out of 20 ms
// (with the frame that came, if any); then F comes in the name window at
// `at` and, after `confirmedAfter` ms, in the window of the name asked once
// more.
TEST(SearchReplies, OneLateModuleAtOneDelay)
{
    const QString F = "!036417\r";
    struct Before {
        Kind kind;
        QString setting;
        bool checksum = false;
        QString frame = {};
    };
    struct Case {
        std::string label;
        std::vector<Before> before;
        QString at;
        int waitedBefore;  // in the confirmation's window before the read that brings F
        bool could;
        int slackMs = 1;  // how far a reply may fall off where the clock puts it
    };
    const Case cases[] = {
        {"two name commands at 1200, one right after the other (a name asked once more): a module there "
         "answering 61.5 ms after each gives both",
         {{Kind::Name, "1200,n"}, {Kind::Name, "1200,n"}, {Kind::Protocol, "1200,n"}},
         "9600,n",
         1,
         true},
        {"the same after an earlier name command at 1200: at that delay its reply would have come in the "
         "window of the name asked once more, which held no F; no other delay fits",
         {{Kind::Name, "1200,n"},
          {Kind::Protocol, "1200,n"},
          {Kind::Name, "1200,n"},
          {Kind::Name, "1200,n"},
          {Kind::Protocol, "1200,n"}},
         "9600,n",
         1,
         false},
        {"a frame no command took that such a module could not have sent (before any reply of its could "
         "come): it is not the one thing that went wrong",
         {{Kind::Name, "1200,n", false, "!03ABCD\r"}, {Kind::Name, "1200,n"}, {Kind::Protocol, "1200,n"}},
         "9600,n",
         1,
         false},
        {"three name commands at 9600,n, F in the third one's window: a module there late by 51 ms gives "
         "F there, in the name window at 9600,e and in its confirmation's window",
         {{Kind::Name, "9600,n"}, {Kind::Name, "9600,n"}, {Kind::Name, "9600,n", false, F}},
         "9600,e",
         9,
         true},
        {"a module answering in time gives F in the name window and in the confirmation's: no late module",
         {{Kind::Name, "1200,n"}},
         "9600,n",
         1,
         false},
        {"the two commands at two rates: no module hears both",
         {{Kind::Name, "1200,n"}, {Kind::Name, "2400,n"}, {Kind::Protocol, "2400,n"}},
         "9600,n",
         1,
         false},
        {"the two commands in two framings: no module answers both with F",
         {{Kind::Name, "1200,n"}, {Kind::Name, "1200,n", true}, {Kind::Protocol, "1200,n"}},
         "9600,n",
         1,
         false},
        {"F at the end of the name window and 10 ms into its confirmation's, the clock maybe 12 ms off: a "
         "module late by 21 ms would give both only if its reply to the name came in a read done before that "
         "window closed",
         {{Kind::Name, "1200,n"}},
         "9600,n",
         9,
         false,
         12},
    };
    for (const Case& c : cases) {
        Log l;
        for (const Before& b : c.before)
            l.exchange(b.kind, b.setting, b.checksum, 20, b.frame);
        const int first = l.last(l.exchange(Kind::Name, c.at, false, 20, F));
        const int again = l.exchange(Kind::Name, c.at, false, c.waitedBefore);
        l.more(1, F);
        EXPECT_EQ(l.log.lateModuleCouldGive(first, l.last(again), c.slackMs, c.slackMs), c.could) << c.label;
    }
}

// A search of address 03 with a time-out of 20 ms: the name commands at
// 1200,n, 1200,e and 9600,n went unanswered, and a module at 9600,e answered
// its name (F) and, 14 ms after it went out, the name asked once more (a slow
// line).  A late module at 1200,e would have answered two name commands 40 ms
// apart; the frames came at most 34 ms apart, and on the wall's clock a reply
// may seem later than it came, never earlier: no late module gives both.
TEST(SearchReplies, AConfirmationAnsweredLateInItsWindowIsNoLateModule)
{
    const QString F = "!036417\r";
    const std::pair<Kind, QString> steps[] = {
        {Kind::Name, "1200,n"}, {Kind::Protocol, "1200,n"}, {Kind::Name, "1200,n"}, {Kind::Protocol, "1200,n"},
        {Kind::Name, "1200,e"}, {Kind::Protocol, "1200,e"}, {Kind::Name, "1200,e"}, {Kind::Protocol, "1200,e"},
        {Kind::Name, "9600,n"}, {Kind::Protocol, "9600,n"}, {Kind::Name, "9600,n"}, {Kind::Protocol, "9600,n"},
        {Kind::Name, "9600,e"},
    };
    long long wall = 0;  // by the wall as by the search's waits: a quiet machine
    AddressLog log;
    log.begin("03", [&wall] { return wall; });
    int name = -1;
    for (const auto& [kind, setting] : steps) {
        name = log.sent(kind, setting, false);
        log.waited(20);
        wall += 20;
        log.read(setting == "9600,e" ? F : QString());
    }
    const int first = log.framesAfter(name).back();
    const int again = log.sent(Kind::Name, "9600,e", false);
    log.waited(1);
    wall += 1;
    log.read({});
    log.waited(13);
    wall += 13;
    log.read(F);
    // The slack of a time-out of 20 ms on each clock.
    EXPECT_FALSE(log.lateModuleCouldGive(first, log.framesAfter(again).back(), 2, 4));
}

// Where one late module could have given a doubted frame and its
// confirmation, the log names where it would listen, and the name is asked
// once more only once the time since the confirmation's command stands the
// margin apart from the time between any two of that module's unanswered
// commands: the name commands at 1200 went out 20 ms apart.
TEST(SearchReplies, TheNameIsAskedOnceMoreAfterAPauseNoTwoOfTheLateModulesCommandsStandApartBy)
{
    const QString F = "!036417\r";
    struct Case {
        int waitedMore;  // after the confirmation's answer came, 1 ms after its command
        int margin;
        long long pause;
    };
    const Case cases[] = {
        {0, 5, 0},     // 1 ms stands 19 apart from 20
        {0, 25, 44},   // within 25 of 20: at 45
        {17, 5, 7},    // 18 ms: within 5 of 20, at 25
        {23, 5, 1},    // 24 ms: 4 past 20, at 25
        {24, 5, 0},    // 25 ms: 5 past 20
    };
    for (const Case& c : cases) {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Protocol, "1200,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1, F);
        std::vector<AddressLog::LateSource> sources;
        ASSERT_TRUE(l.log.lateModuleCouldGive(first, l.last(again), 1, 1, &sources));
        EXPECT_EQ(sources, (std::vector<AddressLog::LateSource>{{"1200,n", false, Kind::Name}}));
        l.more(c.waitedMore);
        EXPECT_EQ(l.log.pauseToAskAgain(again, sources, c.margin), c.pause)
            << c.waitedMore << " ms more, margin " << c.margin;
    }
}

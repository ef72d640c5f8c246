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
// the doubted frame and the same frame in the confirmation's window.  The
// time-out is 20 ms; F is the frame.
TEST(SearchReplies, OneLateModuleAtOneDelay)
{
    const QString F = "!036417\r";
    // Two name commands went unanswered at 1200, one right after the other
    // (a name asked once more), then at 9600 F comes in the name window and
    // 2 ms into the confirmation's: a module at 1200 whose replies come 61.5
    // ms after each command would give both.
    {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Protocol, "1200,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1);
        l.more(1, F);
        EXPECT_TRUE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
    // The same after an earlier name command at 1200: at that delay its reply
    // would have come in the window of the name asked once more at 1200,
    // which held no F; no other delay fits.
    {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Protocol, "1200,n", false, 20);
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Protocol, "1200,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1);
        l.more(1, F);
        EXPECT_FALSE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
    // A frame no command took that such a module could not have sent (in the
    // first window at 1200, before any reply of its could come): it is not
    // the one thing that went wrong.
    {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20, "!03ABCD\r");
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Protocol, "1200,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1);
        l.more(1, F);
        EXPECT_FALSE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
    // Three name commands at 9600,n went unanswered; a module there late by
    // 51 ms gives F in the third one's window, in the name window at 9600,e
    // and in its confirmation's window: it could.
    {
        Log l;
        l.exchange(Kind::Name, "9600,n", false, 20);
        l.exchange(Kind::Name, "9600,n", false, 20);
        l.exchange(Kind::Name, "9600,n", false, 20, F);
        const int first = l.last(l.exchange(Kind::Name, "9600,e", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,e", false, 9);
        l.more(4, F);
        EXPECT_TRUE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
    // A module answering in time gives F in the name window and in the
    // confirmation's: that is no late module.
    {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1);
        l.more(1, F);
        EXPECT_FALSE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
    // The late module must hear both commands: at two rates, or in two
    // framings, it could not.
    for (const bool otherFraming : {false, true}) {
        Log l;
        l.exchange(Kind::Name, "1200,n", false, 20);
        l.exchange(Kind::Name, otherFraming ? "1200,n" : "2400,n", otherFraming, 20);
        l.exchange(Kind::Protocol, "2400,n", false, 20);
        const int first = l.last(l.exchange(Kind::Name, "9600,n", false, 20, F));
        const int again = l.exchange(Kind::Name, "9600,n", false, 1);
        l.more(1, F);
        EXPECT_FALSE(l.log.lateModuleCouldGive(first, l.last(again)));
    }
}

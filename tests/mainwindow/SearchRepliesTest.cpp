// The search's reading of a window: the probed address's own frames, and
// whether a frame can be a late reply of an earlier command.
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zr::framesOf(c.bytes, "03"), c.frames) << c.bytes.toStdString();
        EXPECT_EQ(zr::firstFrameOf(c.bytes, "03"), c.frames.value(0)) << c.bytes.toStdString();
    }
}

TEST(SearchReplies, AFrameIsDoubtedOnlyWhereAnUnansweredCommandOfItsKindCouldHaveGivenIt)
{
    using Kind = AddressLog::Kind;
    const QString plainName = "!036417\r";
    const QString summedName = zr::AddChecksum("!036417") + "\r";
    const QString plainRefusal = "?03\r";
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
        // An unanswered command of another kind gives no name frame.
        {{{Kind::Name, false, true}, {Kind::Protocol, false, false}}, false, plainName, false},
        {{{Kind::Protocol, true, false}}, true, summedName, false},
        // An unanswered name command in the same framing could have given any frame.
        {{{Kind::Name, false, false}, {Kind::Name, false, true}}, false, plainName, true},
        {{{Kind::Name, true, false}}, true, summedName, true},
        // The other framing: a module with its checksum on sends summed frames
        // (and one without it may refuse a summed command), ...
        {{{Kind::Name, true, false}}, false, plainName, false},
        {{{Kind::Name, true, false}}, false, summedName, true},
        {{{Kind::Name, true, false}}, false, plainRefusal, true},
        // ... and a module without it sends frames without a checksum.
        {{{Kind::Name, false, false}}, true, summedName, false},
        {{{Kind::Name, false, false}}, true, plainRefusal, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        AddressLog log;
        for (const Earlier& e : c.earlier)
            log.record(e.kind, "1200,n", e.checksum, e.answered);
        EXPECT_EQ(log.doubted(Kind::Name, c.checksum, c.frame), c.doubted) << "case " << i;
        log.clear();
        EXPECT_FALSE(log.doubted(Kind::Name, c.checksum, c.frame)) << "case " << i;
        ++i;
    }
    // The same rule holds for protocol frames among protocol commands.
    AddressLog log;
    log.record(Kind::Name, "9600,n", true, false);
    EXPECT_FALSE(log.doubted(Kind::Protocol, false, "!051\r"));
    log.record(Kind::Protocol, "9600,n", true, false);
    EXPECT_TRUE(log.doubted(Kind::Protocol, false, "!051\r"));
    EXPECT_FALSE(log.doubted(Kind::Protocol, false, "!050\r"));
}

TEST(SearchReplies, NoConfirmationWhereOneFailedCouldBeTaken)
{
    using Kind = AddressLog::Kind;
    const QString plainName = "!036417\r";
    const QString summedName = zr::AddChecksum("!036417") + "\r";
    for (const bool unansweredThere : {false, true}) {
        // Where a name command went unanswered before at 9600,n without
        // checksum, the failed confirmation there may have a late twin that
        // lands anywhere; else only there.
        AddressLog log;
        log.record(Kind::Name, unansweredThere ? "9600,n" : "1200,n", false, false);
        EXPECT_TRUE(log.mayConfirm(Kind::Name, "9600,n", false, summedName));
        log.confirmationFailed(Kind::Name, "9600,n", false);
        // Not again in that framing, nor for a frame a module of that framing
        // sends (without checksum) ...
        for (const QString setting : {"9600,n", "9600,e", "1200,n"}) {
            const bool there = setting == u"9600,n" || unansweredThere;
            const std::string label = setting.toStdString() + (unansweredThere ? ", unanswered there" : "");
            EXPECT_EQ(log.mayConfirm(Kind::Name, setting, false, summedName), !there) << label;
            EXPECT_EQ(log.mayConfirm(Kind::Name, setting, false, plainName), !there) << label;
            EXPECT_EQ(log.mayConfirm(Kind::Name, setting, true, plainName), !there) << label;
            // ... but a summed frame in the checksum pass, and a command of the other kind.
            EXPECT_TRUE(log.mayConfirm(Kind::Name, setting, true, summedName)) << label;
            EXPECT_TRUE(log.mayConfirm(Kind::Protocol, setting, false, plainName)) << label;
        }
        log.confirmationFailed(Kind::Name, "9600,n", true);
        EXPECT_FALSE(log.mayConfirm(Kind::Name, "9600,n", true, summedName));
        EXPECT_TRUE(log.mayConfirm(Kind::Protocol, "9600,n", true, summedName));
        log.clear();
        EXPECT_TRUE(log.mayConfirm(Kind::Name, "9600,n", false, plainName));
    }
}

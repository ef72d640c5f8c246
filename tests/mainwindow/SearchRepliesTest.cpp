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

TEST(SearchReplies, AFrameIsOwnUnlessAnUnansweredCommandCouldHaveGivenIt)
{
    const QString plainName = "!036417\r";
    const QString summedName = zr::AddChecksum("!036417") + "\r";
    const QString plainRefusal = "?03\r";
    struct Earlier {
        QString setting;
        bool checksum;
        bool answered;
    };
    struct Case {
        std::vector<Earlier> earlier;
        bool checksum;  // of the command whose window holds the frame
        QString frame;
        AddressLog::Verdict verdict;
    };
    using V = AddressLog::Verdict;
    const Case cases[] = {
        // The first command to the address, and commands after answered ones.
        {{}, false, plainName, V::Own},
        {{{"9600,n", false, true}, {"9600,n", false, true}}, false, plainName, V::Own},
        // Unanswered at the same rate and parity, same framing: the module there is late.
        {{{"9600,n", false, false}, {"9600,n", false, true}}, false, plainName, V::Late},
        {{{"9600,n", true, false}}, true, summedName, V::Late},
        // At another rate or parity: its late reply may land here.
        {{{"1200,n", false, false}}, false, plainName, V::Unsure},
        {{{"9600,e", true, false}}, true, summedName, V::Unsure},
        // The other framing: a module with its checksum on sends summed frames
        // (and one without it may refuse a summed command), ...
        {{{"9600,n", true, false}}, false, plainName, V::Own},
        {{{"9600,n", true, false}}, false, summedName, V::Unsure},
        {{{"9600,n", true, false}}, false, plainRefusal, V::Unsure},
        // ... and a module without it sends frames without a checksum.
        {{{"9600,n", false, false}}, true, summedName, V::Own},
        {{{"9600,n", false, false}}, true, plainRefusal, V::Unsure},
    };
    int i = 0;
    for (const Case& c : cases) {
        AddressLog log;
        for (const Earlier& e : c.earlier)
            log.record(e.setting, e.checksum, e.answered);
        EXPECT_EQ(log.judge("9600,n", c.checksum, c.frame), c.verdict) << "case " << i;
        log.clear();
        EXPECT_EQ(log.judge("9600,n", c.checksum, c.frame), V::Own) << "case " << i;
        ++i;
    }
}

TEST(SearchReplies, NoConfirmationWhereOneFailedCouldBeTaken)
{
    const QString plainName = "!036417\r";
    const QString summedName = zr::AddChecksum("!036417") + "\r";
    AddressLog log;
    EXPECT_TRUE(log.mayConfirm("9600,n", false, summedName));
    log.confirmationFailed("9600,n", false);
    // Not again in that framing at that rate and parity, nor for a frame a
    // module of that framing sends (without checksum) ...
    EXPECT_FALSE(log.mayConfirm("9600,n", false, summedName));
    EXPECT_FALSE(log.mayConfirm("9600,n", false, plainName));
    EXPECT_FALSE(log.mayConfirm("9600,n", true, plainName));
    // ... but a summed frame in the checksum pass, and at another rate or parity.
    EXPECT_TRUE(log.mayConfirm("9600,n", true, summedName));
    EXPECT_TRUE(log.mayConfirm("1200,n", false, plainName));
    EXPECT_TRUE(log.mayConfirm("9600,e", false, summedName));
    log.confirmationFailed("9600,n", true);
    EXPECT_FALSE(log.mayConfirm("9600,n", true, summedName));
    EXPECT_TRUE(log.mayConfirm("9600,e", true, summedName));
    log.clear();
    EXPECT_TRUE(log.mayConfirm("9600,n", false, plainName));
}

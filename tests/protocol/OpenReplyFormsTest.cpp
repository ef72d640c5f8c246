// The replies whose length or shape a module may choose: every shape a
// module may send is whole, and what a lost or gained character, another
// address or a wrong checksum makes of it is none.  Each case goes through
// the frame reader with the checksum off and on.
#include "link/Link.h"
#include "link/Reply.h"
#include "protocol/Alarm.h"
#include "protocol/Common.h"
#include "protocol/Digital.h"
#include "protocol/ReplyFields.h"
#include "protocol/Watchdog.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::protocol;

namespace {

struct OpenFormCase {
    const char* what;
    ReplyForm form;
    QStringList whole;   // replies of module 01 (checksum and CR removed)
    QStringList others;  // none of them is this reply
};

// A one-character change of the checksum's last digit.
QString spoilt(const QString& framed)
{
    QString out = framed;
    out[out.size() - 1] = out.back() == u'0' ? u'1' : u'0';
    return out;
}

TEST(OpenReplyForms, EveryShapeAModuleMaySendIsWhole)
{
    const OpenFormCase cases[] = {
        {"WriteConfiguration to 0A acknowledged", WriteConfigurationAck("0A"), {"!01", "!0A"},
         {"!02", "!0", "!0A0", "!010", "!1A", "!0a", ">"}},
        {"WriteConfiguration to its own address", WriteConfigurationAck("01"), {"!01"}, {"!0A", "!011"}},
        {"protocol digit", ProtocolReply(), {"!010", "!011", "!0101", "!0100", "!0111", "!01A1"},
         {"!01", "!01011", "!0201", "!02", "!01X", "!0100A"}},
        {"company code", CompanyCodeReply(), {"!0180", "!018018", "!0100", "!010000"},
         {"!018", "!01801", "!0180180", "!028018", "!0180G0", "!01"}},
        {"state of a model of four digits", DigitalStateReply(4), {"!3C05", "!8001", "!3C0500", "!A53C00"},
         {"!3C0", "!3C050", "!0050000", "!05000", "!05000F", "!0a0000", "!013C05", "!3C05000"}},
        {"state of a model of two digits", DigitalStateReply(2), {"!81", "!8100", "!810000"},
         {"!8", "!810", "!81000", "!8100000", "!0181", "!8G"}},
        {"alarm limit, every range's shape", AlarmLimitReply(),
         {"!01-00.500", "!01+05.000", "!01+1.0000", "!01-150.00", "!01+1000.0", "!01+10000."},
         {"!01-00.50", "!01-00.5000", "!0100.500", "!02-00.500", "!01*00.500"}},
        {"6412 host watchdog time", HostWatchdogReply(4), {"!01FF", "!01FF1", "!0164"},
         {"!01F", "!01FF10", "!02FF", "!01GF"}},
        {"host watchdog of the other models", HostWatchdogReply(5), {"!011FF", "!010FF"}, {"!01FF", "!011FF0"}},
        {"digital output write", DigitalOutputAck(), {">", "!01"}, {">0", "!0", "!02", "!011", ">01"}},
    };
    for (const OpenFormCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
            const auto frame = [checksum](const QString& data) { return checksum ? AddChecksum(data) : data; };
            for (const QString& reply : c.whole) {
                EXPECT_EQ(replyInFrame(frame(reply), "01", checksum, c.form), reply) << reply.toStdString();
                if (checksum) {
                    EXPECT_EQ(replyInFrame(spoilt(frame(reply)), "01", true, c.form), std::nullopt)
                        << reply.toStdString();
                }
            }
            for (const QString& reply : c.others)
                EXPECT_EQ(replyInFrame(frame(reply), "01", checksum, c.form), std::nullopt) << reply.toStdString();
        }
    }
}

// The fields the readers take from each shape: the company code is the two
// characters after the address, the 6412's time the two after it.
TEST(OpenReplyForms, TheFieldsOfEachShape)
{
    EXPECT_EQ(ackField("!0180", 4, "XX"), QString("80"));
    EXPECT_EQ(ackField("!018018", 4, "XX"), QString("80"));
    EXPECT_EQ(HostWatchdogTimeField("!01FF", 4), QString("FF"));
    EXPECT_EQ(HostWatchdogTimeField("!01FF1", 4), QString("FF"));
    EXPECT_EQ(HostWatchdogTimeField("!011FF", 5), QString("FF"));
}

}  // namespace

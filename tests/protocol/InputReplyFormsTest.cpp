// The forms of the analog input families' replies (RTD, H line, per-channel
// inputs): a reply counts only whole, from this module, and about the
// channel it was asked for.
#include "protocol/Analog.h"
#include "protocol/PerChannel.h"
#include "protocol/Rtd.h"
#include "protocol/RtdH.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::protocol;

namespace {

// One reply format with samples on both sides of its border; each sample is matched against
// address 01.
struct FormCase {
    const char* what;
    ReplyForm form;
    QStringList fitting;  // replies of module 01 (checksum and CR removed)
    // Mostly near misses: one character lost, gained or swapped, another module's address, or
    // another channel.
    QStringList others;   // none of them is this reply
};

TEST(InputReplyForms, EachReplyCountsOnlyInItsWholeForm)
{
    // Some forms carry no address: the temperature offsets follow the "!" directly, so
    // "!01+015..." is refused although its values are sound. A reading is a sign and five digits
    // with one point among them, so ">+025.30" and ">-1.2345" both fit while ">+02530" does not,
    // or four hex digits without a sign, as in ">7FFF". In the resistance offsets a letter O in
    // place of a zero keeps the length right, so only the check of each character finds it.
    const FormCase cases[] = {
        {"channel type of channel 2", ChannelTypeReply(2), {"!01C2R2A", "!01C2R80"},
         {"!01C1R2A", "!02C2R2A", "!01C2R2", "!01C2R2A0", "!01C2 2A", "!01C22A", "C2R2A"}},
        {"RTD offset of channel 0", RtdOffsetReply(0), {"!01A0R+25", "!01A0R-07"},
         {"!01A1R-07", "!02A0R+25", "!01A0R+025", "!01A0R+5", "!01A0R 25", "!01A0+25"}},
        {"channel-enable mask", ChannelEnableReply(), {"!0105", "!01fF"}, {"!01005", "!015", "!0205", "!01 5"}},
        {"reading", AnalogReadingReply(),
         {">+025.30", ">-1.2345", ">+0250.5", ">+100.00", ">7FFF"},
         {">+25.30", ">+0025.30", ">+025,30", ">+02530", ">+7FFF", ">7FF", "!01+025.30"}},
        {"Modbus data format", ModbusDataFormatReply(), {"!010", "!011"}, {"!01", "!0101", "!021", "!01M"}},
        {"temperature offsets", TemperatureOffsetsReply(), {"!+015-003+000+100-100+000"},
         {"!+015-003+000+100-100+00", "!+015-003+000+100-100+0000", "!01+015-003+000+100-100+000",
          "!+015-003+000+100 100+000"}},
        {"resistance offsets", ResistanceOffsetsReply(), {"!000001123200050199"},
         {"!00000112320005019", "!0000011232000501990", "!01000001123200050199", "!000001123200O50199"}},
        {"burn-out switch", BurnoutDetectReply(), {"!011"}, {"!01", "!0111", "!021"}},
        {"cold-junction compensation", CjcEnableReply(), {"!010"}, {"!01", "!0100", "!020"}},
        {"cold-junction temperature", ColdJunctionTemperatureReply(), {">+025.30", ">+0036.8"},
         {">+25.30", ">+0025.30", "!01+025.30"}},
        {"channel offsets", ChannelOffsetsReply(), {"!01+0064-0FA0+0000+0000+0000+0000+0000-0001"},
         {"!01+0064-0FA0+0000+0000+0000+0000+0000-001", "!01+0064-0FA0+0000+0000+0000+0000+0000-00010",
          "!02+0064-0FA0+0000+0000+0000+0000+0000-0001"}},
        {"cold-junction offset", CjcOffsetReply(), {"!01+0019", "!01-0FA0"},
         {"!01+00019", "!01+019", "!02+0019", "!01 0019"}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The address is an argument of fits and not part of the form, so the "!02..." samples
        // below fail on the address alone.
        for (const QString& reply : c.fitting)
            EXPECT_TRUE(c.form.fits(reply, "01")) << reply.toStdString();
        for (const QString& reply : c.others)
            EXPECT_FALSE(c.form.fits(reply, "01")) << reply.toStdString();
    }
}

}  // namespace

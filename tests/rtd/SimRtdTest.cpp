// The simulated RTD modules: what they answer and the state they keep.
#include "sim/Factory.h"
#include "sim/RtdModule.h"

#include <gtest/gtest.h>

namespace {

// Adds the carriage return that ends a command and strips the last byte of the answer, so scripts
// hold bare text. Silence becomes "(none)", distinct from any refusal; a reply must have at least
// one byte for chopped(1) to be valid.
QString ask(sim::Module& m, const QString& command)
{
    const std::optional<QByteArray> reply = m.receive(command.toLatin1() + '\r');
    return reply ? QString::fromLatin1(reply->chopped(1)) : QStringLiteral("(none)");
}

TEST(SimRtd, FactoryBuildsEachModel)
{
    const struct {
        QString model;
        int channels;
        bool perChannel;
    } cases[] = {{"6415", 6, true},  {"6415M", 6, true},  {"6433P", 3, true},  {"6433PM", 3, true}, {"6436P", 6, true},
                 {"6436PM", 6, true}, {"6433", 3, false}, {"6433M", 3, false}, {"6436", 6, false}};
    for (const auto& c : cases) {
        auto m = sim::makeModule(c.model, 1);
        auto* rtd = dynamic_cast<sim::RtdModule*>(m.get());
        // Stops the test before the null pointer would be used below; the pointer is valid only
        // while m lives.
        ASSERT_NE(rtd, nullptr) << c.model.toStdString();
        EXPECT_EQ(rtd->channels(), c.channels);
        EXPECT_EQ(rtd->perChannelTypes(), c.perChannel);
        // All channels start enabled: three give (1 << 3) - 1 = 7, six give 3F.
        EXPECT_EQ(rtd->channelMask(), (1 << c.channels) - 1);
    }
    EXPECT_EQ(dynamic_cast<sim::RtdModule*>(sim::makeModule("6413", 1).get()), nullptr);
}

struct Exchange {
    QString command;
    QString reply;
};

// The order matters, because one module keeps its state through the script: each read after a
// write proves that the write was stored.
TEST(SimRtd, PerChannelModuleCommands)
{
    sim::RtdModule m({"6433P", 1, 9600, false, 0});
    const Exchange script[] = {
        {"$012", "!01000600"},
        {"$018C2", "!01C2R20"},
        {"$017C2R2A", "!01"},
        {"$018C2", "!01C2R2A"},
        {"$017C3R20", "?01"},    // three channels
        {"$017C1R30", "?01"},    // no RTD code
        {"$018C3", "?01"},
        {"$01A1", "!01A1R+00"},
        {"$01D1R-07", "!01"},
        {"$01A1", "!01A1R-07"},
        {"$01D1R+150", "?01"},   // beyond -0.99..+0.99
        {"$01D1R07", "?01"},
        {"$01D1R+0A", "?01"},
        {"$016", "!0107"},
        {"$01505", "!01"},
        {"$016", "!0105"},
        {"#013", "?01"},
        // TT is the parity code; other codes are refused.
        {"%0101200600", "?01"},
        {"%0101100600", "!01"},
        {"$012", "!01100600"},
    };
    for (const auto& e : script)
        EXPECT_EQ(ask(m, e.command), e.reply) << e.command.toStdString();
    // The state is also checked from inside: the refused writes that came after the accepted ones
    // left no trace.
    EXPECT_EQ(m.channelType(2), "2A");
    EXPECT_EQ(m.offset(1), -7);
    EXPECT_EQ(m.maskWrites(), QStringList{"05"});
    EXPECT_EQ(m.parity(), 'e');
}

// Here TT is the type code, so 10, a valid parity code on the per-channel models, is refused, and
// 83 applies to every channel at once.
TEST(SimRtd, SingleTypeModuleCommandsAndReadings)
{
    sim::RtdModule m({"6433", 1, 9600, false, 0});
    const Exchange script[] = {
        {"$018C0", "?01"},  // no per-channel types
        {"%0101100600", "?01"},
        {"%0101830600", "!01"},
        {"$012", "!01830600"},
        {"$01D2R-07", "!01"},
    };
    for (const auto& e : script)
        EXPECT_EQ(ask(m, e.command), e.reply) << e.command.toStdString();
    EXPECT_EQ(m.channelType(2), "83");
    // The offset is added to the reading; each data format its own text.
    m.setReading(2, 25.07);
    // A range of 0 to 100 keeps the numbers simple: 25.07 with the offset of -0.07 from the script
    // is 25.00, a quarter of the span.
    m.setTypeCode("21");  // Pt100 0~100
    // The first two texts agree because 25.00 is also 25 percent of this range. In hex a quarter
    // of 7FFF rounds to 2000, and +109.63 is in ohms.
    const QString shown[] = {"+025.00", "+025.00", "2000", "+109.63"};
    for (int format = 0; format < 4; ++format) {
        m.setDataFormat(format);
        EXPECT_EQ(ask(m, "#012"), ">" + shown[format]) << format;
    }
}

}  // namespace

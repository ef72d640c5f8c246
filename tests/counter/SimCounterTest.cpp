// The simulated counter / frequency modules: settings, counts, frequencies, alarms.
#include "sim/CounterModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

// Each test drives one simulated module through the command text a host would send, and sets
// counts, rates and frequencies directly where the input side has to be fixed. This helper carries
// the text: it adds the carriage return, hands the frame to the module and drops the reply's last
// byte. Silence comes back as "(none)", so a missing answer can be compared like a refusal
// ("?01").
QString ask(sim::Module& m, const QString& command)
{
    const auto reply = m.receive((command + "\r").toLatin1());
    return reply ? QString::fromLatin1(reply->left(reply->size() - 1)) : QStringLiteral("(none)");
}

TEST(SimCounter, EveryModelIsACounterModule)
{
    for (const char* model : {"6480", "6480D", "6480R", "6480RD", "6480S", "6480RM", "6480SM"}) {
        auto module = sim::makeModule(model, 1, 9600, false, 0);
        EXPECT_NE(dynamic_cast<sim::CounterModule*>(module.get()), nullptr) << model;
    }
    EXPECT_TRUE(sim::makeModule("6480RM", 1, 9600, false, 0)->supportsModbus());
    EXPECT_FALSE(sim::makeModule("6480R", 1, 9600, false, 0)->supportsModbus());
}

TEST(SimCounter, SettingsAreReadAsWritten)
{
    auto module = sim::makeModule("6480D", 1, 9600, false, 0);
    // The reference cast throws on a wrong type, where the pointer cast above gives null.
    auto& m = dynamic_cast<sim::CounterModule&>(*module);
    const struct {
        const char* command;
        const char* reply;
    } steps[] = {
        {"$012", "!01500600"},         {"$014", "!01"},           {"$01A2", "!01"},
        {"$01A", "!012"},              {"$01A3", "?01"},          {"$01500", "!01"},
        {"$0150", "!010"},             {"$0151", "!011"},         {"$0152", "?01"},
        {"@01P1000000FF", "!01"},      {"@01G1", "!01000000FF"},  {"@01P1000000fF", "?01"},
        {"$01300000FFFF", "!01"},      {"$0130", "!010000FFFF"},  {"$0131", "!01FFFFFFFF"},
        {"$010H00020", "!01"},         {"$010H", "!0100020"},     {"$010L00001", "?01"},
        {"$010L", "!0100010"},         {"$011H50", "!01"},        {"$011H", "!0150"},
        {"$011L51", "?01"},            {"$011L", "!0108"},        {"$01B3", "!01"},
        {"$01B", "!013"},              {"$01B4", "?01"},          {"$018", "!010"},
        {"$0182", "!01"},              {"$018", "!012"},          {"$01900005.", "!01"},
        {"$019", "?01"},               {"$0191234.6", "!01"},     {"~01A", "!010"},
        {"@01PA000003E8", "!01"},      {"@01SA00000010", "!01"},  {"@01RP", "!01000003E8"},
        {"@01RA", "!0100000010"},      {"@01DO", "?01"},          {"@01DO02", "!01"},
        {"@01DI", "!01002"},           {"%0101510604", "!01"},    {"$012", "!01510604"},
        {"%0101520600", "?01"},        {"~010", "!0100"},         {"~012", "!01000"},
    };
    // The rows share one module, so their order matters: a refused write must leave the earlier
    // value for the next read. With the high level at 50, "$011L51" is refused and "$011L" still
    // reads 08.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
    // The second "$019" write replaced the first, "00005.".
    EXPECT_EQ(m.ledValue(), "1234.6");
    // Only "@01DO02" is recorded; the refused "@01DO" leaves no entry.
    EXPECT_EQ(m.outputWrites(), QStringList{"02"});
    m.setBrandReply(false);
    m.setHasLed(false);
    // Both commands were answered in the table; now they must meet silence, not "?01".
    EXPECT_EQ(ask(m, "$014"), "(none)");
    EXPECT_EQ(ask(m, "$018"), "(none)");
}

TEST(SimCounter, CountsMoveWhileCountingAndWrapToThePreset)
{
    auto module = sim::makeModule("6480", 1, 9600, false, 0);
    auto& m = dynamic_cast<sim::CounterModule&>(*module);
    // At rate zero the count stays exactly where it is set.
    m.setCountRate(0, 0);
    m.setCount(0, 0xFFFF);
    EXPECT_EQ(ask(m, "#010"), ">0000FFFF");
    EXPECT_EQ(ask(m, "@01P000000010"), "!01");
    EXPECT_EQ(ask(m, "$01600"), "?01");
    EXPECT_EQ(ask(m, "$0160"), "!01");  // clear: back to the preset
    EXPECT_EQ(ask(m, "#010"), ">00000010");
    EXPECT_EQ(ask(m, "#012"), "?01");

    m.setMaxCount(1, 20);
    m.setPresetCount(1, 5);
    m.setCount(1, 19);
    m.setCountRate(1, 1e6);  // a million counts a second: moves at once
    // The value depends on elapsed time, so only the range is checked: past 20 the count restarts
    // at the preset, 5.
    const quint32 first = m.count(1);
    EXPECT_GE(first, 5u);
    EXPECT_LE(first, 20u);
    ask(m, "$01510");  // stop: the count holds still
    const quint32 held = m.count(1);
    EXPECT_EQ(m.count(1), held);
    // Eight upper-case hex digits, zero-padded: a count held at 15 reads ">0000000F".
    EXPECT_EQ(ask(m, "#011"), ">" + QString("%1").arg(held, 8, 16, QChar('0')).toUpper());
}

TEST(SimCounter, FrequencyModeAnswersHertzByGateTime)
{
    auto module = sim::makeModule("6480S", 1, 9600, false, 0);
    auto& m = dynamic_cast<sim::CounterModule&>(*module);
    EXPECT_EQ(ask(m, "%0101510600"), "!01");
    m.setFrequency(0, 1234);
    // 1234 is cut to 1230, which is 4CE in hex; the next setting gives all of 1234, 4D2.
    EXPECT_EQ(ask(m, "#010"), ">000004CE");  // 0.1 s gate: 10 Hz steps
    EXPECT_EQ(ask(m, "%0101510604"), "!01");
    EXPECT_EQ(ask(m, "#010"), ">000004D2");
    const quint32 hz = m.frequency(1);  // moves around 50 Hz
    EXPECT_GE(hz, 40u);
    EXPECT_LE(hz, 60u);
}

TEST(SimCounter, AlarmsDriveTheOutputs)
{
    auto module = sim::makeModule("6480", 1, 9600, false, 0);
    auto& m = dynamic_cast<sim::CounterModule&>(*module);
    // Still counts let only setCount move the alarms.
    for (int ch : {0, 1})
        m.setCountRate(ch, 0);
    m.setCount(0, 1500);
    m.setCount(1, 10);
    const struct {
        const char* command;
        const char* reply;
    } steps[] = {
        {"@01DO02", "!01"}, {"@01EA0", "!01"}, {"@01DI", "!01103"},  // DO0 by the alarm, DO1 as written
        {"@01EAM", "?01"},  {"@01EA1", "!01"}, {"@01DI", "!01301"},  // both by the alarms
        {"@01DA0", "!01"},  {"@01DA1", "!01"}, {"@01DI", "!01002"},  {"~01A1", "!01"},
        {"@01EA0", "?01"},  {"@01EAL", "!01"}, {"@01DI", "!01201"},  // over Hi (1000), under Hi-Hi (2000)
        {"@01DA", "!01"},   {"@01DI", "!01002"}, {"~01A", "!011"},
    };
    // Each "@01DI" row shows the state left by the rows before it; its last two digits are the
    // outputs.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
    // The table ended with the alarm disabled, so it is enabled again.
    ask(m, "@01EAL");
    EXPECT_EQ(ask(m, "@01DI"), "!01201");
    m.setCount(0, 5);
    EXPECT_EQ(ask(m, "@01DI"), "!01201");  // latched
    EXPECT_EQ(ask(m, "@01CA"), "!01");
    // The count is now 5, so clearing the latch drops DO0, while the leading 2 shows the alarm
    // still enabled.
    EXPECT_EQ(ask(m, "@01DI"), "!01200");
}

}  // namespace

// The simulated alarm modules: alarm outputs, mapped readings, time-out, and
// the 6411's ranges, data formats and LED value command.
#include "sim/AlarmModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

// Sends a command with its CR and returns the reply without it. No checksum is added, so it suits
// only modules built with checksum off.
QString ask(sim::Module& m, const QString& command)
{
    const auto reply = m.receive((command + "\r").toLatin1());
    // Silence gets a text of its own, so that it cannot pass for an empty reply.
    return reply ? QString::fromLatin1(reply->left(reply->size() - 1)) : QStringLiteral("(none)");
}

// The steps form one sequence, each relying on the state left before it. @01DO01 is answered !01
// while an alarm mode is on but changes nothing lasting: after DA the outputs read 03 again, from
// the first step.
TEST(SimAlarm, AlarmModesDriveTheOutputs)
{
    auto module = sim::makeModule("6412", 1, 9600, false, 0);
    // The reference cast throws if the factory builds another class. The module stays owned by the
    // pointer above, which must outlive m.
    auto& m = dynamic_cast<sim::AlarmModule&>(*module);
    m.setInput(false);
    m.setReading(12);
    const struct {
        const char* command;
        // Empty keeps the last reading. The 12 set above thus raises the high alarm at EAL, and
        // the 0.0 two steps later shows that the latched output 02 stays on.
        std::optional<double> reading;  // set before the command
        const char* reply;
    } steps[] = {
        {"@01DO03", {}, "!01"},      {"@01DI", {}, "!0100300"},  {"@01EAL", {}, "!01"},
        {"@01DI", {}, "!0120200"},   {"@01DI", 0.0, "!0120200"},  // latched
        {"@01EAM", {}, "!01"},       {"@01DI", {}, "!0110000"},   {"@01DO01", {}, "!01"},
        {"@01DI", -11.0, "!0110100"}, {"@01HI+09.000", {}, "!01"}, {"@01HI+10.001", {}, "?01"},
        {"@01RH", {}, "!01+09.000"}, {"@01DA", {}, "!01"},         {"@01DI", {}, "!0100300"},
        {"$013", {}, "?01"},         {"$018", {}, "!011"},         {"~015000A", {}, "?01"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        if (s.reading)
            m.setReading(*s.reading);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
    // Only the commands that change the alarm mode are recorded, in order; output and limit writes
    // are not.
    EXPECT_EQ(m.alarmCommands(), (QStringList{"EAL", "EAM", "DA"}));
}

// With source 0 to 10 and target 0 to 100, a reading of 5 gives (5-0)/(10-0)*(100-0)+0 = 50.
// Readings outside the source, -1 and 10.5, give the ends -19999. and +19999. instead of a mapped
// value.
TEST(SimAlarm, MappingAndTimeOut)
{
    auto module = sim::makeModule("6414", 2, 9600, false, 0);
    auto& m = dynamic_cast<sim::AlarmModule&>(*module);
    const struct {
        const char* command;
        std::optional<double> reading;
        const char* reply;
    } steps[] = {
        {"$026+00.000+10.000", {}, "!02"}, {"$026+10.000+00.000", {}, "?02"}, {"$027+00000.+00100.", {}, "!02"},
        {"$02A1", {}, "!02"},              {"#02", 5.0, ">+50.000"},          {"#02", -1.0, ">-19999."},
        {"#02", 10.5, ">+19999."},         {"$02A", {}, "!021"},              {"$02A0", {}, "!02"},
        {"#02", 5.0, ">+05.000"},          {"$025", {}, "!02+00000.+00100."}, {"~0250102", {}, "!02"},
        {"~024", {}, "!020102"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        if (s.reading)
            m.setReading(*s.reading);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
    m.setWatchdogTimeout(true);
    EXPECT_EQ(ask(m, "~020"), "!0204");
    // During the time-out the write is answered, but the outputs keep the safe value, as the next
    // read shows.
    EXPECT_EQ(ask(m, "@02DO03"), "!02");
    EXPECT_EQ(ask(m, "@02DI").mid(4, 2), "02");  // the safe value
    m.powerCycle();
    EXPECT_EQ(ask(m, "@02DI").mid(4, 2), "01");  // the power-on value
}

TEST(Sim6411, RangesReadingsAndLimits)
{
    auto module = sim::makeModule("6411", 6, 9600, false, 0);
    auto& m = dynamic_cast<sim::AlarmModule&>(*module);
    // The first steps build on this start: type 00 with three decimals, limits at ±15.000.
    EXPECT_EQ(ask(m, "$062"), "!06000600");
    // A % command carries the type in its third pair of digits and the data format in its last.
    // With type 0E, 380 reads +380.00 in format 00 and +050.00 in format 01, as half of 760; 760
    // itself reads 7FFF in format 02.
    const struct {
        const char* command;
        std::optional<double> reading;  // set before the command
        const char* reply;
    } steps[] = {
        {"#06", 12.345, ">+12.345"},         {"@06RH", {}, "!06+15.000"},      {"@06RL", {}, "!06-15.000"},
        {"@06HI+15.001", {}, "?06"},         {"@06HI+15.000", {}, "!06"},      {"%0606070600", {}, "?06"},
        {"%0606170600", {}, "?06"},          {"%0606050600", {}, "!06"},       {"#06", -1.25, ">-1.2500"},
        {"@06LO-2.5000", {}, "!06"},         {"%06060E0600", {}, "!06"},       {"#06", 380, ">+380.00"},
        {"%06060E0601", {}, "!06"},          {"#06", 380, ">+050.00"},         {"%06060E0602", {}, "!06"},
        {"#06", 760, ">7FFF"},               {"%0606120600", {}, "!06"},       {"#06", 1768, ">+1768.0"},
        {"@06LO-0000.0", {}, "!06"},         {"@06LO-0000.1", {}, "?06"},      {"@06HI+1768.1", {}, "?06"},
        {"@06HI+1768.0", {}, "!06"},         {"@06RL", {}, "!06-0000.0"},      {"%0606160600", {}, "!06"},
        {"@06HI+2320.0", {}, "!06"},         {"$06Z+12.500", {}, "!06"},       {"$069+12.500", {}, "?06"},
        {"$06Z12.5", {}, "?06"},             {"$068", {}, "!061"},             {"$0682", {}, "!06"},
        {"$063", {}, "?06"},                 {"~062", {}, "!06000"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        if (s.reading)
            m.setReading(*s.reading);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
    // The refused $069 and the short $06Z12.5 came after the good write and must not have changed
    // the value.
    EXPECT_EQ(m.ledValue(), "+12.500");
    EXPECT_EQ(m.ledSource(), 2);
}

TEST(Sim6411, MovingReadingStaysInTheRange)
{
    // A thermocouple range that starts at 0: the moving reading keeps inside it.
    auto module = sim::makeModule("6411", 1, 9600, true, 0);
    auto& m = dynamic_cast<sim::AlarmModule&>(*module);
    m.setTypeCode("12");
    // No reading is set, so the module supplies its own; several are taken because one alone could
    // fall inside the range by chance.
    for (int i = 0; i < 5; ++i) {
        const double v = m.reading();
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1768.0);
    }
    const QString text = m.readingText();
    EXPECT_EQ(text.size(), 7);
    // One decimal, as in +1768.0, puts the point at index 5.
    EXPECT_EQ(text[5], '.');
}

TEST(Sim6411, OtherModelsOfTheLineAreNotBuiltHere)
{
    for (const char* model : {"6411P", "6411D", "6411PD"}) {
        SCOPED_TRACE(model);
        auto module = sim::makeModule(model, 1, 9600, false, 0);
        // A cast from a null pointer gives null as well, so this holds whether the factory returns
        // another class or nothing.
        EXPECT_EQ(dynamic_cast<sim::AlarmModule*>(module.get()), nullptr);
    }
}

}  // namespace

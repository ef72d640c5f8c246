// The simulated excitation modules: four outputs, excitation output, channel
// selection and the "@" forms of the linear mapping.
#include "sim/ExcitationModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

// Sends command scripts to simulated modules built by the factory and compares each reply, then
// checks what the modules recorded. Commands travel without their CR: it is added on the way in,
// and the last character of the reply is cut off on the way out. Silence becomes "(none)", so it
// can be told from an empty answer. The steps of a script share one module, so their order
// matters: later replies depend on settings made earlier.
QString ask(sim::Module& m, const QString& command)
{
    const auto reply = m.receive((command + "\r").toLatin1());
    return reply ? QString::fromLatin1(reply->left(reply->size() - 1)) : QStringLiteral("(none)");
}

struct Step {
    const char* command;
    const char* reply;
};

void run(sim::Module& m, std::initializer_list<Step> steps)
{
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(ask(m, s.command), s.reply);
    }
}

TEST(SimExcitation, SingleChannelModel)
{
    // The cast to a reference throws std::bad_cast if the factory builds another type, which fails
    // the test at once.
    auto module = sim::makeModule("6416P", 1, 9600, false, 0);
    auto& m = dynamic_cast<sim::ExcitationModule&>(*module);
    m.setInput(false);
    m.setReading(5);
    // The pair writes 3 and 2 combine as 3 + 2*4 = 0x0B, which @01DI reports. With 0..10 mapped to
    // 0..100, the reading 5 shows as 50 until @01A0 switches the mapping off.
    run(m, {
               {"$012", "!01000600"},         {"%0101070600", "?01"},       {"%0101050600", "!01"},
               {"%0101000600", "!01"},        {"@01DO03", "!01"},           {"@01DO12", "!01"},
               {"@01DI", "!0100B00"},         {"@01DO14", "?01"},           {"@01DO20", "?01"},
               {"~0150A00", "!01"},            {"~014", "!010A00"},          {"~0150010", "?01"},
               {"~015000a", "?01"},            {"$016", "!01+05.000"},       {"$017+07.000", "!01"},
               {"$017+10.001", "?01"},        {"$017-00.500", "?01"},       {"$016", "!01+07.000"},
               {"$01S", "!01"},               {"$013", "?01"},              {"$01A", "?01"},
               {"@016", "!01-15.000+15.000"}, {"@017", "!01-19999.+19999."}, {"@01A", "!010"},
               {"@016+00.000+10.000", "!01"}, {"@016+00.000+15.001", "?01"}, {"@017+00000.+00100.", "!01"},
               {"@01A1", "!01"},              {"@01A", "!011"},             {"#01", ">+50.000"},
               {"@01A2", "?01"},              {"@01A0", "!01"},             {"#01", ">+05.000"},
               {"@01HI+15.000", "!01"},       {"@01HI+15.001", "?01"},      {"@01RH", "!01+15.000"},
           });
    // Refused commands leave no trace in these records: +10.001 and -00.500 are missing here, and
    // the refused switch value 2 below.
    EXPECT_EQ(m.excitationWrites(), QStringList{"+07.000"});
    EXPECT_EQ(m.startupStores(), 1);
    EXPECT_EQ(m.mappingSwitches(), (QStringList{"1", "0"}));
    // 2 V is set but not stored, so the power cycle returns to the 7 V that $01S stored, and the
    // outputs go from 0x0B to the 0A set by ~0150A00.
    m.setExcitation(2);
    m.powerCycle();
    EXPECT_EQ(m.excitation(), 7.0);
    EXPECT_EQ(m.outputs(), 0x0A);
}

TEST(SimExcitation, TwoChannelModelAndAlarms)
{
    auto module = sim::makeModule("6416D", 2, 9600, false, 0);
    auto& m = dynamic_cast<sim::ExcitationModule&>(*module);
    EXPECT_EQ(m.channels(), 2);
    m.setInput(true);
    m.setChannelReading(0, 1.0);
    m.setChannelReading(1, -2.0);
    // Channel 1 reads -2, below the low limit of -1, so enabling the alarm turns DO0 on beside the
    // 0x0C of the upper pair: 0D. Writing 0 to the lower pair does not clear it; writing 0 to the
    // upper pair leaves 01.
    run(m, {
               {"$023", "!020"},    {"#02", ">+01.000"},  {"$0231", "!02"},     {"$023", "!021"},
               {"#02", ">-02.000"}, {"$0232", "?02"},     {"@026", "?02"},      {"@02A", "?02"},
               {"@02LO-01.000", "!02"}, {"@02DO13", "!02"}, {"@02EAM", "!02"},  {"@02DI", "!0210D01"},
               {"@02DO00", "!02"},  {"@02DI", "!0210D01"}, {"@02DO10", "!02"},  {"@02DI", "!0210101"},
           });
    EXPECT_EQ(m.channelSelects(), QStringList{"1"});
    // The sample bus's two-channel model is of the family too.
    auto plain = sim::makeModule("6416", 9, 9600, false, 0);
    EXPECT_EQ(dynamic_cast<sim::ExcitationModule&>(*plain).channels(), 2);
}

}  // namespace

// The simulated digital modules, as the dialog's tests rely on them.
#include "sim/DigitalModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

// These tests send command text straight to simulated modules made by the factory, with no port or
// dialog between, and compare the raw replies, closing carriage return included. The helper adds
// the return to the command and turns silence into "(none)", so an unanswered command shows up as
// a plain mismatch. Module state carries over from one command to the next, so the order within
// each test matters.
QString ask(sim::Module& m, const QString& command)
{
    const std::optional<QByteArray> r = m.receive(command.toLatin1() + '\r');
    return r ? QString::fromLatin1(*r) : QString("(none)");
}

TEST(SimDigital, CommandsAndReplies)
{
    struct Exchange {
        QString command;
        QString reply;
    };
    auto module = sim::makeModule("6444D", 1);
    auto* m = dynamic_cast<sim::DigitalModule*>(module.get());
    ASSERT_NE(m, nullptr);
    // Starting from all low makes the 0x6 that follows a rise on inputs 1 and 2. The script then
    // expects 06 from $01L1, 04 from $01L0 for the fall of input 2, and a count of one for both
    // inputs: the fall adds nothing.
    m->setInputs(0x0);
    m->setInputs(0x6);  // 1 and 2 rise
    m->setInputs(0x2);  // 2 falls
    const Exchange script[] = {
        {"$016", "!000200\r"},
        {"@0181", "!01\r"},
        {"$016", "!810200\r"},
        {"$01L1", "!810600\r"},
        {"$01L0", "!810400\r"},
        {"#011", "!0100001\r"},
        {"#012", "!0100001\r"},
        {"#014", "?01\r"},        // the 6444 has four inputs
        {"$01C2", "!01\r"},
        {"#012", "!0100000\r"},
        {"$01C", "!01\r"},
        {"$01L1", "!810000\r"},
        {"@01181", "?01\r"},      // two digits for eight outputs
        {"@01G1", "?01\r"},
        {"~015P", "!01\r"},
        {"~014P", "!0181\r"},
        {"@0100", "!01\r"},
        {"~015S", "!01\r"},
        {"~014S", "!0100\r"},
        {"$012", "!01400600\r"},
    };
    for (const Exchange& e : script)
        EXPECT_EQ(ask(*m, e.command), e.reply) << e.command.toStdString();
}

TEST(SimDigital, ReplyShapesByLayout)
{
    struct Case {
        QString model;
        int inputs, outputs;
        QString reply;
    };
    // A lone input or output value comes first, and zeros fill the reply to six digits: 3FFF gives
    // 3FFF00, A5 gives A50000. With both, the outputs lead: 05, then 5A.
    const Case cases[] = {
        {"6441", 0x3FFF, 0, "!3FFF00\r"},
        {"6452M", 0xA5, 0, "!A50000\r"},
        {"6442D", 0, 0x1ABC, "!1ABC00\r"},
        {"6468DM", 0, 0xC3, "!C30000\r"},
        {"6463BMD", 0x5A, 0x5, "!055A00\r"},
    };
    for (const Case& c : cases) {
        auto module = sim::makeModule(c.model, 1);
        auto* m = dynamic_cast<sim::DigitalModule*>(module.get());
        ASSERT_NE(m, nullptr) << c.model.toStdString();
        m->setInputs(c.inputs);
        m->setOutputState(c.outputs);
        EXPECT_EQ(ask(*m, "$016"), c.reply) << c.model.toStdString();
    }
    // The isolated-input models have a family of their own.
    EXPECT_FALSE(sim::isGenericDigitalModel("6451"));
}

TEST(SimDigital, PowerOnAndSafeValuesTakeEffect)
{
    auto module = sim::makeModule("6466", 1);
    auto& m = dynamic_cast<sim::DigitalModule&>(*module);
    m.setPowerOnValue(0x11);
    m.setSafeValue(0x22);
    // 0x7F differs from both stored values, so each later change of the outputs shows which one
    // was applied.
    m.setOutputState(0x7F);
    m.setWatchdogTimeout(true);
    EXPECT_EQ(m.outputState(), 0x22);
    EXPECT_EQ(ask(m, "~010"), "!0104\r");
    EXPECT_EQ(ask(m, "@0133"), "!01\r");  // taken, but the outputs stay safe
    EXPECT_EQ(m.outputState(), 0x22);
    EXPECT_EQ(ask(m, "~011"), "!01\r");
    EXPECT_EQ(ask(m, "@0133"), "!01\r");
    EXPECT_EQ(m.outputState(), 0x33);
    m.powerCycle();
    EXPECT_EQ(m.outputState(), 0x11);
    // Both writes are recorded, including the one acknowledged during the time-out that left the
    // outputs at 0x22.
    EXPECT_EQ(m.outputWrites(), (QStringList{"33", "33"}));
}

}  // namespace

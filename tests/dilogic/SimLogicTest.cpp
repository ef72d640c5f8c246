// The simulated isolated-input modules: DI logic commands, the counting edge
// and the active level, as the dialog's tests rely on them.
#include "sim/DigitalLogicModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

QString ask(sim::Module& m, const QString& command)
{
    const std::optional<QByteArray> r = m.receive(command.toLatin1() + '\r');
    return r ? QString::fromLatin1(*r) : QString("(none)");
}

sim::DigitalLogicModule& logic(std::unique_ptr<sim::Module>& m)
{
    auto* l = dynamic_cast<sim::DigitalLogicModule*>(m.get());
    EXPECT_NE(l, nullptr);
    return *l;
}

TEST(SimLogic, FactoryBuildsTheFourModels)
{
    for (const char* model : {"6451", "6451M", "6455", "6455M"}) {
        SCOPED_TRACE(model);
        auto m = sim::makeModule(model, 1);
        auto& l = logic(m);
        const bool sixteen = QString(model).startsWith("6451");
        EXPECT_EQ(l.inputs(), sixteen ? 16 : 8);
        EXPECT_EQ(l.outputs(), sixteen ? 0 : 8);
    }
    EXPECT_EQ(dynamic_cast<sim::DigitalLogicModule*>(sim::makeModule("6451D", 1).get()), nullptr);
}

TEST(SimLogic, LogicCommandsAndActiveLevel)
{
    auto module = sim::makeModule("6455", 1);
    auto& m = logic(module);
    m.setInputs(0x05);
    m.setOutputState(0x80);
    const std::pair<QString, QString> script[] = {
        {"~01X3", "!011\r"},
        {"~01D", "!011\r"},
        {"$016", "!800500\r"},
        {"~01X301", "!01\r"},
        {"~01X3", "!010\r"},
        {"~01D01", "!01\r"},
        {"~01D", "!010\r"},
        {"$016", "!80FA00\r"},    // the inputs that are OFF read active
        {"$01L1", "!800500\r"},   // latches stay on the input levels
        {"~01D11", "!01\r"},
        {"$016", "!800500\r"},
        {"~01D21", "?01\r"},
        {"~01D10", "?01\r"},
        {"~01X31", "?01\r"},
        {"~01X3111", "?01\r"},
    };
    for (const auto& [command, reply] : script)
        EXPECT_EQ(ask(m, command), reply) << command.toStdString();
    EXPECT_EQ(m.ledLogic(), 0);
    EXPECT_EQ(m.activeLevel(), 1);

    auto sixteen = sim::makeModule("6451M", 2);
    logic(sixteen).setInputs(0x8001);
    logic(sixteen).setActiveLevel(0);
    EXPECT_EQ(ask(*sixteen, "$026"), "!7FFE00\r");
}

// The counters count the edge that FF bit 7 chooses, from the moment it is chosen.
TEST(SimLogic, CountersFollowTheCountingEdge)
{
    auto module = sim::makeModule("6451", 1);
    auto& m = logic(module);
    m.setInputs(0x0000);
    EXPECT_FALSE(m.countsRising());
    m.setInputs(0x0003);  // inputs 0, 1 rise
    m.setInputs(0x0001);  // input 1 falls
    m.setInputs(0x0000);  // input 0 falls
    m.setInputs(0x0004);  // input 2 rises
    EXPECT_EQ(ask(m, "#010"), "!0100001\r");
    EXPECT_EQ(ask(m, "#011"), "!0100001\r");
    EXPECT_EQ(ask(m, "#012"), "!0100000\r");

    // WriteConfiguration with bit 7 set: rising edges from now on.
    EXPECT_EQ(ask(m, "%0101400680"), "!01\r");
    EXPECT_TRUE(m.countsRising());
    m.setInputs(0x0001);  // 0 rises, 2 falls
    m.setInputs(0x0000);  // 0 falls
    m.setInputs(0x0001);  // 0 rises
    EXPECT_EQ(ask(m, "#010"), "!0100003\r");
    EXPECT_EQ(ask(m, "#012"), "!0100000\r");

    // Clearing a counter, and a counter that wraps.
    EXPECT_EQ(ask(m, "$01C0"), "!01\r");
    EXPECT_EQ(ask(m, "#010"), "!0100000\r");
    m.setCounter(5, 65535);
    m.setInputs(0x0021);  // 5 rises
    EXPECT_EQ(m.counter(5), 0);
    EXPECT_EQ(ask(m, "#01G"), "?01\r");
}

}  // namespace

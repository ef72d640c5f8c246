// The simulated relay modules, as the dialog's tests rely on them: five
// inputs and five relays in the state reply, and the soft INIT.
#include "sim/Factory.h"
#include "sim/RelayModule.h"

#include <gtest/gtest.h>

namespace {

QString ask(sim::Module& m, const QString& command)
{
    const std::optional<QByteArray> r = m.receive(command.toLatin1() + '\r');
    return r ? QString::fromLatin1(*r) : QString("(none)");
}

TEST(SimRelay, EveryModelOfTheLine)
{
    for (const QString model : {"6465H", "6465HM"}) {
        SCOPED_TRACE(model.toStdString());
        auto module = sim::makeModule(model, 1);
        auto* m = dynamic_cast<sim::RelayModule*>(module.get());
        ASSERT_NE(m, nullptr);
        m->setInputs(0x00);
        m->setInputs(0x10);  // input 4 rises
        const struct {
            QString command, reply;
        } script[] = {
            {"$012", "!01400600\r"},
            {"@01FF", "!01\r"},     // relays beyond DO4 are dropped
            {"$016", "!1F1000\r"},  // DO4-DO0, then DI4-DI0
            {"$01L1", "!1F1000\r"},
            {"#014", "!0100001\r"},
            {"#015", "?01\r"},      // five inputs
            {"$01C5", "?01\r"},
            {"@011", "?01\r"},      // two digits for five relays
            {"~015S", "!01\r"},
            {"~014S", "!011F\r"},
            // Without INIT the baud rate stays; after the soft INIT it changes.
            {"%0101400700", "?01\r"},
            {"~01T20", "!01\r"},
            {"~01I", "!01\r"},
            {"%0101400700", "!01\r"},
            {"$01P1", model == "6465HM" ? "!01\r" : "?01\r"},
        };
        for (const auto& e : script)
            EXPECT_EQ(ask(*m, e.command), e.reply) << e.command.toStdString();
        EXPECT_EQ(m->baud(), 19200);
    }
    // The four-input relay models stay with the generic digital family.
    EXPECT_EQ(dynamic_cast<sim::RelayModule*>(sim::makeModule("6465", 1).get()), nullptr);
}

}  // namespace

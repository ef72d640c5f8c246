// The simulated eight-channel modules, as the dialog's tests rely on them:
// eight inputs and eight outputs in the state reply, and the soft INIT.
#include "sim/Digital8Module.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

QString ask(sim::Module& m, const QString& command)
{
    const std::optional<QByteArray> r = m.receive(command.toLatin1() + '\r');
    return r ? QString::fromLatin1(*r) : QString("(none)");
}

TEST(SimDigital8, EveryModelOfTheLine)
{
    for (const QString model : {"6450H", "6450HD", "6450HM"}) {
        SCOPED_TRACE(model.toStdString());
        auto module = sim::makeModule(model, 1);
        auto* m = dynamic_cast<sim::Digital8Module*>(module.get());
        ASSERT_NE(m, nullptr);
        m->setInputs(0x00);
        m->setInputs(0x80);  // input 7 rises
        const struct {
            QString command, reply;
        } script[] = {
            {"$012", "!01400600\r"},
            {"@01A5", "!01\r"},
            {"$016", "!A58000\r"},  // DO7-DO0, then DI7-DI0
            {"$01L1", "!A58000\r"},
            {"#017", "!0100001\r"},
            {"#018", "?01\r"},      // eight inputs
            {"~015P", "!01\r"},
            {"~014P", "!01A5\r"},
            // Without INIT the baud rate stays; after the soft INIT it changes.
            {"%0101400700", "?01\r"},
            {"~01T20", "!01\r"},
            {"~01I", "!01\r"},
            {"%0101400700", "!01\r"},
            {"$01P1", model == "6450HM" ? "!01\r" : "?01\r"},
        };
        for (const auto& e : script)
            EXPECT_EQ(ask(*m, e.command), e.reply) << e.command.toStdString();
        EXPECT_EQ(m->baud(), 19200);
    }
    EXPECT_EQ(dynamic_cast<sim::Digital8Module*>(sim::makeModule("6450", 1).get()), nullptr);
}

}  // namespace

// The reply shapes a simulated module may be set to answer in, each beside
// the first shape, and the bus file's names for them.
#include "link/Link.h"
#include "sim/AlarmModule.h"
#include "sim/BusFile.h"
#include "sim/DigitalModule.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

using sim::ReplyShapes;

// Checks the reply shapes a simulated module can be switched between, and their names in the bus
// text. Each table row pairs one switch with a command sequence and the two replies expected of
// its last command. The first test plays every row twice, on a fresh module each time, with the
// switch off and then on; the second parses bus text and looks at the switches it sets.
struct ShapeCase {
    const char* model;
    // A pointer to member lets one loop set whichever switch the row is about.
    bool ReplyShapes::*knob;
    std::function<void(sim::Module&)> prepare;
    // The word "power" is not sent: it stands for a power cycle between two commands.
    QStringList commands;  // sent in order, checksum off, address 01
    QString first, other;  // the last command's reply in the first and in the other shape
};

TEST(SimReplyShapes, EachKnobAnswersItsOtherShape)
{
    const auto none = [](sim::Module&) {};
    const auto init = [](sim::Module& m) { m.setInit(true); };
    // Where a write comes before the read, the reply must carry the written value: @013C then $016
    // gives 3C followed by 0000, or by 00 alone in the bare shape. The 6414 row expects the same
    // reply twice, which pins that its switch leaves this module's answer unchanged.
    const ShapeCase cases[] = {
        {"6050", &ReplyShapes::ackFromNewAddress, none, {"%010A000600"}, "!01\r", "!0A\r"},
        {"7521", &ReplyShapes::ackFromNewAddress, none, {"$01A0A"}, "!01\r", "!0A\r"},
        {"6417M", &ReplyShapes::protocolTwoChars, [](sim::Module& m) { m.setProtocol(1); }, {"$01P"}, "!011\r",
         "!0101\r"},
        {"6444", &ReplyShapes::protocolTwoChars, none, {"$01P"}, "!010\r", "!0100\r"},
        {"6450H", &ReplyShapes::companyCodeTwoChars, none, {"$01IM"}, "!018000\r", "!0180\r"},
        {"6444", &ReplyShapes::digitalStateBare, none, {"@013C", "$016"}, "!3C0000\r", "!3C00\r"},
        {"6452", &ReplyShapes::digitalStateBare, none, {"$01L1"}, "!000000\r", "!00\r"},
        {"6451", &ReplyShapes::digitalStateBare, none, {"$01L0"}, "!000000\r", "!0000\r"},
        {"6442", &ReplyShapes::digitalStateBare, none, {"@011A05", "$016"}, "!1A0500\r", "!1A05\r"},
        {"6466", &ReplyShapes::digitalStateBare, none, {"@0145", "$016"}, "!450000\r", "!45\r"},
        {"6455", &ReplyShapes::digitalStateBare, none, {"@01A5", "$016"}, "!A50000\r", "!A500\r"},
        {"6444", &ReplyShapes::outputWriteGreater, none, {"@0101"}, "!01\r", ">\r"},
        {"6465H", &ReplyShapes::outputWriteGreater, none, {"@0101"}, "!01\r", ">\r"},
        {"6412", &ReplyShapes::outputWriteGreater, none, {"@01DO01"}, "!01\r", ">\r"},
        {"6480", &ReplyShapes::outputWriteGreater, none, {"@01DO01"}, "!01\r", ">\r"},
        {"6412", &ReplyShapes::watchdogTimeTwoDigits, none, {"~013164", "~012"}, "!01641\r", "!0164\r"},
        {"6414", &ReplyShapes::watchdogTimeTwoDigits, none, {"~013164", "~012"}, "!01164\r", "!01164\r"},
        // A new address, rate and checksum written under INIT: the address at
        // once, rate and checksum reported as written or as still in force;
        // after a power-up both shapes report the new ones.
        {"6050", &ReplyShapes::rateInForce, init, {"%010A000741", "$0A2"}, "!0A000741\r", "!0A000601\r"},
        {"6412", &ReplyShapes::rateInForce, init, {"%010A08084A", "$0A2"}, "!0A08084A\r", "!0A08060A\r"},
        {"6433P", &ReplyShapes::rateInForce, init, {"%010A000942", "$0A2"}, "!0A000942\r", "!0A000602\r"},
        {"6436M", &ReplyShapes::rateInForce, init, {"%010A200740", "$0A2"}, "!0A200740\r", "!0A200600\r"},
        {"6050", &ReplyShapes::rateInForce, init, {"%010A000741", "$0A2", "power", "$0A2"}, "!0A000741BE\r",
         "!0A000741BE\r"},
    };
    for (const ShapeCase& c : cases) {
        for (const bool other : {false, true}) {
            SCOPED_TRACE(QString("%1 %2, %3").arg(c.model, c.commands.join(' '), other ? "other" : "first").toStdString());
            // A new module for each pass keeps an address, output or setting written in one pass
            // from reaching the next.
            std::unique_ptr<sim::Module> m = sim::makeModule(c.model, 1);
            // Fixes the input digits of the state replies at zero; a module that is not digital
            // gives a null cast and is left alone.
            if (auto* digital = dynamic_cast<sim::DigitalModule*>(m.get()))
                digital->setInputs(0);
            ReplyShapes shapes;
            shapes.*(c.knob) = other;
            m->setShapes(shapes);
            c.prepare(*m);
            // Each command overwrites this, so only the last reply is compared; a power cycle
            // leaves it as it was.
            std::optional<QByteArray> reply;
            for (const QString& command : c.commands) {
                // Whether to add a checksum is asked anew for each command, since a power-up can
                // turn it on. In the last 6050 row the second $0A2 therefore goes out with one,
                // and the reply ends in BE, the low byte of 1BE, the sum of the characters
                // !0A000741.
                if (command == "power")
                    m->powerCycle();
                else
                    reply = m->receive((m->activeChecksum() ? zr::AddChecksum(command) : command).toLatin1() + '\r');
            }
            // Stops the test before an empty reply is dereferenced, which also skips the remaining
            // rows.
            ASSERT_TRUE(reply);
            EXPECT_EQ(QString::fromLatin1(*reply), other ? c.other : c.first);
        }
    }
}

// The first entry joins all seven names with plus signs and must set every switch; the second has
// no shape field and must leave every switch off.
TEST(SimReplyShapes, TheBusFileNamesTheShapes)
{
    QString error;
    const auto entries = sim::parseBusText("6444 1 9600 off ascii shape=newack+proto2+code2+bare+gt+wdt2+inforce\n"
                                           "6444 2 9600 off ascii\n",
                                           &error);
    ASSERT_TRUE(entries) << error.toStdString();
    const ReplyShapes& all = (*entries)[0].shapes;
    EXPECT_TRUE(all.ackFromNewAddress && all.protocolTwoChars && all.companyCodeTwoChars && all.digitalStateBare &&
                all.outputWriteGreater && all.watchdogTimeTwoDigits && all.rateInForce);
    const ReplyShapes& none = (*entries)[1].shapes;
    EXPECT_FALSE(none.ackFromNewAddress || none.protocolTwoChars || none.companyCodeTwoChars ||
                 none.digitalStateBare || none.outputWriteGreater || none.watchdogTimeTwoDigits || none.rateInForce);
    // One unknown name is enough to have the text refused, even beside gt, which the first text
    // shows to be valid.
    EXPECT_FALSE(sim::parseBusText("6444 1 9600 off ascii shape=gt+other\n", &error));
}

}  // namespace

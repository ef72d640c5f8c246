// The factory's choice for the per-channel models and the replies the
// dialogs' readers rely on.
#include "PerChanBench.h"

#include "sim/Factory.h"

using namespace perchantest;

namespace {

// Checks both the concrete class behind the factory's base pointer and the code it reports,
// because the code alone would not prove which simulator was built.
TEST(PerChanSim, FactoryBuildsThePerChannelFamily)
{
    const struct {
        QString model;
        QString code;
    } cases[] = {{"6418", "8018"}, {"6419M", "8018"}, {"6418BL", "8018"}, {"6417HM", "8017"}};
    // The suffix does not change the code: 6418 and 6418BL both report 8018, while 6417HM reports
    // 8017.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        auto m = sim::makeModule(c.model, 1, 9600, false, 0);
        EXPECT_NE(dynamic_cast<sim::PerChannelModule*>(m.get()), nullptr);
        EXPECT_EQ(m->companyCode(), c.code);
    }
    // The generic dialog's 6418 stays available to the tests that build it.
    sim::AnalogModule generic(sim::ModuleSetup{"6418", 1, 9600, false, 0});
    EXPECT_NE(generic.companyCode(), "8018");
}

TEST(PerChanSim, RepliesAndRefusals)
{
    const struct {
        QString model;
        QString sent;
        QString reply;
    } cases[] = {
        {"6418", "$018C3", "!01C3R0F"},     {"6418", "$017C3R16", "?01"},    {"6418", "$017C3R15", "!01"},
        {"6418", "~019", "!01+0000+0000+0000+0000+0000+0000+0000+0000"},   {"6418", "~0192+0FA1", "?01"},
        {"6418", "$019-0FA0", "!01"},       {"6418", "~01BO", "!010"},       {"6418", "$013", ">+025.30"},
        {"6417H", "~01BO", "?01"},          {"6417H", "$017C0R0D", "!01"},   {"6417H", "#010", ">+01.000"},
        {"6418", "%01010E0600", "!01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + " " + c.sent).toStdString());
        // A new module for each row, so a write such as $017C3R15 cannot alter what another row
        // reads, and rows can be reordered.
        sim::PerChannelModule m(sim::ModuleSetup{c.model, 1, 9600, false, 0});
        const auto reply = m.receive((c.sent + "\r").toLatin1());
        // Fatal, since the next line dereferences the optional; a silent module ends the whole
        // test here.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(QString::fromLatin1(*reply), c.reply + "\r");
    }
    // WriteConfiguration with a type sets every channel; FF keeps them.
    sim::PerChannelModule m(sim::ModuleSetup{"6418", 1, 9600, false, 0});
    // The type field is the 0E after the two 01 pairs; channel 7 is read back to show that the
    // write reaches beyond channel 0.
    m.receive("%01010E0600\r");
    EXPECT_EQ(m.channelType(7), "0E");
    // Channel 2 now differs from channel 7, so a write of one common type would show: after FF
    // they must still hold 00 and 0E.
    m.setChannelType(2, "00");
    m.receive("%0101FF0600\r");
    EXPECT_EQ(m.channelType(2), "00");
    EXPECT_EQ(m.channelType(7), "0E");
}

}  // namespace

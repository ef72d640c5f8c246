// Modules slower than the time-out never make a row, however many of them
// answer late and at whatever settings.  A doubted name stands only where a
// module answered, within the time-out by the clock, the name asked once more
// on a quiet line (no frame of the address for a whole time-out first): every
// late reply on its way has come by then, and none of them, from whichever
// mix of late modules, rates and parities, is taken for that answer.  A
// module that answers in time beside them is still listed.
//
// Each table runs at the time-outs 20, 100, 200 and 600 ms.  The bus runs on
// its manual clock, moved on by every wait of the program, so how late a
// reply comes is counted against the program's own waits.
#include "catalogue/Catalogue.h"
#include "sim/Module.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using mwtest::MainWindowSim;

namespace {

// A module whose receiver also takes the frames sent at `alsoParity` (as
// some modules' receivers do), and answers them as its own.
class HearsTwoParities : public sim::Module {
public:
    HearsTwoParities(const sim::ModuleSetup& setup, char alsoParity) : Module(setup), also_(alsoParity) {}

    bool listensAt(const zr::LineSettings& line) const override
    {
        zr::LineSettings other = line;
        if (other.parity == also_)
            other.parity = parity();
        return Module::listensAt(other);
    }

private:
    char also_;
};

struct QuietModule {
    int baud;
    double lateT;  // the module's delay, in time-outs; below 1 in time
    char alsoParity = 0;  // a second parity its receiver takes
};

struct QuietCase {
    std::string label;
    std::vector<QuietModule> modules;  // each a 6417 at address 1, parity n
    QList<int> rates;
    bool bothStopBits = false;
    bool evenParity = false;    // parity e searched after n
    bool checksumPass = false;
    QStringList rowsAt;  // the settings of the rows, such as "19200,n,8,1"
};

QStringList quietRowOf(const QString& settings)
{
    return {"1[1]",
            "6417",
            "ASCII",
            settings.section(',', 0, 0),
            "Disable",
            settings.section(',', 1),
            zr::ModelDescription("!016417")};
}

// Searches address 1 with the time-out `t`; the rows listed.
QList<QStringList> quietSearch(const QuietCase& c, int t)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    for (const QuietModule& m : c.modules) {
        sim::Module& added = w.sim.bus.add(
            std::make_unique<HearsTwoParities>(sim::ModuleSetup{"6417", 1, m.baud, false, 0}, m.alsoParity));
        added.setLateReply(int(std::lround(m.lateT * t)));
    }
    w.sim.useSettings(t, c.checksumPass, c.rates);
    zr::PortSettings ps = w.sim.host.settings;
    ps.lblStopbit = {"1", c.bothStopBits ? "1" : "0"};
    ps.lblParity = {"1", c.evenParity ? "1" : "0", "0"};
    w.writeComset(ps);
    w.window->activate();
    w.search("1", "1");
    EXPECT_TRUE(w.messages.boxes.empty()) << c.label;
    EXPECT_EQ(w.window->rowBuffer(), c.rowsAt.size()) << c.label;
    return w.rows();
}

class SearchQuietLine : public testing::TestWithParam<int> {};

std::string quietNameOf(const testing::TestParamInfo<int>& info) { return "T" + std::to_string(info.param); }

}  // namespace

// Two 6417s at address 1 answering late at two rates: the 1200 one's name
// reply lands in the 2400 name window and is doubted; the 2400 one's late
// reply to its own name command comes while the line is let go quiet, so the
// name asked once more gets no answer in time, and no row is written.  Also
// with both stop bits, where each of them answers twice as many commands.
TEST_P(SearchQuietLine, TwoLateModulesAtTwoRatesMakeNoRow)
{
    const int t = GetParam();
    const QuietCase cases[] = {
        {"1200 late by 2.5 T, 2400 late by 1.5 T", {{1200, 2.5}, {2400, 1.5}}, {1200, 2400}, false, false, false, {}},
        {"the same, both stop bits", {{1200, 2.5}, {2400, 1.5}}, {1200, 2400}, true, false, false, {}},
        {"1200 late by 1.5 T, 2400 late by 2.5 T, both stop bits",
         {{1200, 1.5}, {2400, 2.5}},
         {1200, 2400},
         true,
         false,
         false,
         {}},
    };
    for (const QuietCase& c : cases)
        EXPECT_EQ(quietSearch(c, t), QList<QStringList>{}) << c.label << ", T " << t;
}

// Where no module is: 6417s at 1200 (4.5 T late) and 2400 (3.5 T late),
// searched at 1200, 2400 and 9600, list nothing at 9600, where nothing
// answers; beside a 6417 that answers in time at 19200, that one alone is
// listed, at 19200.
TEST_P(SearchQuietLine, LateModulesMakeNoRowWhereNoModuleIs)
{
    const int t = GetParam();
    std::vector<QuietCase> cases = {
        {"1200 late by 4.5 T, 2400 by 3.5 T", {{1200, 4.5}, {2400, 3.5}}, {1200, 2400, 9600}, false, false, false, {}}};
    for (const bool checksumPass : {false, true})
        cases.push_back({std::string("the same beside one in time at 19200") + (checksumPass ? ", checksum pass" : ""),
                         {{1200, 4.5}, {2400, 3.5}, {19200, 0.5}},
                         {1200, 2400, 9600, 19200},
                         false,
                         false,
                         checksumPass,
                         {"19200,n,8,1"}});
    for (const QuietCase& c : cases) {
        QList<QStringList> rows;
        for (const QString& at : c.rowsAt)
            rows << quietRowOf(at);
        EXPECT_EQ(quietSearch(c, t), rows) << c.label << ", T " << t;
    }
}

// One late module whose receiver also takes the other parity searched: its
// late replies to the commands at parity n land in the name windows at
// parity e, and its late replies to those in the windows after them; none of
// them answers a name asked once more on a quiet line in time, so nothing is
// listed at e,8,1 or e,8,2 (nor at n).  Beside it, a module in time at 19200
// is listed at both stop bits.
TEST_P(SearchQuietLine, ALateModuleHearingTwoParitiesMakesNoRow)
{
    const int t = GetParam();
    std::vector<QuietCase> cases;
    for (const double lateT : {1.5, 2.5}) {
        cases.push_back({"late by " + std::to_string(lateT) + " T", {{9600, lateT, 'e'}}, {9600}, true, true, false, {}});
    }
    cases.push_back({"late by 1.5 T, beside one in time at 19200",
                     {{9600, 1.5, 'e'}, {19200, 0.9}},
                     {9600, 19200},
                     true,
                     true,
                     false,
                     {"19200,n,8,1", "19200,n,8,2"}});
    for (const QuietCase& c : cases) {
        QList<QStringList> rows;
        for (const QString& at : c.rowsAt)
            rows << quietRowOf(at);
        EXPECT_EQ(quietSearch(c, t), rows) << c.label << ", T " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(SearchQuietLine, SearchQuietLine, testing::Values(20, 100, 200, 600), quietNameOf);

// Two modules late by 1.5 to 4.5 time-outs, at 1200 and 2400, with both stop
// bits, the one at 2400 late by more than two time-outs (its late reply to a
// name command at 2400 comes after a whole time-out of quiet): nothing is
// listed at their rates, and a module answering at 0.9 of the time-out at
// 9600 is listed at both stop bits.  The time-out is 20 ms.
TEST(SearchQuietLineMix, TwoLateModulesInAnyMixBesideOneInTime)
{
    constexpr int t = 20;
    for (const double at1200 : {1.5, 2.5, 3.5, 4.5}) {
        for (const double at2400 : {2.5, 4.5}) {
            const QuietCase c{"1200 late by " + std::to_string(at1200) + " T, 2400 by " + std::to_string(at2400) + " T",
                              {{1200, at1200}, {2400, at2400}, {9600, 0.9}},
                              {1200, 2400, 9600},
                              true,
                              false,
                              false,
                              {"9600,n,8,1", "9600,n,8,2"}};
            EXPECT_EQ(quietSearch(c, t), QList<QStringList>({quietRowOf(c.rowsAt[0]), quietRowOf(c.rowsAt[1])}))
                << c.label;
        }
    }
}

// The search across a change of rate, behind a port that hands over what it
// received up to its latency later (a USB adapter's latency timer of 1, 4
// or 16 ms, which the port tells): a module at 9600 answers every command
// late, at 0.7 to 0.99 of the time-out, so that its reply to the last
// command at 9600 may end just before the search moves on to 19200 and be
// handed over only after it.  What came at 9600 is that rate's: no row
// lists a module at 19200 from it, and the module at 19200 (the same
// address) is named by its own reply, never by the other's.
//
// The bus runs on its manual clock, moved on by every wait of the program.
#include "catalogue/Catalogue.h"
#include "link/Link.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

QStringList rowOf(const QString& model, int baud, const QString& format)
{
    return {"1[1]", model, "ASCII", QString::number(baud), "Disable", format, zr::ModelDescription("!01" + model)};
}

// (the adapter's latency timer in ms, the time-out in ms)
class SearchAcrossRates : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(SearchAcrossRates, NothingThatCameAtTheRateLeftIsTakenAtTheNext)
{
    const auto [latencyMs, t] = GetParam();
    const QList<QStringList> mayList = {rowOf("6417", 9600, "n,8,1"), rowOf("6417", 9600, "n,8,2"),
                                        rowOf("6450", 19200, "n,8,1"), rowOf("6450", 19200, "n,8,2")};
    for (const double late : {0.7, 0.87, 0.93, 0.96, 0.99}) {
        SCOPED_TRACE(QString("chunks:%1, T %2 ms, the 6417 answering at %3 T").arg(latencyMs).arg(t).arg(late).toStdString());
        mwtest::ClockedSearchSetup setup;
        setup.t = t;
        setup.rates = {9600, 19200};
        mwtest::ClockedSearch s(setup);
        simtest::pace(s.w.sim.bus, sim::HandOver::chunks(latencyMs));
        ASSERT_EQ(s.w.sim.port().lineTiming().handOverUs, latencyMs * 1000);
        s.w.sim.add("6417", 1, 9600).setLateReply(int(late * t));
        s.w.sim.add("6450", 1, 19200);

        s.w.search("1", "1");

        const QList<QStringList> rows = s.w.rows();
        for (const QStringList& row : rows)
            EXPECT_TRUE(mayList.contains(row)) << "a row of no module's own replies: " << row.join(" | ").toStdString()
                                               << "\nrows:\n" << mwtest::shown(rows);
        // The module at 19200 answers in time: listed at both stop bits, by
        // its own name.
        EXPECT_TRUE(rows.contains(mayList[2]) && rows.contains(mayList[3])) << mwtest::shown(rows);
        EXPECT_TRUE(s.w.messages.boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, SearchAcrossRates,
                         ::testing::Combine(::testing::Values(1, 4, 16), ::testing::Values(100, 200, 600)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "chunks" + std::to_string(std::get<0>(info.param)) + "_T" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace

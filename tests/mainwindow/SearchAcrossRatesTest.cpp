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
#include "link/Link.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using mwtest::listedRow;

QStringList rowOf(const QString& model, int baud, const QString& format) { return listedRow(1, model, baud, format); }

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

        // The module at 19200 answers in time: listed at both stop bits, by
        // its own name.
        mwtest::expectListed(s.w.rows(), mayList, mayList.mid(2));
        EXPECT_TRUE(s.w.messages.boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, SearchAcrossRates,
                         ::testing::Combine(::testing::Values(1, 4, 16), ::testing::Values(100, 200, 600)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "chunks" + std::to_string(std::get<0>(info.param)) + "_T" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The rate changes at the first probe of the next address: what the port
// hands over then of the address before (a 6417 at 115200 answering late,
// at 0.7 to 0.99 of the time-out) came at the rate it left, and is read out
// before the next address's first command; no row lists a module from it,
// and the module at the next address (a 6450 at 1200, whose command and
// reply take 108 ms on the line: T 200 ms) is named by its own reply.
TEST(SearchAcrossAddresses, WhatTheAddressBeforeSentAtTheRateLeftIsNoFrameOfTheNext)
{
    const QList<QStringList> mayList = {
        rowOf("6417", 115200, "n,8,1"), rowOf("6417", 115200, "n,8,2"),
        listedRow(2, "6450", 1200, "n,8,1"), listedRow(2, "6450", 1200, "n,8,2")};
    for (const int latencyMs : {1, 4, 16}) {
        for (const double late : {0.7, 0.93, 0.99}) {
            SCOPED_TRACE(QString("chunks:%1, T 200 ms, the 6417 answering at %2 T").arg(latencyMs).arg(late).toStdString());
            mwtest::ClockedSearchSetup setup;
            setup.t = 200;
            setup.rates = {1200, 115200};
            mwtest::ClockedSearch s(setup);
            simtest::pace(s.w.sim.bus, sim::HandOver::chunks(latencyMs));
            s.w.sim.add("6417", 1, 115200).setLateReply(int(late * setup.t));
            s.w.sim.add("6450", 2, 1200);

            s.w.search("1", "2");

            mwtest::expectListed(s.w.rows(), mayList, mayList.mid(2));
            EXPECT_TRUE(s.w.messages.boxes.empty());
        }
    }
}

// Stop search clicked while the port's hand-over of the rate it left is
// read out (a 16 ms adapter, 9600 to 19200): no probe begins at 19200, and
// the rows found at 9600 are kept.
TEST(SearchAcrossRates, StopDuringTheReadOutAfterAChangeOfRateEndsTheSearchThere)
{
    mwtest::ClockedSearchSetup setup;
    setup.t = 100;
    setup.rates = {9600, 19200};
    mwtest::ClockedSearch s(setup);
    simtest::pace(s.w.sim.bus, sim::HandOver::chunks(16));
    s.w.sim.add("6417", 1, 9600).setLateReply(50);
    bool clicked = false;
    s.atWait = [&](int) {
        if (clicked || s.w.sim.port().lineSettings().baud != 19200)
            return;
        clicked = true;
        QTimer::singleShot(0, s.w.window.get(), [&s] { s.w.click("cmdSTOP"); });
    };

    s.w.search("1", "1");

    ASSERT_TRUE(clicked) << "no wait after the change to 19200";
    for (const QString& entry : s.w.transcript())
        EXPECT_FALSE(entry.startsWith("19200,")) << "sent after the click: " << entry.toStdString();
    EXPECT_EQ(mwtest::shown(s.w.rows()),
              mwtest::shown({rowOf("6417", 9600, "n,8,1"), rowOf("6417", 9600, "n,8,2")}));
    EXPECT_FALSE(s.w.window->searching());
    EXPECT_TRUE(s.w.messages.boxes.empty());
}

}  // namespace

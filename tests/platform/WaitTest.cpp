// WaitMs lasts at least its time, whatever the phase of the millisecond at
// which it starts: a deadline kept in whole milliseconds ends up to one early.
#include "platform/Clock.h"

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

TEST(WaitMs, NeverEndsBeforeItsTime)
{
    using Clock = std::chrono::steady_clock;
    std::mt19937 phase(6400);
    for (const int ms : {1, 2, 3, 5, 20}) {
        for (int i = 0; i < 40; ++i) {
            // Only shifts where in the millisecond the wait starts: the point.
            std::this_thread::sleep_for(std::chrono::microseconds(phase() % 1000));
            const auto start = Clock::now();
            zr::WaitMs(ms);
            const auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            EXPECT_GE(took, ms) << "WaitMs(" << ms << "), call " << i;
        }
    }
}

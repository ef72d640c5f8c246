// With the module switched off, no exchange keeps the window's timers still
// for more than a quarter second of the line's time: the 6455's Extend
// opening (its status, DI LED logic and DI active level reads) and the main
// window's row click, whose company-code probe chooses the dialog of a 6418.
// Nor where only the 6455's DI LED logic read (~AAX3) goes unanswered: the
// active level read behind it reads on for a limit after its reply (the LED
// logic's late reply may come first), and the timers run meanwhile.
// The line's time is the bus's manual clock; the timer is one of the window's
// (it fires whenever the window's events are processed), and its ticks are
// counted against the line's time.
#include "sim/AnalogModule.h"
#include "sim/LineFaults.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/MainWindowFixtures.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace baretimers {

using realport::Bench;
using realport::Clock;
using realport::OnSim;
using realport::longestStill;
using realport::showList;

// A quarter second, and a little more for the frame on the line.
constexpr long long kStillMs = 300;

TEST(RealBenchBareExchanges, TheExtendOpeningOfA6455SwitchedOffLetsTheTimersRun)
{
    const struct {
        const char* what;
        std::function<void(sim::Module&)> silence;
    } cases[] = {
        {"switched off", [](sim::Module& m) { m.setNoReply(true); }},
        {"~AAX3 unanswered", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("~01X3", 100)); }},
    };
    for (const auto& c : cases) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(QString("%1, %2")
                             .arg(QString::fromLatin1(c.what), QString::fromLatin1(checksum ? "checksum on" : "checksum off"))
                             .toStdString());
            OnSim s(sim::HandOver::frames());
            auto& m = s.add({"6455", 1, 9600, checksum, 0});
            Bench& b = s.bench;
            ASSERT_TRUE(b.open(m));
            c.silence(m);
            const Clock::time_point from = s.bus.now();
            const std::size_t firstFrame = b.notes.sent.size();
            // Close extend as the first pass begins: the loop ends after it.
            b.atPass = [&](int k) {
                if (k == 1)
                    b.soon([&] { realport::clickAsUser(dlgtest::find(*b.dlg, "cmdextralexit")); });
            };
            b.runLoop({"cmdDILOOPstop", "$016", 1});
            ASSERT_FALSE(b.passAt.empty()) << "no pass began: " << showList(b.notes.bodies(firstFrame)).toStdString();
            const QStringList opening = b.notes.bodies(firstFrame).mid(0, qsizetype(b.passFrom[0] - firstFrame));
            ASSERT_TRUE(opening.contains("~01X3") && opening.contains("~01D")) << showList(opening).toStdString();
            const long long still = longestStill(b.ticks, from, b.passAt[0]);
            EXPECT_LE(still, kStillMs) << "the window's timers stood still " << still
                                       << " ms of line time in the opening: " << showList(opening).toStdString();
            const long long inLoop = longestStill(b.ticks, b.passAt[0], s.bus.now());
            EXPECT_LE(inLoop, kStillMs) << "the window's timers stood still " << inLoop
                                        << " ms of line time in the loop";
        }
    }
}

TEST(RealBenchBareExchanges, TheRowClicksCompanyCodeProbeOfAModuleSwitchedOffLetsTheTimersRun)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
        mwtest::MainWindowSim w;
        w.useSettings(20);
        simtest::pace(w.sim.bus, sim::HandOver::frames());
        const simtest::WaitsMoveTheBus clock(w.sim.bus);
        auto& m = w.sim.bus.add(
            std::make_unique<sim::AnalogModule>(sim::ModuleSetup{"6418", 1, 9600, checksum, 0}));
        w.sim.select(m);
        m.setNoReply(true);
        // Either dialog the probe may choose: the time it opens.
        std::optional<Clock::time_point> openedAt;
        dlgtest::ModalScript modals;
        for (const char* dialog : {"AIOsetup", "ZR6418setup"})
            modals.on(dialog, [&](QDialog& d) {
                openedAt = w.sim.bus.now();
                d.reject();
            });
        std::vector<Clock::time_point> ticks;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!openedAt)
                ticks.push_back(w.sim.bus.now());
        });
        timer.start();
        const qsizetype firstFrame = w.transcript().size();
        w.clickCell(1, 0);
        timer.stop();
        const QStringList frames = w.transcript().mid(firstFrame);
        ASSERT_FALSE(frames.filter("$01IM").isEmpty()) << "no company-code probe: " << showList(frames).toStdString();
        // The click's fixed pause before the probe runs the window's event
        // loop, but the manual clock passes it in one step as it begins: the
        // line's time counts from the first tick, which the probe's limit
        // follows whole.
        ASSERT_FALSE(ticks.empty());
        const Clock::time_point from = ticks.front();
        const Clock::time_point to = openedAt.value_or(w.sim.bus.now());
        ASSERT_GE(realport::msOf(to - from), 500) << "the probe's limit";
        const long long still = longestStill(ticks, from, to);
        EXPECT_LE(still, kStillMs) << "the window's timers stood still " << still
                                   << " ms of line time in the row click: " << showList(frames).toStdString();
    }
}

}  // namespace baretimers

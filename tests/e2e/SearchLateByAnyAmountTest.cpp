// A module slower than the time-out, by however much, never makes a row:
// one that hears every setting searched (both stop bits, and every parity,
// its receiver ignoring parity) and answers each command 1.1 to 20
// time-outs after it.  Its late replies land in the windows of other
// commands at every setting; none of them is listed, and none is taken for
// another cell (its protocol reply "!010" read as a name would list a module
// named "0").  A module that answers in time at the same address, at another
// rate or at the late one's rate, is still listed beside it.
//
// On the simulator's manual clock, moved on by every wait of the program,
// at several time-outs and with the program's spacing varied (waits that
// overran, as on a busy machine); and end to end, the simulator served on a
// pseudo-terminal.
#include "catalogue/Catalogue.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cmath>
#include <random>

namespace lateby {

// The late module: a 6450 at address 1 and 9600 baud whose receiver ignores
// parity, answering every command `lateMs` after it.
sim::Module& addLate(sim::Bus& bus, int lateMs)
{
    sim::Module& m = bus.add("6450", 1, 9600);
    m.setHearsEveryParity(true);
    m.setLateReply(lateMs);
    return m;
}

// Beside it, where a case has one: a 6417 at address 1 answering in time.
struct InTime {
    int baud = 0;  // 0: none
    char parity = 'n';
    bool oneStopBit = false;  // it hears the frames sent with one stop bit only
};

// A module that hears only the frames sent with one stop bit (a
// pseudo-terminal carries the stop bits, not the parity).
class HearsOneStopBit : public sim::Module {
public:
    using Module::Module;
    bool listensAt(const zr::LineSettings& line) const override
    {
        return line.stopBits == 1 && Module::listensAt(line);
    }
};

void addInTime(sim::Bus& bus, const InTime& beside)
{
    if (beside.baud == 0)
        return;
    const sim::ModuleSetup setup{"6417", 1, beside.baud, false, 0};
    sim::Module& m =
        beside.oneStopBit ? bus.add(std::make_unique<HearsOneStopBit>(setup)) : bus.add("6417", 1, beside.baud);
    m.setParity(beside.parity);
}

struct LateCase {
    double lateT;          // the late module's delay, in time-outs
    InTime beside = {};
    std::uint32_t seed = 0;  // not 0: waits overrun now and then, as this seed says
};

// The rates searched: 9600, and the in-time module's rate.
QList<int> ratesOf(const InTime& beside)
{
    if (beside.baud == 0 || beside.baud == 9600)
        return {9600};
    return {9600, beside.baud};
}

using mwtest::shown;

// The rows of the in-time module: at its rate, at each of `parities` where
// it is heard (its own on the simulated bus; every parity on a
// pseudo-terminal, which carries none), at the stop bits it hears.
QList<QStringList> rowsBeside(const InTime& beside, const QString& parities)
{
    QList<QStringList> out;
    if (beside.baud == 0)
        return out;
    for (const QChar parity : parities)
        for (const int stop : beside.oneStopBit ? QList<int>{1} : QList<int>{1, 2})
            out << QStringList{"1[1]",
                               "6417",
                               "ASCII",
                               QString::number(beside.baud),
                               "Disable",
                               QString("%1,8,%2").arg(parity).arg(stop),
                               zr::ModelDescription("!016417")};
    return out;
}

// Every parity, both stop bits, no checksum pass.
void everySetting(zr::PortSettings& ps)
{
    ps.lblParity = {"1", "1", "1"};
    ps.lblStopbit = {"1", "1"};
}

std::string caseLabel(const LateCase& c, int t)
{
    std::string s = "late by " + std::to_string(c.lateT) + " T, T " + std::to_string(t);
    if (c.beside.baud != 0)
        s += ", beside a module in time at " + std::to_string(c.beside.baud) + " " + c.beside.parity +
             (c.beside.oneStopBit ? " with one stop bit only" : "");
    if (c.seed != 0)
        s += ", waits overrunning, seed " + std::to_string(c.seed);
    return s;
}

struct ByTimeOut {
    int t;
    std::vector<LateCase> cases;
};

void PrintTo(const ByTimeOut& p, std::ostream* os) { *os << "time-out " << p.t << " ms"; }

std::string timeOutName(const testing::TestParamInfo<ByTimeOut>& info) { return "T" + std::to_string(info.param.t); }

class SearchLateByAnyAmount : public testing::TestWithParam<ByTimeOut> {};

// On the manual clock.  With a seed, one wait in four, picked by the seed,
// lasts up to two time-outs more than asked (a busy machine): the program's
// commands then go out at other places among the late replies, which still
// come 1.1 time-outs or more after their commands by the line's clock.
TEST_P(SearchLateByAnyAmount, OnTheManualClockALateModuleMakesNoRow)
{
    const int t = GetParam().t;
    for (const LateCase& c : GetParam().cases) {
        mwtest::MainWindowSim w;
        sim::Bus& bus = w.sim.bus;
        bus.setManualClock(true);
        std::mt19937 pick(c.seed);
        zr::SetWaitObserver([&](int ms) {
            int extra = 0;
            if (c.seed != 0 && pick() % 4 == 0)
                extra = 1 + int(pick() % std::uint32_t(2 * t));
            bus.advanceMs(std::max(ms, 0) + extra);
        });
        addLate(bus, int(std::lround(c.lateT * t)));
        addInTime(bus, c.beside);
        w.sim.useSettings(t, false, ratesOf(c.beside));
        zr::PortSettings ps = w.sim.host.settings;
        everySetting(ps);
        w.writeComset(ps);
        w.window->activate();
        w.search("1", "1");
        zr::SetWaitObserver({});

        const QList<QStringList> rows = rowsBeside(c.beside, QString(QChar(c.beside.parity)));
        EXPECT_EQ(shown(w.rows()), shown(rows)) << caseLabel(c, t);
        EXPECT_EQ(w.window->rowBuffer(), rows.size()) << caseLabel(c, t);
        EXPECT_TRUE(w.messages.boxes.empty()) << caseLabel(c, t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SearchLateByAnyAmount, SearchLateByAnyAmount,
    testing::Values(
        // Every lateness alone, with and without overrunning waits; a module
        // in time beside it at another rate, at its rate and parity n (the
        // late module alone at e and o), and at its rate and another parity.
        ByTimeOut{20,
                  {// alone
                   {1.1}, {1.5}, {2.0}, {2.5}, {3.5}, {5.0}, {8.0}, {12.0}, {20.0},
                   // alone, waits overrunning
                   {1.1, {}, 7}, {2.5, {}, 11}, {5.0, {}, 13}, {20.0, {}, 17},
                   // beside one in time
                   {1.1, {19200}}, {2.5, {19200}}, {20.0, {19200}},
                   {1.5, {9600}}, {3.0, {9600}}, {5.0, {9600}}, {12.0, {9600}},
                   {1.5, {9600, 'e'}}, {8.0, {9600, 'e'}}, {20.0, {9600, 'e'}}}},
        ByTimeOut{100,
                  {{1.1}, {2.5}, {12.0}, {1.5, {}, 5}, {3.5, {19200}}, {1.5, {9600}}, {5.0, {9600}},
                   {1.1, {9600, 'o'}}}},
        ByTimeOut{200, {{1.5}, {5.0}, {2.0, {}, 3}, {3.0, {9600}}}},
        ByTimeOut{600, {{1.1}, {3.5}, {1.5, {9600}}}}),
    timeOutName);

// ---- End to end ----

// The main window on the program's real port, led by COM1 to the bus served
// on a pseudo-terminal.
struct PtyWindow {
    PtyWindow(const QString& folder) : host(std::make_unique<ptytest::ListingPort>(folder)), dir(folder) {}
    ~PtyWindow()
    {
        host.port().close();
        zr::SetPortSettingsFolder(QString());
    }

    // Searches address 1 at `rates`, every parity and both stop bits, with
    // the time-out `t`.
    void search(int t, const QList<int>& rates)
    {
        simtest::SimHost s;
        s.useSettings(t, false, rates);
        everySetting(s.host.settings);
        QString error;
        ASSERT_TRUE(zr::WritePortSettings(QDir(dir).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(dir);
        window->show();
        window->activate();
        window->findChild<QLineEdit*>("txtStartAddress")->setText("1");
        window->findChild<QLineEdit*>("txtEndAddress")->setText("1");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    }
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        for (int r = 1; r <= 255 && !host.rows().cell(r, 0).isEmpty(); ++r) {
            QStringList cells;
            for (int c = 0; c < 7; ++c)
                cells << host.rows().cell(r, c);
            out << cells;
        }
        return out;
    }

    zr::Host host;
    QString dir;
    zr::MessageRecorder messages;
    std::unique_ptr<zr::main> window;
};

}  // namespace lateby

// The same through the real serial port layer, the bus served on a
// pseudo-terminal on the machine's clock (which carries no parity: every
// module there hears every parity).  The late module's replies can only come
// later than it is set to on a busy machine; the module in time, at another
// rate or at the late one's (there also hearing one stop bit only, the late
// module alone at two), answers within a few milliseconds of a time-out of
// 400 ms.
TEST(SearchLateByAnyAmountPty, ALateModuleMakesNoRow)
{
    const struct {
        int t;
        lateby::LateCase c;
    } cases[] = {
        {100, {1.1}},
        {100, {2.5}},
        {100, {6.0}},
        {100, {20.0}},
        {400, {1.5, {19200}}},
        {400, {3.0, {9600}}},
        {400, {1.5, {9600, 'n', true}}},
        {400, {3.0, {9600, 'n', true}}},
        {400, {5.0, {9600, 'n', true}}},
    };
    for (const auto& [t, c] : cases) {
        std::atomic<bool> stop{false};
        ptytest::HangingPty pty("", stop, nullptr);
        lateby::addLate(pty.bus(), int(std::lround(c.lateT * t)));
        lateby::addInTime(pty.bus(), c.beside);
        QString error;
        ASSERT_TRUE(pty.start(&error)) << error.toStdString();
        lateby::PtyWindow w(pty.dir());

        w.search(t, lateby::ratesOf(c.beside));

        EXPECT_TRUE(w.messages.boxes.empty()) << w.messages.texts().join('\n').toStdString();
        const QList<QStringList> rows = lateby::rowsBeside(c.beside, "neo");
        EXPECT_EQ(lateby::shown(w.rows()), lateby::shown(rows)) << lateby::caseLabel(c, t);
        EXPECT_EQ(w.window->rowBuffer(), rows.size()) << lateby::caseLabel(c, t);
    }
}

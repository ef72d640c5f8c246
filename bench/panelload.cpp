// How long an Extend panel takes to load (from the click of Extend Control
// to the first frame of its status loop) against a simulated module that has
// gone silent after the dialog's activation, and against one that answers
// every read.  Silent: every read waits out its limit, so the floor is the
// number of reads times the limit (500 ms each in these panels); the program
// may add at most one limit in all, not one a command.  Answering: the time
// an exchange takes, against the bus's reply delay.  Panels: the counter
// dialog in counter mode (19 reads) and the per-channel input dialog (13).
// Runs on the real clock; prints, asserts nothing.
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/counter/ZR6480setup.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/SimulatedPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLimitMs = 500;

// The simulated port, noting when each frame was written.
class TimedPort : public sim::SimulatedPort {
public:
    using SimulatedPort::SimulatedPort;
    struct Frame {
        Clock::time_point at;
        QByteArray bytes;
    };
    std::vector<Frame> frames;
    void output(const QByteArray& bytes) override
    {
        frames.push_back({Clock::now(), bytes});
        SimulatedPort::output(bytes);
    }
};

// A frame of the panel's status loop (no loading sends one): the channel
// reads, and the per-channel dialog's cold-junction read.
bool isPoll(const QByteArray& frame) { return frame.startsWith('#') || frame.mid(3) == "3\r"; }

struct Panel {
    const char* name;
    QString model;
    std::function<std::unique_ptr<zr::ModuleDialog>(zr::Host&)> make;
};

struct Load {
    int commands = 0;
    double ms = 0;
    bool reachedLoop = false;
    std::vector<double> gapsMs;  // from each read's frame to the next frame: the read's exchange and handling
};

// Shows the panel's dialog for a module of its model at address 1, 9600
// baud (row 1), lets the activation read the module, silences the module
// when told, and loads the panel once; Close extend ends its loop at once.
Load loadPanel(const Panel& panel, bool silent)
{
    sim::Bus bus;
    auto owned = std::make_unique<TimedPort>(bus);
    TimedPort& port = *owned;
    zr::Host host(std::move(owned));
    sim::Module& m = bus.add(panel.model, 1);
    const QStringList cells = {"1[1]", panel.model, "ASCII", "9600", "Disable", "n,8,1"};
    host.selected = {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], "1"};
    for (int c = 0; c < cells.size(); ++c)
        host.rows().setCell(1, c, cells[c]);
    zr::MessageRecorder boxes;

    Load load;
    std::unique_ptr<zr::ModuleDialog> d = panel.make(host);
    d->show();
    QElapsedTimer guard;
    guard.start();
    while (d->activationCount() < 1 && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (d->activationCount() < 1 || d->isClosing()) {
        std::fprintf(stderr, "%s: the dialog did not open\n", panel.name);
        return load;
    }
    m.setNoReply(silent);
    port.frames.clear();
    auto* control = d->findChild<QPushButton*>("cmdControl");
    auto* closeExtend = d->findChild<QPushButton*>("cmdextralexit");
    if (!control || !closeExtend)
        return load;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const auto& f : port.frames)
            if (isPoll(f.bytes)) {
                watch.stop();
                closeExtend->click();
                return;
            }
    });
    watch.start(1);
    const Clock::time_point start = Clock::now();
    control->click();  // returns once the loop has ended
    watch.stop();
    for (std::size_t i = 0; i < port.frames.size(); ++i) {
        const auto& f = port.frames[i];
        if (isPoll(f.bytes)) {
            load.reachedLoop = true;
            load.ms = std::chrono::duration<double, std::milli>(f.at - start).count();
            break;
        }
        ++load.commands;
        if (i + 1 < port.frames.size())
            load.gapsMs.push_back(std::chrono::duration<double, std::milli>(port.frames[i + 1].at - f.at).count());
    }
    d->hide();
    return load;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Panel panels[] = {
        {"counter panel (6480, counter mode)", "6480",
         [](zr::Host& h) { return std::make_unique<zr::ZR6480setup>(h); }},
        {"per-channel panel (6419)", "6419", [](zr::Host& h) { return std::make_unique<zr::ZR6418setup>(h); }},
    };
    const auto spread = [](std::vector<double> gaps) {
        std::sort(gaps.begin(), gaps.end());
        return std::array<double, 3>{gaps.front(), gaps[gaps.size() / 2], gaps.back()};
    };
    for (const Panel& p : panels) {
        const Load silent = loadPanel(p, true);
        const Load answering = loadPanel(p, false);
        if (!silent.reachedLoop || !answering.reachedLoop || silent.gapsMs.empty() || answering.gapsMs.empty()) {
            std::printf("%s: the status loop was not reached\n", p.name);
            continue;
        }
        const double floor = double(silent.commands) * kLimitMs;
        std::printf("%s, module gone silent: %d reads x %d ms = %.0f ms; loaded in %.1f ms: "
                    "beyond %.1f ms = %.3f limits (at most 1 in all), loaded/floor %.3f\n",
                    p.name, silent.commands, kLimitMs, floor, silent.ms, silent.ms - floor,
                    (silent.ms - floor) / kLimitMs, silent.ms / floor);
        const auto s = spread(silent.gapsMs);
        std::printf("  a read to the next frame: min %.1f ms  median %.1f ms  max %.1f ms (limit %d ms)\n", s[0],
                    s[1], s[2], kLimitMs);
        std::printf("%s, module answering: %d reads loaded in %.1f ms: %.2f ms an exchange "
                    "(the bus answers after 2 ms)\n",
                    p.name, answering.commands, answering.ms, answering.ms / std::max(answering.commands, 1));
        const auto a = spread(answering.gapsMs);
        std::printf("  a read to the next frame: min %.2f ms  median %.2f ms  max %.2f ms\n", a[0], a[1], a[2]);
    }
    return 0;
}

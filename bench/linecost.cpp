// What the common flows cost in line time, against the module simulator on
// the bus's manual clock (moved by the program's own waits and reads, so the
// figures do not depend on the machine): a clean 6417 panel pass, an
// unchanged 6417 Setting, a pass with a channel that never answers (the
// first and the fourth), the 6419's unchanged Setting against a module that
// leaves ~AAT20 and ~AAI unanswered (and against one that answers them), a
// 6466 DO click ten passes after one lost state read (and without the loss).
// Prints one line per figure; asserts nothing.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/LineFaults.h"
#include "sim/Module.h"
#include "sim/SimulatedPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = sim::Bus::Clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The simulated port, noting the bus's time of each frame written.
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
        frames.push_back({bus().now(), bytes});
        SimulatedPort::output(bytes);
    }
    // When each frame beginning with `text` went out.
    std::vector<Clock::time_point> sent(const QByteArray& text) const
    {
        std::vector<Clock::time_point> out;
        for (const Frame& f : frames)
            if (f.bytes.startsWith(text))
                out.push_back(f.at);
        return out;
    }
};

// One module at address 1, 9600 baud, selected as its row click leaves it,
// on a bus whose time moves by the program's waits.
struct Rig {
    sim::Bus bus;
    TimedPort* port = nullptr;
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder boxes;
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;

    Rig(const QString& model, const std::function<void(sim::Module&)>& prepare = {})
    {
        auto owned = std::make_unique<TimedPort>(bus);
        port = owned.get();
        host = std::make_unique<zr::Host>(std::move(owned));
        module = &bus.add(model, 1);
        if (prepare)
            prepare(*module);
        const QStringList cells = {"1[1]", module->name().left(6), "ASCII", "9600", "Disable", "n,8,1"};
        host->selected = {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], "1"};
        for (int c = 0; c < cells.size(); ++c)
            host->rows().setCell(1, c, cells[c]);
        bus.setManualClock(true);
        zr::SetWaitObserver([this](int ms) { bus.advanceMs(ms > 0 ? ms : 0); });
    }
    ~Rig()
    {
        dlg.reset();
        zr::SetWaitObserver({});
    }

    // The row click's dialog, through its first activation.
    bool open()
    {
        const zr::DispatchEntry entry = zr::dispatchFor(host->selected.tosetupname);
        const zr::DialogKind kind = entry.companyCodeProbe
                                        ? zr::dialogForCompanyCode(module->addressField().prepend('!') +
                                                                   module->companyCode())
                                        : entry.kind;
        std::unique_ptr<QDialog> made = zr::makeDialog(kind, *host, nullptr);
        auto* d = dynamic_cast<zr::ModuleDialog*>(made.get());
        if (!d)
            return false;
        made.release();
        dlg.reset(d);
        dlg->show();
        QElapsedTimer guard;
        guard.start();
        while (dlg->activationCount() < 1 && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return dlg->activationCount() >= 1 && !dlg->isClosing();
    }

    // The unchanged Setting's line time.
    double setting()
    {
        auto* set = dlg->findChild<QPushButton*>("cmdset");
        if (!set)
            return -1;
        const Clock::time_point t0 = bus.now();
        set->click();
        QElapsedTimer guard;
        guard.start();
        while (dlg->isBusy() && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return msBetween(t0, bus.now());
    }

    // Extend Control; `act` is called from the loop's event processing
    // until it returns true, then Close extend ends the loop.
    void loop(const std::function<bool()>& act)
    {
        auto* control = dlg->findChild<QPushButton*>("cmdControl");
        auto* close = dlg->findChild<QPushButton*>("cmdextralexit");
        if (!control || !close)
            return;
        QTimer watch;
        QElapsedTimer guard;
        guard.start();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (act() || guard.elapsed() > 300000) {
                watch.stop();
                close->click();
            }
        });
        watch.start(1);
        control->click();  // returns once the loop has ended
        watch.stop();
    }
};

void mouseClick(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The 6417's passes: the span from channel 0's ask at pass `from` to its
// ask at the pass after (passes counted from 1); channel 0 never answering
// when told.
double aiPass(bool unwired, int from)
{
    Rig r("6417", [&](sim::Module& m) {
        if (unwired)
            m.addReplyFault(sim::ReplyFault::lose("#010", 0));
    });
    if (!r.open())
        return -1;
    r.port->frames.clear();
    r.loop([&] { return int(r.port->sent("#010").size()) > from + 1; });
    const auto asks = r.port->sent("#010");
    return int(asks.size()) > from ? msBetween(asks[std::size_t(from - 1)], asks[std::size_t(from)]) : -1;
}

double settingOf(const QString& model, const std::function<void(sim::Module&)>& prepare, int* protocolSends)
{
    Rig r(model, prepare);
    if (!r.open())
        return -1;
    r.port->frames.clear();
    const double ms = r.setting();
    if (protocolSends)
        *protocolSends = int(r.port->sent("$01P").size());
    return ms;
}

// A click on DO3 of a 6466 after `passes` passes of its status loop; the
// first state read of the loop lost when told.
double doClick(bool lostRead, int passes, int* writes)
{
    Rig r("6466");
    if (!r.open())
        return -1;
    if (lostRead)
        r.module->addReplyFault(sim::ReplyFault::lose("$016"));
    r.port->frames.clear();
    double ms = -1;
    r.loop([&] {
        if (int(r.port->sent("$016").size()) <= passes)
            return false;
        QWidget* lamp = r.dlg->findChild<QWidget*>("imgDOled(3)");
        if (!lamp)
            return true;
        const std::size_t from = r.port->frames.size();
        const Clock::time_point t0 = r.bus.now();
        mouseClick(lamp);
        ms = msBetween(t0, r.bus.now());
        *writes = 0;
        for (std::size_t i = from; i < r.port->frames.size(); ++i)
            *writes += r.port->frames[i].bytes.startsWith("@01");
        return true;
    });
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("line time, ms (bus's manual clock)\n");
    std::printf("6417 panel pass, clean (pass 2 to 3):            %8.1f\n", aiPass(false, 2));
    std::printf("6417 Setting, unchanged:                          %8.1f\n", settingOf("6417", {}, nullptr));
    std::printf("6417 pass with an unwired channel, 1st pass:      %8.1f\n", aiPass(true, 1));
    std::printf("6417 pass with an unwired channel, 4th pass:      %8.1f\n", aiPass(true, 4));
    int answeredP = 0, ignoredP = 0;
    const double answered = settingOf("6419", [](sim::Module& m) { m.setCompanyCode("8018"); }, &answeredP);
    const double ignored = settingOf(
        "6419",
        [](sim::Module& m) {
            m.setCompanyCode("8018");
            m.addReplyFault(sim::ReplyFault::lose("~01T20", 0));
            m.addReplyFault(sim::ReplyFault::lose("~01I", 0));
        },
        &ignoredP);
    std::printf("6419 Setting, ~AAT20/~AAI answered:               %8.1f  (SetProtocol sent %d)\n", answered, answeredP);
    std::printf("6419 Setting, ~AAT20/~AAI unanswered:             %8.1f  (SetProtocol sent %d)\n", ignored, ignoredP);
    int cleanWrites = 0, lostWrites = 0;
    const double clean = doClick(false, 11, &cleanWrites);
    const double lost = doClick(true, 11, &lostWrites);
    std::printf("6466 DO click after 11 passes, no loss:           %8.1f  (written %d)\n", clean, cleanWrites);
    std::printf("6466 DO click 10 passes after a lost state read:  %8.1f  (written %d)\n", lost, lostWrites);
    return 0;
}

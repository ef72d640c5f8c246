// What the common flows cost in line time, against the module simulator on
// the bus's manual clock (moved by the program's own waits and reads, so the
// figures do not depend on the machine): a clean panel pass of a 6417, a
// 6466 and a 6480; an unchanged 6417 Setting; a 6417 with channel 0 unwired,
// passes 1 to 10 (line time, frames, readings shown); a 6417 switched off
// while its panel runs, passes 1 to 10; the 6419's unchanged Setting against
// a module that leaves ~AAT20 and ~AAI unanswered (and one that answers
// them); a 6466 DO click 1, 5 and 10 passes after one lost state read (and
// without the loss); a 6417 Setting to a new address whose name
// acknowledgement is lost, and a converter Setting whose checksum write is
// never heard (each against the same where it is answered).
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
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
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
            // The user acts between two passes.
            if (dlg->isBusy())
                return;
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

// A model's clean pass: the span from the pass's first command at pass 2 to
// its send at pass 3.
double cleanPass(const QString& model, const QByteArray& marker)
{
    Rig r(model);
    if (!r.open())
        return -1;
    r.port->frames.clear();
    r.loop([&] { return r.port->sent(marker).size() > 3; });
    const auto asks = r.port->sent(marker);
    return asks.size() > 2 ? msBetween(asks[1], asks[2]) : -1;
}

// What one pass of a 6417 loop cost and showed.
struct PassSeen {
    double ms = -1;   // from its channel 0 ask to the next pass's
    int frames = 0;   // frames sent in the pass
    int shown = 0;    // AI(1)..AI(7) showing a reading once it was over
};

// Passes 1..n of a 6417 whose channel 0 is unwired (never answers), or that
// is switched off once its second pass is over (`off`: then the passes
// counted are those after it).
std::vector<PassSeen> aiPasses(bool unwired, bool off, int n)
{
    std::vector<PassSeen> out;
    Rig r("6417", [&](sim::Module& m) {
        if (unwired)
            m.addReplyFault(sim::ReplyFault::lose("#010", 0));
    });
    if (!r.open())
        return out;
    r.port->frames.clear();
    const int skip = off ? 2 : 0;
    std::vector<int> shownAt;
    bool removed = false;
    r.loop([&] {
        const int passes = int(r.port->sent("#010").size());
        if (off && !removed && passes >= skip) {
            r.bus.remove(r.module);
            removed = true;
        }
        while (int(shownAt.size()) < passes) {
            int shown = 0;
            for (int k = 1; k < 8; ++k)
                if (auto* box = r.dlg->findChild<QLineEdit*>(QString("AI(%1)").arg(k)))
                    shown += box->text().contains(QRegularExpression("^[+-][0-9]"));
            shownAt.push_back(shown);
        }
        return passes > skip + n;
    });
    const auto asks = r.port->sent("#010");
    for (int p = skip; p < skip + n && p + 1 < int(asks.size()); ++p) {
        PassSeen seen;
        seen.ms = msBetween(asks[std::size_t(p)], asks[std::size_t(p + 1)]);
        for (const TimedPort::Frame& f : r.port->frames)
            seen.frames += f.at >= asks[std::size_t(p)] && f.at < asks[std::size_t(p + 1)];
        seen.shown = p + 1 < int(shownAt.size()) ? shownAt[std::size_t(p + 1)] : -1;
        out.push_back(seen);
    }
    return out;
}

// A Setting's line time; `prepare` sets the module's faults, `choose` the
// dialog's choices once it has opened.
double settingOf(const QString& model, const std::function<void(sim::Module&)>& prepare, int* protocolSends,
                 const std::function<void(zr::ModuleDialog&)>& choose = {})
{
    Rig r(model, prepare);
    if (!r.open())
        return -1;
    if (choose)
        choose(*r.dlg);
    r.port->frames.clear();
    const double ms = r.setting();
    if (protocolSends)
        *protocolSends = int(r.port->sent("$01P").size());
    return ms;
}

// A click on DO3 of a 6466 once `passes` passes of its status loop are
// over; the first state read of the loop lost when told.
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
        if (int(r.port->sent("$016").size()) < passes)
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

void choose(zr::ModuleDialog& d, const char* list, const QString& text)
{
    if (auto* box = d.findChild<QComboBox*>(list))
        box->setCurrentIndex(box->findText(text));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("line time, ms (bus's manual clock)\n");
    std::printf("6417 panel pass, clean (pass 2 to 3):             %8.1f\n", cleanPass("6417", "#010"));
    std::printf("6466 panel pass, clean (pass 2 to 3):             %8.1f\n", cleanPass("6466", "$016"));
    std::printf("6480 panel pass, clean (pass 2 to 3):             %8.1f\n", cleanPass("6480", "#010"));
    std::printf("6417 Setting, unchanged:                           %8.1f\n", settingOf("6417", {}, nullptr));

    std::printf("6417 with channel 0 unwired, pass: ms, frames, AI(1..7) showing a reading\n");
    const std::vector<PassSeen> unwired = aiPasses(true, false, 10);
    for (std::size_t p = 0; p < unwired.size(); ++p)
        std::printf("  pass %2zu:                                         %8.1f  %3d frames  %d shown\n", p + 1,
                    unwired[p].ms, unwired[p].frames, unwired[p].shown);
    std::printf("6417 switched off after pass 2, pass: ms, frames\n");
    const std::vector<PassSeen> off = aiPasses(false, true, 10);
    for (std::size_t p = 0; p < off.size(); ++p)
        std::printf("  pass %2zu:                                         %8.1f  %3d frames\n", p + 1, off[p].ms,
                    off[p].frames);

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
    std::printf("6419 Setting, ~AAT20/~AAI answered:                %8.1f  (SetProtocol sent %d)\n", answered, answeredP);
    std::printf("6419 Setting, ~AAT20/~AAI unanswered:              %8.1f  (SetProtocol sent %d)\n", ignored, ignoredP);

    int cleanWrites = 0;
    const double clean = doClick(false, 11, &cleanWrites);
    std::printf("6466 DO click after 11 passes, no loss:            %8.1f  (written %d)\n", clean, cleanWrites);
    for (const int after : {1, 5, 10}) {
        int writes = 0;
        const double ms = doClick(true, after + 1, &writes);
        std::printf("6466 DO click %2d passes after a lost state read:   %8.1f  (written %d)\n", after, ms, writes);
    }

    const auto newAddress = [](zr::ModuleDialog& d) { choose(d, "cmbID", "16"); };
    const double nameHeard = settingOf("6417", {}, nullptr, newAddress);
    const double nameLost =
        settingOf("6417", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("~01O" + m.name().left(6))); },
                  nullptr, newAddress);
    std::printf("6417 Setting to address 10, name acknowledged:     %8.1f\n", nameHeard);
    std::printf("6417 Setting to address 10, name's answer lost:    %8.1f\n", nameLost);
    const auto checksumOn = [](zr::ModuleDialog& d) { choose(d, "cmbChecksum", "Enable"); };
    const double heard = settingOf("7521", {}, nullptr, checksumOn);
    const double unheard =
        settingOf("7521", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("$01K1", 0)); }, nullptr,
                  checksumOn);
    std::printf("7521 Setting, checksum on, write answered:         %8.1f\n", heard);
    std::printf("7521 Setting, checksum on, write never heard:      %8.1f\n", unheard);
    return 0;
}

// What the common flows cost in line time, against the module simulator on
// the bus's manual clock (moved by the program's own waits and reads, so the
// figures do not depend on the machine), and what a line that hands frames
// over as a real port does lets the panels show.
//
//   bench_linecost [--line frames|chars|chunks:MS|unpaced] [--designs] [--margin-us US] [--trace]
//                  [--only MODEL,MODEL]
//
// The line: paced at the baud rate and handed over each frame whole once its
// last character is in (frames, the default: a receive buffer, a USB
// adapter), character by character (chars), in chunks at an adapter's
// latency timer (chunks:MS), or each reply whole when it falls due
// (unpaced).
//
// The figures: a clean panel pass of a 6417 (9600 and 1200 baud), a 6466
// and a 6480; an unchanged 6417 Setting; a 6417 with channel 0 unwired,
// passes 1 to 10 (line time, frames, readings shown); a 6417 switched off
// while its panel runs, passes 1 to 10 (a 6419, 6450H, 6424 and 6444,
// passes 1 to 5); the 6419's unchanged Setting against
// a module that leaves ~AAT20 and ~AAI unanswered (and one that answers
// them); a 6466 DO click 1, 5 and 10 passes after one lost state read (and
// without the loss); a 6444 whose ReadProtocol and a 6455 whose ~AAX3 goes
// unanswered (the next read's sends); another device's frame before a
// 6466's state and before a 6417 channel's reading, and a 6417 channel's
// reply 4.3 limits late before the next channel's (frames sent while a value
// not the module's showed, and what a click wrote); a 6417 Setting to a new
// address whose name acknowledgement is lost, and a converter Setting whose
// checksum write is never heard (each against the same where it is
// answered).  Then each status-loop design's clean pass at 9600 and 115200
// baud beside the line's own time (every character of the pass's frames at
// the rate, and the module's reply delay after each command), on a port
// that hands over and tells 0 ms (each frame whole once its last character
// is in), and 1, 4 and 16 ms (an adapter's latency timer): where a port's
// latency is longer than a command's own time on the line, a read whose
// reply could share the last value's form first looks for a frame right
// behind that value, and the figure shows what that costs.  --designs:
// that table only.  The table's first column is a built-in UART with a
// receive FIFO (each frame whole; the port tells the FIFO's time-out, four
// characters' time).  Where the line is paced, the port tells the margin a
// real port's clock adds (what its reads take, measured on a
// pseudo-terminal through the program's own port as the bench starts), not
// the simulated port's exact time (--margin-us: that margin instead, as
// a faster machine's or build's reads take).  --only: the table's designs
// named (6412,6480); --trace: each of their passes frame by frame, what
// went out (>) and what was read (<) on the bus's clock, and the line time
// since the one before (a gap behind a read that the line does not need is
// a wait of the program's).  Prints one line per figure; asserts nothing.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Clock.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "platform/PortDevice.h"
#include "settings/Host.h"
#include "sim/AnalogModule.h"
#include "sim/Bus.h"
#include "sim/DigitalModule.h"
#include "sim/LineFaults.h"
#include "sim/Module.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedPort.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = sim::Bus::Clock;

// The line the figures are taken on: nullopt for an unpaced one.
std::optional<sim::HandOver> gLine = sim::HandOver::frames();
// The margin a real port's clock adds, in microseconds (measured as the
// bench starts; the simulated port's own is 1).
std::int64_t gMarginUs = 1;
// --trace: each design's clean pass, frame by frame (what went out and what
// was read, when, and the line's time between them).
bool gTrace = false;
// --only MODEL,MODEL: the designs table for those designs alone.
QStringList gOnly;

// What a real port's reads take: the program's own port on a
// pseudo-terminal, after a run of reads.
std::int64_t realPortMarginUs()
{
    QTemporaryDir dir;
    sim::Bus bus;
    sim::PtyServer server(bus);
    if (!server.start(dir.path(), 1, nullptr))
        return -1;
    zr::DevicePort port(dir.path());
    port.setPortNumber(1);
    port.open();
    for (int k = 0; k < 200; ++k)
        port.input();
    const std::int64_t us = port.lineTiming().clockUs;
    port.close();
    return us;
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The simulated port, noting the bus's time of each frame written; `sending`
// looks at the panel as each goes out.
class TimedPort : public sim::SimulatedPort {
public:
    using SimulatedPort::SimulatedPort;
    struct Frame {
        Clock::time_point at;
        QByteArray bytes;
    };
    std::vector<Frame> frames;
    // What was read, when.
    std::vector<Frame> reads;
    std::function<void(const QByteArray&)> sending;
    // The port tells a UART's FIFO time-out as its hand-over.
    bool fifo = false;
    zr::LineTiming lineTiming() const override
    {
        zr::LineTiming t = SimulatedPort::lineTiming();
        if (t.paced) {
            t.clockUs = gMarginUs;
            if (fifo)
                t.handOverUs = zr::FifoTimeOutChars * t.charUs;
        }
        return t;
    }
    void output(const QByteArray& bytes) override
    {
        if (sending)
            sending(bytes);
        frames.push_back({bus().now(), bytes});
        SimulatedPort::output(bytes);
    }
    QByteArray input() override
    {
        QByteArray bytes = SimulatedPort::input();
        if (!bytes.isEmpty())
            reads.push_back({bus().now(), bytes});
        return bytes;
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
    int count(const QByteArray& text) const { return int(sent(text).size()); }
};

// One module at address 1, selected as its row click leaves it, on a bus
// whose time moves by the program's waits.
struct Rig {
    sim::Bus bus;
    TimedPort* port = nullptr;
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder boxes;
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;

    Rig(const QString& model, const std::function<void(sim::Module&)>& prepare = {}, int baud = 9600,
        std::optional<sim::HandOver> line = gLine)
    {
        auto owned = std::make_unique<TimedPort>(bus);
        port = owned.get();
        host = std::make_unique<zr::Host>(std::move(owned));
        module = &bus.add(model, 1, baud);
        if (prepare)
            prepare(*module);
        const QStringList cells = {"1[1]", module->name().left(6), "ASCII", QString::number(baud), "Disable", "n,8,1"};
        host->selected = {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], "1"};
        for (int c = 0; c < cells.size(); ++c)
            host->rows().setCell(1, c, cells[c]);
        bus.setManualClock(true);
        if (line) {
            bus.setPaced(true);
            bus.setHandOver(*line);
        }
        zr::SetWaitObserver([this](int ms) { bus.advanceMs(ms > 0 ? ms : 0); });
    }
    ~Rig()
    {
        port->sending = {};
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
        stillMs = 0;
        Clock::time_point lastTick = bus.now();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The window's timers had their turn: how long the line's time
            // ran since their last.
            stillMs = std::max(stillMs, msBetween(lastTick, bus.now()));
            lastTick = bus.now();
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
        stillMs = std::max(stillMs, msBetween(lastTick, bus.now()));
    }
    // The longest line time the window's timers stood still in the last
    // loop (from Extend Control to its end), in ms.
    double stillMs = 0;

    QString text(const QString& name) const
    {
        auto* box = dlg->findChild<QLineEdit*>(name);
        return box ? box->text() : QString();
    }
    // The output lamps DO0..DO7, "1" lit.
    QString lamps() const
    {
        QString out;
        for (int k = 0; k < 8; ++k) {
            QWidget* lamp = dlg->findChild<QWidget*>(QString("imgDOled(%1)").arg(k));
            out += lamp && lamp->property("lit").toBool() ? '1' : '0';
        }
        return out;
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
double cleanPass(const QString& model, const QByteArray& marker, int baud = 9600)
{
    Rig r(model, {}, baud);
    if (!r.open())
        return -1;
    r.port->frames.clear();
    r.loop([&] { return r.port->count(marker) > 3; });
    const auto asks = r.port->sent(marker);
    return asks.size() > 2 ? msBetween(asks[1], asks[2]) : -1;
}

// A design's clean pass (pass 2 to 3) on a port that hands over as
// `line`, and the line's own time for the same frames.
struct DesignPass {
    double ms = -1;
    double ownMs = -1;
    double stillMs = -1;  // the longest the window's timers stood still in the loop
};

DesignPass designPass(const QString& model, const QByteArray& marker, int baud, sim::HandOver line, bool fifo)
{
    DesignPass out;
    Rig r(model, {}, baud, line);
    r.port->fifo = fifo;
    if (!r.open())
        return out;
    r.port->frames.clear();
    const QByteArray frame = marker + "\r";
    const auto passStarts = [&] {
        std::vector<Clock::time_point> at;
        for (const TimedPort::Frame& f : r.port->frames)
            if (f.bytes == frame)
                at.push_back(f.at);
        return at;
    };
    r.loop([&] { return passStarts().size() > 3; });
    out.stillMs = r.stillMs;
    const auto at = passStarts();
    if (at.size() < 3)
        return out;
    out.ms = msBetween(at[1], at[2]);
    // Every character of the pass's commands and replies at the rate, and
    // the module's delay before each reply.
    qsizetype chars = 0;
    int replies = 0;
    for (const TimedPort::Frame& f : r.port->frames)
        if (f.at >= at[1] && f.at < at[2])
            chars += f.bytes.size();
    for (const TimedPort::Frame& f : r.port->reads)
        if (f.at > at[1] && f.at <= at[2]) {
            chars += f.bytes.size();
            replies += int(f.bytes.count('\r'));
        }
    zr::LineSettings settings;
    zr::LineSettings::parse(QString("%1,n,8,1").arg(baud), &settings);
    out.ownMs = double(chars) * std::chrono::duration<double, std::milli>(sim::Bus::charTime(settings)).count() +
                replies * r.bus.replyDelayMs();
    if (gTrace) {
        // Sends and reads of the pass in the order of the bus's time, each
        // with the time since the one before it.
        // (A read and the send it let go at the same instant: the read first.)
        std::vector<std::pair<Clock::time_point, QByteArray>> seen;
        for (const TimedPort::Frame& f : r.port->reads)
            if (f.at > at[1] && f.at <= at[2])
                seen.push_back({f.at, "< " + f.bytes.trimmed()});
        for (const TimedPort::Frame& f : r.port->frames)
            if (f.at >= at[1] && f.at <= at[2])
                seen.push_back({f.at, "> " + f.bytes.trimmed()});
        std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Clock::time_point last = at[1];
        for (const auto& [t, text] : seen) {
            std::printf("    %8.3f (+%6.3f)  %s\n", msBetween(at[1], t), msBetween(last, t), text.constData());
            last = t;
        }
    }
    return out;
}

void printDesigns()
{
    const struct {
        const char* model;
        const char* marker;
    } designs[] = {{"6417", "#010"},  {"6417M", "#010"}, {"6419", "$013"},  {"6415", "#010"},  {"6415H", "#010"},
                   {"6436M", "#010"}, {"6433", "#010"},  {"6466", "$016"},  {"6480", "#010"},  {"6412", "#01"},
                   {"6414", "#01"},   {"6411", "#01"},   {"6416P", "#01"},  {"6416", "#01"},   {"6444", "$016"},
                   {"6450H", "$016"}, {"6465H", "$016"}, {"6455", "$016"},  {"6422", "$0180"}, {"6424", "$0180"}};
    const struct {
        sim::HandOver h;
        bool fifo;
    } ports[] = {{sim::HandOver::frames(), true},
                 {sim::HandOver::frames(), false},
                 {sim::HandOver::chunks(1), false},
                 {sim::HandOver::chunks(4), false},
                 {sim::HandOver::chunks(16), false}};
    std::printf("clean pass, ms on the bus's manual clock: the line's own time, and the pass on a port handing over "
                "and telling a UART's FIFO time-out (4 characters), 0, 1, 4, 16 ms (pass/own); the port's clock "
                "margin %lld us; still: the longest the window's timers stood still in the loop, any port "
                "(allowed: %lld)\n",
                static_cast<long long>(gMarginUs), static_cast<long long>(zr::WindowTimersMayWaitMs));
    std::printf("design   baud     own   |     FIFO         |       0 ms       |       1 ms       |       4 ms       "
                "|      16 ms       | still\n");
    for (const auto& d : designs)
        for (const int baud : {9600, 115200}) {
            if (!gOnly.isEmpty() && !gOnly.contains(QString::fromLatin1(d.model)))
                continue;
            std::printf("%-6s %6d", d.model, baud);
            double own = -1;
            double still = 0;
            for (const auto& port : ports) {
                const DesignPass p = designPass(d.model, d.marker, baud, port.h, port.fifo);
                if (own < 0) {
                    own = p.ownMs;
                    std::printf(" %7.1f  ", own);
                }
                std::printf(" | %6.1f (%5.2f)", p.ms, own > 0 ? p.ms / own : 0.0);
                still = std::max(still, p.stillMs);
            }
            std::printf(" | %5.0f\n", still);
            std::fflush(stdout);
        }
}

// What one pass of a 6417 loop cost and showed.
struct PassSeen {
    double ms = -1;   // from its channel 0 ask to the next pass's
    int frames = 0;   // frames sent in the pass
    int shown = 0;    // AI(1)..AI(7) showing a reading once it was over
};

// Passes 1..n of a 6417 whose channel 0 is unwired (never answers), or of
// a module that is switched off once its second pass is over (`off`: then
// the passes counted are those after it); a pass begins with `marker`.
std::vector<PassSeen> aiPasses(bool unwired, bool off, int n, const QString& model = "6417",
                               const QByteArray& marker = "#010")
{
    std::vector<PassSeen> out;
    Rig r(model, [&](sim::Module& m) {
        if (unwired)
            m.addReplyFault(sim::ReplyFault::lose("#010", 0));
    });
    if (!r.open())
        return out;
    r.port->frames.clear();
    const int skip = off ? 2 : 0;
    std::vector<int> shownAt;
    // Switched off as its third pass begins.
    r.port->sending = [&](const QByteArray& bytes) {
        if (off && r.module && bytes.startsWith(marker) && r.port->count(marker) == skip) {
            r.bus.remove(r.module);
            r.module = nullptr;
        }
    };
    r.loop([&] {
        const int passes = r.port->count(marker);
        while (int(shownAt.size()) < passes) {
            int shown = 0;
            for (int k = 1; k < 8; ++k)
                shown += r.text(QString("AI(%1)").arg(k)).contains(QRegularExpression("^[+-][0-9]"));
            shownAt.push_back(shown);
        }
        return passes > skip + n;
    });
    const auto asks = r.port->sent(marker);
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
        *protocolSends = r.port->count("$01P");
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
        if (r.port->count("$016") < passes)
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

// The sends of `next` in a dialog's opening (and its loop's first pass,
// `extend`) where `lost` goes unanswered, and where it is answered.
struct AfterUnanswered {
    int sends[2] = {-1, -1};          // of the next read: answered, unanswered
    double stillMs[2] = {-1, -1};     // the longest the window's timers stood still in the loop
};

AfterUnanswered sendsAfterUnanswered(const QString& model, const QString& lost, const QByteArray& next, bool extend)
{
    AfterUnanswered out;
    for (const bool lose : {false, true}) {
        Rig r(model, [&](sim::Module& m) {
            sim::ReplyShapes shapes;
            shapes.protocolTwoChars = true;
            shapes.companyCodeTwoChars = true;
            m.setShapes(shapes);
            if (lose)
                m.addReplyFault(sim::ReplyFault::lose(lost));
        });
        if (!r.open())
            continue;
        if (extend) {
            r.loop([&] { return r.port->count("$016") > 1; });
            out.stillMs[lose] = r.stillMs;
        }
        out.sends[lose] = r.port->count(next);
    }
    return out;
}

// A panel's loop against `faults`: the frames sent while the panel showed
// what `wrong` finds, of all frames sent in `passes` passes of `marker`;
// `click` runs between two passes once `clickAt` passes are over and says
// what it wrote.
struct Shown {
    int wrongAt = 0;  // frames that went out while a wrong value showed
    int frames = 0;
    QString wrote;
};

Shown watched(const QString& model, const std::function<void(Rig&)>& faults, const QByteArray& marker, int passes,
              const std::function<bool(Rig&)>& wrong, const char* clickOn = nullptr, int clickAt = 0)
{
    Shown out;
    Rig r(model, [](sim::Module& m) {
        if (auto* d = dynamic_cast<sim::DigitalModule*>(&m)) {
            d->setInputs(0);
            d->setOutputState(0x44);
        }
        if (auto* a = dynamic_cast<sim::AnalogModule*>(&m))
            for (int k = 0; k < 8; ++k)
                a->setReading(k, (k + 1) * 1.111);
    });
    if (!r.open())
        return out;
    faults(r);
    r.port->frames.clear();
    r.port->sending = [&](const QByteArray&) {
        ++out.frames;
        out.wrongAt += wrong(r);
    };
    bool clicked = false;
    r.loop([&] {
        const int done = r.port->count(marker);
        if (clickOn && !clicked && done > clickAt) {
            clicked = true;
            const std::size_t from = r.port->frames.size();
            if (QWidget* w = r.dlg->findChild<QWidget*>(clickOn))
                mouseClick(w);
            for (std::size_t i = from; i < r.port->frames.size(); ++i)
                if (r.port->frames[i].bytes.startsWith("@01"))
                    out.wrote += QString::fromLatin1(r.port->frames[i].bytes).trimmed();
        }
        return done > passes;
    });
    r.port->sending = {};
    return out;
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
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf("--line"); at > 0 && at + 1 < args.size()) {
        const QString name = args[at + 1];
        gLine = name == "unpaced" ? std::nullopt : sim::HandOver::named(name);
        if (name != "unpaced" && !gLine) {
            std::fprintf(stderr, "--line frames|chars|chunks:MS|unpaced\n");
            return 2;
        }
    }

    // The margin a real port's clock adds, measured here; an unpaced line
    // keeps the simulated port's own timing.
    const std::int64_t margin = realPortMarginUs();
    std::printf("a real port's clock margin (what its reads take, on a pseudo-terminal): %lld us; the simulated "
                "port's: 1 us\n",
                static_cast<long long>(margin));
    if (margin > 0)
        gMarginUs = margin;
    if (const qsizetype at = args.indexOf("--margin-us"); at > 0 && at + 1 < args.size() && args[at + 1].toLongLong() > 0)
        gMarginUs = args[at + 1].toLongLong();

    gTrace = args.contains("--trace");
    if (const qsizetype at = args.indexOf("--only"); at > 0 && at + 1 < args.size())
        gOnly = args[at + 1].split(u',');
    if (args.contains("--designs")) {
        printDesigns();
        return 0;
    }
    std::printf("line time, ms (bus's manual clock); line: %s\n",
                gLine ? qPrintable("paced, handed over " + gLine->name()) : "unpaced");
    std::printf("6417 panel pass, clean (pass 2 to 3):             %8.1f\n", cleanPass("6417", "#010"));
    std::printf("6417 panel pass at 1200 baud, clean:              %8.1f\n", cleanPass("6417", "#010", 1200));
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
    // The other loop designs, each read's limit 500 ms.
    const struct {
        const char* model;
        const char* marker;
    } others[] = {{"6419", "$013"}, {"6450H", "$016"}, {"6424", "$0180"}, {"6444", "$016"}};
    for (const auto& o : others) {
        std::printf("%-6s switched off after pass 2, passes 1-5 (ms/frames):", o.model);
        for (const PassSeen& p : aiPasses(false, true, 5, o.model, o.marker))
            std::printf(" %.0f/%d", p.ms, p.frames);
        std::printf("\n");
    }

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
    std::printf("6419 Setting, ~AAT20/~AAI answered:                %8.1f  (SetProtocol sent %d)\n", answered,
                answeredP);
    std::printf("6419 Setting, ~AAT20/~AAI unanswered:              %8.1f  (SetProtocol sent %d)\n", ignored, ignoredP);

    int cleanWrites = 0;
    const double clean = doClick(false, 11, &cleanWrites);
    std::printf("6466 DO click after 11 passes, no loss:            %8.1f  (written %d)\n", clean, cleanWrites);
    for (const int after : {1, 5, 10}) {
        int writes = 0;
        const double ms = doClick(true, after + 1, &writes);
        std::printf("6466 DO click %2d passes after a lost state read:   %8.1f  (written %d)\n", after, ms, writes);
    }

    const AfterUnanswered im = sendsAfterUnanswered("6444", "$01P", "$01IM", false);
    std::printf("6444 opening, $01IM sent (answered / $01P unanswered): %d / %d\n", im.sends[0], im.sends[1]);
    const AfterUnanswered d = sendsAfterUnanswered("6455", "~01X3", "~01D", true);
    std::printf("6455 opening and pass 1, ~01D sent (answered / ~01X3 unanswered): %d / %d; the window's timers "
                "stood still at most %.0f / %.0f ms of line time (allowed: %lld)\n",
                d.sends[0], d.sends[1], d.stillMs[0], d.stillMs[1],
                static_cast<long long>(zr::WindowTimersMayWaitMs));

    // Another device's "!02" before the 6466's first two state replies; a
    // click on DO3 at pass 4.
    const Shown state = watched(
        "6466", [](Rig& r) { r.module->addReplyFault(sim::ReplyFault::foreignFirst("$016", "!02", 2)); }, "$016", 6,
        [](Rig& r) {
            const QString l = r.lamps();
            return l != "00100010" && l != "00110010" && l != "00000000";
        },
        "imgDOled(3)", 4);
    std::printf("6466, !02 before the state twice: frames sent while other lamps showed %d of %d; the click wrote %s\n",
                state.wrongAt, state.frames, qPrintable(state.wrote.isEmpty() ? "nothing" : state.wrote));
    // Another device's ">+07.000" before channel 1's first two readings.
    const auto wrongReading = [](Rig& r) {
        for (int k = 0; k < 8; ++k) {
            const QString box = r.text(QString("AI(%1)").arg(k));
            if (box.contains(QRegularExpression("^[+-][0-9]")) &&
                !box.startsWith(QString::asprintf("%+07.3f", (k + 1) * 1.111)))
                return true;
        }
        return false;
    };
    const Shown reading = watched(
        "6417", [](Rig& r) { r.module->addReplyFault(sim::ReplyFault::foreignFirst("#011", ">+07.000", 2)); },
        "#010", 4, wrongReading);
    std::printf("6417, >+07.000 before channel 1 twice: frames sent while a box showed another's reading %d of %d\n",
                reading.wrongAt, reading.frames);
    // Channel 2's second reply held back until channel 3's first ask at
    // least 4.3 limits later, and sent right before that one's own.
    const Shown late = watched(
        "6417",
        [](Rig& r) {
            auto held = std::make_shared<std::optional<QByteArray>>();
            auto askedAt = std::make_shared<std::optional<Clock::time_point>>();
            auto asks = std::make_shared<int>(0);
            sim::Module& m = *r.module;
            sim::Bus& bus = r.bus;
            m.setGarbleWith([held, askedAt, asks, &m, &bus](const QByteArray& own) -> QByteArray {
                const QString cmd = m.handled().isEmpty() ? QString() : m.handled().last();
                if (!*askedAt && cmd == "#012" && ++*asks == 2) {
                    *askedAt = bus.now();
                    *held = own;
                    return {};
                }
                if (*held && cmd == "#013" && bus.now() >= **askedAt + std::chrono::milliseconds(2150)) {
                    QByteArray out = **held + own;
                    held->reset();
                    return out;
                }
                return own;
            });
        },
        "#010", 30, wrongReading);
    std::printf("6417, #012 4.3 limits late before #013: frames sent while a box showed another's reading %d of %d\n",
                late.wrongAt, late.frames);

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
    printDesigns();
    return 0;
}

#pragma once
// A module dialog, opened as its row click opens it, against the simulator on
// a line judged as a real port delivers it: paced, and handed over character
// by character, each frame whole once its last character is in, or in chunks
// after an adapter's latency (sim::HandOver).  On the simulated port with the
// bus's manual clock (every time is the line's, moved by the dialog's own
// waits and reads), or on a pseudo-terminal through the program's own port
// layer in real time.
//
//     realport::OnSim s(sim::HandOver::frames());
//     auto& m = s.add<sim::AnalogModule>({"6417", 1, 9600, checksum, 0});
//     ASSERT_TRUE(s.bench.open(m));
//     s.bench.look = [&](const char*) { ... what the panel shows ... };
//     s.bench.runLoop({"cmdAILOOPstop", "#010", 3});
//
// What the user sees is looked at as each frame goes out and at each tick of
// a timer of the window (whenever the window's events are processed).
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/common/ModuleDialog.h"
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/Module.h"
#include "sim/SimulatedPort.h"
#include "tests/e2e/SeededLineTable.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace realport {

using Clock = std::chrono::steady_clock;

// The read limit of the panels' exchanges.
inline constexpr int kLimitMs = 500;

inline long long msOf(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// A frame's command text: CR and, with the checksum on, its right checksum removed.
inline QString bodyOf(const QByteArray& bytes, bool checksum)
{
    QString f = QString::fromLatin1(bytes);
    if (f.endsWith('\r'))
        f.chop(1);
    if (checksum && f.size() > 2 && zr::AddChecksum(f.chopped(2)) == f)
        f.chop(2);
    return f;
}

inline QString showList(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

// Every message box told, as "title|text".
inline QStringList titledTexts(const zr::MessageRecorder& boxes)
{
    QStringList out;
    for (const auto& box : boxes.boxes)
        out << box.title + "|" + box.text;
    return out;
}

// The controls `name(0)`..`name(count-1)`.
inline QStringList names(const QString& name, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString("%1(%2)").arg(name).arg(i);
    return out;
}

// Lamp states of a mask, lamp 0 first ("1" lit).
inline QString bits(int mask, int count)
{
    QString s;
    for (int k = 0; k < count; ++k)
        s += (mask >> k) & 1 ? '1' : '0';
    return s;
}

// What a control shows: "1"/"0" for a lamp, else its text.
using seededline::stateOf;

// What a port wrote: each frame's command text and when it began to go out.
struct Notes {
    struct Sent {
        Clock::time_point at;
        QString body;
    };
    bool checksum = false;
    std::vector<Sent> sent;
    // Runs as a frame is about to go out, inside the program's send: it may
    // look and note, never click.
    std::function<void(const QString& body)> beforeSend;

    QStringList bodies(std::size_t from = 0) const
    {
        QStringList out;
        for (std::size_t i = from; i < sent.size(); ++i)
            out << sent[i].body;
        return out;
    }
};

template <class Base>
class Noting : public Base, public Notes {
public:
    template <class... A>
    explicit Noting(A&&... a) : Base(std::forward<A>(a)...)
    {
    }
    void output(const QByteArray& bytes) override
    {
        const QString body = bodyOf(bytes, checksum);
        if (beforeSend)
            beforeSend(body);
        const Clock::time_point at = now();
        Base::output(bytes);
        sent.push_back({at, body});
    }
    Clock::time_point now()
    {
        if constexpr (std::is_base_of_v<sim::SimulatedPort, Base>)
            return Base::bus().now();
        else
            return Clock::now();
    }
};

// What the panel showed that it must not, each told once.
struct Wrong {
    QStringList seen;
    void note(const QString& what)
    {
        if (!seen.contains(what))
            seen << what;
    }
};

// The longest line time from `from` to `to` without a tick of `ticks` (the
// line's time at each tick of a window's timer).
inline long long longestStill(const std::vector<Clock::time_point>& ticks, Clock::time_point from,
                              Clock::time_point to)
{
    long long most = 0;
    Clock::time_point last = from;
    for (const Clock::time_point t : ticks) {
        if (t < from || t > to)
            continue;
        most = std::max(most, msOf(t - last));
        last = t;
    }
    return std::max(most, msOf(to - last));
}

// A user's click on a control, through the window system: a press and a
// release at its centre, delivered to the window that shows it.
inline void clickAsUser(QWidget* w)
{
    ASSERT_TRUE(w && w->isVisible()) << "cannot be clicked";
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, w->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

// A status loop's run.
struct Loop {
    QString stop;    // the loop's stop control
    QString marker;  // the command that begins each pass (a repeat right after it begins none)
    int passes = 1;  // the loop ends in the pass after this many
    bool oneRead = false;  // a pass is that one command: each of its frames begins one
};

struct Bench {
    Bench(std::unique_ptr<zr::SerialPort> port, Notes& notes, std::function<Clock::time_point()> now)
        : host(std::move(port)), notes(notes), now(std::move(now))
    {
        this->notes.beforeSend = [this](const QString& body) { sending(body); };
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    ~Bench()
    {
        notes.beforeSend = {};
        dlg.reset();
    }

    zr::Host host;
    Notes& notes;
    std::function<Clock::time_point()> now;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // nested windows: closed at once
    std::unique_ptr<zr::ModuleDialog> dlg;

    // Looks at what the panel shows: `when` says where ("send", "tick").
    std::function<void(const char* when)> look;
    // Runs as pass k's first frame is about to go out (k from 1); it may
    // look, note and change the module, never click.
    std::function<void(int pass)> atPass;
    // The passes begun so far, and where each began (its first frame's index in notes.sent).
    int passes = 0;
    std::vector<std::size_t> passFrom;
    std::vector<Clock::time_point> passAt;
    // The line's time at each tick of the window's timer while the loop ran.
    std::vector<Clock::time_point> ticks;

    // Runs `act` at the window's next event processing (a user's click).
    void soon(std::function<void()> act) { soon_.push_back(std::move(act)); }

    // Opens the dialog of the module's row as its row click does.
    bool open(const sim::Module& m)
    {
        notes.checksum = m.checksum();
        simtest::selectRow(host, m, 1, false);
        dlg = dlgtest::makeRowDialog(host, m);
        if (!dlg)
            return false;
        dlg->show();
        return dlgtest::waitActivations(*dlg, 1) && dlg->isVisible() && !dlg->isClosing();
    }

    // Clicks `button` (Extend Control), whose handler runs the status loop,
    // and returns once the loop has ended: its stop control is disabled as
    // the pass after `loop.passes` passes begins.  A loop that begins no pass
    // within the guard limit is stopped so and fails the test.
    void runLoop(const Loop& loop, const QString& button = QStringLiteral("cmdControl"))
    {
        loop_ = loop;
        passes = 0;
        passFrom.clear();
        passAt.clear();
        ticks.clear();
        lastBody_.clear();
        qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
        int guarded = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ticks.push_back(now());
            if (look)
                look("tick");
            std::vector<std::function<void()>> acts;
            acts.swap(soon_);
            for (auto& act : acts)
                act();
            if (passes != guarded) {
                guarded = passes;
                guard = zr::tickMs() + dlgtest::kGuardMs;
            } else if (zr::tickMs() > guard && guard >= 0) {
                ADD_FAILURE() << "no pass began within the guard limit (" << passes << " passes)";
                guard = -1;
                stopLoop();
            }
        });
        timer.start();
        auto* control = dlg->findChild<QAbstractButton*>(button);
        EXPECT_NE(control, nullptr) << button.toStdString();
        if (control)
            control->click();
        timer.stop();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        loop_ = {};
    }

    void stopLoop()
    {
        if (auto* stop = dlg->findChild<QWidget*>(loop_.stop))
            stop->setEnabled(false);
    }

    // The frames of pass k (from 1): from its first frame to the next pass's.
    QStringList passFrames(int k) const
    {
        if (k < 1 || k >= int(passFrom.size()))
            return {};
        return notes.bodies(passFrom[std::size_t(k - 1)]).mid(0, qsizetype(passFrom[std::size_t(k)] - passFrom[std::size_t(k - 1)]));
    }
    // The line time pass k took (from 1), from its first frame to the next pass's.
    long long passMs(int k) const
    {
        if (k < 1 || k >= int(passAt.size()))
            return -1;
        return msOf(passAt[std::size_t(k)] - passAt[std::size_t(k - 1)]);
    }
    // The longest line time between two ticks of the window's timer (and
    // from the last tick to `end`).
    long long longestStill(Clock::time_point end) const
    {
        return ticks.empty() ? 0 : realport::longestStill(ticks, ticks.front(), end);
    }

private:
    void sending(const QString& body)
    {
        if (look)
            look("send");
        if (!loop_.marker.isEmpty() && body == loop_.marker && (loop_.oneRead || lastBody_ != loop_.marker)) {
            ++passes;
            passFrom.push_back(notes.sent.size());
            passAt.push_back(now());
            if (atPass)
                atPass(passes);
            if (passes == loop_.passes + 1)
                stopLoop();
        }
        lastBody_ = body;
    }

    Loop loop_;
    QString lastBody_;
    std::vector<std::function<void()>> soon_;
};

// A bench on the simulated port: the bus's manual clock, the line paced and
// handing over as told.
struct OnSim {
    explicit OnSim(sim::HandOver handOver, std::function<void(sim::Bus&)> before = {})
        : port_(new Noting<sim::SimulatedPort>(bus)),
          bench(std::unique_ptr<zr::SerialPort>(port_), *port_, [this] { return bus.now(); })
    {
        simtest::pace(bus, handOver);
        if (before)
            before(bus);
    }
    template <class M = sim::Module>
    M& add(const sim::ModuleSetup& setup)
    {
        if constexpr (std::is_same_v<M, sim::Module>)
            return bus.add(setup.model, setup.address, setup.baud, setup.checksum, setup.protocol);
        else
            return bus.add(std::make_unique<M>(setup));
    }

    sim::Bus bus;

private:
    Noting<sim::SimulatedPort>* port_;

public:
    Bench bench;
    simtest::WaitsMoveTheBus clock{bus};
};

// A bench on a pseudo-terminal through the program's own port layer: the
// bus served from a thread of its own, paced and handing over as told, in
// real time.  Handing over in chunks, the pseudo-terminal stands for a USB
// adapter: the port finds it to be one, its latency timer the chunks'
// latency (a sysfs tree of the bench's own), so that the program takes it
// as paced and telling that latency, as a real adapter is.  Through a
// bridge (`bridge`), the program opens the pseudo-terminal by a link of its
// own, as a network serial server's or socat's: no simulator's mark names
// it, so the port takes the unknown hand-over whatever the line does.
// Modules go on the bus before start(); their knobs and hooks then run on
// the server's thread.
struct OnPty {
    explicit OnPty(sim::HandOver handOver, bool bridge = false) : handOver_(handOver), bridge_(bridge)
    {
        simtest::pace(pty.bus(), handOver);
    }
    ~OnPty()
    {
        bench.reset();
        stop = true;
        pty.join();
    }
    OnPty(const OnPty&) = delete;
    OnPty& operator=(const OnPty&) = delete;

    template <class M = sim::Module>
    M& add(const sim::ModuleSetup& setup)
    {
        if constexpr (std::is_same_v<M, sim::Module>)
            return pty.bus().add(setup.model, setup.address, setup.baud, setup.checksum, setup.protocol);
        else
            return pty.bus().add(std::make_unique<M>(setup));
    }
    bool start(QString* error)
    {
        if (!pty.start(error))
            return false;
        QString folder = pty.dir();
        if (bridge_) {
            sysfs.devLink("COM1", QFileInfo(QDir(pty.dir()).filePath("COM1")).symLinkTarget());
            folder = sysfs.devDir();
        } else if (handOver_.kind == sim::HandOver::Kind::Chunks) {
            sysfs.usbSerial("ttyUSB9", QByteArray::number(handOver_.latencyMs) + "\n");
            sysfs.comLeadingTo(QFileInfo(QDir(pty.dir()).filePath("COM1")).symLinkTarget(), "ttyUSB9");
            folder = sysfs.devDir();
        }
        auto* port = new Noting<zr::DevicePort>(folder, sysfs.sys());
        bench = std::make_unique<Bench>(std::unique_ptr<zr::SerialPort>(port), *port, [] { return Clock::now(); });
        return true;
    }
    // Ends the serving thread: the modules may be looked at after it.
    void finish()
    {
        stop = true;
        pty.join();
    }

    std::atomic<bool> stop{false};
    ptytest::HangingPty pty{"", stop, nullptr};
    systest::FakeSysfs sysfs;
    std::unique_ptr<Bench> bench;

private:
    sim::HandOver handOver_;
    bool bridge_;
};

// The lamps named `lamps` of the dialog, "1" lit and "0" dark each, in order.
inline QString lampsOf(QWidget& dlg, const QStringList& lamps)
{
    QString out;
    for (const QString& n : lamps)
        out += stateOf(dlg, n);
    return out;
}

// The frames sent that begin with `prefix` ("@01": the digital writes).
inline QStringList sentStartingWith(const Bench& b, const QString& prefix)
{
    QStringList out;
    for (const QString& f : b.notes.bodies())
        if (f.startsWith(prefix))
            out << f;
    return out;
}

// A click as the user's on the dialog's `widget` as pass `pass` begins; the
// loop stops once `passesAfter` more passes began after it.  `clicked` is
// set once the click was given.
inline void clickInPass(Bench& b, int pass, const QString& widget, int passesAfter, bool& clicked)
{
    b.atPass = [&b, pass, widget, passesAfter, &clicked](int k) {
        if (k == pass)
            b.soon([&b, widget, &clicked] {
                clickAsUser(dlgtest::find(*b.dlg, widget));
                clicked = true;
            });
        if (k >= pass + passesAfter && clicked)
            b.stopLoop();
    };
}

// A live module: the reply to each of `commands` changes from one ask to the
// next, as a live reading does (its last digit goes up by 0..4 in turn).
inline void live(sim::Module& m, const QStringList& commands)
{
    auto asks = std::make_shared<int>(0);
    m.setReplyRewrite([commands, asks](const QString& command, const QString& reply) -> std::optional<QString> {
        if (!commands.contains(command) || reply.isEmpty() || !reply.back().isDigit())
            return std::nullopt;
        QString out = reply;
        out.back() = QChar('0' + (out.back().digitValue() + (*asks)++ % 5) % 10);
        return out;
    });
}

// Whether two texts show the same live reading: the same up to the last
// digit (its unit left out), two digits or more in both; anything else
// (a lamp's "1" or "0") the same text.
inline bool sameReading(const QString& a, const QString& b)
{
    const auto cut = [](QString t) {
        while (!t.isEmpty() && !t.back().isDigit())
            t.chop(1);
        return t.chopped(t.isEmpty() ? 0 : 1);
    };
    static const QRegularExpression twoDigits("[0-9].*[0-9]");
    return a == b || (a.contains(twoDigits) && b.contains(twoDigits) && a.size() == b.size() && cut(a) == cut(b));
}

// A reply that comes late, right before the module's reply to a later
// command: the module's reply to the `nth` ask (from 1) of `late` is held
// back and comes right before its reply to the first ask of `into` made at
// least `minMs` after it on the bus's clock and after the module answered a
// command beginning with `afterAnswered` (empty: any), one frame right
// behind the other on the line; with `intoLost`, alone, where the line lost
// that reply.  The module's garble knob carries it (its hooks run where the
// bus runs).
struct Late {
    QString late;
    int nth = 1;
    QString into;
    int minMs = 0;
    QString afterAnswered = {};
    bool intoLost = false;
};

class LateBehind {
public:
    LateBehind(sim::Bus& bus, sim::Module& m, Late how) : state_(std::make_shared<State>())
    {
        m.setGarbleWith([s = state_, &bus, &m, how](const QByteArray& own) -> QByteArray {
            const QString cmd = m.handled().isEmpty() ? QString() : m.handled().last();
            if (!s->askedAt && cmd == how.late && ++s->asks == how.nth) {
                s->askedAt = bus.now();
                s->held = own;
                return {};
            }
            if (!s->held)
                return own;
            s->answered = s->answered || how.afterAnswered.isEmpty() || cmd.startsWith(how.afterAnswered);
            if (cmd == how.into && s->answered && bus.now() >= *s->askedAt + std::chrono::milliseconds(how.minMs)) {
                QByteArray out = *s->held + (how.intoLost ? QByteArray() : own);
                s->held.reset();
                s->lateMs = int(msOf(bus.now() - *s->askedAt));
                return out;
            }
            return own;
        });
    }
    // How late it came, from its ask to the ask it came behind; -1 until it came.
    int lateMs() const { return state_->lateMs; }

private:
    struct State {
        int asks = 0;
        std::optional<Clock::time_point> askedAt;
        bool answered = false;
        std::optional<QByteArray> held;
        std::atomic<int> lateMs{-1};
    };
    std::shared_ptr<State> state_;
};

}  // namespace realport

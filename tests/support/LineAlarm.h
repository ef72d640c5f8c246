#pragma once
// A bus of simulated modules on the manual clock, for tests that act at a
// chosen moment of the line's time from inside the program's own waits.
//
//     linealarm::AlarmBus b;
//     b.addDirected<sim::AnalogModule>({"6417", 1, 9600, false, 0});
//     b.script = [&](const QString& command) { ... return silent; };
//     b.port->at(b.now() + 600, [&] { ...the user's input... });
//
// Every command a module added so hears is listed (`heard`, with its line
// time); the test's `script` sees each one first and may keep the module
// silent to it.  A module added to `bus` itself is heard by neither; the
// port's `beforeSend` sees every command as it goes out.
// The bus's time moves by each of the program's waits (WaitMs) and by the
// port's own waits for input; an alarm set on the port runs once that time
// has reached its moment, the wait that spans it being cut there.
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/SimulatedPort.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace linealarm {

// A command a module hears: true, and it stays silent to it.
using Hook = std::function<bool(const QString&)>;

template <class M>
class Directed : public M {
public:
    Directed(const sim::ModuleSetup& setup, const Hook& hook) : M(setup), hook_(hook) {}

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (hook_ && hook_(text))
            return std::nullopt;
        return M::handleCommand(text);
    }

private:
    const Hook& hook_;
};

// The simulated port, with what it wrote and when, and alarms: calls made
// once the line's time has reached a given moment, from inside the
// program's waits (a wait is cut at that moment), so that a test can hand
// the user's input to the window there.
class AlarmPort : public sim::SimulatedPort {
public:
    using sim::SimulatedPort::SimulatedPort;

    struct Sent {
        qint64 atMs;
        QString entry;  // the transcript entry: "settings|frame"
    };
    std::vector<Sent> sent;
    // Each command (CR removed) before it goes on the line.
    std::function<void(const QString&)> beforeSend;

    void at(qint64 ms, std::function<void()> act) { alarms_.push_back({ms, std::move(act)}); }
    void ring()
    {
        for (std::size_t i = 0; i < alarms_.size();) {
            if (alarms_[i].ms > lineTimeMs()) {
                ++i;
                continue;
            }
            auto act = std::move(alarms_[i].act);
            alarms_.erase(alarms_.begin() + std::ptrdiff_t(i));
            act();
            i = 0;  // the call may have set or rung others
        }
    }
    bool waitForInput(int ms) override
    {
        ring();
        qint64 wait = ms;
        for (const Alarm& a : alarms_)
            if (a.ms > lineTimeMs())
                wait = std::min(wait, a.ms - lineTimeMs());
        const bool got = sim::SimulatedPort::waitForInput(int(wait));
        ring();
        return got;
    }
    void output(const QByteArray& bytes) override
    {
        if (beforeSend)
            beforeSend(QString::fromLatin1(bytes).remove('\r'));
        writing_ = true;
        sim::SimulatedPort::output(bytes);
        writing_ = false;
        sent.push_back({lineTimeMs(), transcript().last()});
        ring();
    }
    // The frames written, the one on its way to the modules now included.
    std::size_t written() const { return sent.size() + (writing_ ? 1 : 0); }

private:
    struct Alarm {
        qint64 ms;
        std::function<void()> act;
    };
    std::vector<Alarm> alarms_;
    bool writing_ = false;
};

// Runs `seen` for each event of `target`, before the target takes it.
class EventWatch : public QObject {
public:
    EventWatch(QObject* target, std::function<void(QEvent*)> seen) : seen_(std::move(seen))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        seen_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> seen_;
};

struct Heard {
    qint64 atMs;
    QString command;  // checksum and CR removed
};

// The bus, a host on its alarm port, and what the modules heard.
struct AlarmBus {
    Hook hook;  // before the bus: the modules refer to it
    sim::Bus bus;
    zr::Host host;
    AlarmPort* port;
    zr::MessageRecorder boxes;
    std::vector<Heard> heard;
    Hook script;  // the test's part of the hook: true, and the module stays silent

    AlarmBus() : host(std::make_unique<AlarmPort>(bus)), port(static_cast<AlarmPort*>(&host.port()))
    {
        bus.setManualClock(true);
        zr::SetWaitObserver([this](int ms) {
            bus.advanceMs(ms > 0 ? ms : 0);
            port->ring();
        });
        hook = [this](const QString& text) {
            heard.push_back({now(), text});
            return script && script(text);
        };
    }
    ~AlarmBus() { zr::SetWaitObserver({}); }
    AlarmBus(const AlarmBus&) = delete;
    AlarmBus& operator=(const AlarmBus&) = delete;

    template <class M>
    sim::Module& addDirected(const sim::ModuleSetup& setup)
    {
        return bus.add(std::make_unique<Directed<M>>(setup, hook));
    }

    qint64 now() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(bus.now().time_since_epoch()).count();
    }

    int count(const QString& command) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.command == command;
        return n;
    }

    // The frames written from the `from`-th on (up to the `to`-th), each with
    // its line time.
    QStringList sentFrom(std::size_t from, std::size_t to = SIZE_MAX) const
    {
        QStringList out;
        for (std::size_t i = from; i < std::min(to, port->sent.size()); ++i)
            out << QString("%1 ms %2").arg(port->sent[i].atMs).arg(port->sent[i].entry).replace('\r', "\\r");
        return out;
    }

    // The commands heard from the `from`-th on, each with its line time.
    QString heardFrom(std::size_t from) const
    {
        QStringList l;
        for (std::size_t i = from; i < heard.size(); ++i)
            l << QString("%1 ms %2").arg(heard[i].atMs).arg(heard[i].command);
        return l.join(" ; ");
    }
};

}  // namespace linealarm

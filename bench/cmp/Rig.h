#pragma once
// A module dialog opened as its row click opens it, against the module
// simulator on the simulated port with the bus's manual clock (moved by the
// program's own waits and reads), or on a pseudo-terminal in real time: the
// rig the side-by-side benchmarks share.
// It uses only what this tree and the older commit they are compared with
// both offer; where the older one lacks a field, ZR_CMP_OLD says so.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Clock.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/Module.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace cmp {

using Clock = sim::Bus::Clock;

// The command-line argument after `option`; empty where there is none.
inline QString argAfter(const QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

inline double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A frame's command text: CR and, with the checksum on, its checksum removed.
inline QString bodyOf(const QByteArray& bytes, bool checksum)
{
    QString f = QString::fromLatin1(bytes);
    if (f.endsWith('\r'))
        f.chop(1);
    if (checksum && f.size() > 2)
        f.chop(2);
    return f;
}

// What a port wrote and read, and when: the bus's time on the simulated
// port, the machine's on a pseudo-terminal; `sending` runs as each frame is
// about to go out.
struct Noted {
    struct Frame {
        Clock::time_point at;
        QByteArray bytes;
    };
    std::vector<Frame> frames;
    std::vector<Frame> reads;
    std::function<void(const QByteArray&)> sending;
};

// The simulated port, noting; `tell` may change what it tells of its line.
class TimedPort : public sim::SimulatedPort, public Noted {
public:
    using SimulatedPort::SimulatedPort;
    std::function<void(zr::LineTiming&)> tell;

    zr::LineTiming lineTiming() const override
    {
        zr::LineTiming t = SimulatedPort::lineTiming();
        if (t.paced && tell)
            tell(t);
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
};

// The program's own port, noting the frames it writes.
class NotedDevicePort : public zr::DevicePort, public Noted {
public:
    using DevicePort::DevicePort;
    void output(const QByteArray& bytes) override
    {
        if (sending)
            sending(bytes);
        frames.push_back({Clock::now(), bytes});
        DevicePort::output(bytes);
    }
};

// One module at address 1 on a paced line handing over as `line`, its row
// selected as a row click leaves it; nested windows are closed at once and
// message boxes recorded, never shown.  On the simulated port with the
// bus's manual clock, or (`bridged`) in real time through the program's own
// port on a pseudo-terminal the bus is served on from a thread of its own,
// opened by a link of the rig's own as a network serial bridge's or socat's
// is: no simulator's mark names it.
struct Rig {
    sim::Bus bus;
    TimedPort* port = nullptr;  // the simulated port; null on a pseudo-terminal
    Noted* notes = nullptr;     // the port's notes, either way
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder boxes;
    zr::ScopedModalHook modals{[](QDialog& d) { d.reject(); }};
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;
    bool checksum = false;

    Rig(const QString& model, int baud, sim::HandOver line, bool withChecksum = false,
        const std::function<void(sim::Module&)>& prepare = {}, bool bridged = false)
        : checksum(withChecksum)
    {
        module = &bus.add(model, 1, baud, checksum);
        if (prepare)
            prepare(*module);
        bus.setPaced(true);
        bus.setHandOver(line);
        if (bridged) {
            server = std::make_unique<sim::PtyServer>(bus);
            QString error;
            if (!server->start(serverDir.path(), 1, &error) ||
                !QFile::link(server->slaveName(), QDir(linkDir.path()).filePath("COM1"))) {
                std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(error));
                std::exit(1);
            }
            serving = std::thread([this] { server->run(stop); });
            auto owned = std::make_unique<NotedDevicePort>(linkDir.path());
            owned->setPortNumber(1);
            notes = owned.get();
            host = std::make_unique<zr::Host>(std::move(owned));
        } else {
            auto owned = std::make_unique<TimedPort>(bus);
            port = owned.get();
            notes = port;
            host = std::make_unique<zr::Host>(std::move(owned));
        }
        const QStringList cells = {"1[1]",        module->name().left(6),        "ASCII", QString::number(baud),
                                   checksum ? "Enable" : "Disable", "n,8,1"};
        host->selected = {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], "1"};
        for (int c = 0; c < cells.size(); ++c)
            host->rows().setCell(1, c, cells[c]);
        if (!bridged) {
            bus.setManualClock(true);
            zr::SetWaitObserver([this](int ms) { bus.advanceMs(ms > 0 ? ms : 0); });
        }
    }
    ~Rig()
    {
        notes->sending = {};
        dlg.reset();
        zr::SetWaitObserver({});
        host.reset();
        stop = true;
        if (serving.joinable())
            serving.join();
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

    // The command texts written, from frame `from` on.
    QStringList bodies(std::size_t from = 0) const
    {
        QStringList out;
        for (std::size_t i = from; i < notes->frames.size(); ++i)
            out << bodyOf(notes->frames[i].bytes, checksum);
        return out;
    }

    // Clicks `button` (Extend Control), whose handler runs the status loop,
    // and returns once the loop has ended.  `tick` runs at each tick of a
    // 1 ms timer of the window (whenever the loop's waits process events)
    // and returns whether to stop the loop: its stop control `stop` is
    // disabled.  A loop that begins no new frame for a minute is stopped so
    // (`stuck` set).
    void runLoop(const QString& stop, const std::function<bool()>& tick,
                 const QString& button = QStringLiteral("cmdControl"))
    {
        QTimer timer;
        timer.setInterval(1);
        QElapsedTimer guard;
        guard.start();
        std::size_t seen = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (notes->frames.size() != seen) {
                seen = notes->frames.size();
                guard.restart();
            }
            if (tick() || guard.elapsed() > 60000) {
                stuck = stuck || guard.elapsed() > 60000;
                if (auto* s = dlg->findChild<QWidget*>(stop))
                    s->setEnabled(false);
            }
        });
        timer.start();
        if (auto* control = dlg->findChild<QAbstractButton*>(button))
            control->click();
        timer.stop();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool stuck = false;

private:
    QTemporaryDir serverDir, linkDir;
    std::unique_ptr<sim::PtyServer> server;
    std::atomic<bool> stop{false};
    std::thread serving;
};

// A user's click on a control, through the window system: a press and a
// release at its centre, delivered to the window that shows it.
inline void clickAsUser(QWidget* w)
{
    if (!w || !w->isVisible())
        return;
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

// The offscreen platform unless one is named, on one screen of 1920x1080
// (the platform's own is 800x800, on which a panel's lower controls fall
// outside its window), as the tests run.  Made before the application
// starts; its file lives while it does.
class OffscreenScreen {
public:
    OffscreenScreen() : file_(QDir::temp().filePath("zr6400-screen-XXXXXX.json"))
    {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString dir = QDir::temp().filePath(QString("zr6400-runtime-%1").arg(getuid()));
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
        }
        if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
            return;
        QByteArray platform = "offscreen";
        if (file_.open() &&
            file_.write("{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1920, "
                        "\"height\": 1080, \"logicalDpi\": 96}]}") > 0 &&
            file_.flush())
            platform += ":configfile=" + QFile::encodeName(file_.fileName());
        qputenv("QT_QPA_PLATFORM", platform);
    }

private:
    QTemporaryFile file_;
};

}  // namespace cmp

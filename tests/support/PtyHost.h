#pragma once
// A host on the program's real port layer (DevicePort) whose frames are
// listed, with the row and selection a row click leaves for a module at
// address 1: for window tests on a real pseudo-terminal.
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/PtyServer.h"
#include "tests/support/DialogFixtures.h"

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

namespace ptytest {

// The program's port, with the frames handed to it listed: everything else
// (its device, its line's timing) is the real port's own.
class ListingPort : public zr::DevicePort {
public:
    explicit ListingPort(const QString& folder) : DevicePort(folder) {}
    QStringList written;

    void output(const QByteArray& bytes) override
    {
        written << QString::fromLatin1(bytes).trimmed();
        DevicePort::output(bytes);
    }
};

// The row and selection a row click leaves on `host` for `model` at
// address 1, 9600 n,8,1, no checksum.
inline void selectAt1(zr::Host& host, const QString& model)
{
    zr::SelectedModule& s = host.selected;
    s.tosetupID = "1[1]";
    s.tosetupname = model;
    s.tosetupProtocol = "ASCII";
    s.tosetupbaudrate = "9600";
    s.tosetupchecksum = "Disable";
    s.tosetupdataformat = "n,8,1";
    s.lblRow = "1";
    const QString cells[] = {s.tosetupID,       s.tosetupname,     s.tosetupProtocol,
                             s.tosetupbaudrate, s.tosetupchecksum, s.tosetupdataformat};
    for (int c = 0; c < 6; ++c)
        host.rows().setCell(1, c, cells[c]);
}

// A host on a ListingPort whose selected module is `model` at address 1, as
// its row click leaves it.
struct PtyHost {
    PtyHost(const QString& folder, const QString& model) : host(std::make_unique<ListingPort>(folder))
    {
        selectAt1(host, model);
    }
    ListingPort& port() { return static_cast<ListingPort&>(host.port()); }
    // The frames written since `frame` was written (all of them when it never was).
    QStringList writtenAfter(const QString& frame)
    {
        const qsizetype at = port().written.lastIndexOf(frame);
        return port().written.mid(at + 1);
    }
    QString said() const { return boxes.texts().join(" | "); }

    zr::Host host;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // the watchdog question, closed at once
};

// A bus (the bus file's text) served on a pseudo-terminal, COM1 in dir(),
// from a thread of its own.  The device hangs up once `stop` is set: `log`
// sees each frame the bus receives, and sets it where the device is to go.
class HangingPty {
public:
    HangingPty(const QString& busText, std::atomic<bool>& stop, void (*log)(const QString& line))
        : busText_(busText), stop_(stop), log_(log)
    {
    }
    ~HangingPty()
    {
        stop_ = true;
        join();
    }
    HangingPty(const HangingPty&) = delete;
    HangingPty& operator=(const HangingPty&) = delete;

    bool start(QString* error)
    {
        const auto entries = sim::parseBusText(busText_, error);
        if (!entries)
            return false;
        sim::populate(bus_, *entries);
        return serve(error);
    }
    // After a hang-up: the device behind COM1 again, serving the same bus.
    bool plugInAgain(QString* error)
    {
        join();
        return serve(error);
    }
    QString dir() const { return dir_.path(); }
    // The bus: modules put on it before start() are served beside the bus
    // file's.
    sim::Bus& bus() { return bus_; }
    const sim::PtyServer& server() const { return server_; }
    // Waits until the device has hung up.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    bool serve(QString* error)
    {
        if (!server_.start(dir_.path(), 1, error))
            return false;
        stop_ = false;
        thread_ = std::thread([this] {
            server_.run(stop_, log_);
            server_.shutdown();  // the device hangs up
        });
        return true;
    }

    QString busText_;
    std::atomic<bool>& stop_;
    void (*log_)(const QString& line);
    sim::Bus bus_;
    QTemporaryDir dir_;
    sim::PtyServer server_{bus_};
    std::thread thread_;
};

}  // namespace ptytest

#pragma once
// Fixtures for tests against the module simulator (sim/).
//
// SimHost: a zr::Host whose port is a sim::SimulatedPort on its own Bus.
//
//     simtest::SimHost sim;
//     sim::Module& m = sim.add("6417", 1);          // 9600 baud, no checksum, ASCII
//     sim.select(m);                                // SelectedModule (and row 1) as a row click fills them
//     MyDialog dlg(sim.host);  ...
//     EXPECT_EQ(sim.port().transcript(), QStringList{"9600,n,8,1|$012\r"});
//
// PtySim: runs the zr6400-sim program (path in ZR_SIM_BIN, else the one
// beside the test executable) on a bus file in a temporary folder; COM<n> in
// dir() leads to it.
//
//     simtest::PtySim pty("6417 1 9600 off ascii\n");
//     ASSERT_TRUE(pty.start()) << pty.error();
//     zr::DevicePort port(pty.dir());
#include "platform/Clock.h"
#include "settings/Host.h"
#include "sim/Bus.h"
#include "sim/SimulatedPort.h"
#include "tests/support/Guard.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace simtest {

// The ways a port hands over what the paced line carried, for tests that
// judge frames on each: character by character, each frame whole once its
// last character is in, and in chunks after a USB adapter's latency (its
// common 16 ms, and a short one that splits frames).
inline const sim::HandOver kHandOvers[] = {sim::HandOver::characters(), sim::HandOver::frames(),
                                           sim::HandOver::chunks(16), sim::HandOver::chunks(3)};

// The bus paced, handing over as told.
inline void pace(sim::Bus& bus, sim::HandOver handOver)
{
    bus.setPaced(true);
    bus.setHandOver(handOver);
}

// The bus's time moves by each WaitMs of the program, as the wait begins: a
// reply's lateness counts against the program's own waits on any machine.
// `then`, if given, runs at each wait once the bus has moved, with the wait's
// milliseconds (a test's input at the moment a given pause begins).
class WaitsMoveTheBus {
public:
    explicit WaitsMoveTheBus(sim::Bus& bus, std::function<void(int ms)> then = {})
    {
        bus.setManualClock(true);
        zr::SetWaitObserver([&bus, then = std::move(then)](int ms) {
            bus.advanceMs(ms > 0 ? ms : 0);
            if (then)
                then(ms);
        });
    }
    ~WaitsMoveTheBus() { zr::SetWaitObserver({}); }
    WaitsMoveTheBus(const WaitsMoveTheBus&) = delete;
    WaitsMoveTheBus& operator=(const WaitsMoveTheBus&) = delete;
};

// A simulated module whose replies to given commands (checksum and CR
// removed) are scripted; nullopt scripts silence.  Other commands get the
// module's own reply.
template <class M>
class Scripted : public M {
public:
    using M::M;
    std::map<QString, std::optional<QString>> replies;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (auto it = replies.find(text); it != replies.end())
            return it->second;
        return M::handleCommand(text);
    }
};

// A module of type M that lets a test act when a command reaches it (before
// the module answers).
template <class M>
class Watched : public M {
public:
    using M::M;
    std::function<void(const QString&)> onCommand;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (onCommand)
            onCommand(text);
        return M::handleCommand(text);
    }
};

// The frames a SimHost's port writes and the program's WaitMs pauses, in the
// order they happen: transcript entries, and "wait <ms>" for each pause.
class FramesAndWaits {
public:
    explicit FramesAndWaits(sim::SimulatedPort& port);
    ~FramesAndWaits();
    FramesAndWaits(const FramesAndWaits&) = delete;
    FramesAndWaits& operator=(const FramesAndWaits&) = delete;

    QStringList log();

private:
    void catchUp();
    sim::SimulatedPort& port_;
    qsizetype seen_;
    QStringList log_;
};

// Fills the SelectedModule, and the result grid's row `row`, with the module
// as the search lists it: "10[A]", name, "ASCII" or "Modbus" as told, baud
// text, "Enable"/"Disable", "n,8,1".
void selectRow(zr::Host& host, const sim::Module& module, int row, bool modbusRow);

struct SimHost {
    SimHost();

    sim::Bus bus;    // declared before host: the port refers to it
    zr::Host host;

    sim::SimulatedPort& port() { return *port_; }
    // Puts the module of this model on the bus (sim::makeModule).
    sim::Module& add(const QString& model, int address, int baud = 9600, bool checksum = false,
                     int protocol = 0);
    // Fills the SelectedModule, and the result grid's row `row`, with the
    // module as the search lists it: "10[A]", name, "ASCII"/"Modbus", baud
    // text, "Enable"/"Disable", "n,8,1".
    void select(const sim::Module& module, int row = 1);
    // Fills the PortSettings as comset.ini would: COM1, the search wait, the
    // checksum option ("True"/"False"), the rates given, parity None, 1 stop
    // bit, ASCII on, Modbus as given.
    void useSettings(int waitMs = 20, bool checksum = false, const QList<int>& rates = {9600},
                     bool modbus = false);

private:
    sim::SimulatedPort* port_;
};

// zr6400-sim: ZR_SIM_BIN, else the program built beside the test.
QString simulatorBinary();

// Starts, under `shell` (a shell that then only waits, as a script that
// started it would, and never collects it), zr6400-sim with `args`, where
// "PARENT" stands for the shell's process id.  Returns the simulator's
// process id, or 0.
qint64 startSimulatorUnderShell(QProcess& shell, const QStringList& args);

// A pseudo-terminal of this process's own, live while the object lives (as
// socat or a network serial bridge holds one); its slave is the device.
class LivePty {
public:
    LivePty();
    ~LivePty();
    LivePty(const LivePty&) = delete;
    LivePty& operator=(const LivePty&) = delete;
    QString slave() const { return slave_; }

private:
    int master_ = -1;
    QString slave_;
};

class PtySim {
public:
    // `extraArgs`: more arguments for the program ("--paced").
    explicit PtySim(QString busText, int com = 1, QStringList extraArgs = {});
    ~PtySim();  // stops the program
    PtySim(const PtySim&) = delete;
    PtySim& operator=(const PtySim&) = delete;

    // Starts the program and waits for its COMn link (the guard limit).
    bool start();
    // SIGTERM, then waits for the program to end.
    void stop();
    QString dir() const { return dir_.path(); }
    QString linkPath() const;
    QString error() const { return error_; }
    int exitCode() const { return process_.exitCode(); }

private:
    QString busText_;
    int com_;
    QStringList extraArgs_;
    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
};

}  // namespace simtest

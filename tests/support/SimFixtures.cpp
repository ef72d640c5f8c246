/*
 * Puts simulated modules behind the program's port, either in process or as a separate simulator
 * process reached through a link in a temporary folder. In process, a host owns a simulated port
 * on a bus, its selection and settings are filled in as plain strings, and a wait observer merges
 * the port's transcript with the program's pauses into one ordered log. Out of process, a bus file
 * is written, the simulator is started on it, and the start returns once the link and its mark
 * exist. Failures there come back as false, 0 or an empty name, not as exceptions.
 */
#include "tests/support/SimFixtures.h"

#include "platform/Clock.h"
#include "platform/PtyLinkMark.h"
#include "sim/Factory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <array>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace simtest {

// Starting at the transcript's present size keeps frames written before this object existed out of
// the log.
FramesAndWaits::FramesAndWaits(sim::SimulatedPort& port) : port_(port), seen_(port.transcript().size())
{
    zr::SetWaitObserver([this](int ms) {
        // Frames written since the last look come before this pause, so they are logged first.
        catchUp();
        log_ << QStringLiteral("wait %1").arg(ms);
    });
}

// The observer holds `this`, so it must be gone before the object is.
FramesAndWaits::~FramesAndWaits() { zr::SetWaitObserver({}); }

void FramesAndWaits::catchUp()
{
    const QStringList t = port_.transcript();
    // A cleared transcript starts again from its beginning.
    if (t.size() < seen_)
        seen_ = 0;
    // With 3 entries seen and 5 in the transcript, entries 3 and 4 are appended and `seen_`
    // becomes 5.
    log_ += t.mid(seen_);
    seen_ = t.size();
}

QStringList FramesAndWaits::log()
{
    catchUp();
    return log_;
}

// The host owns the port; `port_` is a plain pointer to it in its real type, valid as long as the
// host keeps that port.
SimHost::SimHost()
    : host(std::make_unique<sim::SimulatedPort>(bus)),
      port_(static_cast<sim::SimulatedPort*>(&host.port()))
{
}

sim::Module& SimHost::add(const QString& model, int address, int baud, bool checksum, int protocol)
{
    return bus.add(model, address, baud, checksum, protocol);
}

void selectRow(zr::Host& host, const sim::Module& m, int row, bool modbusRow)
{
    const QString id = QString("%1[%2]").arg(m.address()).arg(QString::number(m.address(), 16).toUpper());
    // The order is that of grid columns 0 to 5, and the same strings fill the selection, so the
    // two agree.
    const QString cells[] = {id,
                             m.name().left(6),
                             modbusRow ? "Modbus" : "ASCII",
                             QString::number(m.baud()),
                             m.checksum() ? "Enable" : "Disable",
                             QString("%1,8,1").arg(QChar(m.parity()))};
    zr::SelectedModule& s = host.selected;
    s.tosetupID = cells[0];
    s.tosetupname = cells[1];
    s.tosetupProtocol = cells[2];
    s.tosetupbaudrate = cells[3];
    s.tosetupchecksum = cells[4];
    s.tosetupdataformat = cells[5];
    s.lblRow = QString::number(row);
    for (int c = 0; c < 6; ++c)
        host.rows().setCell(row, c, cells[c]);
}

void SimHost::select(const sim::Module& m, int row) { selectRow(host, m, row, m.protocol() == 1); }

void SimHost::useSettings(int waitMs, bool checksum, const QList<int>& rates, bool modbus)
{
    static constexpr std::array<int, 8> all = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    zr::PortSettings& p = host.settings;
    p.l1 = "1";
    p.l3 = QString::number(waitMs);
    p.l2 = checksum ? "True" : "False";
    // The position in `all` is the index in `baud`: 9600 alone sets `baud[3]` to "1" and the rest
    // to "0". A rate not in `all` is ignored.
    for (std::size_t i = 0; i < all.size(); ++i)
        p.baud[i] = rates.contains(all[i]) ? "1" : "0";
    p.lblParity = {"1", "0", "0"};
    p.lblStopbit = {"1", "0"};
    p.lblCom_ASCII = "1";
    p.lblCom_Modbus = modbus ? "1" : "0";
}

PtySim::PtySim(QString busText, int com, QStringList extraArgs)
    : busText_(std::move(busText)), com_(com), extraArgs_(std::move(extraArgs))
{
}

PtySim::~PtySim()
{
    stop();
}

QString PtySim::linkPath() const
{
    return QDir(dir_.path()).filePath(QString("COM%1").arg(com_));
}

QString simulatorBinary()
{
    const QString bin = qEnvironmentVariable("ZR_SIM_BIN");
    return bin.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath("zr6400-sim") : bin;
}

qint64 startSimulatorUnderShell(QProcess& shell, const QStringList& args)
{
    // The simulator's path arrives as `$0` and its arguments as `$@`. Its output is discarded so
    // that the echoed process id is the first line read. `exec` keeps the shell's process id, so
    // the number put in for PARENT still names the simulator's parent.
    shell.start("bash", QStringList{"-c", "args=(); for a in \"$@\"; do [ \"$a\" = PARENT ] && a=$$; args+=(\"$a\"); done; "
                                          "\"$0\" \"${args[@]}\" >/dev/null 2>&1 & echo $!; exec sleep 600",
                                    simulatorBinary()} + args);
    if (!shell.waitForStarted(zrtest::kGuardMs))
        return 0;
    const QDeadlineTimer guard(zrtest::kGuardMs);
    while (!shell.canReadLine() && !guard.hasExpired())
        shell.waitForReadyRead(100);
    bool isNumber = false;
    // After a timeout or an empty line the conversion fails, which gives 0.
    const qint64 pid = shell.readLine().trimmed().toLongLong(&isNumber);
    return isNumber ? pid : 0;
}

LivePty::LivePty()
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. If a later
    // step fails, `slave_` stays empty.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
        if (const char* name = ::ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
}

LivePty::~LivePty()
{
    if (master_ >= 0)
        ::close(master_);
}

bool PtySim::start()
{
    const QString bin = simulatorBinary();
    if (!QFileInfo(bin).isExecutable()) {
        error_ = bin + " is not there: build the target zr6400-sim";
        return false;
    }
    const QString busFile = QDir(dir_.path()).filePath("bus.txt");
    QFile f(busFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(busText_.toUtf8()) < 0) {
        error_ = "cannot write " + busFile;
        return false;
    }
    // Closing flushes the buffered text, so the simulator finds the whole file.
    f.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(bin, QStringList{"--bus", busFile, "--dir", dir_.path(), "--com", QString::number(com_)} + extraArgs_);
    if (!process_.waitForStarted(zrtest::kGuardMs)) {
        error_ = "cannot start " + bin + ": " + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(zrtest::kGuardMs);
    // The link is made first and its mark right after: a port opened in
    // between would take the link for an unknown pseudo-terminal.
    while (!QFileInfo(linkPath()).isSymLink() || !QFileInfo::exists(zr::PtyLinkMark::pathFor(linkPath()))) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            // The polling loop runs no event loop; this short wait lets QProcess take in the
            // program's output for the message.
            process_.waitForFinished(100);
            error_ = "zr6400-sim made no link: " + QString::fromLocal8Bit(process_.readAll());
            return false;
        }
        QThread::msleep(10);  // looks again for the link: a poll, bounded by the guard
    }
    return true;
}

void PtySim::stop()
{
    // Makes a second call harmless, as when a test stops the program and the destructor follows.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

}  // namespace simtest

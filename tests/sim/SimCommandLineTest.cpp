// zr6400-sim as a user and scripts/demo start it: its help, its log of
// frames, which never grows past its bound, and a simulator that ends with
// the script that started it, however the script ends.
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "sim/FrameLog.h"
#include "tests/support/Guard.h"
#include "tests/support/SimFixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// The simulator run with `args` to its end: its exit code and what it said.
struct SimRun {
    int exitCode = -1;
    QString out, err;
};

SimRun runSimulator(const QStringList& args)
{
    QProcess p;
    p.start(simtest::simulatorBinary(), args);
    SimRun r;
    if (!p.waitForFinished(zrtest::kGuardMs))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(SimCommandLine, HelpPrintsTheUsageAndAWrongArgumentTheReason)
{
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const SimRun r = runSimulator({help});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith("usage: zr6400-sim --bus FILE --dir FOLDER --com N")) << r.out.toStdString();
        for (const char* option : {"--log FILE", "--parent PID", "--handover", "--verbose"})
            EXPECT_TRUE(r.out.contains(option)) << option;
        EXPECT_EQ(r.err, "");
    }
    struct Wrong {
        QStringList args;
        const char* reason;
    };
    const Wrong wrongs[] = {
        {{"--bogus"}, "zr6400-sim: unknown argument --bogus\nusage: zr6400-sim"},
        {{"--bus", "b", "--dir", "d", "--com", "1", "--parent", "x"}, "zr6400-sim: --parent must be a process id\n"},
        {{"--bus", "b", "--dir", "d", "--com", "1", "--log", "f", "-v"}, "zr6400-sim: --log and --verbose"},
    };
    for (const Wrong& w : wrongs) {
        SCOPED_TRACE(w.args.join(' ').toStdString());
        const SimRun r = runSimulator(w.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(w.reason)) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

// The frames the simulator heard are in its log, one line each, as they
// came.
TEST(SimCommandLine, TheLogHoldsEachFrameHeard)
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath("frames.log");
    simtest::PtySim pty("6417 1 9600 off ascii\n", 1, {"--log", log});
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    {
        zr::DevicePort port(pty.dir());
        port.setPortNumber(1);
        port.setSettings("9600,n,8,1");
        port.open();
        // The reply comes once the frame is logged.
        EXPECT_EQ(zr::Exchange(port, "$01M", false, zrtest::kGuardMs), "!016417\r");
        EXPECT_EQ(zr::Exchange(port, "$012", false, zrtest::kGuardMs).left(3), "!01");
        port.close();
    }
    EXPECT_EQ(fileText(log), "9600,n,8,1|$01M\\r\n9600,n,8,1|$012\\r\n");
    pty.stop();
    EXPECT_EQ(pty.exitCode(), 0);
}

// However many frames come, the log and its older half never pass the
// limit, and the newest frames are in the log itself.
TEST(SimCommandLine, TheLogStaysWithinItsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("frames.log");
    {
        QFile older(path + ".1");
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(5000, 'x'));  // a log of an earlier run, larger than the limit
    }
    const long long limit = 100;
    sim::FrameLog log(path, limit);
    QString error;
    ASSERT_TRUE(log.open(&error)) << error.toStdString();
    QStringList lines;
    for (int i = 0; i < 50; ++i) {
        lines << QString("9600,n,8,1|$%1M\\r").arg(i, 2, 10, QChar('0'));
        log.write(lines.last());
        EXPECT_LE(QFileInfo(path).size(), limit);
    }
    log.write(QString(300, 'y'));  // one line longer than the limit: cut
    log.write(lines.last());
    EXPECT_LE(QFileInfo(path).size(), limit);
    EXPECT_LE(QFileInfo(path + ".1").size(), limit);
    EXPECT_TRUE(fileText(path).endsWith(lines.last() + "\n"));
    EXPECT_TRUE(fileText(path + ".1").startsWith(QString(99, 'y') + "\n")) << fileText(path + ".1").toStdString();
    const QStringList inFiles = fileText(path).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(inFiles.size(), 1);

    // A log that cannot be written is told.
    sim::FrameLog nowhere(dir.filePath("no/such/folder/frames.log"));
    EXPECT_FALSE(nowhere.open(&error));
    EXPECT_TRUE(error.startsWith("cannot write the log ")) << error.toStdString();
}

// Started with --parent by a script, the simulator ends with it, also when
// the script is killed with SIGKILL: the link and its mark go.  A process
// that is not its parent is refused.
TEST(SimCommandLine, ASimulatorEndsWithTheScriptThatStartedIt)
{
    QTemporaryDir dir;
    const QString busFile = dir.filePath("bus.txt");
    {
        QFile bus(busFile);
        ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        bus.write("6417 1 9600 off ascii\n");
    }
    const QString com1 = dir.filePath("COM1");
    const QString mark = com1 + ".zr6400-sim";

    const SimRun refused = runSimulator({"--bus", busFile, "--dir", dir.path(), "--com", "1", "--parent", "1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "zr6400-sim: process 1 is not its parent (any more): not serving\n");
    EXPECT_FALSE(QFileInfo(com1).isSymLink());

    // The script: starts the simulator as the demo does, tells its id, and
    // then only waits.
    QProcess script;
    const qint64 sim = simtest::startSimulatorUnderShell(
        script, {"--bus", busFile, "--dir", dir.path(), "--com", "1", "--parent", "PARENT"});
    ASSERT_NE(sim, 0);
    const QDeadlineTimer guard(zrtest::kGuardMs);
    // Serving: its mark names it.
    while (!fileText(mark).contains(QString("pid %1\n").arg(sim)) && !guard.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo(com1).isSymLink());

    script.kill();  // SIGKILL: no trap of the script runs
    ASSERT_TRUE(script.waitForFinished(zrtest::kGuardMs));
    while ((QFileInfo(com1).isSymLink() || QFileInfo::exists(mark)) && !guard.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(QFileInfo(com1).isSymLink()) << "the simulator still serves";
    EXPECT_FALSE(QFileInfo::exists(mark));
    if (QFileInfo(com1).isSymLink())
        ::kill(pid_t(sim), SIGKILL);  // the test failed: the simulator must not outlive it
}

}  // namespace

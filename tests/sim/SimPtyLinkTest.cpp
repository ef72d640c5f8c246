// Whose COM1 is, as zr6400-sim and scripts/demo judge it: a link is the
// simulator's only while the mark the simulator wrote beside it names it
// (COM1.zr6400-sim: the pseudo-terminal, the serving process, the link's
// inode).  A user's link, also one to a live pseudo-terminal (a network
// serial bridge, socat), is never replaced nor removed, and the demo runs the
// program on it; a link that an ended simulator left behind is served again;
// one that a running simulator serves is not taken over.
#include "tests/support/Guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal of the user's own, live while this object lives (as a
// socat or a network serial bridge holds one).
class UsersPty {
public:
    UsersPty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            if (const char* name = ::ptsname(master_))
                slave_ = QString::fromLocal8Bit(name);
    }
    ~UsersPty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    UsersPty(const UsersPty&) = delete;
    UsersPty& operator=(const UsersPty&) = delete;
    QString slave() const { return slave_; }

private:
    int master_ = -1;
    QString slave_;
};

// The name's own inode (a link's, not its target's); 0 for nothing.
unsigned long long ownInode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The folder of this file in the source tree, from this file's place
// (relative to the build folder where the compiler was given it so).
QString linkTestSourceFolder()
{
    const QString here = QFileInfo(QString::fromUtf8(__FILE__)).path();
    for (const QString& base : {here, QDir(QCoreApplication::applicationDirPath()).filePath(here)})
        if (QFileInfo::exists(QDir(base).filePath("../../scripts/demo")))
            return QDir(base).absolutePath();
    return {};
}

// A folder with a bus file, where COM1 is looked at, the simulator started
// and the demo asked what it would run.
class ComFolder {
public:
    ComFolder()
    {
        QFile bus(busFile());
        if (bus.open(QIODevice::WriteOnly))
            bus.write("6417 1 9600 off ascii\n");
    }
    QString path() const { return dir_.path(); }
    QString com1() const { return dir_.filePath("COM1"); }
    QString mark() const { return com1() + ".zr6400-sim"; }
    QString busFile() const { return dir_.filePath("bus.txt"); }
    QString markText() const
    {
        QFile f(mark());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString("(no mark)");
    }

    // zr6400-sim on this folder's COM1, started.
    std::unique_ptr<QProcess> startSim() const
    {
        QString bin = qEnvironmentVariable("ZR_SIM_BIN");
        if (bin.isEmpty())
            bin = QDir(QCoreApplication::applicationDirPath()).filePath("zr6400-sim");
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(bin, {"--bus", busFile(), "--dir", path(), "--com", "1"});
        EXPECT_TRUE(p->waitForStarted(zrtest::kGuardMs)) << bin.toStdString();
        return p;
    }
    // Until the simulator `p` serves COM1 (its mark names it), or it ended.
    bool servedBy(QProcess& p) const
    {
        const QString pid = QString("pid %1\n").arg(p.processId());
        const QDeadlineTimer guard(zrtest::kGuardMs);
        while (!(QFileInfo(com1()).isSymLink() && markText().contains(pid))) {
            if (guard.hasExpired() || p.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    // What `scripts/demo --dry-run` says it would run on this folder's COM1.
    QString demoSays() const
    {
        const QString source = linkTestSourceFolder();
        if (source.isEmpty())
            return "(scripts/demo not found)";
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZR_DEMO_BUILD", path());
        demo.setProcessEnvironment(env);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start("bash", {QDir(source).filePath("../../scripts/demo"), "--dry-run"});
        if (!demo.waitForFinished(zrtest::kGuardMs) || demo.exitCode() != 0)
            return "(the demo failed) " + QString::fromLocal8Bit(demo.readAll());
        return QString::fromLocal8Bit(demo.readAll()).trimmed();
    }

private:
    QTemporaryDir dir_;
};

// A user's link to a pseudo-terminal, with or without a mark beside it that
// does not name it: the demo takes it for the user's port, the simulator
// refuses to start on it, and both leave the link and any mark as they were.
TEST(SimPtyLink, AUsersLinkToALivePseudoTerminalIsNeverReplaced)
{
    UsersPty users;
    ASSERT_FALSE(users.slave().isEmpty());
    UsersPty other;  // another live pseudo-terminal, for a mark that names it
    ASSERT_FALSE(other.slave().isEmpty());

    struct Case {
        const char* what;
        std::function<QString(const ComFolder&)> mark;  // the mark's text; empty: none
    };
    const Case cases[] = {
        {"no mark", [](const ComFolder&) { return QString(); }},
        // A simulator that ended left its mark; the user made their link
        // since, to the same pseudo-terminal number (a new link: another inode).
        {"an ended simulator's mark of the same pseudo-terminal, another link",
         [&](const ComFolder& f) {
             return QString("pts %1\npid 999999999\nlink-inode %2\n").arg(users.slave()).arg(ownInode(f.com1()) + 1);
         }},
        {"an ended simulator's mark of another pseudo-terminal",
         [&](const ComFolder& f) {
             return QString("pts %1\npid 999999999\nlink-inode %2\n").arg(other.slave()).arg(ownInode(f.com1()));
         }},
        {"a mark that is no mark", [](const ComFolder&) { return QString("whatever\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFolder f;
        ASSERT_TRUE(QFile::link(users.slave(), f.com1()));
        const unsigned long long inode = ownInode(f.com1());
        const QString markText = c.mark(f);
        if (!markText.isEmpty()) {
            QFile m(f.mark());
            ASSERT_TRUE(m.open(QIODevice::WriteOnly) && m.write(markText.toLocal8Bit()) == markText.size());
        }

        EXPECT_EQ(f.demoSays().toStdString(),
                  QString("demo: %1 is your own port (%2): running the program on it, without the simulator.")
                      .arg(f.com1(), users.slave())
                      .toStdString());

        auto sim = f.startSim();
        ASSERT_TRUE(sim->waitForFinished(zrtest::kGuardMs));
        const QString simSaid = QString::fromLocal8Bit(sim->readAll());
        EXPECT_EQ(sim->exitCode(), 1) << simSaid.toStdString();
        EXPECT_TRUE(simSaid.contains(f.com1() + " exists (a link to " + users.slave() +
                                     ") and is not a link a simulator left behind; not replaced"))
            << simSaid.toStdString();

        EXPECT_EQ(QFileInfo(f.com1()).symLinkTarget().toStdString(), users.slave().toStdString());
        EXPECT_EQ(ownInode(f.com1()), inode) << "the link was made again";
        EXPECT_EQ(f.markText().toStdString(), markText.isEmpty() ? "(no mark)" : markText.toStdString());
    }
}

// A simulator serves COM1: a second one does not take it over, and the demo
// runs the program on it.  Killed, it leaves its link and mark behind: the
// demo and the next simulator serve COM1 again, and that simulator, ended as
// the demo ends it, takes both away.
TEST(SimPtyLink, OnlyALinkASimulatorLeftBehindIsServedAgain)
{
    ComFolder f;
    auto first = f.startSim();
    ASSERT_TRUE(f.servedBy(*first)) << first->readAll().toStdString();
    const QString firstPts = QFileInfo(f.com1()).symLinkTarget();
    const QString firstMark = f.markText();
    EXPECT_EQ(firstMark.toStdString(), QString("pts %1\npid %2\nlink-inode %3\n")
                                           .arg(firstPts)
                                           .arg(first->processId())
                                           .arg(ownInode(f.com1()))
                                           .toStdString());

    EXPECT_EQ(f.demoSays().toStdString(), QString("demo: %1 is served by a simulator that still runs (process %2): "
                                                  "running the program on it, without another simulator.")
                                              .arg(f.com1())
                                              .arg(first->processId())
                                              .toStdString());
    auto second = f.startSim();
    ASSERT_TRUE(second->waitForFinished(zrtest::kGuardMs));
    const QString secondSaid = QString::fromLocal8Bit(second->readAll());
    EXPECT_EQ(second->exitCode(), 1) << secondSaid.toStdString();
    EXPECT_TRUE(secondSaid.contains(QString("%1 is served by another zr6400-sim (process %2); not replaced")
                                        .arg(f.com1())
                                        .arg(first->processId())))
        << secondSaid.toStdString();
    EXPECT_EQ(QFileInfo(f.com1()).symLinkTarget().toStdString(), firstPts.toStdString());
    EXPECT_EQ(f.markText().toStdString(), firstMark.toStdString());

    // Killed: no chance to take its link away.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(zrtest::kGuardMs));
    ASSERT_TRUE(QFileInfo(f.com1()).isSymLink());
    EXPECT_EQ(f.demoSays().toStdString(), QString("demo: %1 is a link a simulator left behind when it ended: the "
                                                  "simulator serves the sample bus there again.")
                                              .arg(f.com1())
                                              .toStdString());
    auto third = f.startSim();
    ASSERT_TRUE(f.servedBy(*third)) << third->readAll().toStdString();
    third->terminate();
    ASSERT_TRUE(third->waitForFinished(zrtest::kGuardMs));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_FALSE(QFileInfo(f.com1()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(f.mark()));
    EXPECT_EQ(f.demoSays().toStdString(),
              QString("demo: the simulator serves the sample bus as %1.").arg(f.com1()).toStdString());
}

}  // namespace

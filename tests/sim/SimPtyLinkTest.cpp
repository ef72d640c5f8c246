// Whose COM1 is, as zr6400-sim and scripts/demo judge it: a link is the
// simulator's only while the mark the simulator wrote beside it names it as
// the very link it made (COM1.zr6400-sim: the pseudo-terminal, the link's
// inode and times, the serving process by its id, start, boot and program).
// A user's link, also one to a live pseudo-terminal (a network serial
// bridge, socat), also one made where a killed simulator's link was, is never
// replaced nor removed, and the demo runs the program on it; the very link an
// ended simulator left behind is served again, also when its process id
// belongs to another program since or its process is a zombie that its
// parent has not collected; one that a running simulator serves is not taken
// over.
#include "tests/support/Guard.h"
#include "tests/support/SimFixtures.h"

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

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal of the user's own (as a socat or a network serial
// bridge holds one).
using UsersPty = simtest::LivePty;

// The name's own inode (a link's, not its target's); 0 for nothing.
unsigned long long ownInode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The name's own modification and change times, in nanoseconds.
QString ownTimesNs(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    auto ns = [](const timespec& t) { return QString::number(qint64(t.tv_sec) * 1000000000LL + t.tv_nsec); };
    return ns(st.st_mtim) + " " + ns(st.st_ctim);
}

// Field `n` of /proc/<pid>/stat (3: the state, 22: the start); empty where
// there is no such process.
QString statField(qint64 pid, int n)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > n - 3 ? QString::fromLatin1(fields[n - 3]) : QString();
}

QString processStart(qint64 pid) { return statField(pid, 22); }

// A mark's lines as key and value, in their order.
using MarkLines = QList<std::pair<QString, QString>>;

MarkLines parseMark(const QString& text)
{
    MarkLines lines;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(' ');
        lines.append({line.left(space), line.mid(space + 1)});
    }
    return lines;
}

QString markText(const MarkLines& lines)
{
    QString text;
    for (const auto& [key, value] : lines)
        text += key + " " + value + "\n";
    return text;
}

QString valueOf(const MarkLines& lines, const QString& key)
{
    for (const auto& [k, v] : lines)
        if (k == key)
            return v;
    return {};
}

void setValue(MarkLines& lines, const QString& key, const QString& value)
{
    for (auto& [k, v] : lines)
        if (k == key)
            v = value;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toLocal8Bit()) == text.size();
}

// A mark of the simulator's form naming `pts` and the link `link` as it is
// now, by a process that has ended.
QString deadSimulatorsMark(const QString& pts, const QString& link)
{
    const QStringList times = ownTimesNs(link).split(' ');
    return QString("pts %1\npid 999999999\npid-start 12345\nboot-id 00000000-0000-0000-0000-000000000000\n"
                   "exe /nowhere/zr6400-sim\nlink-inode %2\nlink-mtime-ns %3\nlink-ctime-ns %4\n")
        .arg(pts)
        .arg(ownInode(link))
        .arg(times.value(0), times.value(1));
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
    static QString simBin() { return simtest::simulatorBinary(); }
    std::unique_ptr<QProcess> startSim() const
    {
        const QString bin = simBin();
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(bin, {"--bus", busFile(), "--dir", path(), "--com", "1"});
        EXPECT_TRUE(p->waitForStarted(zrtest::kGuardMs)) << bin.toStdString();
        return p;
    }
    // Until the simulator `p` serves COM1 (its mark names it), or it ended.
    bool servedBy(QProcess& p) const
    {
        return servedByProcess(p.processId(),
                               [&p] { return !p.waitForFinished(0) && p.state() != QProcess::NotRunning; });
    }
    // Until the simulator of id `pid` serves COM1, or `runs` tells it ended.
    bool servedByProcess(qint64 pid, const std::function<bool()>& runs) const
    {
        const QString line = QString("pid %1\n").arg(pid);
        const QDeadlineTimer guard(zrtest::kGuardMs);
        while (!(QFileInfo(com1()).isSymLink() && markText().contains(line))) {
            if (guard.hasExpired() || !runs())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    // Ends the simulator `p` by `signal`.
    static bool end(QProcess& p, int signal)
    {
        return p.processId() > 0 && ::kill(pid_t(p.processId()), signal) == 0 && p.waitForFinished(zrtest::kGuardMs);
    }
    // The link made as socat's "pty,link=COM1" makes it: whatever is there
    // goes, and a new link to `pts` takes its place.
    bool linkAsSocatDoes(const QString& pts) const
    {
        if (QFileInfo(com1()).isSymLink() || QFileInfo::exists(com1()))
            QFile::remove(com1());
        return QFile::link(pts, com1());
    }
    // What the demo says of a COM1 of the user's.
    QString demoSaysYours(const QString& target, bool marked) const
    {
        QString said = QString("demo: %1 is your own port (%2): running the program on it, without the simulator.")
                           .arg(com1(), target);
        if (marked)
            said += QString("\ndemo: %1.zr6400-sim does not name this %1 (it is left from a link a simulator made "
                            "before, or is no mark): your %1 is left as it is, and so is that file.")
                        .arg(com1());
        return said;
    }
    // What the demo says of the link of a simulator that has ended, `why`.
    QString demoSaysLeft(const QString& why) const
    {
        return QString("demo: %1 is the link a simulator made, and that simulator has ended (%2): the simulator "
                       "replaces that link and serves the sample bus there again.")
            .arg(com1(), why);
    }
    // What a simulator started on a COM1 of the user's says (it ends with 1).
    static QString simRefuses(const QString& com1, const QString& target)
    {
        return com1 + " exists (a link to " + target + ") and is not a link a simulator left behind; not replaced";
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

// The next simulator serves the folder's COM1 again and, ended as the demo
// ends it, takes its link and mark away.
void expectServedAgain(const ComFolder& f)
{
    auto next = f.startSim();
    ASSERT_TRUE(f.servedBy(*next)) << next->readAll().toStdString();
    ASSERT_TRUE(ComFolder::end(*next, SIGTERM));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_FALSE(QFileInfo(f.com1()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(f.mark()));
}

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
        // since, to the same pseudo-terminal number, and the file system gave
        // it the old link's inode (ext4 does): another link all the same.
        {"an ended simulator's mark of the same pseudo-terminal and inode, another link",
         [&](const ComFolder& f) {
             MarkLines m = parseMark(deadSimulatorsMark(users.slave(), f.com1()));
             setValue(m, "link-ctime-ns", QString::number(valueOf(m, "link-ctime-ns").toLongLong() - 1000));
             setValue(m, "link-mtime-ns", QString::number(valueOf(m, "link-mtime-ns").toLongLong() - 1000));
             return markText(m);
         }},
        {"an ended simulator's mark of another pseudo-terminal",
         [&](const ComFolder& f) { return deadSimulatorsMark(other.slave(), f.com1()); }},
        // The form of an earlier simulator, which named the link by its
        // target and inode alone: they do not tell this link from another.
        {"a mark of an earlier form",
         [&](const ComFolder& f) {
             return QString("pts %1\npid 999999999\nlink-inode %2\n").arg(users.slave()).arg(ownInode(f.com1()));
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

        EXPECT_EQ(f.demoSays().toStdString(), f.demoSaysYours(users.slave(), !markText.isEmpty()).toStdString());

        auto sim = f.startSim();
        ASSERT_TRUE(sim->waitForFinished(zrtest::kGuardMs));
        const QString simSaid = QString::fromLocal8Bit(sim->readAll());
        EXPECT_EQ(sim->exitCode(), 1) << simSaid.toStdString();
        EXPECT_TRUE(simSaid.contains(ComFolder::simRefuses(f.com1(), users.slave()))) << simSaid.toStdString();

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
    // The mark names the link the simulator made and the simulator itself,
    // and what it hands over with (an unpaced bus: at once).
    const QStringList times = ownTimesNs(f.com1()).split(' ');
    QFile bootId("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(bootId.open(QIODevice::ReadOnly));
    EXPECT_EQ(firstMark.toStdString(),
              QString("pts %1\npid %2\npid-start %3\nboot-id %4\nexe %5\nlink-inode %6\nlink-mtime-ns %7\n"
                      "link-ctime-ns %8\nhand-over-us 0\npaced 0\n")
                  .arg(firstPts)
                  .arg(first->processId())
                  .arg(processStart(first->processId()), QString::fromLatin1(bootId.readAll()).trimmed(),
                       QFileInfo(ComFolder::simBin()).canonicalFilePath())
                  .arg(ownInode(f.com1()))
                  .arg(times.value(0), times.value(1))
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
    const qint64 firstPid = first->processId();
    first->kill();
    ASSERT_TRUE(first->waitForFinished(zrtest::kGuardMs));
    ASSERT_TRUE(QFileInfo(f.com1()).isSymLink());
    EXPECT_EQ(f.demoSays().toStdString(),
              f.demoSaysLeft(QString("its process %1 is gone").arg(firstPid)).toStdString());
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

// A simulator ends, and the user bridges an adapter as socat does
// ("pty,link=COM1"): a new link to a pseudo-terminal where the simulator's
// was.  Ended by a hang-up (its terminal closed), the simulator took its link
// and mark away; killed, it left both, and the user's new link may have the
// old one's pseudo-terminal number and inode.  Either way the link is the
// user's: the demo runs the program on it, and a simulator refuses to
// replace it, saying so; the link stays as the user made it.
TEST(SimPtyLink, ALinkMadeWhereAnEndedSimulatorsLinkWasIsTheUsers)
{
    const struct {
        const char* what;
        int signal;
        bool cleansUp;
    } endings[] = {{"a hang-up", SIGHUP, true}, {"killed", SIGKILL, false}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        ComFolder f;
        auto sim = f.startSim();
        ASSERT_TRUE(f.servedBy(*sim)) << sim->readAll().toStdString();
        const QString simsMark = f.markText();
        ASSERT_TRUE(ComFolder::end(*sim, e.signal));
        EXPECT_EQ(QFileInfo(f.com1()).isSymLink(), !e.cleansUp);
        EXPECT_EQ(QFileInfo::exists(f.mark()), !e.cleansUp);
        if (e.cleansUp) {
            EXPECT_EQ(sim->exitCode(), 0);
        }

        UsersPty users;
        ASSERT_FALSE(users.slave().isEmpty());
        ASSERT_TRUE(f.linkAsSocatDoes(users.slave()));
        const unsigned long long inode = ownInode(f.com1());
        const QString times = ownTimesNs(f.com1());
        if (!e.cleansUp) {
            // The killed simulator's mark, as it reads where the new link
            // took the old one's pseudo-terminal number and inode.
            MarkLines m = parseMark(simsMark);
            setValue(m, "pts", users.slave());
            setValue(m, "link-inode", QString::number(inode));
            ASSERT_TRUE(writeFile(f.mark(), markText(m)));
        }
        const QString markBefore = f.markText();

        EXPECT_EQ(f.demoSays().toStdString(), f.demoSaysYours(users.slave(), !e.cleansUp).toStdString());
        auto next = f.startSim();
        ASSERT_TRUE(next->waitForFinished(zrtest::kGuardMs));
        const QString said = QString::fromLocal8Bit(next->readAll());
        EXPECT_EQ(next->exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(ComFolder::simRefuses(f.com1(), users.slave()))) << said.toStdString();

        EXPECT_EQ(QFileInfo(f.com1()).symLinkTarget().toStdString(), users.slave().toStdString());
        EXPECT_EQ(ownInode(f.com1()), inode) << "the link was made again";
        EXPECT_EQ(ownTimesNs(f.com1()).toStdString(), times.toStdString()) << "the link was made again";
        EXPECT_EQ(f.markText().toStdString(), markBefore.toStdString());
    }
}

// A killed simulator's very link, whose mark names a process that is not
// that simulator any more (its id taken by another process since, also by
// another simulator; the same id and start in another boot; the same id,
// start and boot running another program): it blocks nothing.  The demo says
// what it found and serves the bus there again, and so does the simulator.
TEST(SimPtyLink, AMarkWhoseProcessIsNoLongerThatSimulatorBlocksNothing)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString selfStart = processStart(QCoreApplication::applicationPid());
    ASSERT_FALSE(selfStart.isEmpty());
    ComFolder elsewhere;
    auto otherSim = elsewhere.startSim();
    ASSERT_TRUE(elsewhere.servedBy(*otherSim)) << otherSim->readAll().toStdString();
    const QString otherSimPid = QString::number(otherSim->processId());
    const QString anotherProgram = QString("its process id %1 belongs to another program now").arg(self);
    const struct {
        const char* what;
        std::function<void(MarkLines&)> change;
        QString why;  // what the demo says of it
    } cases[] = {
        {"its id is another process's", [&](MarkLines& m) { setValue(m, "pid", self); }, anotherProgram},
        {"its id is another simulator's", [&](MarkLines& m) { setValue(m, "pid", otherSimPid); },
         QString("its process id %1 belongs to another zr6400-sim now").arg(otherSimPid)},
        {"the same id and start in another boot",
         [&](MarkLines& m) {
             setValue(m, "pid", self);
             setValue(m, "pid-start", selfStart);
             setValue(m, "boot-id", "00000000-0000-0000-0000-000000000000");
         },
         anotherProgram},
        {"the same id, start and boot, another program",
         [&](MarkLines& m) {
             setValue(m, "pid", self);
             setValue(m, "pid-start", selfStart);
         },
         anotherProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComFolder f;
        auto sim = f.startSim();
        ASSERT_TRUE(f.servedBy(*sim)) << sim->readAll().toStdString();
        ASSERT_TRUE(ComFolder::end(*sim, SIGKILL));
        MarkLines m = parseMark(f.markText());
        c.change(m);
        ASSERT_TRUE(writeFile(f.mark(), markText(m)));

        EXPECT_EQ(f.demoSays().toStdString(), f.demoSaysLeft(c.why).toStdString());
        expectServedAgain(f);
    }
    ASSERT_TRUE(ComFolder::end(*otherSim, SIGTERM));
}

// A simulator killed while its parent does not collect it (a parent that
// only sleeps) ends as a zombie: its process entry stays, with its id and
// start, but its program can no longer be read.  It serves nothing: the
// demo says so and serves the bus there again, and so does the next
// simulator.
TEST(SimPtyLink, ASimulatorKilledWhileItsParentDoesNotCollectItServesNothing)
{
    ComFolder f;
    QProcess parent;
    const qint64 pid = simtest::startSimulatorUnderShell(parent, {"--bus", f.busFile(), "--dir", f.path(), "--com", "1"});
    ASSERT_NE(pid, 0);
    const QDeadlineTimer guard(zrtest::kGuardMs);
    ASSERT_TRUE(f.servedByProcess(pid, [pid] { return ::kill(pid_t(pid), 0) == 0; }));
    const QString start = processStart(pid);

    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    while (statField(pid, 3) != "Z" && !guard.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(statField(pid, 3).toStdString(), "Z") << "the simulator is not a zombie";
    EXPECT_EQ(processStart(pid), start) << "its entry is another's";
    ASSERT_TRUE(QFileInfo(f.com1()).isSymLink());

    EXPECT_EQ(f.demoSays().toStdString(),
              f.demoSaysLeft(QString("its process %1 has ended; its parent has not collected it yet").arg(pid))
                  .toStdString());
    expectServedAgain(f);
    parent.kill();
    parent.waitForFinished(zrtest::kGuardMs);
}

}  // namespace

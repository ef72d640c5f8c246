#include "platform/PtyLinkMark.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zr {

#ifndef Q_OS_WIN

namespace {

// The name's own identity (a link's, not its target's): inode and times.
struct OwnStat {
    unsigned long long inode = 0;  // 0: nothing of that name
    long long mtimeNs = 0;
    long long ctimeNs = 0;
};

OwnStat ownStat(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    return {static_cast<unsigned long long>(st.st_ino), ns(st.st_mtim), ns(st.st_ctim)};
}

// The target a link names, as written (empty: no link).
QString linkTarget(const QString& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name (which may hold
// spaces and parentheses): field 3 first.  Empty when there is no such
// process.
QList<QByteArray> statFields(long long pid)
{
    const QByteArray stat = readSmallFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).simplified().split(' ');
}

// The process's start time in clock ticks since boot (field 22); 0: none.
unsigned long long processStart(long long pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

// Whether the process has ended and only its entry is left until its parent
// collects it (state Z, a zombie; X while it goes): it serves nothing, and
// its program can no longer be read.
bool processEnded(long long pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X");
}

// The process's command name (field 2), as the kernel cuts it (15 bytes).
QByteArray processComm(long long pid)
{
    const QByteArray stat = readSmallFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    return open >= 0 && close > open ? stat.mid(open + 1, close - open - 1) : QByteArray();
}

// The program the process runs; empty when it cannot be read (another
// user's process).  A program file replaced since (rebuilt) still counts as
// its own path.
QString processExe(long long pid)
{
    QString exe = linkTarget(QString("/proc/%1/exe").arg(pid));
    const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return exe;
}

QString currentBootId()
{
    return QString::fromLatin1(readSmallFile("/proc/sys/kernel/random/boot_id")).trimmed();
}

// Whether a process of that id exists (one of another user's counts too).
bool processExists(long long pid)
{
    if (pid <= 0 || pid != static_cast<long long>(static_cast<pid_t>(pid)))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString PtyLinkMark::pathFor(const QString& linkPath) { return linkPath + QStringLiteral(".zr6400-sim"); }

std::optional<PtyLinkMark> PtyLinkMark::read(const QString& linkPath)
{
    QFile f(pathFor(linkPath));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    PtyLinkMark m;
    bool pid = false, start = false, inode = false, mtime = false, ctime = false, handOverOk = false;
    long long handOver = -1;
    // A mark is a few short lines; anything longer is no mark of ours.
    const QByteArray text = f.read(8192);
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        const QString key = line.left(space);
        const QString value = line.mid(space + 1).trimmed();
        if (key == u"pts")
            m.pts = value;
        else if (key == u"pid")
            m.pid = value.toLongLong(&pid);
        else if (key == u"pid-start")
            m.pidStart = value.toULongLong(&start);
        else if (key == u"boot-id")
            m.bootId = value;
        else if (key == u"exe")
            m.exe = value;
        else if (key == u"link-inode")
            m.linkInode = value.toULongLong(&inode);
        else if (key == u"link-mtime-ns")
            m.linkMtimeNs = value.toLongLong(&mtime);
        else if (key == u"link-ctime-ns")
            m.linkCtimeNs = value.toLongLong(&ctime);
        else if (key == u"hand-over-us")
            handOver = value.toLongLong(&handOverOk);
        else if (key == u"paced")
            m.paced = value == u"1";
    }
    if (handOverOk && handOver >= 0)
        m.handOverUs = handOver;
    if (m.pts.isEmpty() || m.bootId.isEmpty() || m.exe.isEmpty() || !pid || !start || !inode || !mtime || !ctime)
        return std::nullopt;
    return m;
}

QByteArray PtyLinkMark::text() const
{
    QString text = QString("pts %1\npid %2\npid-start %3\nboot-id %4\nexe %5\nlink-inode %6\nlink-mtime-ns %7\n"
                           "link-ctime-ns %8\n")
                       .arg(pts)
                       .arg(pid)
                       .arg(pidStart)
                       .arg(bootId, exe)
                       .arg(linkInode)
                       .arg(linkMtimeNs)
                       .arg(linkCtimeNs);
    if (handOverUs >= 0)
        text += QString("hand-over-us %1\npaced %2\n").arg(handOverUs).arg(paced ? 1 : 0);
    return text.toLocal8Bit();
}

bool PtyLinkMark::names(const QString& linkPath) const
{
    const OwnStat own = ownStat(linkPath);
    return QFileInfo(linkPath).isSymLink() && own.inode != 0 && own.inode == linkInode &&
           own.mtimeNs == linkMtimeNs && own.ctimeNs == linkCtimeNs && linkTarget(linkPath) == pts;
}

bool PtyLinkMark::processRuns() const
{
    if (!processExists(pid) || processEnded(pid) || processStart(pid) != pidStart || bootId != currentBootId())
        return false;
    const QString running = processExe(pid);
    if (!running.isEmpty())
        return running == exe;
    // Another user's process, whose program is not shown: its name, as far as
    // the kernel keeps it.
    return processComm(pid) == QFile::encodeName(QFileInfo(exe).fileName()).left(15);
}

std::optional<PtyLinkMark> PtyLinkMark::ofThisProcess(const QString& pts)
{
    PtyLinkMark m;
    m.pts = pts;
    m.pid = static_cast<long long>(::getpid());
    m.pidStart = processStart(m.pid);
    m.bootId = currentBootId();
    m.exe = processExe(m.pid);
    if (m.pidStart == 0 || m.bootId.isEmpty() || m.exe.isEmpty())
        return std::nullopt;
    return m;
}

bool PtyLinkMark::takeLink(const QString& linkPath)
{
    const OwnStat own = ownStat(linkPath);
    linkInode = own.inode;
    linkMtimeNs = own.mtimeNs;
    linkCtimeNs = own.ctimeNs;
    return own.inode != 0;
}

std::optional<PtyLinkMark> servingMark(const QString& linkPath)
{
    const std::optional<PtyLinkMark> mark = PtyLinkMark::read(linkPath);
    if (!mark || mark->handOverUs < 0 || !mark->names(linkPath) || !mark->processRuns())
        return std::nullopt;
    return mark;
}

#else  // No pseudo-terminals: no mark names anything.

QString PtyLinkMark::pathFor(const QString& linkPath) { return linkPath + QStringLiteral(".zr6400-sim"); }
std::optional<PtyLinkMark> PtyLinkMark::read(const QString&) { return std::nullopt; }
std::optional<PtyLinkMark> PtyLinkMark::ofThisProcess(const QString&) { return std::nullopt; }
bool PtyLinkMark::takeLink(const QString&) { return false; }
QByteArray PtyLinkMark::text() const { return {}; }
bool PtyLinkMark::names(const QString&) const { return false; }
bool PtyLinkMark::processRuns() const { return false; }
std::optional<PtyLinkMark> servingMark(const QString&) { return std::nullopt; }

#endif

}  // namespace zr

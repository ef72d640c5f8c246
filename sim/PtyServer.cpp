#include "sim/PtyServer.h"

#include "sim/SimulatedPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr int kIdleMs = 20;   // a pause this long ends a frame without CR
constexpr int kTickMs = 50;   // the stop flag is checked at least this often

int rateOf(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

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
    bool pid = false, start = false, inode = false, mtime = false, ctime = false;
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
    }
    if (m.pts.isEmpty() || m.bootId.isEmpty() || m.exe.isEmpty() || !pid || !start || !inode || !mtime || !ctime)
        return std::nullopt;
    return m;
}

QByteArray PtyLinkMark::text() const
{
    return QString("pts %1\npid %2\npid-start %3\nboot-id %4\nexe %5\nlink-inode %6\nlink-mtime-ns %7\n"
                   "link-ctime-ns %8\n")
        .arg(pts)
        .arg(pid)
        .arg(pidStart)
        .arg(bootId, exe)
        .arg(linkInode)
        .arg(linkMtimeNs)
        .arg(linkCtimeNs)
        .toLocal8Bit();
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

PtyLinkOwner ptyLinkOwner(const QString& linkPath)
{
    const QFileInfo info(linkPath);
    if (!info.exists() && !info.isSymLink())
        return PtyLinkOwner::None;
    const auto mark = PtyLinkMark::read(linkPath);
    if (!mark || !mark->names(linkPath))
        return PtyLinkOwner::Users;
    return mark->processRuns() ? PtyLinkOwner::Served : PtyLinkOwner::LeftBehind;
}

PtyServer::PtyServer(Bus& bus) : bus_(bus) {}

PtyServer::~PtyServer()
{
    shutdown();
}

bool PtyServer::start(const QString& folder, int com, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        shutdown();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("cannot open a pseudo-terminal: " + errnoText());
    const char* name = ::ptsname(master_);
    if (!name)
        return fail("cannot name the pseudo-terminal: " + errnoText());
    slave_ = QString::fromLocal8Bit(name);
    // Hold the slave open so that the master reads no hang-up between the
    // program's openings, and make it raw before the program opens it: no
    // echo, no CR translation.
    slave_fd_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_fd_ < 0)
        return fail("cannot open " + slave_ + ": " + errnoText());
    termios t{};
    if (::tcgetattr(slave_fd_, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B9600);
        ::tcsetattr(slave_fd_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    const QString path = QDir(folder).absoluteFilePath(QString("COM%1").arg(com));
    const QString markPath = PtyLinkMark::pathFor(path);
    switch (ptyLinkOwner(path)) {
    case PtyLinkOwner::None:
        break;
    case PtyLinkOwner::LeftBehind:
        // Its simulator has ended: the link leads nowhere of anyone's.
        if (!QFile::remove(path))
            return fail("cannot remove " + path + ", which an ended simulator left behind");
        break;
    case PtyLinkOwner::Served: {
        const auto mark = PtyLinkMark::read(path);
        return fail(QString("%1 is served by another zr6400-sim (process %2); not replaced")
                        .arg(path)
                        .arg(mark ? mark->pid : 0));
    }
    case PtyLinkOwner::Users: {
        const QFileInfo old(path);
        const QString what = old.isSymLink() ? "a link to " + linkTarget(path) : QString("no link");
        // A mark left from before (a simulator that was killed) names the
        // link it made, not this one: it is no reason to take this one.
        const QString markNote = QFileInfo::exists(markPath) || QFileInfo(markPath).isSymLink()
                                     ? QString("; %1 does not name it").arg(markPath)
                                     : QString();
        return fail(QString("%1 exists (%2) and is not a link a simulator left behind; not replaced "
                            "(serve the bus as another COM number or in another folder)%3")
                        .arg(path, what, markNote));
    }
    }
    // Who serves it: this process, by its id, start and program.
    PtyLinkMark made;
    made.pts = slave_;
    made.pid = static_cast<long long>(::getpid());
    made.pidStart = processStart(made.pid);
    made.bootId = currentBootId();
    made.exe = processExe(made.pid);
    if (made.pidStart == 0 || made.bootId.isEmpty() || made.exe.isEmpty())
        return fail("cannot tell this process apart from others (/proc/self is not readable)");
    if (::symlink(name, QFile::encodeName(path).constData()) != 0)
        return fail("cannot make " + path + ": " + errnoText());
    link_ = path;
    const OwnStat own = ownStat(path);
    made.linkInode = own.inode;
    made.linkMtimeNs = own.mtimeNs;
    made.linkCtimeNs = own.ctimeNs;
    mark_ = made;
    // The mark, whole or not at all (an old one of an ended simulator is
    // replaced with it).
    QSaveFile mark(markPath);
    const QByteArray text = made.text();
    if (own.inode == 0 || !mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size() || !mark.commit())
        return fail("cannot write " + markPath + ": " + mark.errorString());
    return true;
}

void PtyServer::shutdown()
{
    if (!link_.isEmpty()) {
        // Only what is still this server's own: a link or a mark that
        // someone has put in their place since stays.
        if (mark_.names(link_))
            QFile::remove(link_);
        if (const auto mark = PtyLinkMark::read(link_); mark && mark->text() == mark_.text())
            QFile::remove(PtyLinkMark::pathFor(link_));
        link_.clear();
        mark_ = PtyLinkMark();
    }
    if (slave_fd_ >= 0)
        ::close(slave_fd_);
    if (master_ >= 0)
        ::close(master_);
    slave_fd_ = master_ = -1;
}

zr::LineSettings PtyServer::lineSettings() const
{
    zr::LineSettings s;
    termios t{};
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0)
        return s;
    s.baud = rateOf(::cfgetospeed(&t));
    s.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'o' : 'e') : 'n';
    switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

void PtyServer::run(const std::atomic<bool>& stop, void (*log)(const QString& line))
{
    using Clock = Bus::Clock;
    Clock::time_point lastByte = Clock::now();
    while (!stop.load()) {
        const Clock::time_point now = Clock::now();
        int timeout = kTickMs;
        if (!splitter_.empty())
            timeout = kIdleMs;
        if (const auto due = bus_.nextDue()) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
            timeout = std::min<int>(timeout, std::max<int>(0, int(ms)));
        }
        pollfd p{master_, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno != EINTR)
            return;
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                splitter_.push(QByteArray(buf, n));
                lastByte = Clock::now();
            }
        }
        const bool idle = Clock::now() - lastByte >= std::chrono::milliseconds(kIdleMs);
        const QList<QByteArray> frames = splitter_.take(idle);
        if (!frames.isEmpty()) {
            const zr::LineSettings line = lineSettings();
            for (const QByteArray& f : frames) {
                if (log)
                    log(SimulatedPort::transcriptEntry(line.toString(), f));
                bus_.write(f, line);
            }
        }
        // Read at the rate the program's port is set to now; what came
        // before it was set so was decoded at the settings it left.
        const zr::LineSettings at = lineSettings();
        if (readAt_ && !(*readAt_ == at))
            bus_.receiverChanged(*readAt_);
        readAt_ = at;
        const QByteArray out = bus_.read(at);
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t w = ::write(master_, out.constData() + done, size_t(out.size() - done));
            if (w > 0)
                done += w;
            else if (!(w < 0 && errno == EINTR))
                break;  // nobody reads and the line is full: the rest is lost
        }
    }
}

}  // namespace sim

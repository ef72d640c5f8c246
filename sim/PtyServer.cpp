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

}  // namespace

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
        const QString what = old.isSymLink() ? "a link to " + old.symLinkTarget() : QString("no link");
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
    std::optional<PtyLinkMark> made = PtyLinkMark::ofThisProcess(slave_);
    if (!made)
        return fail("cannot tell this process apart from others (/proc/self is not readable)");
    // What the program's port hands over with: the line this bus plays.
    made->paced = bus_.paced();
    made->handOverUs = made->paced ? bus_.handOver().latencyUs() : 0;
    if (::symlink(name, QFile::encodeName(path).constData()) != 0)
        return fail("cannot make " + path + ": " + errnoText());
    link_ = path;
    const bool linked = made->takeLink(path);
    mark_ = *made;
    // The mark, whole or not at all (an old one of an ended simulator is
    // replaced with it).
    QSaveFile mark(markPath);
    const QByteArray text = mark_.text();
    if (!linked || !mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size() || !mark.commit())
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

std::vector<Bus::Clock::time_point> PtyServer::heardAt() const
{
    const std::lock_guard lock(heardMutex_);
    return heardAt_;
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
                {
                    const std::lock_guard lock(heardMutex_);
                    heardAt_.push_back(Clock::now());
                }
                bus_.write(f, line);
            }
        }
        // Read at the rate the program's port is set to now; what came
        // before it was set so was decoded at the settings it left.
        const zr::LineSettings at = lineSettings();
        if (readAt_ && !(*readAt_ == at))
            bus_.receiverChanged(*readAt_);
        readAt_ = at;
        if (const auto due = bus_.nextDue()) {
            const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *due).count();
            if (late > longestLateUs_.load())
                longestLateUs_ = late;
        }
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

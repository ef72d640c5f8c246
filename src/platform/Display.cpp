#include "platform/Display.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef ZR_HAVE_XCB
#include <xcb/xcb.h>

#include <csignal>
#include <ctime>
#include <pthread.h>
#endif

namespace zr {

namespace {

// The platform the toolkit takes first: the first of a ";" list, without
// its options ("offscreen:configfile=..." is "offscreen").
QByteArray firstPlatform(const QByteArray& platform)
{
    QByteArray first = platform.split(';').value(0).trimmed();
    const qsizetype colon = first.indexOf(':');
    return colon < 0 ? first : first.left(colon);
}

// Whether a Wayland compositor listens at the display's socket (a name in
// the runtime folder, or a path).
[[maybe_unused]] bool waylandAnswers(const DisplayEnvironment& env)
{
    const QByteArray path = env.waylandDisplay.startsWith('/')
                                ? env.waylandDisplay
                                : (env.runtimeDir.isEmpty() ? QByteArray() : env.runtimeDir + '/' + env.waylandDisplay);
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const bool answers = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return answers;
}

#ifdef ZR_HAVE_XCB
// What is written to the standard error while `run` runs, caught there and
// not shown: the X library writes a server's reason for turning a
// connection away, which the program tells once in its own words.
template <typename Run>
QString caughtFromStandardError(Run run)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        run();
        return {};
    }
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0 || ::dup2(fds[1], STDERR_FILENO) < 0) {
        if (saved >= 0)
            ::close(saved);
        ::close(fds[0]);
        ::close(fds[1]);
        run();
        return {};
    }
    run();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    QByteArray said;
    char part[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], part, sizeof part)) > 0)
        said.append(part, n);
    ::close(fds[0]);
    return QString::fromLocal8Bit(said).trimmed();
}

// An answer of the X server: a connection, or the server's reason for
// turning it away (empty where nothing answered).
struct XAnswer {
    xcb_connection_t* connection = nullptr;
    QString refusal;
};

// A connection to the display.  A server that closes the connection while
// it is being set up (one resetting) would end the program with SIGPIPE as
// the setup is written: the signal is held for the attempt and taken back
// unseen.
XAnswer connectTo(const QByteArray& display)
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    XAnswer a;
    a.refusal = caughtFromStandardError([&] {
        xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(c) == 0)
            a.connection = c;
        else
            xcb_disconnect(c);
    });
    if (a.connection)
        a.refusal.clear();
    sigset_t pendingAfter;
    sigpending(&pendingAfter);
    if (!wasPending && sigismember(&pendingAfter, SIGPIPE) == 1) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return a;
}

// The X server asked until it answers or a second has passed: a server that
// has just lost its last client resets and turns a connection away for a
// moment without a word (longer on a busy machine), so silence is tried
// again; a refusal with a reason is final.
XAnswer askX(const QByteArray& display)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XAnswer a;
    for (bool first = true;; first = false) {
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        a = connectTo(display);
        if (a.connection || !a.refusal.isEmpty() || std::chrono::steady_clock::now() >= until)
            break;
    }
    return a;
}

std::shared_ptr<void> holding(xcb_connection_t* c)
{
    return std::shared_ptr<void>(c, [](void* held) { xcb_disconnect(static_cast<xcb_connection_t*>(held)); });
}

// Why the X server that DISPLAY names cannot show the windows.
QString xUnreachable(const QByteArray& display, const XAnswer& a)
{
    if (display.isEmpty())
        return QStringLiteral("The program's windows need a display, and none is set (DISPLAY is empty). Run it on "
                              "the machine's desktop, or over 'ssh -X'.");
    const QString name = QString::fromLocal8Bit(display);
    if (!a.refusal.isEmpty())
        return QString("The X server of the display \"%1\" (DISPLAY) does not let this user in (it says: \"%2\"). "
                       "Run the program as the user whose desktop it is, or set DISPLAY to a display you can use "
                       "(over SSH: 'ssh -X').")
            .arg(name, a.refusal);
    return QString("The display \"%1\" (DISPLAY) cannot be reached: no X server answers there, or it does not let "
                   "this user in. Run the program on that display's desktop, or set DISPLAY to a display you can use "
                   "(over SSH: 'ssh -X').")
        .arg(name);
}
#endif

}  // namespace

DisplayEnvironment DisplayEnvironment::ofProcess()
{
    DisplayEnvironment env{qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                           qgetenv("XDG_RUNTIME_DIR"), false};
    // Where the toolkit looks for its platforms: its own plugin folder and
    // those QT_PLUGIN_PATH adds.
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(u':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        if (!QDir(folder + QStringLiteral("/platforms"))
                 .entryList({QStringLiteral("libqwayland*")}, QDir::Files)
                 .isEmpty())
            env.waylandPlatform = true;
    }
    return env;
}

DisplayCheck checkDisplay(const DisplayEnvironment& env)
{
#ifdef ZR_HAVE_XCB
    const QByteArray chosen = firstPlatform(env.platform);
    if (!chosen.isEmpty() && chosen != "xcb")
        return {};
    // With no platform chosen, a Wayland display set is the toolkit's to
    // try: where it can serve, it does; where it cannot, the X server must.
    QString waylandUnused;
    if (chosen.isEmpty() && !env.waylandDisplay.isEmpty()) {
        const QString name = QString::fromLocal8Bit(env.waylandDisplay);
        if (!env.waylandPlatform)
            waylandUnused = QString("The Wayland display \"%1\" (WAYLAND_DISPLAY) cannot show the windows here: the "
                                    "toolkit's Wayland support (the package qt6-wayland) is not installed. ")
                                .arg(name);
        else if (!waylandAnswers(env))
            waylandUnused =
                QString("The Wayland display \"%1\" (WAYLAND_DISPLAY) cannot be reached. ").arg(name);
        if (waylandUnused.isEmpty()) {
            // The X server too: the toolkit's own choice then.  Only the
            // Wayland display: it is taken, whatever the toolkit prefers.
            const XAnswer x = env.display.isEmpty() ? XAnswer{} : askX(env.display);
            if (x.connection)
                return {std::nullopt, {}, holding(x.connection)};
            return {std::nullopt, QByteArrayLiteral("wayland"), nullptr};
        }
    }
    if (env.display.isEmpty())
        return {waylandUnused + xUnreachable(env.display, {}), {}, nullptr};
    const XAnswer x = askX(env.display);
    if (!x.connection)
        return {waylandUnused + xUnreachable(env.display, x), {}, nullptr};
    // A Wayland display that cannot serve is not tried first.
    return {std::nullopt, waylandUnused.isEmpty() ? QByteArray() : QByteArrayLiteral("xcb"), holding(x.connection)};
#else
    Q_UNUSED(env);
    return {};
#endif
}

std::optional<QString> unreachableDisplay(const DisplayEnvironment& env) { return checkDisplay(env).told; }

}  // namespace zr

#include "platform/Display.h"

#include <QByteArrayList>

#include <chrono>
#include <thread>

#ifdef ZR_HAVE_XCB
#include <xcb/xcb.h>

#include <csignal>
#include <ctime>
#include <pthread.h>
#endif

namespace zr {

namespace {

#ifdef ZR_HAVE_XCB
// A connection to the display, or nothing.  A server that closes the
// connection while it is being set up (one resetting) would end the program
// with SIGPIPE as the setup is written: the signal is held for the attempt
// and taken back unseen.
xcb_connection_t* connectTo(const QByteArray& display)
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool reached = xcb_connection_has_error(c) == 0;
    if (!reached)
        xcb_disconnect(c);
    sigset_t pendingAfter;
    sigpending(&pendingAfter);
    if (!wasPending && sigismember(&pendingAfter, SIGPIPE) == 1) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return reached ? c : nullptr;
}
#endif

// The platform the toolkit takes first: the first of a ";" list, without
// its options ("offscreen:configfile=..." is "offscreen").
QByteArray firstPlatform(const QByteArray& platform)
{
    QByteArray first = platform.split(';').value(0).trimmed();
    const qsizetype colon = first.indexOf(':');
    return colon < 0 ? first : first.left(colon);
}

}  // namespace

DisplayCheck checkDisplay(const QByteArray& platform, const QByteArray& display, const QByteArray& waylandDisplay)
{
#ifdef ZR_HAVE_XCB
    const QByteArray chosen = firstPlatform(platform);
    if (!chosen.isEmpty() && chosen != "xcb")
        return {};
    if (chosen.isEmpty() && !waylandDisplay.isEmpty())
        return {};
    if (display.isEmpty())
        return {QString("The program's windows need a display, and none is set (DISPLAY is empty). Run it on the "
                        "machine's desktop, or over 'ssh -X'."),
                nullptr};
    // A server that has just lost its last client resets and turns a
    // connection away for a moment: it is tried again a few times before
    // the display counts as unreachable.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        if (xcb_connection_t* c = connectTo(display))
            return {std::nullopt, std::shared_ptr<void>(c, [](void* held) {
                        xcb_disconnect(static_cast<xcb_connection_t*>(held));
                    })};
    }
    return {QString("The display \"%1\" (DISPLAY) cannot be reached: no X server answers there, or it does not let "
                    "this user in. Run the program on that display's desktop, or set DISPLAY to a display you can "
                    "use (over SSH: 'ssh -X').")
                .arg(QString::fromLocal8Bit(display)),
            nullptr};
#else
    Q_UNUSED(platform);
    Q_UNUSED(display);
    Q_UNUSED(waylandDisplay);
    return {};
#endif
}

std::optional<QString> unreachableDisplay(const QByteArray& platform, const QByteArray& display,
                                          const QByteArray& waylandDisplay)
{
    return checkDisplay(platform, display, waylandDisplay).told;
}

}  // namespace zr

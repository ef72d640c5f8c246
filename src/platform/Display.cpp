#include "platform/Display.h"

#include <QByteArrayList>

#ifdef ZR_HAVE_XCB
#include <xcb/xcb.h>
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

}  // namespace

std::optional<QString> unreachableDisplay(const QByteArray& platform, const QByteArray& display,
                                          const QByteArray& waylandDisplay)
{
#ifdef ZR_HAVE_XCB
    const QByteArray chosen = firstPlatform(platform);
    if (!chosen.isEmpty() && chosen != "xcb")
        return std::nullopt;
    if (chosen.isEmpty() && !waylandDisplay.isEmpty())
        return std::nullopt;
    if (display.isEmpty())
        return QString("The program's windows need a display, and none is set (DISPLAY is empty). Run it on the "
                       "machine's desktop, or over 'ssh -X'.");
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (error == 0)
        return std::nullopt;
    return QString("The display \"%1\" (DISPLAY) cannot be reached: no X server answers there, or it does not let "
                   "this user in. Run the program on that display's desktop, or set DISPLAY to a display you can "
                   "use (over SSH: 'ssh -X').")
        .arg(QString::fromLocal8Bit(display));
#else
    Q_UNUSED(platform);
    Q_UNUSED(display);
    Q_UNUSED(waylandDisplay);
    return std::nullopt;
#endif
}

}  // namespace zr

#include "tests/support/PlaceFixtures.h"

#include "tests/support/DialogFixtures.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#if ZR_TEST_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace placetest {

namespace {

// A window manager answers in milliseconds; this only keeps a check of a
// window that never gets there from waiting the tests' long guard.
constexpr int kSettleGuardMs = 10000;

// Runs what is queued now (zero-time timers, posted events).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

QMargins frameOf(const QWidget& window)
{
    // The window's own: a widget's frameGeometry() keeps the frame it knew
    // when it last moved, which a window manager may tell later.
    if (const QWindow* h = window.windowHandle())
        return h->frameMargins();
    return {};
}

QRect frameRectOf(const QWidget& window) { return window.geometry().marginsAdded(frameOf(window)); }

QRect availableOf(const QWidget& window)
{
    const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return s->availableGeometry();
}

QRect movedInside(const QRect& client, const QMargins& frame, const QRect& avail)
{
    const QRect f = client.marginsAdded(frame);
    const auto by = [](int low, int high, int availLow, int availHigh) {
        int d = 0;
        if (high > availHigh)
            d = availHigh - high;
        if (low + d < availLow)
            d = availLow - low;
        return d;
    };
    return client.translated(by(f.left(), f.right(), avail.left(), avail.right()),
                             by(f.top(), f.bottom(), avail.top(), avail.bottom()));
}

QRect centredOver(const QWidget& owner, QSize size)
{
    const QRect o = owner.geometry();
    return {o.topLeft() + QPoint((o.width() - size.width()) / 2, (o.height() - size.height()) / 2), size};
}

QRect centredOn(const QRect& avail, QSize size, const QMargins& frame)
{
    const QSize f = size.grownBy(frame);
    return {avail.topLeft() + QPoint((avail.width() - f.width()) / 2 + frame.left(),
                                     (avail.height() - f.height()) / 2 + frame.top()),
            size};
}

bool underWindowManager() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

QPoint toolkitSlack(const QWidget& window)
{
    const QMargins m = frameOf(window);
    if (!underWindowManager())
        return {m.left(), m.top()};
    return {std::max(m.left(), 10), std::max(m.top(), 40)};
}

bool waitShown(QWidget& window)
{
    const bool shown = dlgtest::pumpUntil(
        [&] {
            const QWindow* h = window.windowHandle();
            return window.isVisible() && h && h->isExposed() && !h->frameMargins().isNull();
        },
        kSettleGuardMs);
    settle();
    return shown;
}

namespace {

// The window manager's answers about one window's place: on X11 the
// ConfigureNotify it sends the window (a synthetic one for a framed window,
// also when it leaves the window where it was), the geometry each tells.
// Qt keeps only the last of those that wait together: one followed by
// another is not seen.
class ManagerAnswers : public QAbstractNativeEventFilter {
public:
    explicit ManagerAnswers(const QWidget& window) : id_(window.winId())
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ManagerAnswers() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int count() const { return int(told_.size()); }
    const QList<QRect>& told() const { return told_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#if ZR_TEST_XCB
        if (type == "xcb_generic_event_t") {
            const auto* e = static_cast<const xcb_generic_event_t*>(message);
            if ((e->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
                return false;
            const auto* c = static_cast<const xcb_configure_notify_event_t*>(message);
            if (c->window == id_)
                told_ << QRect(c->x, c->y, c->width, c->height);
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    WId id_;
    QList<QRect> told_;
};

}  // namespace

bool moveFrameTo(QWidget& window, QPoint topLeft)
{
    settle();
    if (frameRectOf(window).topLeft() == topLeft)
        return true;  // nothing to ask
    ManagerAnswers answers(window);
    window.move(topLeft);
    settle();
    // Off the screen the offscreen platform puts the frame where the client
    // should go: as near as that will do.
    const QMargins m = frameOf(window);
    const QPoint near(m.left() + 1, m.top() + 1);
    const auto there = [&] {
        const QPoint d = frameRectOf(window).topLeft() - topLeft;
        return std::abs(d.x()) <= near.x() && std::abs(d.y()) <= near.y();
    };
    if (!underWindowManager())
        return dlgtest::pumpUntil(there, kSettleGuardMs);
    // The toolkit takes the window to stand where it was asked at once; the
    // window manager answers where it put it (icewm and metacity keep a
    // window inside the screen), and that is where it stands.
    const bool answered = dlgtest::pumpUntil([&] { return answers.count() > 0; }, kSettleGuardMs);
    settle();
    return answered;
}

bool tellGeometry(QWidget& window, const QRect& geometry)
{
#if ZR_TEST_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    settle();
    ManagerAnswers answers(window);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = static_cast<xcb_window_t>(window.winId());
    e.window = e.event;
    e.x = std::int16_t(geometry.x());
    e.y = std::int16_t(geometry.y());
    e.width = std::uint16_t(geometry.width());
    e.height = std::uint16_t(geometry.height());
    // An event is sent as 32 bytes.
    char event[32] = {};
    static_assert(sizeof(e) <= sizeof(event));
    std::memcpy(event, &e, sizeof(e));
    // Told again while an answer of the window manager's comes with it (Qt
    // keeps only the later one), a few times at the most.
    bool taken = false;
    for (int i = 0; i < 20 && !taken; ++i) {
        const int before = answers.count();
        xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, event);
        xcb_flush(c);
        dlgtest::pumpUntil([&] { return answers.count() > before; }, kSettleGuardMs);
        taken = answers.told().mid(before).contains(geometry);
    }
    xcb_disconnect(c);
    // The toolkit takes it in the same pass of its event loop as it reads it.
    QCoreApplication::processEvents();
    return taken;
#else
    Q_UNUSED(window);
    Q_UNUSED(geometry);
    return false;
#endif
}

bool managerMoves(QWidget& window, QPoint topLeft)
{
#if ZR_TEST_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const char* name = "_NET_MOVERESIZE_WINDOW";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = static_cast<xcb_window_t>(window.winId());
    m.type = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Static gravity (the client's place), x and y given, from a pager.
    m.data.data32[0] = 10 | (1 << 8) | (1 << 9) | (2 << 12);
    m.data.data32[1] = std::uint32_t(topLeft.x());
    m.data.data32[2] = std::uint32_t(topLeft.y());
    static_assert(sizeof(m) == 32);
    // Asked again where the window stands elsewhere after the window
    // manager has told it the place (an answer to the program's earlier
    // requests came after it and the window was put back), a few times at
    // the most.
    ManagerAnswers answers(window);
    bool there = false;
    for (int i = 0; i < 5 && !there; ++i) {
        const int before = answers.count();
        xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
        dlgtest::pumpUntil(
            [&] {
                const QList<QRect> told = answers.told().mid(before);
                return std::any_of(told.cbegin(), told.cend(), [&](const QRect& r) { return r.topLeft() == topLeft; });
            },
            kSettleGuardMs);
        settle();
        there = window.geometry().topLeft() == topLeft;
    }
    xcb_disconnect(c);
    return there;
#else
    Q_UNUSED(window);
    Q_UNUSED(topLeft);
    return false;
#endif
}

QString text(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString placeProblem(const QWidget& window, const QRect& wanted, QPoint slack)
{
    const QRect avail = availableOf(window);
    const QRect client = window.geometry();
    const QRect frame = frameRectOf(window);
    const QRect expected = movedInside(QRect(wanted.topLeft(), client.size()), frameOf(window), avail);
    QStringList problems;
    if (!avail.contains(frame))
        problems << QString("its frame %1 is not inside the screen's %2").arg(text(frame), text(avail));
    if (std::abs(client.x() - expected.x()) > slack.x() || std::abs(client.y() - expected.y()) > slack.y())
        problems << QString("it stands at %1, not at %2 (%3, moved inside the screen%4)")
                        .arg(text(client), text(expected), text(QRect(wanted.topLeft(), client.size())),
                             slack.isNull() ? QString() : QString(", within %1,%2").arg(slack.x()).arg(slack.y()));
    return problems.join("; ");
}

bool waitFor(const std::function<bool()>& holds)
{
    settle();
    if (underWindowManager())
        dlgtest::pumpUntil(holds, kSettleGuardMs);
    return holds();
}

QString waitPlaced(const QWidget& window, const QRect& wanted, QPoint slack)
{
    waitFor([&] { return placeProblem(window, wanted, slack).isEmpty(); });
    return placeProblem(window, wanted, slack);
}

}  // namespace placetest

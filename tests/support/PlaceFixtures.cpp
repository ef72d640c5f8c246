#include "tests/support/PlaceFixtures.h"

#include "tests/support/DialogFixtures.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>)
#define ZR_TEST_XCB 1
#include <xcb/xcb.h>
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

// Counts the window manager's answers about one window's place: on X11 the
// ConfigureNotify it sends the window (a synthetic one for a framed window,
// also when it leaves the window where it was).
class ManagerAnswers : public QAbstractNativeEventFilter {
public:
    explicit ManagerAnswers(const QWidget& window) : id_(window.winId())
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ManagerAnswers() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int count() const { return count_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#if ZR_TEST_XCB
        if (type == "xcb_generic_event_t") {
            const auto* e = static_cast<const xcb_generic_event_t*>(message);
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
                static_cast<const xcb_configure_notify_event_t*>(message)->window == id_)
                ++count_;
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    WId id_;
    int count_ = 0;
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

#include "platform/Twips.h"

#include <QChildEvent>
#include <QDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <span>

namespace zr {

namespace {

// What the windows show, in the fonts they were designed with, at 96 dpi.
//
// Windows without a font of their own use the system's font, designed as an
// 8.25 pt sans serif: its letters measure 5.75 px on the mean, its line 13 px.
//
// The module dialogs set Arial 9 pt (12 px to the em).  They show captions,
// lists of words, and ranges of digits and signs.  A font may match Arial in
// its letters and be much wider in its digits and signs (DejaVu Sans), or
// match its widths and have a taller line (Nimbus Sans), so each kind of
// text is measured against Arial's own widths (the sum of its advances, in
// its 2048 units to the em), and the line against Arial's (ascent and
// descent).  The dialogs' boxes hold Arial's texts no wider than the system
// font's boxes hold its own (a range list, "2's Complement", "0mA" reach
// their box's edge in Arial): the widths of a font as wide as Arial need the
// factor that the system font's texts need, Arial's letters over the system
// font's, 7.0 / 5.75, and a wider font that much more.
struct Sample {
    const char* text;
    double designPx;
};

constexpr double ArialEmPx = 12.0;
constexpr double arialPx(int units) { return units * ArialEmPx / 2048.0; }

constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr Sample SystemSamples[] = {
    {Letters, 52 * 5.75},
};
constexpr Sample ArialSamples[] = {
    {Letters, arialPx(62138)},
    {"Module's Checksum: Power on value Engineering unit 2's Complement Receive: Send:", arialPx(78761)},
    {"Pt1000/0.00385 -200~600 -270~1372(K type) 4~20mA +/-10V 1024.0mA/sec", arialPx(69796)},
};

struct DesignFont {
    const char* family;  // nullptr: the application's font
    double points;
    std::span<const Sample> samples;
    double lineHeightPx;
    double room;  // the factor the design's boxes need at the design's own widths
};
const DesignFont DesignFonts[] = {
    {nullptr, 0, SystemSamples, 13.0, 1.0},
    {"Arial", 9, ArialSamples, arialPx(1854 + 434), 7.0 / 5.75},
};

// How much larger than the design a window drawn in `font` must be: the
// widest of its samples against the design's width (times the room the
// design's boxes need), or its line against the design's line, whichever is
// more.
double fontScale(const QFont& font, const DesignFont& d)
{
    const QFontMetricsF m(font);
    double s = m.height() / d.lineHeightPx;
    for (const Sample& sample : d.samples)
        s = std::max(s, m.horizontalAdvance(QString::fromLatin1(sample.text)) / sample.designPx * d.room);
    return s;
}

}  // namespace

namespace {
double& fixedScale()
{
    static double scale = 0;
    return scale;
}
}  // namespace

void SetTwipScale(double scale) { fixedScale() = scale > 0 ? scale : 0; }

double twipScale()
{
    double& scale = fixedScale();
    if (scale > 0)
        return scale;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;  // no fonts yet
    double s = 1.0;
    for (const DesignFont& d : DesignFonts) {
        // The font as the windows get it: the family resolved as the
        // desktop resolves it (Arial may be drawn in another family).
        QFont font = QGuiApplication::font();
        if (d.family) {
            font = QFont(QString::fromLatin1(d.family));
            font.setPointSizeF(d.points);
        }
        s = std::max(s, fontScale(font, d));
    }
    scale = s;
    return scale;
}

int twips(int t) { return static_cast<int>(std::lround(t * twipScale() / 15.0)); }

QRect twipRect(int l, int t, int w, int h)
{
    const int left = twips(l);
    const int top = twips(t);
    return {left, top, twips(l + w) - left, twips(t + h) - top};
}

namespace {

// The property that keeps the rectangle a control was placed at, in twips.
constexpr const char* kPlacedTwips = "zrPlacedTwips";

// The twips of a parent's top left in the nearest widget that holds it and
// was not placed in twips (the window, a tab page): the sum of the places
// of the parent and of the widgets it lies in, as far as each was placed in
// twips.
QPoint twipsOrigin(const QWidget* parent)
{
    QPoint origin;
    for (const QWidget* p = parent; p && !p->isWindow() && hasTwipsPlace(p); p = p->parentWidget())
        origin += p->property(kPlacedTwips).toRect().topLeft();
    return origin;
}

// Sets the geometry of a control from the rectangle it keeps: its edges are
// rounded where they lie in that widget, so that a control in a panel meets
// a control beside the panel as their twips meet.  The controls placed in it
// follow.
void applyTwipsPlace(QWidget* w)
{
    const QRect r = w->property(kPlacedTwips).toRect();
    const QPoint origin = twipsOrigin(w->parentWidget());
    w->setGeometry(twipRect(r.x() + origin.x(), r.y() + origin.y(), r.width(), r.height())
                       .translated(-twips(origin.x()), -twips(origin.y())));
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow() && hasTwipsPlace(child))
            applyTwipsPlace(child);
    }
}

}  // namespace

bool hasTwipsPlace(const QWidget* w) { return w->property(kPlacedTwips).isValid(); }

void placeTwips(QWidget* w, int l, int t, int wd, int h)
{
    w->setProperty(kPlacedTwips, QRect(l, t, wd, h));
    applyTwipsPlace(w);
}

QRect placedTwips(const QWidget* w)
{
    if (hasTwipsPlace(w))
        return w->property(kPlacedTwips).toRect();
    const QRect g = w->geometry();
    auto back = [](int px) { return static_cast<int>(std::lround(px * 15.0 / twipScale())); };
    const int l = back(g.left());
    const int t = back(g.top());
    return {l, t, back(g.left() + g.width()) - l, back(g.top() + g.height()) - t};
}

void moveTwips(QWidget* w, int l, int t)
{
    const QRect r = placedTwips(w);
    placeTwips(w, l, t, r.width(), r.height());
}

void resizeTwips(QWidget* w, int wd, int h)
{
    const QRect r = placedTwips(w);
    placeTwips(w, r.x(), r.y(), wd, h);
}

// ---------------------------------------------------------------------------
// Windows on the screen

namespace {

// The frame a window manager draws around a window is known only once the
// window is shown; until then a window is taken to get the frame that the
// last window shown got.
QMargins& lastFrame()
{
    static QMargins m;
    return m;
}

constexpr const char* kScreenFit = "zrScreenFit";

// Keeps one window inside its screen, and scrolls its client when the
// design does not fit.  A child of the window; it watches the window's
// events.
class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* window) : QObject(window), window_(window)
    {
        window->setProperty(kScreenFit, QVariant::fromValue(static_cast<QObject*>(this)));
        window->installEventFilter(this);
    }

    static ScreenFit* of(const QWidget* window)
    {
        return static_cast<ScreenFit*>(window->property(kScreenFit).value<QObject*>());
    }
    static ScreenFit* attach(QWidget* window)
    {
        ScreenFit* f = of(window);
        return f ? f : new ScreenFit(window);
    }

    void setDesign(int width, int height)
    {
        if (width >= 0)
            width_ = std::max(1, width);
        if (height >= 0)
            height_ = std::max(1, height);
        fit();
    }

    QSize design() const
    {
        const QSize now = client() ? client()->size() : window_->size();
        return {width_ > 0 ? width_ : now.width(), height_ > 0 ? height_ : now.height()};
    }

    void setPlace(WindowPlace place) { place_ = place; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != window_)
            return false;
        switch (e->type()) {
        case QEvent::Show:
            watchScreen();
            if (!e->spontaneous())
                return show(e);
            fit();
            break;
        case QEvent::Resize:
            // A window that settles its size as it opens (a dialog's
            // default button, a layout's last pass) stays centred where its
            // rule centres it; the window manager's own resizes keep its
            // place.
            keepInside(!e->spontaneous());
            break;
        case QEvent::Hide:
            opening_ = false;
            break;
        case QEvent::Paint:
            painted_ = true;
            [[fallthrough]];
        case QEvent::Move:
            // Moved by the program: that is its place now.
            if (e->type() == QEvent::Move && !e->spontaneous() && !movingSelf_ && !showing_)
                opening_ = false;
            [[fallthrough]];
        case QEvent::WindowActivate:
            // The window manager tells the frame once the window is on the
            // screen (with no event of its own, and on X11 now and then a
            // wrong one first): the room it leaves may be less than was
            // thought, and a window that opens stands where its place is
            // with that frame.  Sized and placed again after the event.  A
            // window the platform placed is on its place now.
            if (!refitQueued_ && !showing_ && window_->isVisible() &&
                (frameMargins() != placedWith_ || placeWhenShown_ || opening_)) {
                refitQueued_ = true;
                QTimer::singleShot(0, this, [this] {
                    refitQueued_ = false;
                    if (!window_->isVisible())
                        return;
                    placeWhenShown_ = false;
                    // An opening window that the window system reports
                    // elsewhere than it was put: on X11 a report comes late
                    // now and then, and a window manager that is still
                    // mapping the window may drop a move.  Put there again
                    // (a few times; then where it stands is its place).
                    if (opening_ && window_->geometry().topLeft() != placedAt_) {
                        if (++reasked_ <= 3) {
                            moveBy(placedAt_ - window_->geometry().topLeft());
                            return;
                        }
                        opening_ = false;
                    }
                    if (frameMargins() != placedWith_)
                        fit();
                    else
                        keepInside();
                    // Open once it is painted at its place with its frame
                    // told (or, where the platform tells no frame, soon
                    // after it is painted).
                    if (painted_ && window_->geometry().topLeft() == placedAt_ &&
                        (frameKnown() || ++paintedLooks_ > 2))
                        opening_ = false;
                });
            }
            break;
        case QEvent::ChildAdded:
            // A control added to a window whose controls scroll goes where
            // the others are (once it is built).
            if (area_ && !window_->inherits("QMainWindow")) {
                QPointer<QWidget> child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
                if (child && child != area_)
                    QTimer::singleShot(0, this, [this, child] { adopt(child); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* window_;
    int width_ = 0;   // the design's client width; 0: not fixed
    int height_ = 0;  // and height
    QPointer<QScrollArea> area_;
    QMargins placedWith_;
    bool refitQueued_ = false;
    QPointer<QWindow> watched_;
    WindowPlace place_ = WindowPlace::Toolkit;
    bool showing_ = false;         // inside the window's own show handling
    bool shownBefore_ = false;
    bool placeWhenShown_ = false;  // the platform places it: kept inside once it is on the screen
    // While a window opens (until it is painted with its frame told), it
    // stands at its place (`wanted_`, the client; its centre where `centred_`)
    // moved inside the screen with the frame known then: once more whenever
    // the frame or its size changes, unless something else moved it.
    bool opening_ = false;
    bool painted_ = false;
    QRect wanted_;
    bool centred_ = false;
    QPoint placedAt_;
    int reasked_ = 0;     // how often it was put at its place again
    int paintedLooks_ = 0;
    bool movingSelf_ = false;

    auto* mainWindow() const { return qobject_cast<QMainWindow*>(window_); }

    // The widget that holds the controls: the window, or a main window's
    // central widget; inside the scroll area once the controls scroll.
    QWidget* client() const
    {
        if (area_)
            return area_->widget();
        if (QMainWindow* m = mainWindow())
            return m->centralWidget();
        return window_;
    }

    // The window its owner shows it over, if any.
    QWidget* owner() const { return window_->parentWidget() ? window_->parentWidget()->window() : nullptr; }

    // The screen it is (or, while it opens, will be) on: its owner's until
    // it has its place.
    QScreen* screen() const
    {
        QScreen* s = nullptr;
        if ((!window_->isVisible() || showing_) && owner())
            s = owner()->screen();
        else
            s = window_->screen();
        return s ? s : QGuiApplication::primaryScreen();
    }

    QMargins frameMargins() const
    {
        if (window_->isVisible() && window_->windowHandle()) {
            const QMargins m = window_->windowHandle()->frameMargins();
            if (!m.isNull()) {
                lastFrame() = m;
                return m;
            }
        }
        return lastFrame();
    }

    // The size the client may have on its screen.
    QSize room() const
    {
        const QScreen* s = screen();
        if (!s)
            return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        const QMargins m = frameMargins();
        QSize r = s->availableGeometry().size() - QSize(m.left() + m.right(), m.top() + m.bottom());
        if (const QMainWindow* mw = mainWindow(); mw && mw->menuWidget())
            r.rheight() -= mw->menuWidget()->sizeHint().height();
        return r.expandedTo(QSize(1, 1));
    }

    // The scroll area's size for a design larger than the room: as large as
    // the design and its scroll bars, at most the room.
    QSize viewSize(QSize design, QSize room) const
    {
        const int barW = area_->verticalScrollBar()->sizeHint().width();
        const int barH = area_->horizontalScrollBar()->sizeHint().height();
        int w = std::min(design.width(), room.width());
        int h = std::min(design.height(), room.height());
        bool across = design.width() > w;
        const bool down = design.height() > h || (across && design.height() + barH > room.height());
        if (across)
            h = std::min(design.height() + barH, room.height());
        if (down) {
            w = std::min(design.width() + barW, room.width());
            if (!across && design.width() + barW > w)
                h = std::min(design.height() + barH, room.height());
        }
        return {w, h};
    }

    // Sizes the window for its design on its screen, then keeps it inside.
    void fit()
    {
        placedWith_ = frameMargins();
        const QSize room = this->room();
        const QSize design = this->design();
        const bool fits = (width_ <= 0 || design.width() <= room.width()) &&
                          (height_ <= 0 || design.height() <= room.height());
        if (!fits && !area_)
            scrollControls();
        if (area_) {
            area_->widget()->setFixedSize(design);
            setClientSize(viewSize(design, room));
        } else {
            // As the design fixes it, and nothing else.
            QWidget* c = client();
            if (width_ > 0)
                c->setFixedWidth(width_);
            if (height_ > 0)
                c->setFixedHeight(height_);
        }
        keepInside();
    }

    void setClientSize(QSize size)
    {
        if (mainWindow()) {
            area_->setFixedSize(size);
            // The window takes its central widget's size now, not at the
            // layout's next pass.
            if (window_->layout())
                window_->layout()->activate();
            return;
        }
        window_->setFixedSize(size);
        area_->setGeometry(QRect(QPoint(), size));
    }

    // Moves the controls into a scroll area that fills the client.  They
    // keep their places (now in the scroll area's content), their order
    // and the window's focus chain.
    void scrollControls()
    {
        QWidget* focus = window_->focusWidget();
        auto* area = new QScrollArea(mainWindow() ? nullptr : window_);
        area->setObjectName(QStringLiteral("clientScroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidgetResizable(false);
        area->setBackgroundRole(QPalette::Window);
        area->viewport()->setBackgroundRole(QPalette::Window);
        area_ = area;
        if (QMainWindow* mw = mainWindow()) {
            QWidget* central = mw->takeCentralWidget();
            area->setWidget(central);
            mw->setCentralWidget(area);
        } else {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("clientContent"));
            area->setWidget(content);
            const QObjectList children = window_->children();  // a copy: adopting changes the list
            for (QObject* o : children)
                adopt(qobject_cast<QWidget*>(o));
            area->show();
        }
        if (focus)
            focus->setFocus();
    }

    // Moves a control of the window into the scroll area's content, where
    // it shows as it would have shown in the window.
    void adopt(QWidget* w)
    {
        if (!w || !area_ || w == area_ || w->isWindow() || w->parentWidget() != window_)
            return;
        const bool shown = w->isVisibleTo(window_);
        w->setParent(area_->widget());
        if (shown)
            w->show();
    }

    // A non-spontaneous show: the window is sized for its screen, handles
    // its show (there the toolkit places a dialog over its owner), and is
    // then placed, before the window system shows it.
    bool show(QEvent* e)
    {
        const bool movedByProgram = window_->testAttribute(Qt::WA_Moved);
        QPointer<ScreenFit> alive(this);
        showing_ = true;
        opening_ = false;
        fit();
        static_cast<QObject*>(window_)->event(e);
        if (!alive)
            return true;
        showing_ = false;
        const bool first = !shownBefore_;
        shownBefore_ = true;
        painted_ = false;
        centred_ = false;
        if (first && place_ == WindowPlace::CentredOnScreen) {
            centred_ = true;  // in the area its frame leaves (see toPlace)
        } else if (first && place_ == WindowPlace::CentredOnOwner && owner() && owner()->isVisible()) {
            wanted_ = owner()->geometry();
            centred_ = true;
        } else if (place_ == WindowPlace::Toolkit && !movedByProgram && !qobject_cast<QDialog*>(window_)) {
            // The platform (the window manager) places it once it is shown.
            placeWhenShown_ = true;
            return true;
        } else {
            // Where the toolkit put it, the program moved it, or it was.
            wanted_ = window_->geometry();
        }
        opening_ = true;
        reasked_ = 0;
        paintedLooks_ = 0;
        toPlace();
        // Placed by its own rule: the toolkit keeps it there when it is
        // shown again.
        if (first && place_ != WindowPlace::Toolkit)
            window_->setAttribute(Qt::WA_Moved, true);
        return true;
    }

    // Whether the window manager has told the window's frame.
    bool frameKnown() const { return window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull(); }

    // Puts an opening window at its place (its centre where it is
    // centred, so that a window that settles its size as it opens stays
    // centred), as far as the screen lets it.
    void toPlace()
    {
        QPoint to = wanted_.topLeft();
        if (centred_) {
            QRect area = wanted_;
            if (place_ == WindowPlace::CentredOnScreen) {
                // The frame centred in the available area.
                area = screen()->availableGeometry().marginsRemoved(frameMargins());
            }
            to = area.topLeft() + QPoint((area.width() - window_->width()) / 2, (area.height() - window_->height()) / 2);
        }
        moveBy(to - window_->geometry().topLeft() + insideBy(to));
        placedAt_ = window_->geometry().topLeft();
    }

    // How far a window whose client stands at `client` must move to have
    // its frame inside its screen's available area: as little as it can.
    QPoint insideBy(QPoint client) const
    {
        const QScreen* s = screen();
        if (!s)
            return {};
        const QRect avail = s->availableGeometry();
        const QRect frame = QRect(client, window_->size()).marginsAdded(frameMargins());
        const auto shift = [](int low, int high, int availLow, int availHigh) {
            if (high > availHigh)
                return std::max(availLow, low - (high - availHigh)) - low;
            if (low < availLow)
                return availLow - low;
            return 0;
        };
        return {shift(frame.left(), frame.right(), avail.left(), avail.right()),
                shift(frame.top(), frame.bottom(), avail.top(), avail.bottom())};
    }

    // Moves the window by an offset.  A window the toolkit places stays
    // one the toolkit places (Qt::WA_Moved as it was): moving it inside its
    // screen is no place of the program's.  A window placed by its own rule
    // keeps its place when it is shown again.
    void moveBy(QPoint by)
    {
        if (by.isNull())
            return;
        const bool moved = window_->testAttribute(Qt::WA_Moved);
        movingSelf_ = true;
        // pos() is where the toolkit takes the frame to be (before the
        // window manager tells the frame: the client), so the client moves
        // by exactly the offset.
        window_->move(window_->pos() + by);
        movingSelf_ = false;
        if (place_ == WindowPlace::Toolkit)
            window_->setAttribute(Qt::WA_Moved, moved);
    }

    // Moves the window, as far as it needs, to have its frame inside its
    // screen's available area; a window that opens and stands where it was
    // put goes to its place (see toPlace).  `byProgram`: the program changed
    // the window (its size), not the window system.
    void keepInside(bool byProgram = true)
    {
        if (!window_->isVisible() || showing_ ||
            (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        if (opening_) {
            if (!byProgram)
                return;  // a report of the window system's that may be stale
            if (window_->geometry().topLeft() == placedAt_) {
                toPlace();
                return;
            }
            opening_ = false;
        }
        moveBy(insideBy(window_->geometry().topLeft()));
    }

    // A window that goes to another screen, or whose screen changes its
    // available area, is sized and placed again.
    void watchScreen()
    {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == watched_)
            return;
        watched_ = handle;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen* s) {
            watchAvailable(s);
            fit();
        });
        watchAvailable(handle->screen());
    }

    void watchAvailable(QScreen* s)
    {
        disconnect(available_);
        if (s)
            available_ = connect(s, &QScreen::availableGeometryChanged, this, [this] { fit(); });
    }

    QMetaObject::Connection available_;
};

}  // namespace

void fixClientSize(QWidget* window, QSize size) { ScreenFit::attach(window)->setDesign(size.width(), size.height()); }

void fixClientWidth(QWidget* window, int width) { ScreenFit::attach(window)->setDesign(width, -1); }

void fixClientHeight(QWidget* window, int height) { ScreenFit::attach(window)->setDesign(-1, height); }

void keepOnScreen(QWidget* window)
{
    if (window && window->isWindow())
        ScreenFit::attach(window);
}

void placeWindow(QWidget* window, WindowPlace place)
{
    if (window && window->isWindow())
        ScreenFit::attach(window)->setPlace(place);
}

}  // namespace zr

#include "platform/WindowPlace.h"

#include "platform/WindowFrame.h"

#include <QChildEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QList>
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
#include <optional>
#include <utility>

namespace zr {

namespace {

// The frame a window manager draws around a window is known only once the
// window is shown; until then a window is taken to get the frame that a
// window of its kind got (or that the window manager said it would give
// one), else the frame the last window shown got.  The kind: its flags
// (a dialog, a window, their title bar's buttons) and whether the user may
// size it (openbox gives such a window a grip along its bottom edge).
QMargins& lastFrame()
{
    static QMargins m;
    return m;
}

QHash<quint64, QMargins>& kindFrames()
{
    static QHash<quint64, QMargins> frames;
    return frames;
}

quint64 kindOf(const QWidget* window)
{
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    return quint64(uint(window->windowFlags())) | (quint64(fixedSize) << 32);
}

// Whether the window manager tells a window's frame before the window shows
// (see WindowFrame.h): not asked yet, it does, or it cannot (no window
// manager, or one that does not offer it: then it is not asked again).
enum class FrameAsked { Not, Answered, Unanswered };
FrameAsked& frameAsked()
{
    static FrameAsked asked = FrameAsked::Not;
    return asked;
}

// A window manager that offers the request and answers it late (a busy
// start) costs the one window that asked: the next kind asks again.  Only
// one that lets this many requests in a row go unanswered (hung) is not
// asked any more, so that it holds no further window back.
constexpr int kLateAnswersInARow = 3;
int& lateAnswers()
{
    static int n = 0;
    return n;
}

constexpr const char* kScreenFit = "zrScreenFit";

// How many of a window's earlier geometries are looked for in the window
// system's late answers (more than a burst of changes leaves unanswered),
// and how often a window is put back from one.
constexpr int kSupersededKept = 8;
constexpr int kPutBacks = 4;
// How many of the geometries the program asked for a shown window are known
// for a report of one of them that comes late (see toldEarlier).
constexpr int kAskedKept = 16;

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
            watchFrame();
            if (!e->spontaneous())
                return show(e);
            fit();
            break;
        case QEvent::Resize:
            if (e->spontaneous()) {
                // Told by the window system (its report's move, if any, is
                // told next: the window is kept inside then).
                if (answeredLate(reported()))
                    break;
                if (moveFollows()) {
                    resizeTold_ = true;
                    break;
                }
                if (toldEarlier(reported()))
                    break;
            } else {
                asked();
                // Put back from a late report (see answeredLate): where the
                // program had it, no new size of its own.
                if (movingSelf_)
                    break;
            }
            // A window that settles its size as it opens (a dialog's
            // default button, a layout's last pass) stays centred where its
            // rule centres it; the window manager's own resizes keep its
            // place.
            keepInside(!e->spontaneous());
            break;
        case QEvent::Hide:
            opening_ = false;
            asked_ = QRect();
            superseded_.clear();
            released_ = QRect();
            releasedSuperseded_.clear();
            askedShowing_.clear();
            // Where it stood: shown again, it opens there.
            hiddenAt_ = window_->geometry().topLeft();
            movedWhileHidden_ = false;
            break;
        case QEvent::Paint:
            painted_ = true;
            [[fallthrough]];
        case QEvent::Move:
            if (e->type() == QEvent::Move) {
                if (!e->spontaneous()) {
                    asked();
                } else {
                    const bool resized = std::exchange(resizeTold_, false);
                    if (!answeredLate(reported()) && resized && !toldEarlier(reported()))
                        keepInside(false);
                }
            }
            // Moved by the program: that is its place now.
            if (e->type() == QEvent::Move && !e->spontaneous() && !movingSelf_ && !showing_)
                opening_ = false;
            // A window manager that lets a hidden window go puts it back on
            // the screen where its frame stood (metacity: a title bar
            // higher); that is no place of the window's.  One the program
            // moves while it is hidden has its place from the program.
            if (e->type() == QEvent::Move && !window_->isVisible() && !showing_)
                movedWhileHidden_ = e->spontaneous();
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
                    // Shown before the late answer to its frame request
                    // came, with another frame: it stands where the window
                    // manager showed it (see frameToldBeforeShown).
                    if (askedLate_ && frameKnown()) {
                        askedLate_ = false;
                        if (frameMargins() != placedWith_)
                            opening_ = false;
                    }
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
                        (frameKnown() || ++paintedLooks_ > 2)) {
                        opening_ = false;
                        // The window manager has put it on the screen at its
                        // place: what was asked while it opened (the toolkit's
                        // first geometry, at the screen's corner) is answered.
                        // A place of the window manager's own that happens to
                        // be one of those (icewm keeping a window dragged off
                        // the screen's left top at its corner) is no late
                        // answer.
                        superseded_.clear();
                    }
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
    QPointer<QWindow> frameWatched_;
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
    QPoint hiddenAt_;                // where it stood when it was last hidden
    bool movedWhileHidden_ = false;  // the window system moved it since
    bool movingSelf_ = false;
    // The geometry the program last gave the shown window, and the ones it
    // gave it before (the latest last) whose answers may still be on their
    // way; how often more the window is put back from such an answer.
    QRect asked_;
    QList<QRect> superseded_;
    int putBacks_ = 0;
    // What the program had asked, and before, when a place of the window
    // manager's own released it (see answeredLate).
    QRect released_;
    QList<QRect> releasedSuperseded_;
    bool resizeTold_ = false;  // a report's new size, whose move is told next
    // Every geometry the program asked for the window since it was shown
    // (the latest last), kept while it is shown (see toldEarlier).
    QList<QRect> askedShowing_;
    // Its frame was asked before it showed and the answer came past the
    // guard: it was placed without it, and the window manager may show it
    // before it sees a move the answer makes (see frameToldBeforeShown).
    bool askedLate_ = false;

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

    // The frame the window manager has told for the shown window; null
    // until it has.  On X11, until the window manager has framed the window
    // and mapped it, only what it has told (an answer to the frame request)
    // counts: the toolkit's frame then is the window itself against the size
    // it last heard of, and after a late answer to an earlier size that is a
    // "frame" as large as the difference on the right and bottom (the window
    // would be placed by it, and open there).
    QMargins toldFrame() const
    {
        QWindow* h = window_->windowHandle();
        if (!window_->isVisible() || !h)
            return {};
        if (!h->isExposed() && QGuiApplication::platformName() == QLatin1String("xcb"))
            return FrameTold(h).value_or(QMargins());
        return h->frameMargins();
    }

    QMargins frameMargins() const
    {
        if (const QMargins m = toldFrame(); !m.isNull()) {
            lastFrame() = m;
            kindFrames().insert(kindOf(window_), m);
            return m;
        }
        return kindFrames().value(kindOf(window_), lastFrame());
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
        askedLate_ = false;
        // The first window of its kind: the window manager is asked which
        // frame it will give it, so that the window shows at its place with
        // that frame, not with another one (and then hops there once its
        // frame is told).  Where no window manager runs or the one that
        // runs does not offer it, no window asks again; an answer that comes
        // too late costs only the window that asked (see lateAnswers).
        if (!frameKnown() && !kindFrames().contains(kindOf(window_)) && frameAsked() != FrameAsked::Unanswered) {
            bool late = false;
            if (const std::optional<QMargins> frame = AskFrameBeforeShow(window_->windowHandle(), &late)) {
                frameAsked() = FrameAsked::Answered;
                lateAnswers() = 0;
                kindFrames().insert(kindOf(window_), *frame);
                if (lastFrame().isNull())
                    lastFrame() = *frame;
            } else if (!late || ++lateAnswers() >= kLateAnswersInARow) {
                frameAsked() = FrameAsked::Unanswered;
            }
            askedLate_ = late;
        }
        fit();
        static_cast<QObject*>(window_)->event(e);
        if (!alive)
            return true;
        // Its controls were polished as they were shown (an editable combo
        // box is narrower then) and its own show handling may have changed
        // them: its layout settles now, so that the window is on the screen
        // with its final size and is not sized again (and moved to stay
        // centred) once it shows.
        if (QLayout* layout = window_->layout())
            layout->activate();
        showing_ = false;
        // Where the toolkit put it: from here it goes to its place.  The
        // window system was asked for the window's geometry already, the
        // toolkit's way (its place, the size its window was created with),
        // and answers that too.
        asked_ = window_->geometry();
        superseded_.clear();
        askedShowing_.clear();
        if (reported() != asked_) {
            superseded_.append(reported());
            remember(reported());
        }
        remember(asked_);
        putBacks_ = kPutBacks;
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
            if (!first && movedWhileHidden_ && (movedByProgram || place_ != WindowPlace::Toolkit))
                wanted_.moveTopLeft(hiddenAt_);
        }
        movedWhileHidden_ = false;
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

    // The program has changed the shown window's place or size (or the
    // toolkit has, for it): the window system is asked for it, and answers
    // later.  Until it has answered, an answer to an earlier request may
    // still come.
    void asked()
    {
        if (!window_->isVisible())
            return;
        const QRect now = window_->geometry();
        if (now == asked_)
            return;
        released_ = QRect();
        releasedSuperseded_.clear();
        const auto supersede = [this](const QRect& r) {
            superseded_.removeAll(r);
            superseded_.append(r);
        };
        if (asked_.isValid())
            supersede(asked_);
        // What the toolkit asked of the window system, where it is not the
        // window's geometry (a window's size that it tells the window
        // system only when it shows).
        if (reported() != now)
            supersede(reported());
        superseded_.removeAll(now);
        while (superseded_.size() > kSupersededKept)
            superseded_.removeFirst();
        if (reported() != now)
            remember(reported());
        remember(now);
        asked_ = now;
        putBacks_ = kPutBacks;
    }

    // Whether the window system's report of where the window stands (`now`,
    // being taken by the toolkit) is a late answer: the window at a place and
    // size the program gave it before it gave it the present ones.  On
    // X11 the window manager answers each request in turn, the toolkit
    // takes each answer for the window's geometry, and the window's next
    // request (a new size) goes out from there: the window would end where
    // an earlier request put it.  Such a window is put back where the
    // program last put it (a few times at the most: a window manager that
    // keeps it there has the last word).  A report of any other place
    // (the window manager's own, the user's) is the window's place.
    bool answeredLate(const QRect& now)
    {
        if (!window_->isVisible())
            return false;
        if (!asked_.isValid()) {
            // The window manager put it at a place of its own while a request
            // of the program's was still unanswered (icewm keeps a window
            // that grows past the screen's edge inside, as the program moves
            // it there too).  A report of what the program asked last, or of
            // what it asked before, answers those requests: the program's
            // place holds again, and an answer to an earlier request is late.
            const bool askedThen =
                released_.isValid() && (now == released_ || releasedSuperseded_.contains(now));
            if (!askedThen)
                return false;
            asked_ = std::exchange(released_, QRect());
            superseded_ = std::exchange(releasedSuperseded_, {});
            putBacks_ = kPutBacks;
        }
        if (now == asked_)
            return false;
        const auto askedBefore = [this](auto same) {
            return std::any_of(superseded_.cbegin(), superseded_.cend(), same);
        };
        const bool place = now.topLeft() == asked_.topLeft() ||
                           askedBefore([&now](const QRect& r) { return r.topLeft() == now.topLeft(); });
        const bool size = now.size() == asked_.size() ||
                          askedBefore([&now](const QRect& r) { return r.size() == now.size(); });
        if (!place || !size || putBacks_ <= 0) {
            // Where the window manager (or the user) put it: the program
            // holds no place against it until it changes the window again.
            // While the window opens, the answers to the toolkit's requests
            // and the program's may still come after it: they are looked
            // for then.
            released_ = asked_;
            releasedSuperseded_ = superseded_;
            asked_ = QRect();
            if (!opening_)
                superseded_.clear();
            return false;
        }
        --putBacks_;
        const bool moved = window_->testAttribute(Qt::WA_Moved);
        movingSelf_ = true;
        // Back to what was asked last (nothing new is asked by that); a
        // move the program makes meanwhile (an opening window going to its
        // place) is asked as any other, and its late answer looked for.
        if (window_->geometry() != asked_)
            window_->setGeometry(asked_);
        else if (QWindow* h = window_->windowHandle())
            h->setGeometry(asked_);  // the toolkit takes the report next
        movingSelf_ = false;
        window_->setAttribute(Qt::WA_Moved, moved);
        return true;
    }

    // Keeps a geometry the program asked for the shown window (the latest
    // last).
    void remember(const QRect& r)
    {
        askedShowing_.removeAll(r);
        askedShowing_.append(r);
        while (askedShowing_.size() > kAskedKept)
            askedShowing_.removeFirst();
    }

    // Whether the window system tells the window a place and size the
    // program asked for it before the ones it asked last: a late report of
    // an earlier request of the program's (openbox, busy as the program
    // starts, tells a window each request it took only once it has shown
    // the window, in their order).  Such a report tells nothing of where
    // the window stands, and the window is not moved for it (once it is
    // on the screen the toolkit's next report, or answeredLate's putting
    // back, tells where it is).  A report of a size the program never
    // asked (the user's) is the window's own.
    bool toldEarlier(const QRect& r) const
    {
        return window_->isVisible() && askedShowing_.size() > 1 && askedShowing_.last() != r &&
               askedShowing_.contains(r);
    }

    // Where the window system last told the window stands: the platform
    // window's geometry, which the toolkit takes for the window's in the
    // Resize and Move events that follow the report (a Resize first).
    QRect reported() const
    {
        const QWindow* h = window_->windowHandle();
        return h ? h->geometry() : window_->geometry();
    }

    // Whether a Move event follows a Resize that the window system told:
    // its report has the window elsewhere too.
    bool moveFollows() const { return reported().topLeft() != window_->geometry().topLeft(); }

    // Whether the window manager has told the window's frame.
    bool frameKnown() const { return !toldFrame().isNull(); }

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
        // The toolkit holds a late report of an earlier request for the
        // window's geometry: a move from there would move the window from
        // where it does not stand.
        if (toldEarlier(window_->geometry()))
            return;
        if (opening_) {
            if (!byProgram)
                return;  // a report of the window system's that may be stale
            // The late answer to its frame request is told and not yet
            // judged (see frameToldBeforeShown): the window may be on the
            // screen already, and is not placed with it from here.
            if (askedLate_ && frameKnown() && frameMargins() != placedWith_)
                return;
            if (window_->geometry().topLeft() == placedAt_) {
                toPlace();
                return;
            }
            opening_ = false;
        }
        moveBy(insideBy(window_->geometry().topLeft()));
    }

    // The window manager may tell the frame after the window was placed
    // without it but before the window is on the screen (its answer to the
    // frame request came past the guard, or it frames a window before it
    // maps it): no event of the toolkit's tells it, so it is watched.
    void watchFrame()
    {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == frameWatched_)
            return;
        frameWatched_ = handle;
        WatchFrameTold(handle, this, [this] { frameToldBeforeShown(); });
    }

    // An opening window that still stands where it was put goes to its place
    // with the frame told, before the window manager maps it: one that
    // catches up with the program's requests before it shows a new window
    // (metacity shows one from its idle time) shows it there, once.  The
    // late answer to its frame request (past the guard) comes after the
    // program asked for the window to be shown: a window manager that takes
    // its requests in turn (openbox, icewm) shows the window before it sees
    // a move made now, which would make the window hop once it is on the
    // screen.  So the window goes to its place only where the window manager
    // has not shown it once it has dealt with that request; else, or where
    // that cannot be told, it stays where it was shown (kept on the screen).
    void frameToldBeforeShown()
    {
        QWindow* h = window_->windowHandle();
        if (!h || h->isExposed() || !window_->isVisible() || showing_ || !opening_ ||
            window_->geometry().topLeft() != placedAt_)
            return;
        if (frameMargins() == placedWith_)
            return;
        if (std::exchange(askedLate_, false) && ShownByManager(h).value_or(true)) {
            opening_ = false;
            return;
        }
        fit();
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

void ForgetWindowFrames()
{
    lastFrame() = QMargins();
    kindFrames().clear();
    frameAsked() = FrameAsked::Not;
    lateAnswers() = 0;
}

void placeWindow(QWidget* window, WindowPlace place)
{
    if (window && window->isWindow())
        ScreenFit::attach(window)->setPlace(place);
}

}  // namespace zr

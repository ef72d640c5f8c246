// Windows on the screen: a window whose client size is fixed by its design
// opens inside its screen's available area and stays inside it as it grows;
// a design larger than the room the screen leaves scrolls inside a window
// that fits, its controls unchanged: places, visibility, Tab order.
#include "platform/WindowPlace.h"
#include "tests/support/PlaceFixtures.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A dialog placed by hand: a row of buttons across its design's bottom,
// the third one hidden, and a text box at the top left.
struct PlacedDialog {
    QDialog dialog;
    QLineEdit* box = nullptr;
    std::vector<QPushButton*> buttons;
    std::vector<QRect> places;

    explicit PlacedDialog(QSize design)
    {
        zr::fixClientSize(&dialog, design);
        box = new QLineEdit(&dialog);
        box->setObjectName("box");
        box->setGeometry(10, 10, 120, 24);
        for (int i = 0; i < 5; ++i) {
            auto* b = new QPushButton(QString("b%1").arg(i), &dialog);
            b->setObjectName(QString("b%1").arg(i));
            b->setGeometry(10 + i * (design.width() - 120) / 4, design.height() - 40, 100, 30);
            buttons.push_back(b);
        }
        buttons[2]->hide();
        for (QWidget* w : controls())
            places.push_back(w->geometry());
    }

    std::vector<QWidget*> controls() const
    {
        std::vector<QWidget*> all{box};
        all.insert(all.end(), buttons.begin(), buttons.end());
        return all;
    }

    bool show()
    {
        dialog.show();
        // Active, so that keys reach it (under a window manager too).
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }

    QScrollArea* area() const { return dialog.findChild<QScrollArea*>(); }

    // The names of the widgets that Tab visits from the text box, in order.
    QStringList tabOrder()
    {
        box->setFocus();
        QStringList order{box->objectName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        return order;
    }
};

// Where a control shows on the screen, cut by the widgets it lies in.
QRect seen(const QWidget* w)
{
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return r;
}

}  // namespace

TEST(ScreenFit, ADesignThatFitsIsTheWindowAndNothingScrolls)
{
    PlacedDialog d(QSize(600, 400));
    ASSERT_TRUE(d.show());
    EXPECT_EQ(d.dialog.size(), QSize(600, 400));
    EXPECT_EQ(d.area(), nullptr);
    EXPECT_TRUE(available().contains(placetest::frameRectOf(d.dialog)));
    for (std::size_t i = 0; i < d.places.size(); ++i) {
        EXPECT_EQ(d.controls()[i]->parentWidget(), &d.dialog);
        EXPECT_EQ(d.controls()[i]->geometry(), d.places[i]);
    }
    EXPECT_EQ(d.tabOrder(), QStringList({"box", "b0", "b1", "b3", "b4", "box"}));
}

TEST(ScreenFit, ADesignWiderAndTallerThanTheScreenScrollsInAWindowInsideIt)
{
    const QSize design = available().size() + QSize(400, 300);
    PlacedDialog d(design);
    ASSERT_TRUE(d.show());

    EXPECT_TRUE(available().contains(placetest::frameRectOf(d.dialog))) << "the frame runs off the screen";
    QScrollArea* area = d.area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->geometry(), d.dialog.rect());
    EXPECT_EQ(area->widget()->size(), design);
    // Every control keeps its place (in the content), whether it shows.
    for (std::size_t i = 0; i < d.places.size(); ++i) {
        QWidget* w = d.controls()[i];
        EXPECT_EQ(w->parentWidget(), area->widget()) << w->objectName().toStdString();
        EXPECT_EQ(w->geometry(), d.places[i]) << w->objectName().toStdString();
        EXPECT_EQ(w->isVisible(), i != 3) << w->objectName().toStdString();
    }
    // Tab goes the way it went, and scrolls to the control it reaches.
    EXPECT_EQ(d.tabOrder(), QStringList({"box", "b0", "b1", "b3", "b4", "box"}));
    d.box->setFocus();
    for (QWidget* w : {static_cast<QWidget*>(d.buttons[4]), static_cast<QWidget*>(d.box)}) {
        while (QApplication::focusWidget() != w)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(seen(w), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))
            << w->objectName().toStdString() << " is out of sight";
    }
}

TEST(ScreenFit, AWindowThatGrowsMovesLeftAsFarAsItNeedsAndScrollsOnlyWhileItMust)
{
    PlacedDialog d(QSize(400, 300));
    ASSERT_TRUE(d.show());
    const QRect avail = available();
    // Near the right edge, as a narrow dialog centred over a main window
    // that stands there.
    ASSERT_TRUE(placetest::moveFrameTo(d.dialog, QPoint(avail.right() - 500, avail.top() + 100)));
    const int top = placetest::frameRectOf(d.dialog).top();

    // Under a window manager each check waits for its answer (the window
    // at its size and place), a guard of some seconds at most.
    zr::fixClientWidth(&d.dialog, 900);
    placetest::waitFor([&] {
        return d.dialog.width() == 900 && placetest::frameRectOf(d.dialog).right() == avail.right();
    });
    EXPECT_EQ(d.dialog.width(), 900);
    EXPECT_EQ(placetest::frameRectOf(d.dialog).right(), avail.right()) << "not moved, or moved further than it needs";
    EXPECT_EQ(placetest::frameRectOf(d.dialog).top(), top);
    EXPECT_EQ(d.area(), nullptr) << "it fits: nothing scrolls";

    // Wider than the screen: inside it, scrolling; narrow again: the
    // content shows whole, with no scroll bar.
    zr::fixClientWidth(&d.dialog, avail.width() + 200);
    placetest::waitFor([&] { return avail.contains(placetest::frameRectOf(d.dialog)); });
    EXPECT_TRUE(avail.contains(placetest::frameRectOf(d.dialog)));
    ASSERT_NE(d.area(), nullptr);
    EXPECT_TRUE(d.area()->horizontalScrollBar()->isVisible());
    zr::fixClientWidth(&d.dialog, 400);
    placetest::waitFor([&] { return d.dialog.size() == QSize(400, 300); });
    EXPECT_EQ(d.dialog.size(), QSize(400, 300));
    EXPECT_EQ(d.area()->viewport()->size(), QSize(400, 300));
    EXPECT_FALSE(d.area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(d.area()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(avail.contains(placetest::frameRectOf(d.dialog)));
}

// ---- Where a window opens: the toolkit's place (a dialog over its owner, a
// window where the platform puts a new one) or its own rule (centred over
// its owner, centred on the screen), then moved only as far as the screen
// needs, with the frame the window manager gives it.

namespace {

using placetest::waitPlaced;

// The owner: a window placed in twips that the test puts where a user
// might drag it, even partly off the screen.
struct Owner {
    QWidget window{nullptr, Qt::Window};

    Owner()
    {
        window.setObjectName("owner");
        zr::fixClientSize(&window, QSize(600, 400));
    }

    bool showAt(const char* where)
    {
        window.show();
        if (!placetest::waitShown(window))
            return false;
        const QRect avail = available();
        const QSize f = placetest::frameRectOf(window).size();
        const QString w = QString::fromLatin1(where);
        QPoint at = avail.center() - QPoint(f.width() / 2, f.height() / 2);
        if (w == "off the right bottom")
            at = avail.bottomRight() - QPoint(f.width() / 3, f.height() / 3);
        else if (w == "off the left top")
            at = avail.topLeft() - QPoint(f.width() * 2 / 3, f.height() * 2 / 3);
        else if (w == "at the right edge")
            at = QPoint(avail.right() + 1 - f.width(), avail.top() + 100);
        return placetest::moveFrameTo(window, at);
    }
};

// A dialog of the design size `design` over the owner.
std::unique_ptr<QDialog> dialogOver(QWidget& owner, QSize design, std::optional<zr::WindowPlace> place)
{
    auto d = std::make_unique<QDialog>(&owner);
    d->setObjectName("dialog");
    zr::fixClientSize(d.get(), design);
    if (place)
        zr::placeWindow(d.get(), *place);
    return d;
}

// Where the toolkit puts a dialog of this size over the owner: a twin that
// nothing places but Qt, shown there (as often as the dialog, since Qt may
// place a dialog shown again otherwise than a new one) and hidden again.
QRect toolkitPlace(QDialog& twin)
{
    twin.show();
    placetest::waitShown(twin);
    const QRect r = twin.geometry();
    twin.hide();
    return r;
}

const char* const OwnerPlaces[] = {"in the middle", "off the right bottom", "off the left top"};

// A dialog of 300 by 200 px over an owner at the screen's right edge, shown
// clear of the edge; nothing where it did not show.
std::unique_ptr<QDialog> dialogNearTheRightEdge(Owner& owner)
{
    if (!owner.showAt("at the right edge"))
        return nullptr;
    auto d = dialogOver(owner.window, QSize(300, 200), std::nullopt);
    d->show();
    if (!placetest::waitShown(*d))
        return nullptr;
    return d;
}

}  // namespace

TEST(WindowPlace, ADialogOpensWhereTheToolkitPutsItOverItsOwnerAndMovesOnlyAsFarAsTheScreenNeeds)
{
    for (const char* where : OwnerPlaces) {
        SCOPED_TRACE(where);
        Owner owner;
        ASSERT_TRUE(owner.showAt(where));
        const QSize design(300, 200);
        QDialog twin(&owner.window);
        twin.setFixedSize(design);
        const QRect first = toolkitPlace(twin);
        auto d = dialogOver(owner.window, design, std::nullopt);
        d->show();
        ASSERT_TRUE(placetest::waitShown(*d));
        // Under a window manager the toolkit places a dialog by its client
        // or by its frame, as the window is framed yet or not.
        const QPoint slack = placetest::underWindowManager() ? placetest::toolkitSlack(*d) : QPoint();
        EXPECT_EQ(waitPlaced(*d, first, slack), "") << "the twin stood at " << placetest::text(first).toStdString();

        // Shown again over the owner at another place: there.
        d->hide();
        ASSERT_TRUE(owner.showAt("in the middle"));
        const QRect again = toolkitPlace(twin);
        d->show();
        ASSERT_TRUE(placetest::waitShown(*d));
        EXPECT_EQ(waitPlaced(*d, again, slack), "") << "shown again";
    }
}

TEST(WindowPlace, AWindowWithARuleOpensCentredOverItsOwnerOrOnTheScreenAndInsideIt)
{
    struct Case {
        zr::WindowPlace place;
        const char* name;
    } const cases[] = {
        {zr::WindowPlace::CentredOnOwner, "centred on its owner"},
        {zr::WindowPlace::CentredOnScreen, "centred on the screen"},
    };
    for (const Case& c : cases) {
        for (const char* where : OwnerPlaces) {
            SCOPED_TRACE(std::string(c.name) + ", owner " + where);
            Owner owner;
            ASSERT_TRUE(owner.showAt(where));
            // Larger than its owner one way: centred over an owner in the
            // middle, it still fits.
            auto d = dialogOver(owner.window, QSize(700, 300), c.place);
            d->show();
            ASSERT_TRUE(placetest::waitShown(*d));
            const QRect wanted = c.place == zr::WindowPlace::CentredOnOwner
                                     ? placetest::centredOver(owner.window, d->size())
                                     : placetest::centredOn(available(), d->size(), placetest::frameOf(*d));
            EXPECT_EQ(waitPlaced(*d, wanted), "");

            // Shown again after its owner moved: where it was.
            const QRect was = d->geometry();
            d->hide();
            ASSERT_TRUE(owner.showAt(where == OwnerPlaces[0] ? OwnerPlaces[1] : OwnerPlaces[0]));
            d->show();
            ASSERT_TRUE(placetest::waitShown(*d));
            EXPECT_EQ(waitPlaced(*d, was), "") << "shown again";
        }
    }
}

TEST(WindowPlace, AWindowThePlatformPlacesStandsWhereItPutsANewWindow)
{
    // Where the platform puts a new window of this size, with nothing
    // placing it.
    QRect platform;
    {
        QWidget twin(nullptr, Qt::Window);
        twin.setFixedSize(500, 300);
        twin.show();
        ASSERT_TRUE(placetest::waitShown(twin));
        platform = twin.geometry();
    }
    QWidget w(nullptr, Qt::Window);
    zr::fixClientSize(&w, QSize(500, 300));
    w.show();
    ASSERT_TRUE(placetest::waitShown(w));
    EXPECT_EQ(waitPlaced(w, platform), "");
}

TEST(WindowPlace, ADialogWidenedAtTheScreensEdgeMovesLeftExactlyAsFarAsTheEdgeNeeds)
{
    Owner owner;
    auto d = dialogNearTheRightEdge(owner);
    ASSERT_NE(d, nullptr);
    const QRect opened = placetest::frameRectOf(*d);
    const QRect avail = available();
    ASSERT_LT(opened.right(), avail.right()) << "it opens clear of the edge";

    // Wider, still clear of the edge: it stays.  Each check waits for the
    // window manager's answer (the window at its new size).
    const QPoint client = d->geometry().topLeft();
    const int room = avail.right() - opened.right();
    zr::fixClientWidth(d.get(), 300 + room);
    placetest::waitFor([&] { return d->width() == 300 + room; });
    EXPECT_EQ(waitPlaced(*d, QRect(client, QSize(300 + room, 200))), "");
    EXPECT_EQ(placetest::frameRectOf(*d).topLeft(), opened.topLeft()) << "it moved though it fits";
    // Wider by 150 more: exactly 150 to the left, at the same height.
    zr::fixClientWidth(d.get(), 450 + room);
    placetest::waitFor([&] { return d->width() == 450 + room; });
    EXPECT_EQ(waitPlaced(*d, QRect(client - QPoint(150, 0), QSize(450 + room, 200))), "");
    EXPECT_EQ(placetest::frameRectOf(*d).right(), avail.right());
    EXPECT_EQ(placetest::frameRectOf(*d).topLeft(), opened.topLeft() - QPoint(150, 0));
    // Narrow again: it stays where it is.
    zr::fixClientWidth(d.get(), 300);
    placetest::waitFor([&] { return d->width() == 300; });
    EXPECT_EQ(waitPlaced(*d, QRect(client - QPoint(150, 0), QSize(300, 200))), "");
    EXPECT_EQ(placetest::frameRectOf(*d).topLeft(), opened.topLeft() - QPoint(150, 0));
}

// The window manager answers each request to move or size a window in turn,
// and on a busy machine its answer to an earlier one may come after the
// program has moved the window on: the window stays where the program last
// put it, also when it is sized again at once (a late answer taken for its
// place would send it back there).  A place the window manager chooses
// itself is the window's place.  (Under a window manager only: the test
// tells the window as its window manager would.)
TEST(WindowPlace, ALateAnswerOfTheWindowManagerLeavesTheWindowWhereTheProgramPutIt)
{
    Owner owner;
    auto d = dialogNearTheRightEdge(owner);
    ASSERT_NE(d, nullptr);
    const QRect avail = available();
    const QPoint client = d->geometry().topLeft();
    const int room = avail.right() - placetest::frameRectOf(*d).right();
    ASSERT_GT(room, 0) << "it opens clear of the edge";

    // Wider than the room: it moves 150 px left.
    zr::fixClientWidth(d.get(), 450 + room);
    placetest::waitFor([&] { return d->width() == 450 + room; });
    const QRect moved(client - QPoint(150, 0), QSize(450 + room, 200));
    ASSERT_EQ(waitPlaced(*d, moved), "");
    // The answer to its widening (before it moved) comes now; the dialog is
    // narrowed again at once.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no window manager to answer late";
    ASSERT_TRUE(placetest::tellGeometry(*d, QRect(client, QSize(450 + room, 200))));
    // Where the program put it, once the window manager's own answers are
    // in (icewm, on a busy machine, answers the widening past the edge with
    // a place of its own first, and the move after it).
    EXPECT_EQ(waitPlaced(*d, moved), "") << "the late answer taken for its place";
    zr::fixClientWidth(d.get(), 300);
    placetest::waitFor([&] { return d->width() == 300; });
    EXPECT_EQ(waitPlaced(*d, QRect(moved.topLeft(), QSize(300, 200))), "");

    // A place of the window manager's own (the user's, a pager's): there.
    const QPoint chosen = moved.topLeft() + QPoint(-40, 30);
    EXPECT_TRUE(placetest::managerMoves(*d, chosen)) << "it stands at " << placetest::text(d->geometry()).toStdString();
}

// A dialog centred on the screen, the first of its kind, shown after a
// window of another kind (one the user may size, which openbox gives a grip
// along its bottom edge): it is placed with its own frame before it shows,
// and does not move once its frame is told.
TEST(WindowPlace, ADialogCentredOnTheScreenShowsWithItsOwnFrameAndStaysThere)
{
    zr::ForgetWindowFrames();
    QWidget main(nullptr, Qt::Window);
    main.setObjectName("main");
    main.resize(600, 400);
    zr::placeWindow(&main, zr::WindowPlace::CentredOnScreen);
    main.show();
    ASSERT_TRUE(placetest::waitShown(main));

    auto d = dialogOver(main, QSize(346, 489), zr::WindowPlace::CentredOnScreen);
    d->show();
    const QRect shownAt = d->geometry();
    ASSERT_TRUE(placetest::waitShown(*d));
    const QRect wanted = placetest::centredOn(available(), d->size(), placetest::frameOf(*d));
    EXPECT_EQ(waitPlaced(*d, wanted), "");
    EXPECT_EQ(placetest::text(shownAt), placetest::text(d->geometry())) << "where it showed, and where it went";
}

// On X11 the toolkit takes a window's frame from the window tree until the
// window manager has framed the window: the window itself against the size
// it last heard of.  After a late answer of the window manager to an
// earlier size, that is a "frame" as large as the difference on the right
// and bottom.  A dialog over an owner at the screen's bottom right, its
// kind's frame known, told such an answer before it shows: it opens at its
// place with its kind's frame, and another of its kind after it too.
// (Under a window manager only: the test tells the answer.)
TEST(WindowPlace, AnEarlierSizeToldBeforeTheWindowIsFramedIsNoFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no window manager to answer late";
    Owner owner;
    ASSERT_TRUE(owner.showAt("off the right bottom"));
    const QSize design(300, 200);
    const auto placeOf = [&](const QDialog& d) {
        return placetest::movedInside(placetest::centredOver(owner.window, design), placetest::frameOf(d), available());
    };
    {
        // The kind's frame, told by the window manager.
        auto first = dialogOver(owner.window, design, zr::WindowPlace::CentredOnOwner);
        first->show();
        ASSERT_TRUE(placetest::waitShown(*first));
        ASSERT_EQ(waitPlaced(*first, placetest::centredOver(owner.window, design)), "");
    }
    for (const char* which : {"told an earlier size", "the next of its kind"}) {
        SCOPED_TRACE(which);
        auto d = dialogOver(owner.window, design, zr::WindowPlace::CentredOnOwner);
        d->winId();
        if (std::string(which) == "told an earlier size") {
            ASSERT_TRUE(placetest::tellGeometry(*d, QRect(QPoint(), QSize(100, 30))));
        }
        d->show();
        const QRect shownAt = d->geometry();
        ASSERT_TRUE(placetest::waitShown(*d));
        EXPECT_EQ(waitPlaced(*d, placetest::centredOver(owner.window, design)), "");
        EXPECT_EQ(placetest::text(shownAt), placetest::text(placeOf(*d))) << "where it showed";
    }
}

// Windows on the screen: a window whose client size is fixed by its design
// opens inside its screen's available area and stays inside it as it grows;
// a design larger than the room the screen leaves scrolls inside a window
// that fits, its controls unchanged: places, visibility, Tab order.
#include "platform/Twips.h"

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
        return QTest::qWaitForWindowExposed(&dialog);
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
    EXPECT_TRUE(available().contains(d.dialog.frameGeometry()));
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

    EXPECT_TRUE(available().contains(d.dialog.frameGeometry())) << "the frame runs off the screen";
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
    d.dialog.move(avail.right() - 500, avail.top() + 100);
    QTest::qWait(0);
    const int top = d.dialog.frameGeometry().top();

    zr::fixClientWidth(&d.dialog, 900);
    QTest::qWait(0);
    EXPECT_EQ(d.dialog.width(), 900);
    EXPECT_EQ(d.dialog.frameGeometry().right(), avail.right()) << "not moved, or moved further than it needs";
    EXPECT_EQ(d.dialog.frameGeometry().top(), top);
    EXPECT_EQ(d.area(), nullptr) << "it fits: nothing scrolls";

    // Wider than the screen: inside it, scrolling; narrow again: the
    // content shows whole, with no scroll bar.
    zr::fixClientWidth(&d.dialog, avail.width() + 200);
    QTest::qWait(0);
    EXPECT_TRUE(avail.contains(d.dialog.frameGeometry()));
    ASSERT_NE(d.area(), nullptr);
    EXPECT_TRUE(d.area()->horizontalScrollBar()->isVisible());
    zr::fixClientWidth(&d.dialog, 400);
    QTest::qWait(0);
    EXPECT_EQ(d.dialog.size(), QSize(400, 300));
    EXPECT_EQ(d.area()->viewport()->size(), QSize(400, 300));
    EXPECT_FALSE(d.area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(d.area()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(avail.contains(d.dialog.frameGeometry()));
}

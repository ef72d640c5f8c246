// A window repaints while a handler waits for the bus, and no input runs a
// handler in the middle of the exchange: a click queued meanwhile is handled
// once the exchange has ended.
#include "link/Link.h"
#include "tests/support/SimFixtures.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void postClick(QWidget* w)
{
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace

TEST(RepaintDuringRead, WindowPaintsButTakesNoInputWhileAChainedReadWaits)
{
    simtest::SimHost sim;
    sim.add("6417", 1).setLateReply(1000);
    sim.port().open();

    QDialog window;
    auto* status = new QLabel("idle", &window);
    status->setGeometry(10, 10, 200, 20);
    auto* run = new QPushButton("Run", &window);
    run->setGeometry(10, 40, 80, 25);
    auto* other = new QPushButton("Other", &window);
    other->setGeometry(100, 40, 80, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    PaintCounter counter;
    status->installEventFilter(&counter);
    bool inExchange = false;
    int paintsDuringExchange = 0;
    int otherClicks = 0;
    int otherClicksDuringExchange = 0;
    QStringList replies;
    QObject::connect(other, &QPushButton::clicked, [&] {
        ++otherClicks;
        if (inExchange)
            ++otherClicksDuringExchange;
    });
    QObject::connect(run, &QPushButton::clicked, [&] {
        inExchange = true;
        postClick(other);  // the user clicks while the module is asked
        const int before = counter.paints;
        for (const char* step : {"reading name", "reading protocol"}) {
            status->setText(step);
            replies << zr::Exchange(sim.port(), QString("$01") + (replies.isEmpty() ? "M" : "P"), false, 5000);
        }
        paintsDuringExchange = counter.paints - before;
        inExchange = false;
    });

    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(replies, (QStringList{"!016417\r", "!010\r"}));
    EXPECT_GE(paintsDuringExchange, 2);  // each step's text was painted while its read waited
    EXPECT_EQ(otherClicksDuringExchange, 0);
    EXPECT_EQ(otherClicks, 0);
    // Handled once events are processed again.
    QTRY_COMPARE_WITH_TIMEOUT(otherClicks, 1, zrtest::kGuardMs);
    EXPECT_EQ(otherClicksDuringExchange, 0);
}

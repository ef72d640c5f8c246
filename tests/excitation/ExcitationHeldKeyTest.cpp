// A held arrow key (a spun wheel, clicks on the track) on the excitation slider of a module
// that answers 100 ms late: the repeats that queue up while a write is in
// flight only move the slider; once the reply is in, one write of the
// voltage shown follows, and the window takes a click in between.  The bus
// runs on the program's own waits, so the verdict does not hang on the
// machine's speed.
#include "tests/alarm/AlarmBench.h"
#include "tests/support/SliderFixtures.h"

#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

using namespace alarmtest;

namespace {

// An excitation module that lets the test act when a command reaches it.
using Watched = simtest::Watched<sim::ExcitationModule>;

void postKey(QWidget* w, Qt::Key key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), true));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true));
}

void postWheel(QWidget* w, int notches)
{
    const QPointF at(w->rect().center());
    QCoreApplication::postEvent(w, new QWheelEvent(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                                                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
}

void postClick(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                                                       type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                                                       Qt::NoModifier));
}

TEST(ExcitationHeldKey, RepeatsQueuedBehindAWriteMergeIntoOneWriteOfTheValueShown)
{
    struct Way {
        const char* what;
        std::function<void(QSlider*)> burst;  // what queues up while the first write is in flight
        int shown;                             // where the slider stands once it is taken
    } ways[] = {
        {"arrow keys",
         [](QSlider* s) {
             for (int i = 0; i < 30; ++i)
                 postKey(s, Qt::Key_Right);
             for (int i = 0; i < 3; ++i)
                 postKey(s, Qt::Key_Left);
         },
         7},
        {"wheel",
         [](QSlider* s) {
             for (int i = 0; i < 30; ++i)
                 postWheel(s, 1);
             for (int i = 0; i < 3; ++i)
                 postWheel(s, -1);
         },
         7},
        {"clicks on the track",
         [](QSlider* s) {
             const Qt::MouseButton step = slidertest::stepButton(*s);
             for (int i = 0; i < 30; ++i)
                 postClick(s, slidertest::pointOf(*s, 9), step != Qt::NoButton ? step : slidertest::jumpButton(*s));
         },
         9},
    };
    for (const QString& model : {QString("6416P"), QString("6416")}) {
        for (const Way& way : ways) {
            SCOPED_TRACE((model + ", " + way.what).toStdString());
            Bench b;
            simtest::WaitsMoveTheBus clock(b.sim.bus);
            auto& m = b.sim.bus.add(
                std::make_unique<Watched>(sim::ModuleSetup{model, 1, 9600, false, 0}, model == "6416P" ? 1 : 2));
            m.setExcitation(5);
            m.setInput(false);
            m.setReading(5);
            b.sim.select(m);
            auto d = openAlarm(b, model, true);

            // The panel is read, then Stop Detect: it stays open without polls.
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{passes(*d, 1), [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
            auto* slider = child<QSlider>(*d, "Slider1");
            auto* tabs = child<QTabWidget>(*d, "SSTab1");
            ASSERT_TRUE(slider->isEnabled());
            ASSERT_EQ(slider->value(), 5);
            ASSERT_EQ(tabs->currentIndex(), 0);

            m.setLateReply(100);
            b.sim.port().clearTranscript();
            QStringList writes;
            QList<int> tabAtWrite;
            m.onCommand = [&](const QString& t) {
                if (!t.startsWith("$017"))
                    return;
                writes << t;
                tabAtWrite << tabs->currentIndex();
                if (writes.size() == 1) {
                    // While this write waits for its reply: the held key's
                    // repeats, then a click on the "Digital I/O" tab.
                    way.burst(slider);
                    postClick(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
                }
            };
            // The first step: one arrow key.
            QTest::keyClick(slider, Qt::Key_Right);
            for (int i = 0; i < 100; ++i)
                QCoreApplication::processEvents();

            const QString shown = zr::excitation::voltageText(slider->value());
            EXPECT_EQ(slider->value(), way.shown);
            EXPECT_EQ(writes, (QStringList{"$017+06.000", "$017" + shown}));
            EXPECT_EQ(b.sim.port().transcript(), frames({"$017+06.000", "$017" + shown}));
            EXPECT_EQ(tabAtWrite, (QList<int>{0, 1}));
            EXPECT_EQ(text(*d, "lblAO"), shown);
            EXPECT_EQ(m.excitation(), double(slider->value()));
            m.onCommand = nullptr;
            dlgtest::click(*d, "cmdextralexit");
            dlgtest::click(*d, "cmdexit");
        }
    }
}

}  // namespace

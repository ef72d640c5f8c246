// A narrow digital dialog hides its Extend panel: no control the window's
// edge cuts off takes the focus or a key.  One walk of the focus chain, Tab
// all the way round and Shift+Tab all the way back, in every dialog of the
// digital design, before the panel was ever opened and after Close extend;
// Space at each stop sends nothing.
#include "DioShownWrites.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>

using namespace dioshown;

namespace {

QString nameOf(const QWidget* w)
{
    if (!w)
        return "(none)";
    QString name = w->objectName();
    if (name.isEmpty() && w->parentWidget())
        name = w->parentWidget()->objectName() + "/" + w->metaObject()->className();
    return name;
}

// The narrow window's own commands: Space on them leaves the narrow window
// (Extend Control) or ends the dialog (Setting, Exit).
bool leavesTheWindow(const QWidget* w)
{
    const QString n = w->objectName();
    return n == "cmdControl" || n == "cmdset" || n == "cmdexit";
}

struct Walk {
    QStringList stops;    // every focus stop, in order
    QStringList outside;  // stops not wholly inside the window
    int length = 0;       // stops until the focus came back
};

// Moves the focus by `key` until it comes back to where it started (at
// most 100 stops), pressing Space at each stop unless it leaves the window
// or opens a list.
Walk walk(QDialog& d, Qt::Key key, Qt::KeyboardModifiers mods)
{
    Walk out;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 100; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from)
            break;
        QTest::keyClick(from, key, mods);
        QWidget* w = QApplication::focusWidget();
        if (!w)
            break;
        out.stops << nameOf(w);
        const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
        if (!w->isVisible() || !d.rect().contains(r))
            out.outside << nameOf(w);
        if (!leavesTheWindow(w) && !qobject_cast<QComboBox*>(w))
            QTest::keyClick(w, Qt::Key_Space);
        if (QApplication::focusWidget() != w)
            w->setFocus(Qt::OtherFocusReason);  // a key that moved the focus: walk on from the stop
        if (w == start) {
            out.length = i + 1;
            break;
        }
    }
    return out;
}

template <class Bench>
void checkNarrowWalk(const QString& model)
{
    for (const bool afterPanel : {false, true}) {
        SCOPED_TRACE((model + (afterPanel ? ", after Close extend" : ", panel never opened")).toStdString());
        Bench b;
        auto& m = b.add(model);
        m.setOutputState(0x05);
        m.setPowerOnValue(0x01);
        auto& d = b.open();
        if (afterPanel)
            b.extend({[&] { dlgtest::click(d, "cmdextralexit"); }});
        const int narrow = d.width();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        child<QWidget>(d, "txtname(0)")->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return QApplication::focusWidget() == child<QWidget>(d, "txtname(0)"); }));
        b.sim.port().clearTranscript();
        const int powerOn = m.powerOnValue();
        const Walk forth = walk(d, Qt::Key_Tab, Qt::NoModifier);
        const Walk back = walk(d, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_GT(forth.length, 0) << "the focus never came back: " << forth.stops.join(" ").toStdString();
        EXPECT_GT(back.length, 0) << "the focus never came back: " << back.stops.join(" ").toStdString();
        EXPECT_EQ(forth.outside, QStringList{}) << forth.stops.join(" ").toStdString();
        EXPECT_EQ(back.outside, QStringList{}) << back.stops.join(" ").toStdString();
        EXPECT_EQ(b.transcript(), QStringList{});
        EXPECT_EQ(m.powerOnValue(), powerOn);
        EXPECT_EQ(d.width(), narrow);
        EXPECT_FALSE(d.isClosing());
    }
}

TEST(DioNarrowFocus, NoHiddenControlTakesTheFocusOrAKey)
{
    checkNarrowWalk<DesignBench<zr::DIOsetup, sim::DigitalModule>>("6444");
    checkNarrowWalk<DesignBench<zr::DIOsetup, sim::DigitalModule>>("6450");
    checkNarrowWalk<DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>>("6455");
    checkNarrowWalk<DesignBench<zr::ZR645155setup, sim::DigitalLogicModule>>("6451");
    checkNarrowWalk<DesignBench<zr::ZR6450Hsetup, sim::Digital8Module>>("6450H");
    checkNarrowWalk<DesignBench<zr::ZR6465Hsetup, sim::RelayModule>>("6465H");
}

}  // namespace

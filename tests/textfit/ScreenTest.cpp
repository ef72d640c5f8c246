// Every window inside its screen, at its place, every control within reach:
// each module dialog opened as the user opens it (a click on its row of the
// main window), then with its Extend panel open, then after "Close extend",
// on the screen this process runs on.  The tests' main takes the screen's
// size from ZR_TEST_SCREEN ("1024x768"; 1920x1080 when unset); ctest runs
// this table on 1024x768, 1280x800 and 1366x768 for each pairing of the
// desktop's font and Arial's (see TextFitTest.cpp):
//     ZR_TEST_SCREEN=1024x768 ZR_TEST_ARIAL="DejaVu Sans" ./test_textfit --gtest_filter='*OnScreen*'
// and under a window manager (see scripts/wm-run):
//     ZR_TEST_ARIAL="DejaVu Sans" scripts/wm-run 1024x768 ./test_textfit --gtest_filter='*OnScreen*'
//
// With ZR_SCREEN_HOLD set, each dialog is held open for a screenshot (see
// holdForALook).
//
// Checked:
// - The main window opens centred on the screen; the dialog opens over the
//   main window, where the toolkit puts a dialog over its owner (its centre
//   on the owner's, within the frame the toolkit takes for it), moved only
//   as far as the screen needs.
// - Its Extend panel widens it to the right and moves it left exactly as
//   far as the screen's edge needs (at the same height); "Close extend"
//   narrows it again where it stands.
// - Each time, the main window's and the dialog's frames lie inside the
//   screen's available area, and Exit, "Close extend", the last channel's
//   controls and every other control that the design shows are within the
//   user's reach: Tab takes the focus round the window's own focus chain,
//   and each control it reaches shows on the screen whole as it gets the
//   focus (where the controls scroll, the scroll area follows the focus);
//   a control that takes no focus (a lamp, a disabled button) shows once
//   the user has moved the scroll bars to it.
#include "dialogs/common/ModuleDialog.h"
#include "platform/Modal.h"
#include "platform/Twips.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/PlaceFixtures.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One design: the model whose row opens it, and the controls of its last
// channel (or, for a dialog without channels, of the right end of its
// panel).
struct ScreenCase {
    const char* model;
    std::vector<const char*> lastChannel;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.model; }

const ScreenCase Designs[] = {
    {"6417", {"AI(7)", "checkAI(7)"}},
    {"6417M", {"AI(7)", "checkAI(7)"}},
    {"6417H", {"AI(7)", "cmbRANGE(7)", "cmdTypeSet(7)"}},
    {"6418", {"AI(7)", "cmbRANGE(7)", "txtOffset(7)", "cmdOffset(7)"}},
    {"6433", {"AI(2)", "txtOffset(2)", "cmdOffset(2)"}},
    {"6433P", {"AI(2)", "cmbRANGE(2)", "cmdOffset(2)"}},
    {"6436M", {"AI(5)", "txtOffsetO(5)", "cmdOffsetO(5)"}},
    {"6436H", {"AI(5)", "cmbRANGE(5)", "txtOffsetO(5)", "cmdOffsetO(5)"}},
    {"6411", {"optLed(2)", "txtLED", "cmdLEDSET"}},
    {"6412", {"optLed(2)", "txtLED", "cmdLEDSET"}},
    {"6414", {"optLed(2)", "txtLED", "cmdLEDSET"}},
    {"6416P", {"optLed(2)", "txtLED", "cmdLEDSET"}},
    {"6416", {"optLed(2)", "txtLED", "cmdLEDSET"}},
    {"6415", {"AI(5)", "cmbRANGE(5)", "txtOffset(5)", "cmdOffset(5)"}},
    {"6415H", {"AI(5)", "cmbRANGE(5)", "txtOffsetO(5)", "cmdOffsetO(5)"}},
    {"6424", {"Slider(3)", "cmdSafe"}},
    {"6422", {"Slider2", "cmbRANGE(1)", "cmbSlew(1)", "cmdSafe"}},
    {"6424H", {"Slider(3)", "cmbRANGE(3)", "cmbSlew(3)", "optInputEnable(3)", "optInputDisable(3)"}},
    // The digital dialogs number their lamps from the right: channel 0
    // stands last.
    {"6450H", {"imgDIled(0)", "imgDOled(0)", "txtCounter(0)", "cmdDel(0)"}},
    {"6451", {"imgDIled(0)", "txtCounter(0)", "cmdDel(0)", "Command1"}},
    {"6465H", {"imgDOled(0)", "txtCounter(0)", "cmdDel(0)"}},
    {"6460", {"imgDOled(0)", "txtCounter(0)", "cmdDel(0)"}},
    {"7521", {"txtSenddata", "cmdSenddata", "cmbStopbitset"}},
    {"6480D", {"cmdClearcounter1", "cmbCounterGateMode"}},
};

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QRect globalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

// The scroll areas a control lies in, innermost first.
std::vector<QScrollArea*> scrollAreasOf(QWidget* w)
{
    std::vector<QScrollArea*> areas;
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(p))
            areas.push_back(a);
    return areas;
}

// The window's frame against its screen's available area; "" when inside.
QString frameOutside(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return "no screen";
    const QRect avail = screen->availableGeometry();
    const QRect frame = placetest::frameRectOf(window);
    if (avail.contains(frame))
        return {};
    return QString("%1: frame %2,%3 %4x%5 outside the screen's %6,%7 %8x%9")
        .arg(nameOf(&window))
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(avail.x())
        .arg(avail.y())
        .arg(avail.width())
        .arg(avail.height());
}

// The widget that holds a window's controls as its design places them:
// the content they scroll in, a main window's central widget, or the
// window itself.
QWidget* clientOf(QWidget& window)
{
    if (auto* area = window.findChild<QScrollArea*>("clientScroll"); area && area->window() == &window)
        return area->widget();
    if (auto* central = window.findChild<QWidget*>("client"); central && central->window() == &window)
        return central;
    return &window;
}

// A control's rectangle cut by every widget of its window that it lies in,
// from `top` down (`top` excluded; null: the window too), in screen
// coordinates.
QRect cutBelow(const QWidget* w, const QWidget* top)
{
    QRect r = globalRect(w);
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        r &= globalRect(p);
        if (p->isWindow())
            break;
    }
    return r;
}

// Whether a control lies inside the area its window's design shows (what
// the design places beyond it is cut off on purpose, and out of every
// reach).
bool inDesign(QWidget& window, QWidget* w)
{
    QWidget* client = clientOf(window);
    return client->isAncestorOf(w) && client->rect().contains(QRect(w->mapTo(client, QPoint(0, 0)), w->size()));
}

// The user moves an area's scroll bars as little as it takes to show a
// control whole, as far as the area can.
void scrollTo(QScrollArea* area, QWidget* w)
{
    const QRect r(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
    const QRect shown(-area->widget()->pos(), area->viewport()->size());
    auto scroll = [](QScrollBar* bar, int low, int high, int shownLow, int shownHigh, int size) {
        if (high > shownHigh)
            bar->setValue(high - size + 1);
        if (low < shownLow || high - low + 1 > size)
            bar->setValue(low);
    };
    scroll(area->horizontalScrollBar(), r.left(), r.right(), shown.left(), shown.right(), shown.width());
    scroll(area->verticalScrollBar(), r.top(), r.bottom(), shown.top(), shown.bottom(), shown.height());
}

// A control shows on the screen as its design shows it (whole, or as far
// as the frames it lies in show it); "" when it does.
QString notSeen(QWidget& window, QWidget* w)
{
    const QRect designed = cutBelow(w, clientOf(window));
    const QRect avail = w->screen() ? w->screen()->availableGeometry() : QRect();
    const QRect seen = cutBelow(w, nullptr) & avail;
    if (!designed.isEmpty() && seen == designed)
        return {};
    const QRect whole = globalRect(w);
    return QString("%1 at %2,%3 %4x%5: the user sees %6x%7 of its %8x%9")
        .arg(nameOf(w))
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height())
        .arg(seen.width())
        .arg(seen.height())
        .arg(designed.width())
        .arg(designed.height());
}

// A control the user reaches with the mouse: it shows once the scroll bars
// of every area it lies in have moved to it; "" when it does.
QString outOfReach(QWidget& window, QWidget* w)
{
    for (QScrollArea* a : scrollAreasOf(w))
        scrollTo(a, w);
    return notSeen(window, w);
}

bool takesTab(const QWidget* w) { return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); }

// Presses Tab round the window's focus chain once, from where the focus
// is: each control the focus reaches must show on the screen as it gets
// the focus (the scroll area, where the controls scroll, follows it
// alone).  A control that takes Tab for itself (the result grid walks its
// cells) the user leaves by going on to the next control in the chain.
// Returns the controls reached; `out` gets what is wrong.
std::set<QWidget*> tabRound(QWidget& window, QStringList& out)
{
    std::set<QWidget*> reached;
    const int limit = static_cast<int>(window.findChildren<QWidget*>().size()) + 2;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = window.focusWidget();
        QTest::keyClick(from ? from : &window, Qt::Key_Tab);
        QWidget* now = window.focusWidget();
        if (from && now == from) {
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->window() == &window && next->isVisible() && takesTab(next)))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
            now = window.focusWidget();
        }
        if (!now || now == from) {
            out << QString("the focus does not move on from %1").arg(from ? nameOf(from) : QString("the window"));
            break;
        }
        if (!reached.insert(now).second)
            return reached;  // round
        if (inDesign(window, now))
            if (const QString why = notSeen(window, now); !why.isEmpty())
                out << QString("with the focus on it, %1").arg(why);
    }
    return reached;
}


bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QTableView*>(w) || w->inherits("zr::Lamp");
}

// The visible controls of a window that its design shows and the user
// cannot reach, and the named ones that are missing, hidden or out of reach.
QStringList unreachable(QWidget& window, const std::vector<QString>& named)
{
    QStringList out;
    // Where nothing scrolls every control stands where the design puts it;
    // where the controls scroll, the focus leads the way.
    const bool scrolls = window.findChild<QScrollArea*>("clientScroll") != nullptr;
    const std::set<QWidget*> tabbed = scrolls ? tabRound(window, out) : std::set<QWidget*>{};
    auto check = [&](QWidget* w, bool isNamed) {
        if (tabbed.count(w))
            return;  // seen as the focus reached it
        if (scrolls && isNamed && takesTab(w))
            out << QString("%1 is not reached by Tab").arg(nameOf(w));
        else if (const QString why = outOfReach(window, w); !why.isEmpty())
            out << why;
    };
    for (const QString& name : named) {
        auto* w = window.findChild<QWidget*>(name);
        if (!w || !w->isVisible())
            out << QString("%1 is not shown").arg(name);
        else
            check(w, true);
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window)
            continue;  // a window of its own (the dialog over the main window)
        // A list's field, a grid's scroll bars: parts of a control, reached with it.
        if (!w->isVisible() || !isControl(w) || scrollAreasOf(w).size() > 1 || !inDesign(window, w))
            continue;
        check(w, false);
    }
    out.removeDuplicates();
    return out;
}

void expectOnScreen(QWidget& window, const std::vector<QString>& named, const QString& when)
{
    const QString frame = frameOutside(window);
    EXPECT_TRUE(frame.isEmpty()) << when.toStdString() << ": " << frame.toStdString();
    const QStringList bad = unreachable(window, named);
    EXPECT_TRUE(bad.isEmpty()) << when.toStdString() << " (scale " << zr::twipScale() << "), out of reach:\n  "
                               << bad.join("\n  ").toStdString();
}

// The window stands where `wanted` stands, moved inside the screen as far
// as it needs.
void expectPlaced(const QWidget& window, const QRect& wanted, QPoint slack, const QString& when)
{
    const QString problem = placetest::waitPlaced(window, wanted, slack);
    EXPECT_TRUE(problem.isEmpty()) << when.toStdString() << ": " << problem.toStdString();
}

// With ZR_SCREEN_HOLD naming a file, a window is held open for a look (a
// screenshot): the file is made, and the window waits until it is removed
// (at most a minute); a window whose content scrolls is held twice, scrolled
// to its start and to its end.
void holdForALook(QWidget& window)
{
    const QString file = qEnvironmentVariable("ZR_SCREEN_HOLD");
    if (file.isEmpty())
        return;
    auto* area = window.findChild<QScrollArea*>("clientScroll");
    for (const bool end : {false, true}) {
        if (end && (!area || (area->horizontalScrollBar()->maximum() == 0 && area->verticalScrollBar()->maximum() == 0)))
            return;
        if (area) {
            for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
                bar->setValue(end ? bar->maximum() : 0);
        }
        QFile(file).open(QIODevice::WriteOnly);
        dlgtest::pumpUntil([&] { return !QFile::exists(file); }, 60000);
    }
}

class OnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(OnScreen, TheDialogAndItsExtendPanelInsideTheScreenAndEveryControlInReach)
{
    const ScreenCase& c = GetParam();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    if (const QString wanted = qEnvironmentVariable("ZR_TEST_SCREEN"); !wanted.isEmpty()) {
        const QSize size = screen->geometry().size();
        ASSERT_EQ(QString("%1x%2").arg(size.width()).arg(size.height()), wanted) << "the screen asked for";
    }

    mwtest::MainWindowSim w;
    w.useSettings(20);
    w.sim.select(w.sim.add(c.model, 1));
    ASSERT_TRUE(placetest::waitShown(*w.window));
    expectPlaced(*w.window,
                 placetest::centredOn(screen->availableGeometry(), w.window->size(), placetest::frameOf(*w.window)), {},
                 "the main window");
    expectOnScreen(*w.window, {"cmdStart", "data"}, "the main window");

    std::vector<QString> named{"cmdexit", "cmdextralexit"};
    for (const char* n : c.lastChannel)
        named.emplace_back(QString::fromLatin1(n));

    enum { Opening, Extended, Closed, Done } stage = Opening;
    zr::ScopedModalHook hook([&](QDialog& q) {
        auto* d = qobject_cast<zr::ModuleDialog*>(&q);
        if (!d) {
            q.reject();  // a question on the way: No
            return;
        }
        ASSERT_TRUE(dlgtest::waitActivations(*d, 1)) << "the activation never ended";
        ASSERT_TRUE(placetest::waitShown(*d));
        // Over the main window: its centre on the main window's, as far as
        // the frame the toolkit takes for it goes.
        expectPlaced(*d, placetest::centredOver(*w.window, d->size()), placetest::toolkitSlack(*d),
                     QString("%1 as it opens, over the main window").arg(c.model));
        expectOnScreen(*d, {"cmdexit", "cmdControl"}, QString("%1 as it opens").arg(c.model));
        auto* extend = d->findChild<QAbstractButton*>("cmdControl");
        auto* closeExtend = d->findChild<QAbstractButton*>("cmdextralexit");
        ASSERT_TRUE(extend && closeExtend) << c.model << " has no Extend panel";
        const QRect opened = d->geometry();
        QRect extended;
        // Looked at from the panel's own event processing (inside its status
        // loop where it runs one); closing the dialog ends the loop.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (d->isBusy())
                return;
            if (stage == Opening && closeExtend->isVisible() && d->width() > opened.width()) {
                stage = Extended;
                // Wider to the right, moved left only as far as the edge needs.
                expectPlaced(*d, QRect(opened.topLeft(), d->size()), {},
                             QString("%1 with its Extend panel, from %2").arg(c.model, placetest::text(opened)));
                expectOnScreen(*d, named, QString("%1 with its Extend panel").arg(c.model));
                expectOnScreen(*w.window, {"cmdStart", "data"}, "the main window");
                holdForALook(*d);
                extended = d->geometry();
                closeExtend->click();
            } else if (stage == Extended && d->width() < extended.width()) {
                stage = Closed;
                // Narrower where it stands.
                expectPlaced(*d, QRect(extended.topLeft(), d->size()), {},
                             QString("%1 after Close extend").arg(c.model));
                expectOnScreen(*d, {"cmdexit", "cmdControl"}, QString("%1 after Close extend").arg(c.model));
                stage = Done;
                d->close();
            }
        });
        watch.start();
        extend->click();
        dlgtest::pumpUntil([&] { return stage == Done; });
        if (d->isVisible())
            d->close();
    });
    w.clickCell(1, 1);
    EXPECT_EQ(stage, Done) << "the Extend panel never opened, or never closed (stage " << stage << ")";
}

INSTANTIATE_TEST_SUITE_P(Designs, OnScreen, ::testing::ValuesIn(Designs),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace

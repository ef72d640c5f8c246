// Every kind of window opens at its place and inside the screen, opened as
// the user opens it, with the main window in the middle of the screen (where
// it opens) and dragged partly off the screen to the right and bottom or to
// the left and top:
// - centred over the main window: COM port setting, Module's description,
//   About;
// - centred over the module dialog it was opened from: the watchdog's
//   setting form, the watchdog question;
// - centred on the screen: the counter dialog;
// - where the toolkit puts a dialog over its owner (its centre on the
//   owner's, as far as the frame the toolkit takes for it goes): a module
//   dialog opened by its row, Terminal, a message box;
// - where the platform puts a new window: Application Note;
// each moved only as far as the screen's available area needs.  The 6424H's
// Extend panel moves its dialog left exactly as far as the screen's edge
// needs.
//
// Offscreen every window has a 2-px frame; under a window manager the frame
// is told late.  Run it there with
//     scripts/wm-run 1366x768 ./test_textfit --gtest_filter='WindowPlace*'
#include "dialogs/common/ModuleDialog.h"
#include "help/ApplicationNote.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/WindowPlace.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/PlaceFixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

namespace {

using placetest::centredOn;
using placetest::centredOver;

enum class Place { OverMainWindow, OverModuleDialog, OnScreen, ToolkitOverOwner, Platform };

struct WindowCase {
    const char* name;
    Place place;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const char* const MainPlaces[] = {"in the middle", "off the right bottom", "off the left top"};

// The main window, where the user leaves it: where it opens, or dragged
// partly off the screen.
bool putMainWindow(QWidget& main, const QString& where)
{
    if (!placetest::waitShown(main))
        return false;
    const QRect avail = placetest::availableOf(main);
    const QSize f = placetest::frameRectOf(main).size();
    if (where == "off the right bottom")
        return placetest::moveFrameTo(main, avail.bottomRight() - QPoint(f.width() / 3, f.height() / 3));
    if (where == "off the left top")
        return placetest::moveFrameTo(main, avail.topLeft() - QPoint(f.width() * 2 / 3, f.height() * 2 / 3));
    return true;
}

// Where a window should stand (before it moves inside the screen), and how
// far from there the toolkit may put it.
struct Wanted {
    QRect rect;
    QPoint slack;
};

Wanted wantedFor(Place place, const QWidget& window, const QWidget* owner, const QRect& platform)
{
    const QMargins frame = placetest::frameOf(window);
    switch (place) {
    case Place::OverMainWindow:
    case Place::OverModuleDialog:
        return {centredOver(*owner, window.size()), {}};
    case Place::OnScreen:
        return {centredOn(placetest::availableOf(*owner), window.size(), frame), {}};
    case Place::ToolkitOverOwner:
        return {centredOver(*owner, window.size()), placetest::toolkitSlack(window)};
    case Place::Platform:
        return {QRect(platform.topLeft(), window.size()), {}};
    }
    return {};
}

// One check of a window that is open: shown with its frame, at its place.
struct Checked {
    QString name;
    QString problem;
};

class WindowPlace : public ::testing::TestWithParam<WindowCase> {
protected:
    std::vector<Checked> checked;

    void check(QWidget& window, const QWidget* owner, Place place, const QRect& platform = {})
    {
        if (!placetest::waitShown(window)) {
            checked.push_back({window.objectName(), "it never showed with its frame"});
            return;
        }
        const Wanted wanted = wantedFor(place, window, owner, platform);
        QString problem = placetest::waitPlaced(window, wanted.rect, wanted.slack);
        if (!problem.isEmpty() && owner)
            problem += QString(" (its owner %1 stands at %2)").arg(owner->objectName(), placetest::text(owner->geometry()));
        checked.push_back({window.objectName(), problem});
    }

    void expectChecked(const QStringList& names)
    {
        QStringList seen;
        for (const Checked& c : checked) {
            seen << c.name;
            EXPECT_EQ(c.problem.toStdString(), "") << c.name.toStdString();
        }
        EXPECT_EQ(seen, names) << "the windows looked at";
    }

};

void trigger(mwtest::MainWindowSim& w, const char* action)
{
    QAction* a = w.action(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

TEST_P(WindowPlace, OpensAtItsPlaceAndInsideTheScreen)
{
    const WindowCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);

    for (const char* where : MainPlaces) {
        SCOPED_TRACE(where);
        checked.clear();
        // A new main window each time: a window only hidden opens where it
        // was when it is shown again.
        mwtest::MainWindowSim w;
        w.useSettings(20);
        sim::Module& module = w.sim.add(name == "ZR6480setup" ? "6480D" : "6417", 1);
        if (name == "msgForm")
            module.setStatus(module.status() | 0x04);  // the host watchdog has timed out
        w.sim.select(module);
        ASSERT_TRUE(putMainWindow(*w.window, where));
        QWidget* main = w.window.get();

        if (name == "ApplicationNote") {
            // Where the platform puts a new window of its size.
            QRect platform;
            {
                QWidget twin(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint);
                zr::ApplicationNote sizeOf;
                twin.setFixedSize(sizeOf.size());
                twin.show();
                ASSERT_TRUE(placetest::waitShown(twin));
                platform = twin.geometry();
            }
            trigger(w, "mnuHelpApplicationNote");
            QPointer<QWidget> note;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->objectName() == "ApplicationNote" && t->isVisible())
                    note = t;
            ASSERT_NE(note, nullptr);
            check(*note, nullptr, c.place, platform);
            note->close();
            dlgtest::pumpUntil([&] { return !note || !note->isVisible(); });
            expectChecked({"ApplicationNote"});
            continue;
        }

        if (name == "QMessageBox") {
            // "Sorry! Please stop search first!", a real box: the COM port
            // menu chosen while a search runs.
            zr::Messages::setResponder(nullptr);
            QTimer look;
            look.setInterval(5);
            bool asked = false;
            QObject::connect(&look, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                if (checked.empty()) {
                    check(*box, main, c.place);
                    checked.back().name = box->text().trimmed();
                }
                box->done(QMessageBox::Ok);  // this one, and any other box on the way
            });
            QTimer::singleShot(0, [&] {
                asked = true;
                look.start();
                trigger(w, "mnuCOMport");
                w.click("cmdSTOP");
            });
            w.search("0", "255");
            EXPECT_TRUE(asked);
            expectChecked({"Sorry! Please stop search first!"});
            continue;
        }

        dlgtest::ModalScript modals;
        auto checkAndClose = [&](Place place, QWidget* owner) {
            return [this, place, owner](QDialog& d) {
                check(d, owner, place);
                d.reject();
            };
        };
        if (name == "Terminal") {
            modals.on("Terminal", checkAndClose(c.place, main));
            trigger(w, "mnuTerminal");
        } else if (name == "comset") {
            modals.on("comset", checkAndClose(c.place, main));
            trigger(w, "mnuCOMport");
        } else if (name == "moduledata") {
            modals.on("moduledata", checkAndClose(c.place, main));
            trigger(w, "mnuHelpModuleData");
        } else if (name == "about") {
            modals.on("about", checkAndClose(c.place, main));
            trigger(w, "mnuHelpAbout");
        } else {
            // Opened from the module dialog that its row opens.
            const QString dialogName = name == "ZR6480setup" ? "ZR6480setup" : "AIOsetup";
            modals.on(dialogName, [&](QDialog& q) {
                auto* d = qobject_cast<zr::ModuleDialog*>(&q);
                ASSERT_NE(d, nullptr);
                modals.on("msgForm", checkAndClose(c.place, d));
                modals.on("Watchdogform", checkAndClose(c.place, d));
                ASSERT_TRUE(dlgtest::waitActivations(*d, 1));
                check(*d, main, name == dialogName ? c.place : Place::ToolkitOverOwner);
                const QRect opened = d->geometry();
                if (name == "Watchdogform" || name == "msgForm") {
                    // Extend (the watchdog question comes first where the
                    // watchdog has timed out), then Watchdog from the
                    // panel's own event processing (its status loop).
                    QTimer watch;
                    watch.setInterval(5);
                    bool done = false;
                    QObject::connect(&watch, &QTimer::timeout, [&] {
                        auto* wd = d->findChild<QAbstractButton*>("Command1");
                        if (done || d->isBusy() || !wd || !wd->isVisible() || d->width() <= opened.width())
                            return;
                        done = true;
                        if (name == "Watchdogform")
                            wd->click();
                        d->close();
                    });
                    watch.start();
                    d->findChild<QAbstractButton*>("cmdControl")->click();
                    dlgtest::pumpUntil([&] { return done; });
                }
                if (d->isVisible())
                    d->close();
            });
            w.clickCell(1, 1);
        }
        const QStringList expected = name == "msgForm"        ? QStringList{"AIOsetup", "msgForm"}
                                     : name == "Watchdogform" ? QStringList{"AIOsetup", "Watchdogform"}
                                                              : QStringList{name};
        expectChecked(expected);
    }
}

const WindowCase Windows[] = {
    {"AIOsetup", Place::ToolkitOverOwner},   // a module dialog, by its row
    {"ZR6480setup", Place::OnScreen},        // the counter dialog, by its row
    {"Terminal", Place::ToolkitOverOwner},
    {"comset", Place::OverMainWindow},       // COM port setting
    {"moduledata", Place::OverMainWindow},   // Module's description
    {"about", Place::OverMainWindow},
    {"ApplicationNote", Place::Platform},
    {"QMessageBox", Place::ToolkitOverOwner},
    {"Watchdogform", Place::OverModuleDialog},
    {"msgForm", Place::OverModuleDialog},    // the watchdog question
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlace, ::testing::ValuesIn(Windows),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a window stood each time it was exposed or moved, from the first
// time it was exposed on the screen (what the user saw of its place).
class PlacesSeen : public QObject {
public:
    explicit PlacesSeen(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~PlacesSeen() override { qApp->removeEventFilter(this); }

    QList<QPoint> places;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const bool exposed = e->type() == QEvent::Expose && o == static_cast<QObject*>(window_.windowHandle()) && window_.windowHandle()->isExposed();
        const bool moved = e->type() == QEvent::Move && o == &window_;
        if ((exposed || (moved && !places.isEmpty())) && (places.isEmpty() || places.back() != window_.geometry().topLeft()))
            places << window_.geometry().topLeft();
        return false;
    }

private:
    QWidget& window_;
};

// The main window at the program's start (no window shown before it): it
// shows centred on the screen with the frame the window manager gives it,
// and stays there; it does not move once the window manager has told the
// frame.
TEST(WindowPlaceFirstShow, TheMainWindowShowsCentredOnTheScreenWithItsFrameAndStaysThere)
{
    zr::ForgetWindowFrames();
    simtest::SimHost sim;
    QTemporaryDir dir;
    zr::MessageRecorder messages;
    zr::main window(sim.host);
    window.setProgramFolder(dir.path());
    PlacesSeen seen(window);
    window.show();
    ASSERT_TRUE(placetest::waitShown(window));
    const QRect wanted = centredOn(placetest::availableOf(window), window.size(), placetest::frameOf(window));
    EXPECT_EQ(placetest::waitPlaced(window, wanted), "");
    QStringList at;
    for (const QPoint& p : seen.places)
        at << placetest::text(QRect(p, window.size()));
    EXPECT_EQ(at, QStringList{placetest::text(wanted)}) << "where it stood from the moment it showed";
}

// The 6424H's Extend panel, with the main window at the right of the
// screen: the dialog opens over it and moves left exactly as far as the
// screen's edge needs, at the same height.
TEST(WindowPlaceExtend, The6424HsPanelMovesItsDialogLeftExactlyAsFarAsTheScreensEdgeNeeds)
{
    mwtest::MainWindowSim w;
    w.useSettings(20);
    w.sim.select(w.sim.add("6424H", 1));
    ASSERT_TRUE(placetest::waitShown(*w.window));
    const QRect avail = placetest::availableOf(*w.window);
    ASSERT_TRUE(placetest::moveFrameTo(*w.window, QPoint(avail.right() + 1 - placetest::frameRectOf(*w.window).width(),
                                                         avail.top() + 40)));

    QRect opened;
    QRect extended;
    QString problem = "never looked at";
    zr::ScopedModalHook hook([&](QDialog& q) {
        auto* d = qobject_cast<zr::ModuleDialog*>(&q);
        if (!d) {
            q.reject();
            return;
        }
        ASSERT_TRUE(dlgtest::waitActivations(*d, 1));
        ASSERT_TRUE(placetest::waitShown(*d));
        const QMargins frame = placetest::frameOf(*d);
        problem = placetest::waitPlaced(*d, centredOver(*w.window, d->size()), placetest::toolkitSlack(*d));
        opened = placetest::frameRectOf(*d);
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!extended.isNull() || d->isBusy() || d->width() <= opened.width() - frame.left() - frame.right())
                return;
            placetest::waitPlaced(*d, d->geometry());
            extended = placetest::frameRectOf(*d);
            d->close();
        });
        watch.start();
        d->findChild<QAbstractButton*>("cmdControl")->click();
        dlgtest::pumpUntil([&] { return !extended.isNull(); });
        if (d->isVisible())
            d->close();
    });
    w.clickCell(1, 1);
    EXPECT_EQ(problem, "") << "as it opens";
    ASSERT_FALSE(extended.isNull()) << "the Extend panel never opened";
    ASSERT_GT(opened.right() + (extended.width() - opened.width()), avail.right())
        << "the panel does not reach past the edge: the case shows nothing";
    EXPECT_EQ(extended.right(), avail.right()) << "its frame ends at " << extended.right();
    EXPECT_EQ(extended.left(), avail.right() + 1 - extended.width()) << "moved further than the edge needs";
    EXPECT_EQ(extended.top(), opened.top()) << "it moved up or down";
}

}  // namespace

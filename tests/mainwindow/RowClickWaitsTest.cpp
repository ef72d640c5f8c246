// The row click waits for the line twice before its dialog shows: a pause of
// 500 ms once the port is set (a Modbus row's switch frame is taken then),
// and, on a model that needs it, the company-code probe ($AAIM, read for up
// to 500 ms).  The user's input acts the moment the window system delivers
// it during both: a box takes the typed text then and there.  What needs the
// line, a modal window or the window's closing waits its turn: Start search
// and a menu command run once the click's work is done (its dialog closed),
// in the order asked, once; Exit in the probe's exchange ends the program
// once the exchange is over, in the pause at once, and the click opens no
// dialog.  A second click on the row opens nothing more.
//
// The main window and the module dialog go through their real modal loops;
// every click, key and close request goes to the window through the window
// system, at the start of the pause or when the probe goes out (the bus's
// manual clock, moved by the program's own waits).
#include "dialogs/common/ModuleDialog.h"
#include "platform/Modal.h"
#include "sim/PerChannelModule.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rowclickwaits {

const QString kProbe = QStringLiteral("9600,n,8,1|$05IM\r");
const QString kProbeCommand = QStringLiteral("$05IM");

QString plain(const char* command) { return QStringLiteral("9600,n,8,1|%1\r").arg(command); }

// The search of addresses 0 and 1 over a bus where neither answers.
const QStringList kSearch = {plain("$00M"), plain("$00P"), plain("$01M"), plain("$01P")};

// Where in the row click the input comes.
enum class At {
    Pause,  // as the 500 ms pause begins, taken there
    Probe,  // as the probe goes out, taken in its wait
};

const char* nameOf(At at) { return at == At::Pause ? "in the pause" : "in the probe's wait"; }

// A 6418 at address 5, its row on row 3 of the grid; the module never answers
// the company-code probe (the click then opens the generic dialog) and
// answers the rest as it would.  Start address "0", End empty.
struct Bench {
    linealarm::Hook hook;  // before the bus: the module refers to it
    mwtest::MainWindowSim w;
    std::function<void()> input;  // the user's input for the moment chosen
    At at = At::Probe;
    qint64 probeAtMs = -1;  // the line's time the probe went out

    // What the user saw and when.
    struct Shown {
        QString className;
        QStringList transcript;  // the frames written when it showed
        bool searching = false;
    };
    std::vector<Shown> shown;               // modal windows, in the order they showed
    std::optional<QStringList> closedWith;  // the frames written when the module dialog closed
    int ended = 0;                          // programEnded signals
    qint64 endedAtMs = -1;
    QStringList endedWith;
    std::optional<bool> endedInPause;  // Pause: ended() right after the input was taken

    // The line's time moves by the program's waits; the row click's pause
    // takes the input as it begins.  Declared after the window: the waits
    // stop moving the bus before the window goes.
    simtest::WaitsMoveTheBus waits{w.sim.bus, [this](int ms) {
        if (ms == 500 && at == At::Pause && input) {
            std::exchange(input, nullptr)();
            wintest::takeNow();
            endedInPause = w.window->ended();
        }
    }};

    Bench()
    {
        hook = [this](const QString& command) {
            if (command != kProbeCommand)
                return false;
            probeAtMs = now();
            if (at == At::Probe && input)
                std::exchange(input, nullptr)();
            return true;
        };
        w.sim.bus.add(std::make_unique<linealarm::Directed<sim::PerChannelModule>>(
            sim::ModuleSetup{"6418", 5, 9600, false, 0}, hook));
        w.useSettings(20);
        for (int c = 0; c < 7; ++c)
            w.sim.host.rows().setCell(3, c, QStringList{"5[5]", "6418", "ASCII", "9600", "Disable", "n,8,1", "d"}[c]);
        w.find<QLineEdit>("txtStartAddress")->setText("0");
        w.find<QLineEdit>("txtEndAddress")->setText("");
        QObject::connect(w.window.get(), &zr::main::programEnded, w.window.get(), [this] {
            ++ended;
            endedAtMs = now();
            endedWith = w.transcript();
        });
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    qint64 now() { return w.sim.port().lineTimeMs(); }

    QWidget* control(const char* name) { return w.window->findChild<QWidget*>(name); }
    QWidget* viewport() { return w.find<QTableView>("data")->viewport(); }
    QPointF cell(int row, int col)
    {
        auto* grid = w.find<QTableView>("data");
        return QRectF(grid->visualRect(grid->model()->index(row - 1, col))).center();
    }
    void clickAt(QWidget* on, QPointF at)
    {
        wintest::press(on, at);
        wintest::release(on, at);
    }
    void clickRow() { clickAt(viewport(), cell(3, 1)); }
    // A command of the menu bar itself (no menu under it).
    void clickMenuBar(const char* action)
    {
        QMenuBar* bar = w.window->menuBar();
        clickAt(bar, QRectF(bar->actionGeometry(w.action(action))).center());
    }
    // File, then Exit in the menu that opens (clicked once the menu shows).
    std::unique_ptr<linealarm::EventWatch> menuShows;
    void fileExit()
    {
        QMenuBar* bar = w.window->menuBar();
        auto* file = w.window->findChild<QMenu*>("mnuFile");
        clickAt(bar, QRectF(bar->actionGeometry(file->menuAction())).center());
        menuShows = std::make_unique<linealarm::EventWatch>(file, [this, file, once = true](QEvent* e) mutable {
            if (e->type() != QEvent::Show || !std::exchange(once, false))
                return;
            clickAt(file, QRectF(file->actionGeometry(w.action("mnuFileExit"))).center());
        });
    }

    // Clicks the row at the window and waits until the click's work, and
    // what it held back, is done (`done`).  Each modal window is closed by
    // its title bar once it has shown (a module dialog once its activation
    // has ended).
    void run(const std::function<bool()>& done)
    {
        const zr::ScopedModalHook realLoop({});
        // What was written as each window showed.
        struct ShowWatch : QObject {
            Bench& b;
            explicit ShowWatch(Bench& bench) : b(bench) {}
            bool eventFilter(QObject* o, QEvent* e) override
            {
                auto* d = qobject_cast<QDialog*>(o);
                if (e->type() != QEvent::Show || !d || !d->isWindow())
                    return false;
                b.shown.push_back({d->metaObject()->className(), b.w.transcript(), b.w.window->searching()});
                if (qobject_cast<zr::ModuleDialog*>(d))
                    QObject::connect(d, &QDialog::finished, d, [this] {
                        if (!b.closedWith)
                            b.closedWith = b.w.transcript();
                    });
                return false;
            }
        } shows(*this);
        qApp->installEventFilter(&shows);
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible() || modal->property("closeAsked").toBool())
                return;
            auto* module = qobject_cast<zr::ModuleDialog*>(modal);
            if (module && (module->activationCount() < 1 || module->isBusy()))
                return;
            modal->setProperty("closeAsked", true);
            wintest::closeRequest(modal);
        });
        watch.start();
        clickRow();
        EXPECT_TRUE(dlgtest::pumpUntil(done)) << "the click's work never ended; written: "
                                             << w.transcript().join(" ").toStdString();
    }

    QStringList shownClasses() const
    {
        QStringList l;
        for (const Shown& s : shown)
            l << s.className;
        return l;
    }
};

// Text typed into End, Start search clicked and the row clicked again while
// the click waits; then a menu command.
TEST(RowClickWaits, TypingActsAtOnceAndStartRunsOnceTheDialogHasClosed)
{
    struct Case {
        At at;
        bool comPort;  // COM port clicked after Start
    };
    for (const Case c : {Case{At::Pause, false}, Case{At::Probe, false}, Case{At::Pause, true}, Case{At::Probe, true}}) {
        SCOPED_TRACE(QString("%1%2").arg(nameOf(c.at), c.comPort ? ", then COM port" : "").toStdString());
        Bench b;
        b.at = c.at;
        auto* end = b.w.find<QLineEdit>("txtEndAddress");
        struct Change {
            QString text;
            qint64 atMs;
            QStringList written;
            bool dialogShown;
        };
        std::vector<Change> changes;
        QObject::connect(end, &QLineEdit::textChanged, end, [&](const QString& t) {
            changes.push_back({t, b.now(), b.w.transcript(), !b.shown.empty()});
        });
        b.input = [&] {
            b.clickAt(end, QRectF(end->rect()).center());
            wintest::type(end, Qt::Key_1, "1");
            wintest::click(b.control("cmdStart"));
            b.clickRow();
            if (c.comPort)
                b.clickMenuBar("mnuCOMport");
        };
        const QStringList wanted = c.comPort ? QStringList{"zr::AIOsetup", "comset"} : QStringList{"zr::AIOsetup"};
        b.run([&] {
            return b.shown.size() >= std::size_t(wanted.size()) && !QApplication::activeModalWidget() &&
                   b.closedWith && !b.w.window->searching() &&
                   b.w.transcript().size() >= b.closedWith->size() + kSearch.size();
        });

        ASSERT_FALSE(b.input) << "the input was never made";
        // The typed digit showed in the box while the click still waited.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].text, "1");
        EXPECT_FALSE(changes[0].dialogShown);
        if (c.at == At::Pause) {
            EXPECT_EQ(changes[0].written, QStringList{}) << "before the probe";
        } else {
            EXPECT_EQ(changes[0].written, QStringList{kProbe});
            EXPECT_LT(changes[0].atMs, b.probeAtMs + 500) << "within the probe's wait";
        }
        // One dialog, only the probe written before it showed; the search
        // after it closed; the settings window after the search.
        EXPECT_EQ(b.shownClasses(), wanted);
        ASSERT_GE(b.shown.size(), 1u);
        EXPECT_EQ(b.shown[0].transcript, QStringList{kProbe});
        const QStringList all = b.w.transcript();
        ASSERT_TRUE(b.closedWith);
        const qsizetype dialogs = b.closedWith->size();
        ASSERT_GE(dialogs, 1);
        for (const QString& f : all.mid(1, dialogs - 1))
            EXPECT_TRUE(f.startsWith("9600,n,8,1|") && f.mid(12, 2) == "05") << "not the dialog's: " << f.toStdString();
        EXPECT_EQ(all.mid(dialogs), kSearch) << "after the dialog closed";
        if (c.comPort) {
            ASSERT_EQ(b.shown.size(), 2u);
            EXPECT_EQ(b.shown[1].transcript, all) << "the settings window opened after the search";
            EXPECT_FALSE(b.shown[1].searching);
        }
        EXPECT_EQ(end->text(), "1");
        EXPECT_EQ(b.ended, 0);
        EXPECT_TRUE(b.w.messages.boxes.empty()) << b.w.messages.texts().join(" | ").toStdString();
    }
}

// Exit (the menu bar's, File's, the title bar's close) while the click
// waits: in the probe's exchange it waits for it, then the program ends; in
// the pause, where no exchange is under way, the program ends at once.
// Either way the click opens no dialog and nothing more is written.
TEST(RowClickWaits, ExitEndsTheProgramOnceAndTheClickOpensNoDialog)
{
    struct Exit {
        const char* what;
        std::function<void(Bench&)> ask;
    };
    const Exit exits[] = {
        {"Exit on the menu bar", [](Bench& b) { b.clickMenuBar("mnuExit"); }},
        {"File, Exit", [](Bench& b) { b.fileExit(); }},
        {"the title bar's close", [](Bench& b) { wintest::closeRequest(b.w.window.get()); }},
        {"Exit on the menu bar, then the title bar's close",
         [](Bench& b) {
             b.clickMenuBar("mnuExit");
             wintest::closeRequest(b.w.window.get());
         }},
    };
    for (const At at : {At::Pause, At::Probe}) {
        for (const Exit& e : exits) {
            SCOPED_TRACE(QString("%1 %2").arg(e.what, nameOf(at)).toStdString());
            Bench b;
            b.at = at;
            b.input = [&] { e.ask(b); };
            b.run([&] { return b.ended > 0; });
            // Whatever was left to run has had its turn.
            dlgtest::pumpUntil([] { return false; }, 100);

            ASSERT_FALSE(b.input) << "the input was never made";
            EXPECT_EQ(b.ended, 1);
            EXPECT_TRUE(b.w.window->ended());
            EXPECT_TRUE(b.shown.empty()) << b.shownClasses().join(", ").toStdString();
            if (at == At::Pause) {
                ASSERT_TRUE(b.endedInPause.has_value());
                EXPECT_TRUE(*b.endedInPause) << "ended at once";
                EXPECT_EQ(b.w.transcript(), QStringList{});
            } else {
                EXPECT_EQ(b.endedWith, QStringList{kProbe});
                EXPECT_GE(b.endedAtMs, b.probeAtMs + 500) << "ended before the probe's read was over";
                EXPECT_EQ(b.w.transcript(), QStringList{kProbe});
            }
            EXPECT_FALSE(b.w.window->isVisible());
            EXPECT_TRUE(b.w.messages.boxes.empty()) << b.w.messages.texts().join(" | ").toStdString();
        }
    }
}

}  // namespace rowclickwaits

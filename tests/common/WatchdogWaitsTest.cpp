// The host watchdog window waits for the line in its activation (the status
// ~AA0, then the time ~AA2) and in the write of on, off or reset.  The
// user's input acts the moment the window system delivers it during those
// waits: a time typed into txtTime shows then and there.  A button and the
// window's closing (Escape, the title bar's close) wait their turn and run
// right after the exchange under way; once the window has ended nothing more
// is sent: a button's write ends it, and what was asked behind that write
// goes with the window.  One write per window.
//
// The window goes through its real modal loop against a module on the
// bus's manual clock (moved by the program's own waits) whose replies come
// 200 ms after each command; every click, key and close request goes to the
// window through the window system, as a command reaches the module or once
// the activation has ended.
#include "dialogs/common/Watchdogform.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/Watchdog.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace watchdogwaits {

constexpr int kLateMs = 200;

QString line(const QString& command) { return "9600,n,8,1|" + command + "\r"; }

const QStringList kActivation = {line("~010"), line("~012")};

// The watchdog window of a 6466 at address 1 (status clear, watchdog off at
// 5 s), opened as a module dialog's Watchdog button opens it.
struct Bench {
    linealarm::Hook hook;  // before the bus: the module refers to it
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    std::unique_ptr<simtest::WaitsMoveTheBus> clock;
    sim::WatchdogModule* module = nullptr;
    zr::Watchdogform w{sim.host};

    // The user's input as a command (CR removed) reaches the module; each
    // runs once.
    std::map<QString, std::function<void()>> atCommand;
    // The user's input once the activation has ended and the window is free.
    std::function<void()> afterActivation;
    std::map<QString, qint64> sentAtMs;  // the line's time each command went out (the last of each)
    QStringList silentTo;                // commands the module does not answer

    int finished = 0;
    int result = -1;
    qint64 finishedAtMs = -1;
    QStringList finishedWith;

    Bench()
    {
        hook = [this](const QString& command) {
            sentAtMs[command] = now();
            if (auto it = atCommand.find(command); it != atCommand.end() && it->second)
                std::exchange(it->second, nullptr)();
            return silentTo.contains(command);
        };
        auto m = std::make_unique<linealarm::Directed<sim::WatchdogModule>>(sim::ModuleSetup{"6466", 1, 9600, false, 0},
                                                                           hook);
        module = m.get();
        module->watchdog().set(false, 50);
        module->setLateReply(kLateMs);
        sim.bus.add(std::move(m));
        sim.select(*module);
        sim.port().open();
        clock = std::make_unique<simtest::WaitsMoveTheBus>(sim.bus);
        w.setLblID("01");
        w.setMsgName("6466");
        QObject::connect(&w, &QDialog::finished, &w, [this](int r) {
            ++finished;
            result = r;
            finishedAtMs = now();
            finishedWith = sim.port().transcript();
        });
    }

    qint64 now() { return sim.port().lineTimeMs(); }
    QWidget* control(const char* name) { return dlgtest::child<QWidget>(w, name); }

    // Shows the window through its real modal loop until it has ended; then
    // lets what may still be posted run.
    void run()
    {
        const zr::ScopedModalHook realLoop({});
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (afterActivation && w.isVisible() && w.activated() && control("cmdReset")->isEnabled())
                std::exchange(afterActivation, nullptr)();
        });
        watch.start();
        // The cap only keeps a broken run from hanging: a window still open
        // then fails the test.
        QTimer::singleShot(dlgtest::kGuardMs, &w, [this] {
            if (w.isVisible()) {
                ADD_FAILURE() << "the window never ended";
                w.done(QDialog::Rejected);
            }
        });
        zr::showModal(w);
        watch.stop();
        dlgtest::pumpUntil([] { return false; }, 100);
    }

    // A time typed into txtTime: a click into it (which clears it), the keys.
    void typeTime(const QString& time)
    {
        wintest::click(control("txtTime"));
        for (const wintest::Key& k : wintest::keysOf(time))
            wintest::type(&w, k);
    }
};

// On clicked with a time typed; a second input while its write waits for the
// module's answer, or for the read's limit where none comes (told once).
TEST(WatchdogWaits, OneWritePerWindowWhateverIsAskedDuringTheWrite)
{
    struct Case {
        const char* what;
        bool doubleClick;                  // On clicked twice as a double click
        std::function<void(Bench&)> during;  // as the write reaches the module
    };
    const Case cases[] = {
        {"On double-clicked", true, {}},
        {"On clicked again", false, [](Bench& b) { wintest::click(b.control("cmdOn")); }},
        {"Off clicked", false, [](Bench& b) { wintest::click(b.control("cmdOff")); }},
        {"Reset clicked", false, [](Bench& b) { wintest::click(b.control("cmdReset")); }},
        {"Escape", false, [](Bench& b) { wintest::type(&b.w, Qt::Key_Escape); }},
        {"the title bar's close", false, [](Bench& b) { wintest::closeRequest(&b.w); }},
        {"a time typed", false, [](Bench& b) { b.typeTime("2"); }},
    };
    const QString write = "~01310A";
    for (const bool silent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1%2").arg(c.what, silent ? ", the write unanswered" : "").toStdString());
            Bench b;
            if (silent)
                b.silentTo << write;
            b.afterActivation = [&] {
                b.typeTime("1");
                if (c.doubleClick)
                    wintest::clicks(b.control("cmdOn"), 2, 150);
                else
                    wintest::click(b.control("cmdOn"));
            };
            if (c.during)
                b.atCommand[write] = [&] { c.during(b); };
            b.run();

            ASSERT_FALSE(b.afterActivation) << "the activation never ended";
            EXPECT_EQ(b.sim.port().transcript(), kActivation + QStringList{line(write)});
            EXPECT_EQ(b.finished, 1);
            EXPECT_EQ(b.result, QDialog::Accepted) << "the write ended the window";
            EXPECT_GE(b.finishedAtMs, b.sentAtMs[write] + (silent ? 500 : kLateMs)) << "ended in the write's exchange";
            EXPECT_EQ(b.finishedWith, b.sim.port().transcript()) << "written after the window ended";
            EXPECT_EQ(b.module->watchdog().enabled(), !silent);
            EXPECT_EQ(b.module->watchdog().tenths(), silent ? 50 : 10);
            EXPECT_EQ(b.boxes.texts(), silent ? QStringList{dlgtest::kCantFind} : QStringList{});
            EXPECT_FALSE(b.w.isVisible());
        }
    }
}

// A time typed while the activation waits for the status shows at once,
// and the time the activation reads does not write over it.
TEST(WatchdogWaits, ATimeTypedInTheActivationShowsAtOnce)
{
    Bench b;
    struct Change {
        QString text;
        QStringList written;
        qint64 atMs;
    };
    std::vector<Change> changes;
    auto* time = dlgtest::child<QLineEdit>(b.w, "txtTime");
    QObject::connect(time, &QLineEdit::textChanged, time,
                     [&](const QString& t) { changes.push_back({t, b.sim.port().transcript(), b.now()}); });
    b.atCommand["~010"] = [&] { b.typeTime("7"); };
    QString afterReading;
    b.afterActivation = [&] {
        afterReading = time->text();
        wintest::type(&b.w, Qt::Key_Escape);
    };
    b.run();

    EXPECT_EQ(afterReading, "7");
    // The click into the box cleared it, the key wrote "7".
    QStringList texts;
    for (const Change& c : changes)
        texts << c.text;
    ASSERT_GE(texts.size(), 2);
    ASSERT_EQ(texts.mid(0, 2), (QStringList{"", "7"}));
    for (int i : {0, 1}) {
        EXPECT_EQ(changes[i].written, QStringList{line("~010")}) << "not while the status read waited: " << i;
        EXPECT_LT(changes[i].atMs, b.sentAtMs["~010"] + kLateMs) << "not before the status's answer: " << i;
    }
    EXPECT_EQ(b.sim.port().transcript(), kActivation);
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(b.result, QDialog::Rejected);
}

// Escape or the title bar's close while the activation waits for one of its
// reads: the window ends once that exchange is over, and nothing is written.
TEST(WatchdogWaits, ClosingDuringTheActivationEndsTheWindowAfterTheExchange)
{
    struct Close {
        const char* what;
        std::function<void(Bench&)> ask;
    };
    const Close closes[] = {
        {"Escape", [](Bench& b) { wintest::type(&b.w, Qt::Key_Escape); }},
        {"the title bar's close", [](Bench& b) { wintest::closeRequest(&b.w); }},
        {"Escape twice", [](Bench& b) {
             wintest::type(&b.w, Qt::Key_Escape);
             wintest::type(&b.w, Qt::Key_Escape);
         }},
    };
    for (const char* read : {"~010", "~012"}) {
        for (const Close& c : closes) {
            SCOPED_TRACE(QString("%1 while %2 waits").arg(c.what, read).toStdString());
            Bench b;
            b.atCommand[read] = [&] { c.ask(b); };
            // Were the window still open once its activation had ended, the
            // test closes it: the counts below tell.
            bool leftOpen = false;
            b.afterActivation = [&] {
                leftOpen = true;
                b.w.done(QDialog::Rejected);
            };
            b.run();

            EXPECT_FALSE(leftOpen) << "the closing was lost";
            EXPECT_EQ(b.finished, 1);
            EXPECT_EQ(b.result, QDialog::Rejected);
            EXPECT_GE(b.finishedAtMs, b.sentAtMs[read] + kLateMs) << "ended in the middle of the exchange";
            const QStringList sent = b.sim.port().transcript();
            // The read under way is the last of the window.
            if (QString(read) == "~012")
                EXPECT_EQ(sent, kActivation);
            else
                EXPECT_EQ(sent, QStringList{line("~010")});
            EXPECT_EQ(b.finishedWith, sent) << "written after the window ended";
            EXPECT_FALSE(b.module->watchdog().enabled());
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" | ").toStdString();
        }
    }
}

}  // namespace watchdogwaits

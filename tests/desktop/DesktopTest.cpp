// The real program on a virtual screen with a window manager, driven by its
// keys as a user types them (the X server's test extension) and watched as
// the X server sees its windows.  Run under scripts/wm-run, with each
// window manager (ctest -R Desktop):
//     scripts/wm-run --wm icewm 1366x768 ./test_desktop
// Elsewhere (offscreen, no libxcb or no X test extension) the tests are
// skipped.
#include "XDesktop.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

using namespace xdesk;

// The Terminal menu where the port cannot open: one box tells it and the
// terminal hides (it never goes on the screen: a busy window manager left a
// terminal that showed for an instant there, with the keyboard).  Once the
// box is answered, the main window has the keyboard again: its menu keys
// work with no mouse click, each time.
TEST(Desktop, AfterTheTerminalsBoxTheMainWindowsMenuKeysWork)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard keys;
    SKIP_UNLESS_ON_A_SCREEN(screen, keys);
    if (!screen.managerRuns())
        GTEST_SKIP() << "no window manager: the keyboard follows the pointer";
    RealProgram program;
    START_PROGRAM(program, screen);
    // A window shows and has the keyboard (the next key goes to it).
    const auto shows = [&](const QString& title) {
        return waitUntil([&] { return screen.shown(title) != XCB_WINDOW_NONE; }) &&
               waitUntil([&] { return screen.hasKeyboard(title); });
    };
    // A box goes, and the main window has the keyboard again (as the X
    // server sees it; its menu keys then tell whether the program knows).
    const auto goes = [&](const QString& title) {
        if (!waitUntil([&] { return screen.shown(title) == XCB_WINDOW_NONE; }) ||
            !waitUntil([&] { return screen.hasKeyboard(kMain); }))
            return false;
        // The next key comes as a quick typist's does, not in the same
        // millisecond as the window manager's answer.
        QThread::msleep(300);
        return true;
    };
    // The main window has the keyboard once it is up.
    ASSERT_TRUE(waitUntil([&] {
        keys.type("Alt_L+c");
        return waitUntil([&] { return screen.shown(kComPort) != XCB_WINDOW_NONE; }, 1000);
    }));
    keys.type("Escape");
    // Closing the settings dialog activates the main window, which opens
    // the port: a box tells that it failed.
    ASSERT_TRUE(shows(kBox));
    keys.type("Return");
    ASSERT_TRUE(goes(kBox));
    // Where the keyboard is, and whether the terminal is on the screen (it
    // never is: its port cannot open).
    const auto where = [&] {
        return "the keyboard is on \"" + screen.keyboardOn().toStdString() + "\"" +
               (screen.shown("Terminal") != XCB_WINDOW_NONE ? "; the terminal is on the screen" : "");
    };
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        keys.type("Alt_L+t");
        ASSERT_TRUE(shows(kBox)) << "Alt+T opened no terminal; " << where();
        keys.type("Return");
        ASSERT_TRUE(goes(kBox)) << where();
        keys.type("Alt_L+c");
        ASSERT_TRUE(shows(kComPort)) << "Alt+C after the terminal's box opened nothing; " << where();
        keys.type("Escape");
        ASSERT_TRUE(shows(kBox));
        keys.type("Return");
        ASSERT_TRUE(goes(kBox));
    }
#endif
}

namespace {

struct ScaleCase {
    const char* scale;
    int starts;
};

void expectComPortDialogStandsStill(const ScaleCase& c)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard keys;
    SKIP_UNLESS_ON_A_SCREEN(screen, keys);
    {
        for (int start = 1; start <= c.starts; ++start) {
            SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", start " << start);
            RealProgram program({QString("QT_SCALE_FACTOR=%1").arg(c.scale)});
            START_PROGRAM(program, screen);
            // Typed until the main window takes the keys; each try's dialog
            // is looked for from the moment it is on the screen.
            xcb_window_t dialog = XCB_WINDOW_NONE;
            QDeadlineTimer guard(20000);
            while (dialog == XCB_WINDOW_NONE && !guard.hasExpired()) {
                keys.type("Alt_L+c");
                QDeadlineTimer look(1000);
                while ((dialog = screen.shown(kComPort)) == XCB_WINDOW_NONE && !look.hasExpired())
                    QThread::usleep(500);
            }
            ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Alt+C opened no dialog";
            // Its place and size for the next second and a half.
            std::vector<QRect> seen;
            QDeadlineTimer watch(1500);
            while (!watch.hasExpired()) {
                const QRect now = screen.placeOf(dialog);
                if (!now.isEmpty() && (seen.empty() || seen.back() != now))
                    seen.push_back(now);
                QThread::usleep(500);
            }
            QStringList places;
            for (const QRect& r : seen)
                places << QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            EXPECT_EQ(seen.size(), 1u) << "the dialog stood at " << places.join(", then ").toStdString();
        }
    }
#endif
}

}  // namespace

// The first opening of the "COM port" dialog, as the X server sees it from
// the moment the dialog is on the screen: it stands still, at one place and
// one size (it has its final size before it shows).
TEST(Desktop, TheComPortDialogStandsStillFromTheMomentItShows) { expectComPortDialogStandsStill({"1", 3}); }

// The same at 150 %.  Under openbox and metacity the dialog still moves 1 or
// 2 px up or down once its frame is told (its size no longer changes); run
// it with --gtest_also_run_disabled_tests.
TEST(Desktop, DISABLED_TheComPortDialogStandsStillFromTheMomentItShowsAt150Percent)
{
    expectComPortDialogStandsStill({"1.5", 2});
}

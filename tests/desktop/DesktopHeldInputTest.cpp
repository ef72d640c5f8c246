// The real program on a virtual screen under a window manager, typed at and
// clicked with the X server's own input while a status loop's pass waits
// for a channel that never answers, against the module simulator on a
// pseudo-terminal: what comes in a pass acts as the desktop delivers it.
//
// - Tab, Tab, Space from AI:0's channel box, at typing pace, switches AI:1
//   off: the module is sent the channel mask FD.  Then a click on AI:0's
//   reading box followed by Shift+Tab, Tab, Tab, Space, all in one pass,
//   switches it on again (FF).
// - A double click on Exit of a dialog on a Modbus row, at a few moments of
//   the pass's wait, sends the post-send ~012X041 once.
//
// Nothing is measured by the wall's clock: the keys and clicks come at a
// user's pace, and the test then counts the frames the simulator heard.
#include "DesktopSession.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace xdesk;

TEST(DesktopHeldInput, TabTabSpaceInAPassSwitchesTheSecondChannelOff)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard input;
    SKIP_UNLESS_MANAGED(screen, input);
    const QString silent = "#013";
    ServedModule module("6417 1 9600 off ascii lose=#013;always",
                        {"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1", ""});
    RealProgram program({}, [&](const QString& folder) { return module.serve(folder); });
    START_PROGRAM(program, screen);
    Session s(screen, input, module, "6417", {"cmdControl", "AI(0)", "cmdexit"});
    ASSERT_TRUE(s.openRows());
    ASSERT_TRUE(s.openDialog());
    ASSERT_TRUE(s.startLoop("cmdControl", silent, true));

    // The focus to AI:0's channel box as a user takes it there: a click on
    // AI:0's reading box, then Shift+Tab, each taken a pass or two later.
    s.atTheSilentRead(silent);
    s.click("AI(0)");
    s.atTheSilentRead(silent);
    s.atTheSilentRead(silent);
    input.type("Shift_L+Tab");
    s.atTheSilentRead(silent);
    s.atTheSilentRead(silent);

    // Tab, Tab, Space, 120 ms apart, while the pass waits for channel 3.
    const qsizetype from = s.atTheSilentRead(silent);
    for (const char* key : {"Tab", "Tab", "space"}) {
        input.type(key);
        QThread::msleep(120);
    }
    const QRegularExpression maskWrite("^\\$015");
    const QStringList after = s.heardAfter(from, [&] { return !module.heard().mid(from).filter(maskWrite).isEmpty(); });
    EXPECT_EQ(after.filter(maskWrite).join(' ').toStdString(), "$015FD") << after.join(' ').toStdString();

    // Then a click on AI:0's reading box and Shift+Tab, Tab, Tab, Space,
    // 120 ms apart, all while one pass waits: AI:1 goes on again.
    const qsizetype again = s.atTheSilentRead(silent);
    s.click("AI(0)");
    for (const char* key : {"Shift_L+Tab", "Tab", "Tab", "space"}) {
        QThread::msleep(120);
        input.type(key);
    }
    const QStringList later = s.heardAfter(again, [&] { return !module.heard().mid(again).filter(maskWrite).isEmpty(); });
    EXPECT_EQ(later.filter(maskWrite).join(' ').toStdString(), "$015FF") << later.join(' ').toStdString();

    s.click("cmdexit");
    EXPECT_TRUE(waitUntil([&] { return s.dialog() == XCB_WINDOW_NONE; })) << "Exit left the dialog";
#endif
}

TEST(DesktopHeldInput, ADoubleClickOnExitInAPassSendsThePostSendOnce)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard input;
    SKIP_UNLESS_MANAGED(screen, input);
    const QString silent = "$016";
    ServedModule module("6466M 1 9600 off modbus lose=$016;always",
                        {"1[1]", "6466M", "Modbus", "9600", "Disable", "n,8,1", ""});
    RealProgram program({}, [&](const QString& folder) { return module.serve(folder); });
    START_PROGRAM(program, screen);
    Session s(screen, input, module, "6466M", {"cmdControl", "cmdexit"});
    ASSERT_TRUE(s.openRows());
    // The double click, its clicks 40 or 120 ms apart, as the pass's
    // silent read goes out and a while later within its wait.
    const std::pair<int, int> clicks[] = {{0, 40}, {0, 120}, {300, 40}, {300, 120}};
    for (const auto& [afterMs, apartMs] : clicks) {
        SCOPED_TRACE(QString("%1 ms after the silent read, %2 ms apart").arg(afterMs).arg(apartMs).toStdString());
        ASSERT_TRUE(s.openDialog());
        ASSERT_TRUE(s.startLoop("cmdControl", silent, true));
        const qsizetype from = s.atTheSilentRead(silent);
        QThread::msleep(afterMs);
        const QPoint exit = s.at("cmdexit");
        input.click(exit);
        QThread::msleep(apartMs);
        input.click(exit);
        s.expectExitedOnce(from);
    }
#endif
}

// The real program on a virtual screen under a window manager, stopped by
// the mouse and keyboard of the X server while a status loop waits for the
// line, against the module simulator on a pseudo-terminal (COM1 of the
// program's folder).  A channel that never answers makes each pass wait;
// the stop is made as soon as the simulator has heard that channel's read,
// so that it reaches the program while the pass waits for its reply.
//
// - Close extend, Stop Detect, Space on the focused Stop Detect and Exit,
//   on an analog input dialog: the pass sends nothing more.  Tab, Tab, Space
//   typed 150 ms apart while a pass waits act where the focus has moved.
// - The title bar's close by Alt+F4 and by the window manager's close (the
//   request its close button makes), and Exit, on a digital and an analog
//   dialog of a Modbus row: the loop stops, the dialog goes and ~AA2X041
//   goes out once; so does a double click on Exit.
//
// The places of the controls are the program's own: the test builds the
// same windows, unshown, with the same fonts.  Nothing is measured by the
// wall's clock: after a stop the test looks for frames for a while and
// counts what came.  One frame of the loop may have gone out while the X
// server handed the input over (a read starts every few milliseconds when
// its channel answers); a stop that waits for the pass lets the rest of it
// go out (four reads or more here).
#include "DesktopSession.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace xdesk;

// A 6417 whose channel 3 never answers.  Each stop, made with the mouse or
// the keyboard while a pass waits for channel 3, ends the loop before the
// pass's next read.
TEST(DesktopStop, EachStopOfAnAnalogLoopIsTakenWhileThePassWaits)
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
    Session s(screen, input, module, "6417", {"cmdControl", "cmdextralexit", "cmdStopDetect", "cmdexit", "AI(0)"});
    ASSERT_TRUE(s.openRows());
    ASSERT_TRUE(s.openDialog());

    // Close extend: the panel closes.
    ASSERT_TRUE(s.startLoop("cmdControl", silent, true));
    qsizetype from = s.atTheSilentRead(silent);
    const int wide = s.width();
    s.click("cmdextralexit");
    QStringList after = s.heardAfter(from, [&] { return s.width() < wide; });
    EXPECT_LT(s.width(), wide) << "Close extend left the panel open";
    EXPECT_LE(loopFrames(after), 1) << "Close extend: " << after.join(" ").toStdString();

    // Stop Detect: the loop ends, the panel stays.
    ASSERT_TRUE(s.startLoop("cmdControl", silent, true));
    from = s.atTheSilentRead(silent);
    s.click("cmdStopDetect");
    after = s.heardAfter(from);
    EXPECT_LE(loopFrames(after), 1) << "Stop Detect: " << after.join(" ").toStdString();

    // Detect clicked starts the loop again and keeps the keyboard's focus:
    // Space stops it.
    ASSERT_TRUE(s.startLoop("cmdStopDetect", silent, false));
    from = s.atTheSilentRead(silent);
    input.type("space");
    after = s.heardAfter(from);
    EXPECT_LE(loopFrames(after), 1) << "Space on Stop Detect: " << after.join(" ").toStdString();

    // Tab, Tab, Space typed 150 ms apart while a pass waits, the focus on
    // AI:0's channel box (a click on AI:0's reading, then Shift+Tab, each
    // taken a pass or two later): the keys act where the focus has moved,
    // switching AI:1 off, and the loop goes on.
    ASSERT_TRUE(s.startLoop("cmdStopDetect", silent, false));
    s.atTheSilentRead(silent);
    s.click("AI(0)");
    s.atTheSilentRead(silent);
    s.atTheSilentRead(silent);
    input.type("Shift_L+Tab");
    s.atTheSilentRead(silent);
    s.atTheSilentRead(silent);
    from = s.atTheSilentRead(silent);
    for (const char* key : {"Tab", "Tab", "space"}) {
        input.type(key);
        QThread::msleep(150);  // the user's typing pace
    }
    after = s.heardAfter(from, [&] { return module.count("$015FD", from) >= 1; });
    EXPECT_EQ(after.filter(QRegularExpression("^\\$015")), QStringList{"$015FD"}) << after.join(" ").toStdString();

    // Exit: the dialog goes.
    from = s.atTheSilentRead(silent);
    s.click("cmdexit");
    after = s.heardAfter(from, [&] { return s.dialog() == XCB_WINDOW_NONE; });
    EXPECT_EQ(s.dialog(), XCB_WINDOW_NONE) << "Exit left the dialog";
    EXPECT_LE(loopFrames(after), 1) << "Exit: " << after.join(" ").toStdString();
#endif
}

// A dialog on a Modbus row whose pass waits for a read that goes
// unanswered: a 6466M (its state) and a 6417HM (channel 3).  The title
// bar's close by Alt+F4 and by the window manager's close, Exit and a
// double click on Exit, made while the pass waits: the dialog goes, the loop
// sends nothing more and the post-send ~012X041 goes out once.  The digital dialog has no close box: a
// window manager that keeps to that (icewm, metacity) offers no close for
// it, and those rows are left out there; openbox closes it all the same.
TEST(DesktopStop, TheTitleBarsCloseInALoopOnAModbusRowDoesWhatExitDoes)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard input;
    SKIP_UNLESS_MANAGED(screen, input);
    struct Dialog {
        const char* model;
        const char* busLine;
        const char* silent;
    };
    const Dialog dialogs[] = {
        {"6466M", "6466M 1 9600 off modbus lose=$016;always", "$016"},
        {"6417HM", "6417HM 1 9600 off modbus lose=#013;always", "#013"},
    };
    enum class Way { AltF4, ManagersClose, Exit, ExitDoubleClick };
    const std::pair<Way, const char*> ways[] = {{Way::AltF4, "Alt+F4"},
                                                {Way::ManagersClose, "the window manager's close"},
                                                {Way::Exit, "Exit"},
                                                {Way::ExitDoubleClick, "a double click on Exit"}};
    for (const Dialog& dlg : dialogs) {
        ServedModule module(dlg.busLine, {"1[1]", dlg.model, "Modbus", "9600", "Disable", "n,8,1", ""});
        RealProgram program({}, [&](const QString& folder) { return module.serve(folder); });
        START_PROGRAM(program, screen);
        Session s(screen, input, module, dlg.model, {"cmdControl", "cmdexit"});
        ASSERT_TRUE(s.openRows());
        for (const auto& [way, what] : ways) {
            SCOPED_TRACE(QString("%1, %2").arg(dlg.model, what).toStdString());
            ASSERT_TRUE(s.openDialog());
            const bool byTitleBar = way == Way::AltF4 || way == Way::ManagersClose;
            if (byTitleBar && !screen.offersClose(s.dialog())) {
                std::fprintf(stderr, "%s: this window manager offers no close for the %s dialog\n", what, dlg.model);
                s.click("cmdexit");
                ASSERT_TRUE(waitUntil([&] { return s.dialog() == XCB_WINDOW_NONE; }));
                continue;
            }
            ASSERT_TRUE(s.startLoop("cmdControl", dlg.silent, true));
            if (!waitUntil([&] { return screen.hasKeyboard(s.title()); }, 3000))
                screen.giveKeyboard(s.title());
            const qsizetype from = s.atTheSilentRead(dlg.silent);
            switch (way) {
            case Way::AltF4: input.type("Alt_L+F4"); break;
            case Way::ManagersClose: screen.closeByManager(s.dialog()); break;
            case Way::Exit: s.click("cmdexit"); break;
            case Way::ExitDoubleClick:
                s.click("cmdexit");
                s.click("cmdexit");
                break;
            }
            // The post-send waits for the line to stand quiet after the
            // read the stop cut short.
            s.expectExitedOnce(from);
        }
    }
#endif
}

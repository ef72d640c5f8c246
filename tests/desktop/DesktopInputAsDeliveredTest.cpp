// The real program on a virtual screen under a window manager, against the
// module simulator on a pseudo-terminal: what the user types while a status
// loop's pass waits for a channel that never answers acts on the box there
// and then, and a Set clicked in the same pass writes what the box holds.
//
// - A 6415's offset box, its text selected in an earlier pass (a click and
//   Ctrl+A), then a new offset typed over it and the row's Set clicked, at
//   a user's pace, all while one pass waits: the module is sent that offset,
//   once, and no message shows (a message box would be a window of its own
//   on the screen).
//
// Nothing is measured by the wall's clock: the keys and clicks come at a
// user's pace, and the test then counts the frames the simulator heard.
#include "DesktopSession.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace xdesk;

TEST(DesktopInputAsDelivered, AnOffsetTypedOverItsSelectionAndSetInOnePassIsWritten)
{
#if ZR_TEST_XCB
    Screen screen;
    Keyboard input;
    SKIP_UNLESS_MANAGED(screen, input);
    const QString silent = "#013";
    ServedModule module("6415 1 9600 off ascii lose=#013;always",
                        {"1[1]", "6415", "ASCII", "9600", "Disable", "n,8,1", ""});
    RealProgram program({}, [&](const QString& folder) { return module.serve(folder); });
    START_PROGRAM(program, screen);
    Session s(screen, input, module, "6415", {"cmdControl", "txtOffset(0)", "cmdOffset(0)", "cmdexit"});
    ASSERT_TRUE(s.openRows());
    ASSERT_TRUE(s.openDialog());
    ASSERT_TRUE(s.startLoop("cmdControl", silent, true));

    const QRegularExpression offsetWrite("^\\$01D");
    const struct {
        const char* typed;  // after the sign "-"
        int setAfterMs;     // the Set, after the last key
        const char* sent;
    } cases[] = {{"0.25", 60, "$01D0R-25"}, {"0.07", 300, "$01D0R-07"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("-%1, the set %2 ms after").arg(c.typed).arg(c.setAfterMs).toStdString());
        // The box's text selected: a click into it and Ctrl+A, a pass or
        // two before.
        s.atTheSilentRead(silent);
        s.click("txtOffset(0)");
        QThread::msleep(120);
        input.type("Control_L+a");
        s.atTheSilentRead(silent);
        s.atTheSilentRead(silent);

        // Typed over it, then the Set, while one pass waits for channel 3.
        const qsizetype from = s.atTheSilentRead(silent);
        input.type("minus");
        for (const QChar ch : QString(c.typed)) {
            QThread::msleep(60);
            input.typeText(QString(ch));
        }
        QThread::msleep(c.setAfterMs);
        s.click("cmdOffset(0)");
        const QStringList after =
            s.heardAfter(from, [&] { return !module.heard().mid(from).filter(offsetWrite).isEmpty(); });
        EXPECT_EQ(after.filter(offsetWrite).join(' ').toStdString(), c.sent) << after.join(' ').toStdString();
        if (screen.shown("Error message!") != XCB_WINDOW_NONE) {
            ADD_FAILURE() << "a message box showed";
            // Answered, so that the next case starts from the dialog.
            screen.giveKeyboard("Error message!");
            input.type("Return");
            waitUntil([&] { return screen.shown("Error message!") == XCB_WINDOW_NONE; });
        }
    }

    s.click("cmdexit");
    EXPECT_TRUE(waitUntil([&] { return s.dialog() == XCB_WINDOW_NONE; })) << "Exit left the dialog";
#endif
}

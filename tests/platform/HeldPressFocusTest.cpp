// A click held behind keys while a window waits for the line: Qt moves the
// focus for a press as the window system hands it over, before the press is
// kept, but the keys kept before it must act where the focus was, and the
// press moves the focus only when it is given back.
#include "platform/HeldInput.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(HeldPressFocus, KeysKeptBeforeAClickActWhereTheFocusWasAndTheClickMovesItWhenGivenBack)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* boxes[3];
    for (int i = 0; i < 3; ++i)
        layout->addWidget(boxes[i] = new QLineEdit(&window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    boxes[0]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    zr::HeldInput held(window, nullptr);
    // While the window waits for the line: "a", Tab, "b", a click on the
    // third box, "c".
    wintest::type(&window, Qt::Key_A, "a");
    wintest::type(&window, Qt::Key_Tab, "\t");
    wintest::type(&window, Qt::Key_B, "b");
    wintest::click(boxes[2]);
    wintest::type(&window, Qt::Key_C, "c");
    held.takeWindowEvents();

    EXPECT_TRUE(held.holdsAny());
    EXPECT_EQ(window.focusWidget(), boxes[0]) << "the held click moved the focus before the keys acted";
    for (QLineEdit* box : boxes)
        EXPECT_EQ(box->text(), QString());

    held.release();
    for (int i = 0; i < 50 && held.holdsAny(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(held.holdsAny());
    EXPECT_EQ(boxes[0]->text(), "a");
    EXPECT_EQ(boxes[1]->text(), "b");
    EXPECT_EQ(boxes[2]->text(), "c");
    EXPECT_EQ(window.focusWidget(), boxes[2]);
}

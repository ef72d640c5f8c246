// A click or a turn of the wheel held behind keys while a window waits for
// the line: Qt moves the focus for it as the window system hands it over,
// before it is kept, but the keys kept before it must act where the focus
// was, and it moves the focus only when it is given back.
#include "platform/HeldInput.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct HeldPointer {
    const char* what;
    std::function<void(QWidget*)> act;  // on the spin box, through the window system
    int stepped;                        // the spin box's value once it was given back
};

}  // namespace

TEST(HeldPressFocus, KeysKeptBeforeAClickOrTheWheelActWhereTheFocusWasAndItMovesTheFocusWhenGivenBack)
{
    const HeldPointer cases[] = {
        {"a click", [](QWidget* w) { wintest::click(w); }, 0},
        {"a turn of the wheel", [](QWidget* w) { wintest::wheel(w, 120); }, 1},
    };
    for (const HeldPointer& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QLineEdit* boxes[2];
        for (QLineEdit*& box : boxes)
            layout->addWidget(box = new QLineEdit(&window));
        auto* spin = new QSpinBox(&window);
        spin->setRange(0, 99);
        layout->addWidget(spin);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        boxes[0]->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();

        zr::HeldInput held(window, nullptr);
        // While the window waits for the line: "a", Tab, "b", then the
        // spin box clicked or turned.
        wintest::type(&window, Qt::Key_A, "a");
        wintest::type(&window, Qt::Key_Tab, "\t");
        wintest::type(&window, Qt::Key_B, "b");
        c.act(spin);
        held.takeWindowEvents();

        EXPECT_TRUE(held.holdsAny());
        EXPECT_EQ(window.focusWidget(), boxes[0]) << "the held input moved the focus before the keys acted";
        EXPECT_EQ(boxes[0]->text(), QString());

        held.release();
        for (int i = 0; i < 50 && held.holdsAny(); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(held.holdsAny());
        EXPECT_EQ(boxes[0]->text(), "a");
        EXPECT_EQ(boxes[1]->text(), "b");
        EXPECT_EQ(spin->value(), c.stepped);
        EXPECT_TRUE(spin->hasFocus()) << "the focus is on " << window.focusWidget()->metaObject()->className();
    }
}

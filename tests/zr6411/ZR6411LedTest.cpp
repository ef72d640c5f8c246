// The 6411 dialog's LED display: the $AAZ value command, the source options
// and the key filter.
#include "Bench6411.h"

#include <QTest>

using namespace zr6411test;

namespace {

// Runs once per checksum setting: the controls are worked while detection runs, what they show is
// stored in locals, and the checks follow once detection is over.
TEST(ZR6411Led, ValueTableAndSourceOptions)
{
    const QString range = "Sorry! The value is out of range, please fix it to -19999. ~ +20000. ";
    const QString key = "Please type number or \".\"";
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = add6411(b, 1, checksum);
        auto d = open6411(b, true);
        auto* box = child<QLineEdit>(*d, "txtLED");
        struct Typed {
            QString text;  // "" = the box as it stands
            QString shown;
        };
        // An accepted entry becomes a sign plus five digits and a point, so the places after the
        // point depend on the size: 1234.56 rounds to +1234.6, while .5 gives +0.5000. 25000 lies
        // above +20000, so the box is emptied.
        const Typed typed[] = {
            {"", "+00000."},   {"5", "+00005."},     {".5", "+0.5000"},   {"1234.56", "+1234.6"},
            {"12345", "+12345."}, {"-250", "-00250."}, {"25000", ""},
        };
        QStringList shown;
        bool disabledAtFirst = false, enabledForHost = false, disabledForModule = false;
        QString afterBackspace, afterEnter;
        b.whileDetecting(*d, [&] {
            // No source option has been clicked yet, so the box and its button must both be
            // disabled.
            disabledAtFirst = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
            child<QRadioButton>(*d, "optLed(2)")->click();
            enabledForHost = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
            for (const Typed& t : typed) {
                if (!t.text.isEmpty())
                    box->setText(t.text);
                dlgtest::click(*d, "cmdLEDSET");
                shown << box->text();
            }
            // The key filter rejects Backspace too: it shows the key message and clears the whole
            // box, where plain editing would leave "1".
            box->setText("12");
            QTest::keyClick(box, Qt::Key_Backspace);
            afterBackspace = box->text();
            // Return does the same as the button: 12.5 is formatted and sent as $01Z+12.500.
            box->setText("12.5");
            QTest::keyClick(box, Qt::Key_Return);
            afterEnter = box->text();
            child<QRadioButton>(*d, "optLed(1)")->click();
            disabledForModule = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
        });
        QStringList expected;
        for (const Typed& t : typed)
            expected << t.shown;
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(disabledAtFirst);
        EXPECT_TRUE(enabledForHost);
        EXPECT_TRUE(disabledForModule);
        EXPECT_EQ(afterBackspace, "");
        EXPECT_EQ(afterEnter, "+12.500");
        EXPECT_EQ(b.boxes.texts(), (QStringList{range, key}));
        EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
        EXPECT_EQ(b.boxes.boxes[1].title, "Note");
        EXPECT_EQ(b.boxes.boxes[1].icon, zr::Icon::Error);
        // The first five frames left after dropping the polls come before the option click. 25000
        // has no frame here, since the range check stops it before sending.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5),
                  framed({"$0182", "$01Z+00000.", "$01Z+00005.", "$01Z+0.5000", "$01Z+1234.6", "$01Z+12345.",
                          "$01Z-00250.", "$01Z+12.500", "$0181"},
                         checksum));
        EXPECT_EQ(m.ledValue(), "+12.500");
        EXPECT_EQ(m.ledSource(), 1);
    }
}

}  // namespace

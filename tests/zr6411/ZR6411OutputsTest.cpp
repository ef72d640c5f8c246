// The 6411 dialog's power-on and safe values with their tabs, and its LED
// display ($AAZ value command, source options, key filter).  The lamp clicks
// and the watchdog question before them are in tests/alarm.
#include "Bench6411.h"

#include <QTest>

using namespace zr6411test;

namespace {

// The module takes both stored values in one frame, so setting one must resend the other
// unchanged. Each case checks that in the frames, the lamps, the PP and SS texts and the module
// itself.
TEST(ZR6411Outputs, StoredValuesGoTogetherAndShowOnTheTabs)
{
    // Each button stores the present outputs, here 01, as its own value. Starting from power-on 03
    // and safe 02, cmdPoweron sends 01 and 02; a following cmdSafe sends 01 and 01, keeping the
    // new power-on value. cmdSafe alone sends 03 and 01.
    struct {
        QString what;
        QStringList clicks;
        QStringList sent;
        QStringList lamps;  // after the tab click: power-on DO0 DO1, safe DO0 DO1
    } cases[] = {
        {"power on first", {"cmdPoweron", "cmdSafe"}, {"~0150102", "~0150101"}, {"on", "off", "on", "off"}},
        {"safe first", {"cmdSafe"}, {"~0150301"}, {"on", "on", "on", "off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b);
        m.setOutputs(1);  // DO0 on, DO1 off
        // Both stored values differ from the outputs' 1, so a value taken from the outputs can be
        // told from one left as it was.
        m.setPowerOnValue(3);
        m.setSafeValue(2);
        auto d = open6411(b, true);
        QStringList before, unchanged, after;
        // In these names the first digit is the output and the second the set: 1 for power-on, 2
        // for safe.
        auto views = [&] {
            return QStringList{lampState(*d, "imgDO01"), lampState(*d, "imgDO11"), lampState(*d, "imgDO02"),
                               lampState(*d, "imgDO12")};
        };
        b.whileDetecting(*d, [&] {
            before = views();
            for (const QString& button : c.clicks)
                dlgtest::click(*d, button);
            unchanged = views();
            // This single tab change refreshes the lamps of both sets, not just those of the tab
            // being opened.
            child<QTabWidget>(*d, "SSTab2")->setCurrentIndex(1);
            after = views();
        });
        EXPECT_EQ(before, (QStringList{"on", "on", "off", "on"}));
        EXPECT_EQ(unchanged, before);  // a stored value shows at the next tab click
        EXPECT_EQ(after, c.lamps);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5), frames(c.sent));
        // In ~0150102 the two digits at position 4 are the power-on value, 01, and those at
        // position 6 the safe value, 02. The last frame holds the final state of both.
        EXPECT_EQ(text(*d, "PP"), c.sent.last().mid(4, 2));
        EXPECT_EQ(text(*d, "SS"), c.sent.last().mid(6, 2));
        EXPECT_EQ(sim::hex2(m.powerOnValue()), c.sent.last().mid(4, 2));
        EXPECT_EQ(sim::hex2(m.safeValue()), c.sent.last().mid(6, 2));
    }
}

// ---------------------------------------------------------------------------
// LED display

TEST(ZR6411Led, ValueTableAndSourceOptions)
{
    const QString range = "Sorry! The value is out of range, please fix it to -19999. ~ +20000. ";
    const QString key = "Please type number or \".\"";
    // The steps and expected texts are the same with and without checksum; only the framing of the
    // expected commands differs.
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
        // The entries run in order on one dialog, so the first takes the box as the option click
        // left it. The shown text keeps five digits: -250 is padded to -00250., and 1234.56 loses
        // a decimal by rounding.
        const Typed typed[] = {
            {"", "+00000."},   {"5", "+00005."},     {".5", "+0.5000"},   {"1234.56", "+1234.6"},
            {"12345", "+12345."}, {"-250", "-00250."}, {"25000", ""},
        };
        QStringList shown;
        bool disabledAtFirst = false, enabledForHost = false, disabledForModule = false;
        QString afterBackspace, afterEnter;
        b.whileDetecting(*d, [&] {
            // The box and button follow the source: disabled at first, enabled by optLed(2),
            // disabled again by optLed(1).
            disabledAtFirst = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
            child<QRadioButton>(*d, "optLed(2)")->click();
            enabledForHost = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
            for (const Typed& t : typed) {
                if (!t.text.isEmpty())
                    box->setText(t.text);
                dlgtest::click(*d, "cmdLEDSET");
                shown << box->text();
            }
            // A refused key costs the whole entry: the box ends up empty, not at "12" or "1".
            box->setText("12");
            QTest::keyClick(box, Qt::Key_Backspace);
            afterBackspace = box->text();
            box->setText("12.5");
            QTest::keyClick(box, Qt::Key_Return);
            afterEnter = box->text();
            // Switching the source back sends $0181, which must be the last command other than
            // polls.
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
        // The order matters: the range message comes from 25000, the key message from Backspace.
        // No other step may open a box.
        EXPECT_EQ(b.boxes.texts(), (QStringList{range, key}));
        EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
        EXPECT_EQ(b.boxes.boxes[1].title, "Note");
        EXPECT_EQ(b.boxes.boxes[1].icon, zr::Icon::Error);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5),
                  framed({"$0182", "$01Z+00000.", "$01Z+00005.", "$01Z+0.5000", "$01Z+1234.6", "$01Z+12345.",
                          "$01Z-00250.", "$01Z+12.500", "$0181"},
                         checksum));
        // The value sent by the Return key stays in the module after the source is switched back.
        EXPECT_EQ(m.ledValue(), "+12.500");
        EXPECT_EQ(m.ledSource(), 1);
    }
}

}  // namespace

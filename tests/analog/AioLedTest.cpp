// The LED display group of the 6413: source read back without writing, the
// user's source choice, the host value and the value box's key filter.
#include "AnalogBench.h"

#include "link/Link.h"

#include <QTest>

using namespace analogtest;

namespace {

// Borrowed pointers to the dialog's own widgets, usable only while that dialog lives; the tests
// fetch them inside the whileDetecting callback.
struct Led {
    QRadioButton* module;
    QRadioButton* host;
    QLineEdit* value;
    QPushButton* set;
};

// The widgets are found by object name. The initializers must keep the order of the struct's
// fields: the two radio buttons share a type, so swapping them would still compile.
Led ledOf(QDialog& d)
{
    return {child<QRadioButton>(d, "optLed(1)"), child<QRadioButton>(d, "optLed(2)"),
            child<QLineEdit>(d, "txtLED1"), child<QPushButton>(d, "cmdLEDSET")};
}

TEST(AioLed, SourceIsReadBackWithoutWriting)
{
    struct {
        int source;
        bool checksum;
        // Whether the value box and its "set" are expected to show: with source 2, not with source
        // 1.
        bool valueShown;
    } cases[] = {{1, false, false}, {2, true, true}};
    for (const auto& c : cases) {
        Bench b;
        auto& m = b.add("6413", 1, c.checksum);
        m.setLedSource(c.source);
        auto d = b.open<zr::AIOsetup>(true);
        bool moduleChecked = false, hostChecked = false, valueShown = false;
        QString moduleCaption;
        b.whileDetecting(*d, [&] {
            const Led led = ledOf(*d);
            moduleChecked = led.module->isChecked();
            hostChecked = led.host->isChecked();
            moduleCaption = led.module->text();
            // isHidden() tells whether the widget itself was hidden, whatever the state of its
            // parents.
            valueShown = !led.value->isHidden() && !led.set->isHidden();
        });
        EXPECT_EQ(moduleChecked, c.source == 1);
        EXPECT_EQ(hostChecked, c.source == 2);
        EXPECT_EQ(moduleCaption, "Module control");
        EXPECT_EQ(valueShown, c.valueShown);
        const QStringList t = withoutReads(b.sim.port().transcript());
        // "$018BD" is written out so that one frame does not rest on AddChecksum: 24 + 30 + 31 +
        // 38 (hex) = BD.
        EXPECT_EQ(t, c.checksum ? frames({zr::AddChecksum("~010"), "$018BD"}) : frames({"~010", "$018"}));
        EXPECT_EQ(m.ledSource(), c.source);
    }
}

TEST(AioLed, ModuleWithoutDisplayHidesTheGroup)
{
    Bench b;
    auto& m = b.add("6413");
    auto d = b.open<zr::AIOsetup>();
    // A five-byte reply is "!01", one character and the carriage return; dropping that character
    // leaves no source to read. Replies of other lengths or beginnings pass unchanged.
    m.setGarbleWith([](const QByteArray& reply) {
        // "$018" answered with "!01" alone: no fourth character.
        return reply.startsWith("!01") && reply.size() == 5 ? QByteArray("!01\r") : reply;
    });
    // Starts as true so that the test fails if the callback never runs.
    bool groupShown = true;
    b.whileDetecting(*d, [&] {
        groupShown = !child<QLabel>(*d, "Label1(13)")->isHidden()
                     || !child<QFrame>(*d, "Shape1")->isHidden()
                     || !ledOf(*d).module->isHidden() || !ledOf(*d).host->isHidden();
    });
    EXPECT_FALSE(groupShown);
}

TEST(AioLed, UserChoosesTheSourceAndSetsTheValue)
{
    Bench b;
    auto& m = b.add("6413");
    m.setLedSource(1);
    auto d = b.open<zr::AIOsetup>(true);
    QStringList kept;
    b.whileDetecting(*d, [&] {
        const Led led = ledOf(*d);
        // The host option comes first because source 1 keeps the value box hidden; this click also
        // sends "$0182".
        led.host->click();
        EXPECT_FALSE(led.value->isHidden());
        for (const QString v : {"123.4", "5", "1.5", "19999"}) {
            led.value->setText(v);
            led.set->click();
            kept << led.value->text();
        }
        led.module->click();
        EXPECT_TRUE(led.value->isHidden());
    });
    // The box and the frame can differ: for 1.5 the box keeps "+1.500" while the frame carries
    // "+1.5000". The value in each frame below is seven characters long.
    EXPECT_EQ(kept, (QStringList{"+123.40", "+5.0000", "+1.500", "+19999."}));
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames({"~010", "$018", "$0182", "$019+123.40", "$019+5.0000", "$019+1.5000", "$019+19999.",
                      "$0181"}));
    EXPECT_EQ(m.ledSource(), 1);
    // Going back to module control leaves the last host value in the module.
    EXPECT_EQ(m.ledValue(), "+19999.");
    EXPECT_TRUE(b.boxes.boxes.empty());
}

TEST(AioLed, RefusedValuesAndKeysSendNothing)
{
    Bench b;
    auto& m = b.add("6413");
    // Starting from source 2 shows the value box without a click, so no source write appears in
    // the transcript.
    m.setLedSource(2);
    auto d = b.open<zr::AIOsetup>(true);
    QStringList afterRefusal;
    QString typed;
    b.whileDetecting(*d, [&] {
        const Led led = ledOf(*d);
        // 19999.9 is refused although 19999 is accepted in the test above; an empty box and a lone
        // point get the same range message.
        for (const QString v : {"20000", "19999.9", "", "."}) {
            led.value->setText(v);
            led.set->click();
            afterRefusal << led.value->text();
        }
        // Keys the box does not take: the message, an empty box.
        led.value->setText("12");
        // The box is refilled before each refused key, so an empty text afterwards shows that the
        // key cleared it.
        QTest::keyClick(led.value, Qt::Key_Backspace);
        afterRefusal << led.value->text();
        led.value->setText("12");
        QTest::keyClick(led.value, Qt::Key_Minus);
        afterRefusal << led.value->text();
        // Digits and the point are typed; Enter sets the value.
        led.value->clear();
        QTest::keyClicks(led.value, "7.5");
        // Read before Enter, as setting a value can rewrite the box's text.
        typed = led.value->text();
        QTest::keyClick(led.value, Qt::Key_Return);
        // A click into the box empties it.
        QTest::mouseClick(led.value, Qt::LeftButton);
        afterRefusal << led.value->text();
    });
    // Four refused values, two refused keys and the final click into the box.
    EXPECT_EQ(afterRefusal, (QStringList{"", "", "", "", "", "", ""}));
    EXPECT_EQ(typed, "7.5");
    const QString range = "Sorry! The value is out of range, please fix it to -19999. ~ +20000. ";
    const QString key = "Please type number or \".\"";
    // Six messages for seven emptyings: the click into the box tells the user nothing. Index 4
    // below is the first key message.
    EXPECT_EQ(b.boxes.texts(), (QStringList{range, range, range, range, key, key}));
    EXPECT_EQ(b.boxes.boxes[4].title, "Note");
    EXPECT_EQ(b.boxes.boxes[4].icon, zr::Icon::Error);
    // Only Enter wrote a value: the typed 7.5 goes out as "+7.5000".
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$018", "$019+7.5000"}));
}

}  // namespace

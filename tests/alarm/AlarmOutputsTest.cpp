// The digital outputs of the dialogs of the alarm design, two (DO0, DO1) or
// four (DO0 .. DO3 on the excitation dialogs): the lamps, the power-on and
// safe values and their tabs; and the LED display group.
#include "AlarmBench.h"

#include "dialogs/analog/generic/LedDisplay.h"
#include "link/Link.h"

#include <QTest>

using namespace alarmtest;

namespace {

// Clicks lamps at chosen passes of the loop and compares what the window draws with what the
// module took. A pair code is the number of the pair followed by the states of its two outputs as
// a number: with DO3 on, a click on DO0 writes 01 for the lower pair and 12 for the upper one,
// where DO3 counts 2.
TEST(AlarmOutputs, LampClicksWriteTheirPairs)
{
    const QStringList off2(2, "off"), off4(4, "off"), on4(4, "on");
    // The outputs are a bit mask with DO0 as the lowest bit. In the last row all four are on (hex
    // 0F): switching DO3 off writes 03 and 11, then switching DO1 off writes 01 and 11. The second
    // click builds on the result of the first, though no pass lies between them.
    struct {
        QString model;
        int address;
        bool checksum;
        int outputs;               // the module's outputs at the start
        QList<QList<int>> clicks;  // the outputs clicked, a list at each of passes 1, 3, 5, ...
        QList<QStringList> seen;   // the lamps as each list of clicks comes: the loop draws what the module reports
        QStringList after;         // the lamps once the loop has read the module again
        QStringList sent;          // as on the line
        QStringList writes;        // the pair codes the module took
    } cases[] = {
        {"6412", 1, true, 0, {{0}, {1}, {0}}, {off2, {"on", "off"}, {"on", "on"}}, {"off", "on"},
         {"@01DO0195", zr::AddChecksum("@01DO03"), zr::AddChecksum("@01DO02")}, {"01", "03", "02"}},
        {"6411", 1, false, 0, {{0}, {1}, {0}}, {off2, {"on", "off"}, {"on", "on"}}, {"off", "on"},
         {"@01DO01", "@01DO03", "@01DO02"}, {"01", "03", "02"}},
        {"6411", 1, true, 0, {{0}, {1}, {0}}, {off2, {"on", "off"}, {"on", "on"}}, {"off", "on"},
         {"@01DO0195", zr::AddChecksum("@01DO03"), zr::AddChecksum("@01DO02")}, {"01", "03", "02"}},
        // Four outputs: a click writes both pairs.
        {"6416", 10, false, 0x00, {{2, 0}}, {off4}, {"on", "off", "on", "off"},
         {"@0ADO00", "@0ADO11", "@0ADO01", "@0ADO11"}, {"00", "11", "01", "11"}},
        {"6416P", 1, true, 0x08, {{0}}, {{"off", "off", "off", "on"}}, {"on", "off", "off", "on"},
         {"@01DO0195", "@01DO1297"}, {"01", "12"}},
        {"6416D", 1, true, 0x0F, {{3, 1}}, {on4}, {"on", "off", "on", "off"},
         {zr::AddChecksum("@01DO03"), zr::AddChecksum("@01DO11"), zr::AddChecksum("@01DO01"),
          zr::AddChecksum("@01DO11")},
         {"03", "11", "01", "11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString() + (c.checksum ? " checksum" : ""));
        Bench b;
        auto& m = addAlarm(b, c.model, c.address, c.checksum);
        m.setOutputs(c.outputs);
        auto d = openAlarm(b, c.model, true);
        QList<QStringList> seen;
        QStringList after;
        int passesThen = 0;
        std::vector<Step> steps;
        for (int i = 0; i < c.clicks.size(); ++i) {
            // Steps run at passes 1, 3 and 5, which leaves the loop time to read the module again
            // before the lamps are noted. The index is captured by value because the step runs
            // long after this loop has ended; by reference it would no longer name its own list of
            // clicks.
            steps.push_back({passes(*d, 1 + 2 * i), [&, i] {
                                 seen << lampRow(*d, "imgDO");
                                 for (int output : c.clicks[i])
                                     clickOutput(*d, output);
                                 // Each step overwrites the count, so the closing step measures
                                 // from the last clicks.
                                 passesThen = d->readerPasses();
                             }});
        }
        // Waits for two more passes, not one: the pass during which the click came may still end
        // with states read before the write. After clicks at pass 5 the lamps are read at pass 7
        // or later.
        steps.push_back({[&] { return d->readerPasses() > passesThen + 1; }, [&] {
                             after = lampRow(*d, "imgDO");
                             dlgtest::click(*d, "cmdextralexit");
                         }});
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), std::move(steps));
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(m.outputWrites(), c.writes);
        // The address stands in the frames as two hex digits, 0A for 10, and the opening reads
        // have to be built with the same digits.
        const QString aa = sim::hex2(c.address);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model, aa).size()), frames(c.sent));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Power-on and safe value travel in one command, so storing one of them resends the other as the
// module has it. With output DO0 on and a safe value of 02, the power-on button sends ~0150102;
// the safe button then sends ~0150101, which keeps the 01 just stored.
TEST(AlarmOutputs, StoredValuesGoTogetherAndShowOnTheTabs)
{
    // The stored values as the module has them; a click stores the outputs
    // as they are, in both values.
    const QStringList p05 = {"on", "off", "on", "off"}, p0A = {"off", "on", "off", "on"},
                      p00 = {"off", "off", "off", "off"};
    // The masks are read like the outputs: hex 0A is DO1 and DO3. The row that clicks only the
    // safe button shows the other direction, with the power-on value 03 going out unchanged in
    // ~0150301.
    struct {
        QString model;
        bool checksum;
        int outputs, powerOn, safe;
        QStringList clicks;
        QStringList sent;  // without checksum
        QStringList before, after;  // power-on lamps, then safe lamps; after: once another tab is clicked
    } cases[] = {
        // DO0 on and DO1 off on the module.
        {"6414", false, 1, 0, 2, {"cmdPoweron", "cmdSafe"}, {"~0150102", "~0150101"}, {"off", "off", "off", "on"},
         {"on", "off", "on", "off"}},
        {"6411", false, 1, 3, 2, {"cmdPoweron", "cmdSafe"}, {"~0150102", "~0150101"}, {"on", "on", "off", "on"},
         {"on", "off", "on", "off"}},
        {"6411", false, 1, 3, 2, {"cmdSafe"}, {"~0150301"}, {"on", "on", "off", "on"}, {"on", "on", "on", "off"}},
        // DO1 and DO3 on.
        {"6416P", false, 0x0A, 0x05, 0x00, {"cmdPoweron", "cmdSafe"}, {"~0150A00", "~0150A0A"}, p05 + p00, p0A + p0A},
        {"6416", false, 0x0A, 0x05, 0x00, {"cmdPoweron", "cmdSafe"}, {"~0150A00", "~0150A0A"}, p05 + p00, p0A + p0A},
        {"6416P", true, 0x0A, 0x05, 0x00, {"cmdPoweron", "cmdSafe"}, {"~0150A00", "~0150A0A"}, p05 + p00, p0A + p0A},
        {"6416", true, 0x0A, 0x05, 0x00, {"cmdPoweron", "cmdSafe"}, {"~0150A00", "~0150A0A"}, p05 + p00, p0A + p0A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + (c.checksum ? " checksum " : " ") + c.clicks.join(' ')).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        // Outputs and stored values are set before the opening, which reads them; the buttons
        // later combine the stored values with the outputs.
        m.setOutputs(c.outputs);
        m.setPowerOnValue(c.powerOn);
        m.setSafeValue(c.safe);
        auto d = openAlarm(b, c.model, true);
        QStringList before, unchanged, after;
        auto views = [&] { return lampRow(*d, "imgDO1") + lampRow(*d, "imgDO2"); };
        b.whileDetecting(*d, [&] {
            before = views();
            for (const QString& button : c.clicks)
                dlgtest::click(*d, button);
            unchanged = views();
            // Moves to a tab that is not the current one, to 2 from 1 and otherwise to 1. Setting
            // the index it already has would raise no change, and the lamps would keep the old
            // values.
            auto* tabs = child<QTabWidget>(*d, "SSTab2");
            tabs->setCurrentIndex(tabs->currentIndex() == 1 ? 2 : 1);
            after = views();
        });
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(unchanged, before);  // a stored value shows at the next tab click
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()),
                  framed(c.sent, c.checksum));
        // The last frame holds the final state of both values: the four characters after ~015.
        // They are compared with the texts in the window and then with the module itself, so the
        // two cannot drift apart unnoticed.
        const QString last = c.sent.last();
        EXPECT_EQ(text(*d, "PP") + text(*d, "SS"), last.mid(4, 4));
        EXPECT_EQ(sim::hex2(m.powerOnValue()) + sim::hex2(m.safeValue()), last.mid(4, 4));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(AlarmOutputs, UnknownStatesWriteNothing)
{
    // Without the output state the lamps take no click, and a click that
    // reached the dialog would find no pair code to write; without the
    // stored values from the module they cannot go without each other, and
    // the refused pair leaves both as they were.
    struct {
        // The two kinds of row differ in whether @01DI is answered. If it is, the output state is
        // known and the click on DO0 writes @01DO01, yet the stored-value button still sends
        // nothing, since ~014 brought no values.
        QString model;
        QStringList quiet;    // commands the module does not answer
        QString clicked;      // DO0 after the user's click on it ("-": unknown, no click taken)
        QStringList buttons;  // the stored-value buttons clicked then
        QStringList sent;     // everything after the opening reads
        int boxes;            // "Error message!" boxes
    } cases[] = {
        {"6412", {"@01DI", "~014"}, "-", {"cmdPoweron"}, {}, 1},
        {"6412", {"~014"}, "on", {"cmdPoweron"}, {"@01DO01"}, 1},
        {"6411", {"@01DI", "~014"}, "-", {"cmdPoweron"}, {}, 1},
        {"6411", {"~014"}, "on", {"cmdPoweron"}, {"@01DO01"}, 1},
        {"6416P", {"@01DI", "~014"}, "-", {"cmdPoweron", "cmdSafe"}, {}, 2},
        {"6416", {"@01DI", "~014"}, "-", {"cmdPoweron", "cmdSafe"}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + " " + c.quiet.join(',')).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        // An empty reply means silence. It is set before the dialog opens, so that the opening
        // reads themselves go unanswered.
        for (const QString& q : c.quiet)
            repliesOf(m)[q] = std::nullopt;
        auto d = openAlarm(b, c.model, true);
        QString clicked, storedBefore;
        clickLoopingSlow(*d, "cmdControl",
                         {{passes(*d, 1), [&] {
                               // The bar between the two texts keeps them apart, so a value that
                               // moved from one to the other would not compare equal.
                               storedBefore = text(*d, "PP") + "|" + text(*d, "SS");
                               clickOutput(*d, 0);
                               clicked = lampState(*d, lampName(*d, "imgDO", 0));
                               // The signal is raised directly, because a lamp in the unknown
                               // state passes on no click of the user. This reaches the dialog's
                               // handler, which must write nothing either.
                               if (c.clicked == "-")
                                   emit lamp(*d, lampName(*d, "imgDO", 1))->clicked();
                               for (const QString& button : c.buttons)
                                   dlgtest::click(*d, button);
                               dlgtest::click(*d, "cmdextralexit");
                           }}});
        EXPECT_EQ(clicked, c.clicked);
        // The unanswered reads are still part of the expected list, each in its place and once, so
        // a read sent again after silence would fail the row.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(c.model) + c.sent));
        if (c.clicked == "-") {
            EXPECT_EQ(m.outputWrites(), QStringList{});
        }
        EXPECT_EQ(text(*d, "PP") + "|" + text(*d, "SS"), storedBefore);
        // Each stored-value button clicked brings one box of its own, hence two for the rows with
        // both buttons. The count is asserted before the titles are looked at.
        ASSERT_EQ(b.boxes.boxes.size(), std::size_t(c.boxes)) << b.boxes.texts().join(" | ").toStdString();
        for (const auto& box : b.boxes.boxes)
            EXPECT_EQ(box.title, "Error message!");
    }
}

// With a timed-out watchdog a click on a lamp first opens msgForm. The form opens twice although
// only one lamp is clicked, so one of the two belongs to the window and not to the click.
TEST(AlarmOutputs, TimedOutWatchdogAsksBeforeEachClick)
{
    for (const QString model : {"6412", "6411", "6416P", "6416"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setWatchdogTimeout(true);
        auto d = openAlarm(b, model, true);
        QString sentWhenAsked;
        // Runs for every msgForm and overwrites the noted frames, so the value left at the end is
        // that of the form opened last.
        b.modals.on("msgForm", [&](QDialog& w) {
            sentWhenAsked = withoutPolls(b.sim.port().transcript()).join(",");
            dlgtest::click(w, "cmdNo");
        });
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                         [&] {
                             // Without this the frames noted by the form would include the opening
                             // reads, and an empty text could not show that the write had not gone
                             // out yet.
                             b.sim.port().clearTranscript();
                             clickOutput(*d, 1);
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
        EXPECT_EQ(text(*d, "WDT"), "enable");
        // The question comes before the write; whatever the answer, the outputs are written.
        EXPECT_EQ(sentWhenAsked, "");
        EXPECT_EQ(m.outputWrites(), pairsOfDo1(model));
    }
}

// ---------------------------------------------------------------------------
// LED display

TEST(AlarmLed, SourceAndHostValue)
{
    // Walks one 6412 through the whole LED group: source read back, host chosen, values sent by
    // button and by Return, module chosen again. Source 2 is the host and opens the box and its
    // button; source 1 is the module and closes both.
    Bench b;
    auto& m = addAlarm(b, "6412");
    auto d = b.open<zr::ZR6412setup>(true);
    auto* box = child<QLineEdit>(*d, "txtLED");
    bool readBack = false, enabledForHost = false, disabledForModule = false;
    QStringList shown;
    b.whileDetecting(*d, [&] {
        readBack = child<QRadioButton>(*d, "optLed(1)")->isChecked() && !box->isEnabled();
        child<QRadioButton>(*d, "optLed(2)")->click();
        enabledForHost = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
        box->setText("123.4");
        dlgtest::click(*d, "cmdLEDSET");
        shown << box->text();
        // By now the box holds the formatted +123.40, so this press shows that the dialog's own
        // format is accepted as input and that an unchanged value is sent again.
        dlgtest::click(*d, "cmdLEDSET");  // the same text again
        box->setText("20000");
        dlgtest::click(*d, "cmdLEDSET");
        shown << box->text();
        // Typed after the refused 20000 has emptied the box, to show that a refusal does not block
        // the next value.
        box->setText("5");
        QTest::keyClick(box, Qt::Key_Return);
        shown << box->text();
        child<QRadioButton>(*d, "optLed(1)")->click();
        disabledForModule = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
    });
    EXPECT_TRUE(readBack);
    EXPECT_TRUE(enabledForHost);
    EXPECT_TRUE(disabledForModule);
    EXPECT_EQ(shown, (QStringList{"+123.40", "", "+00005."}));
    EXPECT_EQ(b.boxes.texts(), QStringList{zr::analog::kLedRangeMessage});
    EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
    // The first five frames, polls left out, are the opening reads of the 6412. The refused 20000
    // has no frame among the rest.
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5),
              frames({"$0182", "$019+123.40", "$019+123.40", "$019+00005.", "$0181"}));
    EXPECT_EQ(m.ledSource(), 1);
    EXPECT_EQ(m.ledValue(), "+00005.");
}

// The LED group as every dialog of the design has it.
const QStringList& kLedModels = kDialogModels;

// SetLedValue: "$AA9" and the value, "$AAZ" on the 6411.
QString ledWrite(const QString& model, const QString& aa, const QString& value)
{
    return "$" + aa + (model == "6411" ? "Z" : "9") + value;
}

// The option comes from the source the module reports, and showing it must not write anything:
// only the two clicks of the user appear on the line, $0A82 and then $0A81.
TEST(AlarmLed, SourceOptionsFollowTheModuleAndSendTheUsersChoice)
{
    for (const QString& model : kLedModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model, 10);
        m.setLedSource(1);
        auto d = openAlarm(b, model, true);
        auto* box = child<QLineEdit>(*d, "txtLED");
        bool moduleControl = false, hostEnabled = false, moduleDisabled = false;
        b.whileDetecting(*d, [&] {
            moduleControl = child<QRadioButton>(*d, "optLed(1)")->isChecked() && !box->isEnabled() &&
                            !dlgtest::isEnabled(*d, "cmdLEDSET");
            dlgtest::click(*d, "optLed(2)");
            hostEnabled = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
            dlgtest::click(*d, "optLed(1)");
            moduleDisabled = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
        });
        EXPECT_TRUE(moduleControl);
        EXPECT_TRUE(hostEnabled);
        EXPECT_TRUE(moduleDisabled);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(model, "0A").size()),
                  frames({"$0A82", "$0A81"}));
        EXPECT_EQ(m.ledSource(), 1);
    }
}

TEST(AlarmLed, HostValueIsFormattedCheckedAndSent)
{
    struct {
        QString typed;
        QString shown;  // the box afterwards; "" = refused
    } cases[] = {
        {"5", "+00005."},        {"12.345", "+12.345"}, {".5", "+0.5000"},   {"0.5", "+0.5000"},
        {"123.4567", "+123.46"}, {"1234.5", "+1234.5"}, {"19999", "+19999."}, {"-3.2", "-3.2000"},
        {"19999.6", ""},         {"20000", ""},         {"123456", ""},      {"123456.5", ""},
        {"-20000", ""},
    };
    for (const QString& model : kLedModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model, 3);
        // The host is the source from the start, so the box and its button are enabled without a
        // click on the option, which would add a frame.
        m.setLedSource(2);
        auto d = openAlarm(b, model, true);
        auto* box = child<QLineEdit>(*d, "txtLED");
        QStringList shownTexts, expectedShown, expectedSent, expectedBoxes;
        b.whileDetecting(*d, [&] {
            for (const auto& c : cases) {
                box->setText(c.typed);
                dlgtest::click(*d, "cmdLEDSET");
                shownTexts << box->text();
            }
        });
        // The expected lists are built in the order of typing. A row with an empty result adds one
        // message and no frame, the others add one frame and no message, which makes eight frames
        // and five messages for each model.
        for (const auto& c : cases) {
            expectedShown << c.shown;
            if (c.shown.isEmpty())
                expectedBoxes << zr::analog::kLedRangeMessage;
            else
                expectedSent << ledWrite(model, "03", c.shown);
        }
        EXPECT_EQ(shownTexts, expectedShown);
        EXPECT_EQ(b.boxes.texts(), expectedBoxes);
        for (const auto& box : b.boxes.boxes) {
            EXPECT_EQ(box.title, "Error message!");
            EXPECT_EQ(box.icon, zr::Icon::Error);
        }
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(model, "03").size()),
                  frames(expectedSent));
        // The last accepted row is -3.2. The refused rows after it must leave the module's value
        // alone.
        EXPECT_EQ(m.ledValue(), "-3.2000");
    }
}

// Checks which keys the value box takes and what sends its content. Letters, the signs and even
// Backspace are refused with a message and empty the box, so a negative value cannot be typed
// here, only set as text.
TEST(AlarmLed, KeyFilterClickAndEnter)
{
    for (const QString& model : kLedModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setLedSource(2);
        auto d = openAlarm(b, model, true);
        auto* box = child<QLineEdit>(*d, "txtLED");
        QStringList after;
        QString typed;
        b.whileDetecting(*d, [&] {
            // Keys the box does not take: the message, an empty box.
            for (Qt::Key key : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Minus, Qt::Key_Plus}) {
                // Filled again for each key; otherwise the box would still be empty from the key
                // before and prove nothing.
                box->setText("12");
                QTest::keyClick(box, key);
                after << box->text();
            }
            // Digits, keypad digits and the points are typed without a message.
            box->clear();
            QTest::keyClicks(box, "7.");
            QTest::keyClick(box, Qt::Key_5, Qt::KeypadModifier);
            QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
            typed = box->text();
            // Text set this way passes no key filter, so Return acts on a known value whatever the
            // keys before have left.
            box->setText("7.5");
            QTest::keyClick(box, Qt::Key_Return);
            after << box->text();
            // A click into the box empties it.
            QTest::mouseClick(box, Qt::LeftButton);
            after << box->text();
        });
        EXPECT_EQ(after, (QStringList{"", "", "", "", "+7.5000", ""}));
        // Only the beginning is compared, which leaves open what the box does with the second
        // point.
        EXPECT_TRUE(typed.startsWith("7.5")) << typed.toStdString();
        // One message for each of the four refused keys, and none for the digits, the points or
        // Return.
        EXPECT_EQ(b.boxes.texts(), QStringList(4, zr::analog::kLedKeyMessage));
        for (const auto& r : b.boxes.boxes) {
            EXPECT_EQ(r.title, "Note");
            EXPECT_EQ(r.icon, zr::Icon::Error);
        }
        // Return is the one action here that writes; typing, refused keys and the click into the
        // box send nothing.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(model).size()), frames({ledWrite(model, "01", "+7.5000")}));
    }
}

}  // namespace

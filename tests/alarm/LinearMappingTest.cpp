// The "Linear" tab of the 6414 and 6416P dialogs ("$" and "@" forms of the
// mapping's commands): the mapping read as the panel opens, the switch, and
// the Set of the source and target ranges.
#include "AlarmBench.h"

#include "link/Link.h"

using namespace alarmtest;

namespace {

// The source range the module holds at the start: its range's ends.
QStringList sourceOf(const QString& model)
{
    // Low end first, high end second; callers index the pair as [0] and [1]. A model other than
    // 6416P gets the ±10 pair, so a new model with another range needs its own branch.
    return model == "6416P" ? QStringList{"-15.000", "+15.000"} : QStringList{"-10.000", "+10.000"};
}

// Opens the panel twice in one dialog and changes the module's switch in between, so the second
// snapshot can only be right if the mapping is read again and not remembered.
TEST(LinearMapping, OpeningShowsTheModulesMappingWithoutWritingIt)
{
    struct {
        QString model;
        bool on;       // the module's switch at the first opening
        bool onAgain;  // and at the second
    } cases[] = {{"6414", true, true}, {"6414", false, false}, {"6416P", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + (c.on ? " on" : " off") + (c.onAgain ? ", on" : ", off")).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        m.setMappingEnabled(c.on);
        // The other tests find -19999. and +19999. in a module left alone. A different target here
        // shows that the boxes are filled from the module's reply.
        m.setTarget("+00000.", "+00100.");
        auto d = openAlarm(b, c.model, true);
        MappingTab first, second;
        b.whileDetecting(*d, [&] { first = mappingTabOf(*d); });
        // Set in the module directly, not over the line, so it must not count among the
        // mappingSwitches checked below.
        m.setMappingEnabled(c.onAgain);
        // The dialog's pass count runs on from the first opening, so the second wait asks for one
        // pass more than those already made.
        b.whileDetecting(*d, [&] { second = mappingTabOf(*d); }, d->readerPasses() + 1);
        EXPECT_EQ(first.checked, c.on);
        // The Set button and the switch exclude each other: the ranges can be written only while
        // the mapping is off.
        EXPECT_EQ(first.setEnabled, !c.on);
        EXPECT_EQ(first.formula, c.on);
        EXPECT_TRUE(first.switchEnabled);
        EXPECT_EQ(first.boxes, sourceOf(c.model) + QStringList({"+00000.", "+00100."}));
        EXPECT_EQ(second.checked, c.onAgain);
        EXPECT_EQ(second.setEnabled, !c.onAgain);
        EXPECT_EQ(second.formula, c.onAgain);
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
        // The exact list of both openings' reads, in order. A mapping write, an extra read or a
        // skipped one on the second opening fails here.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(c.model) + openingReads(c.model)));
    }
}

// Clicks the box twice, so each row covers both directions and ends where the module began. A row
// that starts on must send 0 and then 1.
TEST(LinearMapping, SwitchSendsTheUsersChoice)
{
    struct {
        QString model;
        bool checksum;
        bool on;           // the module's switch at the start; the user clicks the box twice
        // One frame is spelled out so that the checksum does not rest on AddChecksum alone: the
        // characters of $01A1 add up in hex to 24+30+31+41+31 = F7, giving $01A1F7.
        QStringList sent;  // as on the line
        QStringList switches;
    } cases[] = {
        {"6414", true, true, {zr::AddChecksum("$01A0"), "$01A1F7"}, {"0", "1"}},
        {"6416P", false, false, {"@01A1", "@01A0"}, {"1", "0"}},
        {"6416P", true, false, {zr::AddChecksum("@01A1"), zr::AddChecksum("@01A0")}, {"1", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + (c.checksum ? " checksum" : "")).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        m.setMappingEnabled(c.on);
        auto d = openAlarm(b, c.model, true);
        MappingTab before, once, twice;
        b.whileDetecting(*d, [&] {
            before = mappingTabOf(*d);
            auto* box = child<QCheckBox>(*d, "chkLinearMapping");
            box->click();
            // Read straight after the click, with no wait: the write and the change of the tab
            // must be done by the time click() returns.
            once = mappingTabOf(*d);
            box->click();
            twice = mappingTabOf(*d);
        });
        EXPECT_TRUE(before.checked == c.on && before.setEnabled == !c.on && before.formula == c.on &&
                    before.switchEnabled);
        EXPECT_EQ(before.boxes, sourceOf(c.model) + QStringList({"-19999.", "+19999."}));
        EXPECT_TRUE(once.checked == !c.on && once.setEnabled == c.on && once.formula == !c.on);
        EXPECT_TRUE(twice.checked == c.on && twice.setEnabled == !c.on && twice.formula == c.on);
        // The polls have to go before the cut, because openingReads counts only the opening's own
        // reads. What is left are the frames of the two clicks.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(m.mappingSwitches(), c.switches);
        // The label's text is checked in each row, also where the second click has left the
        // mapping off and the formula hidden.
        EXPECT_EQ(text(*d, "Label16"), "AI value=(AI-SL)/(SH-SL)*(TH-TL)+TL");
    }
}

// Without the source range the user may not turn the mapping on or off, but the rest of the tab
// stays usable and no message box appears.
TEST(LinearMapping, NoSourceReplyDisablesTheSwitch)
{
    struct {
        QString model;
        QString sourceRead;
    } cases[] = {{"6414", "$013"}, {"6416P", "@016"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        // An entry holding nullopt makes the module stay silent; a missing entry would leave the
        // command to the module's normal answer.
        repliesOf(m)[c.sourceRead] = std::nullopt;
        auto d = openAlarm(b, c.model, true);
        MappingTab t;
        detectOnce(*d, [&] { t = mappingTabOf(*d); });
        // SL and SH below are the texts that stay in the source boxes when no reply fills them.
        EXPECT_FALSE(t.switchEnabled);
        // The target's reply, of the form the unanswered source read's late
        // reply has too, is in doubt: asked once more on a quiet line, its
        // answer is shown.
        EXPECT_EQ(t.boxes, (QStringList{"SL", "SH", "-19999.", "+19999."}));
        EXPECT_TRUE(t.setEnabled);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Both ranges are checked before anything is sent: the row with target 20000 has a good source,
// yet no source write goes out. A refused source puts back the source boxes and keeps the typed
// target; a refused target does the reverse.
TEST(LinearMapping, SetChecksAndWritesBothRanges)
{
    const QString order = "Sorry! The Source High value must greater than Source Low value.";
    const QString target = "Sorry! The Target value is out of range, please fix it to -19999 ~ +19999";
    const QString tenVolts = outOfRange("-10.000 ~ +10.000");
    struct {
        QString what;
        QString model;
        QString type;
        bool checksum;
        // Typed values are rounded to the frame's decimals before the range check. With three
        // decimals 10.0006 becomes 10.001 and is refused against 10.000, while 99.996 with two
        // decimals becomes 100.00 and is accepted.
        QStringList typed;  // SL, SH, TL, TH
        // Each value takes seven characters: sign, five digits and the point. The point moves with
        // the value or range, so 12.5 goes out as +12.500 and 1234.5 as +1234.5.
        QStringList sent;   // as on the line; empty: refused, nothing sent
        QString message;    // "-": a refusal whose text is not pinned; "": no message
        QStringList after;  // the boxes after a refusal (empty: not checked)
    } cases[] = {
        {"volts", "6414", "08", false, {"-10", "10", "0", "100"}, {"$016-10.000+10.000", "$017+00000.+00100."},
         kSuccess, {}},
        {"milliamperes", "6414", "0D", false, {"4", "20", "-0.5", "12.5"},
         {"$016+04.000+20.000", "$017-00.500+12.500"}, kSuccess, {}},
        {"target limits", "6414", "08", false, {"-5", "5", "-19999", "19999"},
         {"$016-05.000+05.000", "$017-19999.+19999."}, kSuccess, {}},
        // The module divides by the source's span.
        {"source high equal to low", "6414", "08", false, {"5", "5", "1", "2"}, {}, order,
         {"-10.000", "+10.000", "1", "2"}},
        {"checksum", "6414", "08", true, {"-10", "10", "0", "100"},
         {"$016-10.000+10.00051", zr::AddChecksum("$017+00000.+00100.")}, kSuccess, {}},
        {"source high below low", "6414", "08", false, {"3", "-3", "1", "2"}, {}, order,
         {"-10.000", "+10.000", "1", "2"}},
        {"source rounded out of range", "6414", "08", false, {"0", "10.0006", "1", "2"}, {}, tenVolts,
         {"-10.000", "+10.000", "1", "2"}},
        {"source letters", "6414", "08", false, {"ab", "1", "1", "2"}, {}, tenVolts, {"-10.000", "+10.000", "1", "2"}},
        {"target out of range", "6414", "08", false, {"0", "1", "0", "20000"}, {}, target,
         {"0", "1", "-19999.", "+19999."}},

        {"millivolts", "6416P", "00", false, {"0", "10", "0", "100"}, {"@016+00.000+10.000", "@017+00000.+00100."},
         kSuccess, {}},
        {"checksum", "6416P", "00", true, {"0", "10", "0", "100"},
         {zr::AddChecksum("@016+00.000+10.000"), zr::AddChecksum("@017+00000.+00100.")}, kSuccess, {}},
        {"source and target bounds", "6416P", "00", false, {"-15", "15", "-19999", "19999"},
         {"@016-15.000+15.000", "@017-19999.+19999."}, kSuccess, {}},
        {"milliamperes", "6416P", "06", false, {"4", "20", "-0.5", "12.5"},
         {"@016+04.000+20.000", "@017-00.500+12.500"}, kSuccess, {}},
        {"volts", "6416P", "04", false, {"-1", "0.5", "1.5", "25.5"}, {"@016-1.0000+0.5000", "@017+1.5000+25.500"},
         kSuccess, {}},
        {"hundreds of millivolts", "6416P", "02", false, {"-50", "99.996", "-25.5", "1234.5"},
         {"@016-050.00+100.00", "@017-025.50+1234.5"}, kSuccess, {}},
        {"source high below low", "6416P", "00", false, {"3", "-3", "1", "2"}, {}, order,
         {"-15.000", "+15.000", "1", "2"}},
        {"source high equal to low", "6416P", "00", false, {"5", "5", "1", "2"}, {}, order,
         {"-15.000", "+15.000", "1", "2"}},
        {"source out of range", "6416P", "00", false, {"0", "15.001", "1", "2"}, {}, outOfRange("-15.000 ~ +15.000"),
         {"-15.000", "+15.000", "1", "2"}},
        {"source out of range, mA", "6416P", "06", false, {"0", "21", "1", "2"}, {}, outOfRange("-20.000 ~ +20.000"),
         {"-15.000", "+15.000", "1", "2"}},
        {"target out of range", "6416P", "00", false, {"0", "1", "0", "20000"}, {}, target,
         {"0", "1", "-19999.", "+19999."}},
        {"source letters", "6416P", "00", false, {"ab", "1", "1", "2"}, {}, "-", {}},
        {"empty source", "6416P", "00", false, {"", "1", "1", "2"}, {}, "-", {}},
        {"target letters", "6416P", "00", false, {"0", "1", "x", "2"}, {}, "-", {}},
        {"no range selected", "6416P", "07", false, {"0", "1", "1", "2"}, {}, "", {"0", "1", "1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        m.setTypeCode(c.type);
        // Set after the type code, so that each row has the same known source to fall back on. In
        // the 6416P mA row the message names ±20.000, but the boxes return to this ±15.000.
        m.setSource(sourceOf(c.model)[0], sourceOf(c.model)[1]);
        auto d = openAlarm(b, c.model, true);
        MappingTab after;
        b.whileDetecting(*d, [&] { after = setMapping(b, *d, c.typed); });
        if (c.message == "-") {
            // An ASSERT, since the next line indexes the first box and would read past the end if
            // no message had come.
            ASSERT_EQ(b.boxes.boxes.size(), 1u);
            EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        } else {
            EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        }
        // Only a Set that wrote both ranges closes the dialog; after a refusal it stays open for
        // another try.
        EXPECT_EQ(d->isClosing(), !c.sent.isEmpty());
        if (c.sent.isEmpty()) {
            if (!c.after.isEmpty()) {
                EXPECT_EQ(after.boxes, c.after);
            }
            // The module still holds its old source and target, so a refused Set has not written
            // half of the mapping.
            EXPECT_EQ(m.sourceLow(), sourceOf(c.model)[0]);
            EXPECT_EQ(m.targetHigh(), "+19999.");
        } else {
            // The polls are not filtered out here: the dialog is closing, so nothing may follow
            // the source write and the target write on the line.
            EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
            // Without the checksum and the four characters of command and address,
            // $017+00000.+00100. leaves +00000.+00100., which is the module's low and high target
            // joined.
            const QString plainTarget = c.checksum ? c.sent[1].chopped(2) : c.sent[1];
            EXPECT_EQ(m.targetLow() + m.targetHigh(), plainTarget.mid(4));
        }
    }
}

// Covers a failure at either write. A refused source must stop the Set before the target write; an
// unanswered target comes after the source has already been taken.
TEST(LinearMapping, SetRefusedOrUnansweredKeepsTheDialogOpen)
{
    struct {
        QString what;
        QString model;
        Reply reply;  // to the write named last
        QStringList sent;
    } cases[] = {
        // The module's range is ±1 V by now: it refuses a source of 10.
        {"source refused", "6416P", Reply::Refused, {"@016+00.000+10.000"}},
        {"target unanswered", "6416P", Reply::Silent, {"@016+00.000+10.000", "@017+00000.+00100."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        // Only the silence is scripted. The refusal has to come from the module's own range check,
        // which the type change below brings about.
        if (c.reply == Reply::Silent)
            scriptReply(m, c.sent.last(), c.reply);
        auto d = openAlarm(b, c.model, true);
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            // Changed only once the panel is open. The dialog still checks against the ±15 range
            // it read and lets 10 through; with type 04 set earlier it would refuse the value
            // itself and send nothing.
            if (c.reply == Reply::Refused)
                m.setTypeCode("04");
            setMapping(b, *d, {"0", "10", "0", "100"}, false);
        });
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.reply == Reply::Refused ? kRefused : kCantFind});
        EXPECT_FALSE(d->isClosing());
        // The status loop must survive the failed write, or the open dialog would stop following
        // the module.
        EXPECT_TRUE(looping);
    }
}

}  // namespace

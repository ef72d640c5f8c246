// The 6416P's linear mapping ("Linear" tab) and the 6416's channel selection.
#include "ExcitationBench.h"

using namespace exctest;

namespace {

// Takes three snapshots of the Linear tab in one detection run, before and after each of two
// clicks on the switch, so each state is compared with the one it came from. Both clicks must
// reach the module as commands, with and without the checksum.
TEST(ExcitationMapping, SwitchSendsTheUsersChoice)
{
    for (bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = addModule(b, "6416P", 1, checksum);
        auto d = b.open<zr::ZR6416Psetup>(true);
        MappingTab before, on, off;
        b.whileDetecting(*d, [&] {
            before = mappingTabOf(*d);
            auto* box = child<QCheckBox>(*d, "chkLinearMapping");
            box->click();
            on = mappingTabOf(*d);
            box->click();
            off = mappingTabOf(*d);
        });
        // The switch and the Set button work against each other: while mapping is on, the formula
        // shows and Set is disabled; switching it off hides the formula and enables Set again.
        EXPECT_TRUE(!before.checked && before.setEnabled && !before.formula && before.switchEnabled);
        EXPECT_EQ(before.boxes, (QStringList{"-15.000", "+15.000", "-19999.", "+19999."}));
        EXPECT_TRUE(on.checked && !on.setEnabled && on.formula);
        EXPECT_TRUE(!off.checked && off.setEnabled && !off.formula);
        // The first nine commands left after the polls are dropped are the opening's own reads;
        // mid(9) skips them. A read added to or taken from the opening shifts this count.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(9), framed({"@01A1", "@01A0"}, checksum));
        EXPECT_EQ(m.mappingSwitches(), (QStringList{"1", "0"}));
        // With SL 0, SH 10, TL 0 and TH 100, for example, an input of 5 maps to
        // (5-0)/(10-0)*(100-0)+0 = 50.
        EXPECT_EQ(text(*d, "Label16"), "AI value=(AI-SL)/(SH-SL)*(TH-TL)+TL");
    }
}

// The switch must follow the module's state at each opening without passing for a user's click. A
// handler that also answered to the program setting the box would send a switch command here.
TEST(ExcitationMapping, OpeningAgainWritesNothing)
{
    Bench b;
    auto& m = addModule(b, "6416P");
    m.setMappingEnabled(true);
    auto d = b.open<zr::ZR6416Psetup>(true);
    MappingTab first, second;
    b.whileDetecting(*d, [&] { first = mappingTabOf(*d); });
    // The module changes between the two openings, so the second one has to turn a checked box
    // off. Had the state stayed the same, a stray write on change would go unseen.
    m.setMappingEnabled(false);
    // The pass count runs on from the first opening, so the wait is for one pass more than those
    // already made; a fixed 1 would be met before the panel was read again.
    b.whileDetecting(*d, [&] { second = mappingTabOf(*d); }, d->readerPasses() + 1);
    EXPECT_TRUE(first.checked && !first.setEnabled && first.formula);
    EXPECT_TRUE(!second.checked && second.setEnabled && !second.formula);
    EXPECT_EQ(m.mappingSwitches(), QStringList{});
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(panelReads("6416P") + panelReads("6416P")));
}

// With no answer to the source read, the source boxes keep the texts SL and SH and the switch is
// disabled, while the target boxes are still filled, Set stays enabled and no message appears.
TEST(ExcitationMapping, NoSourceReplyDisablesTheSwitch)
{
    Bench b;
    addModule(b, "6416P", 1, false, {"@016"});
    auto d = b.open<zr::ZR6416Psetup>(true);
    MappingTab t;
    detectOnce(*d, [&] { t = mappingTabOf(*d); });
    EXPECT_FALSE(t.switchEnabled);
    EXPECT_EQ(t.boxes, (QStringList{"SL", "SH", "-19999.", "+19999."}));
    EXPECT_TRUE(t.setEnabled);
    EXPECT_TRUE(b.boxes.boxes.empty());
}

// Set checks the typed ranges first and sends nothing if one fails. Otherwise it writes the source
// with @016, then the target with @017, and the dialog closes. Each bound takes seven characters,
// sign and point included, and the type code decides the source's decimals: 99.996 under type 02
// goes out as +100.00, while 10 under type 00 goes out as +10.000.
TEST(ExcitationMapping, SetChecksAndWritesBothRanges)
{
    const QString order = "Sorry! The Source High value must greater than Source Low value.";
    const QString target = "Sorry! The Target value is out of range, please fix it to -19999 ~ +19999";
    const auto range = [](const char* bounds) {
        return QString("Sorry! The value is out of range, please fix it to ") + bounds;
    };
    // A refusal puts back just the pair at fault: a bad source returns to -15.000 and +15.000
    // while the typed target stays, and a bad target returns to -19999. and +19999. while the
    // typed source stays. An empty list in after means the boxes are not compared.
    struct {
        QString what;
        QString type;
        bool checksum;
        QStringList typed;  // SL, SH, TL, TH
        QStringList sent;   // empty: refused, nothing sent
        QString message;    // "-": a refusal whose text is not pinned; "": no message
        QStringList after;  // the boxes after a refusal
    } cases[] = {
        {"millivolts", "00", false, {"0", "10", "0", "100"}, {"@016+00.000+10.000", "@017+00000.+00100."}, kSuccess,
         {}},
        {"checksum", "00", true, {"0", "10", "0", "100"},
         {zr::AddChecksum("@016+00.000+10.000"), zr::AddChecksum("@017+00000.+00100.")}, kSuccess, {}},
        {"source and target bounds", "00", false, {"-15", "15", "-19999", "19999"},
         {"@016-15.000+15.000", "@017-19999.+19999."}, kSuccess, {}},
        {"milliamperes", "06", false, {"4", "20", "-0.5", "12.5"}, {"@016+04.000+20.000", "@017-00.500+12.500"},
         kSuccess, {}},
        {"volts", "04", false, {"-1", "0.5", "1.5", "25.5"}, {"@016-1.0000+0.5000", "@017+1.5000+25.500"},
         kSuccess, {}},
        {"hundreds of millivolts", "02", false, {"-50", "99.996", "-25.5", "1234.5"},
         {"@016-050.00+100.00", "@017-025.50+1234.5"}, kSuccess, {}},
        {"source high below low", "00", false, {"3", "-3", "1", "2"}, {}, order, {"-15.000", "+15.000", "1", "2"}},
        {"source high equal to low", "00", false, {"5", "5", "1", "2"}, {}, order,
         {"-15.000", "+15.000", "1", "2"}},
        {"source out of range", "00", false, {"0", "15.001", "1", "2"}, {}, range("-15.000 ~ +15.000"),
         {"-15.000", "+15.000", "1", "2"}},
        {"source out of range, mA", "06", false, {"0", "21", "1", "2"}, {}, range("-20.000 ~ +20.000"),
         {"-15.000", "+15.000", "1", "2"}},
        {"target out of range", "00", false, {"0", "1", "0", "20000"}, {}, target,
         {"0", "1", "-19999.", "+19999."}},
        {"source letters", "00", false, {"ab", "1", "1", "2"}, {}, "-", {}},
        {"empty source", "00", false, {"", "1", "1", "2"}, {}, "-", {}},
        {"target letters", "00", false, {"0", "1", "x", "2"}, {}, "-", {}},
        {"no range selected", "07", false, {"0", "1", "1", "2"}, {}, "", {"0", "1", "1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addModule(b, "6416P", 1, c.checksum);
        m.setTypeCode(c.type);
        // These are the values a refused source falls back to, whatever the type code, so the
        // milliampere case expects them as well.
        m.setSource("-15.000", "+15.000");
        auto d = b.open<zr::ZR6416Psetup>(true);
        MappingTab after;
        b.whileDetecting(*d, [&] { after = setMapping(b, *d, c.typed); });
        if (c.message == "-") {
            // This has to be an ASSERT, because the next line indexes the first box.
            ASSERT_EQ(b.boxes.boxes.size(), 1u);
            EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        } else {
            EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        }
        EXPECT_EQ(d->isClosing(), !c.sent.isEmpty());
        if (c.sent.isEmpty()) {
            if (!c.after.isEmpty()) {
                EXPECT_EQ(after.boxes, c.after);
            }
            // The dialog's refusal must also leave the module's own ranges as they were, not
            // merely show the old texts.
            EXPECT_EQ(m.sourceLow(), "-15.000");
            EXPECT_EQ(m.targetHigh(), "+19999.");
        } else {
            // Polls are not filtered out here, so the transcript must hold the two writes and
            // nothing else. The checksum case carries its checksums in the table already, hence
            // frames and not framed.
            EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
            // Cuts the two checksum digits, then mid(4) cuts the @017, so "@017+00000.+00100."
            // leaves "+00000.+00100.", the low and high bounds joined.
            const QString plainTarget = c.checksum ? c.sent[1].left(c.sent[1].size() - 2) : c.sent[1];
            EXPECT_EQ(m.targetLow() + m.targetHigh(), plainTarget.mid(4));
        }
    }
}

// Here the values pass the dialog's checks and the module is what fails. A refused source stops
// Set before the target is written; a silent target comes after the source was already taken.
// Either way there is one message, and both dialog and loop go on.
TEST(ExcitationMapping, SetRefusedOrUnansweredKeepsTheDialogOpen)
{
    struct {
        QString what;
        QStringList quiet;
        QStringList sent;
        QString message;
    } cases[] = {
        {"source refused", {}, {"@016+00.000+10.000"}, kRefused},
        {"target unanswered", {"@017+00000.+00100."}, {"@016+00.000+10.000", "@017+00000.+00100."}, kCantFind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addModule(b, "6416P", 1, false, c.quiet);
        auto d = b.open<zr::ZR6416Psetup>(true);
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            // The module's range is ±1 V by now: it refuses a source of 10.
            if (c.quiet.isEmpty())
                m.setTypeCode("04");
            setMapping(b, *d, {"0", "10", "0", "100"}, false);
        });
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        EXPECT_FALSE(d->isClosing());
        EXPECT_TRUE(looping);
    }
}

// ---------------------------------------------------------------------------
// Channel selection (6416, 6416D)

TEST(ExcitationChannel, UserChoiceSelectsTheMeasuredChannel)
{
    // The 6416D runs with the checksum and the 6416 without, so two rounds cover both models and
    // both framings.
    for (bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = addModule(b, checksum ? "6416D" : "6416", 1, checksum);
        auto d = b.open<zr::ZR6416setup>(true);
        auto* list = child<QComboBox>(*d, "cmbAIChannel");
        QString label0, value0, label1, value1, label2, value2;
        int passesThen = 0;
        // Waits for at least two more passes, since the pass under way at the selection may still
        // bring the old channel's reading. With passesThen at 1, the step runs once the count
        // reaches 3.
        auto nextPass = [&] { return d->readerPasses() > passesThen + 1; };
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             label0 = text(*d, "lblAIChannel");
                             value0 = text(*d, "txtAI");
                             b.sim.port().clearTranscript();
                             list->setCurrentIndex(1);
                             // Read in the same step as the selection: the label must change at
                             // once, without waiting for the next reading.
                             label1 = text(*d, "lblAIChannel");
                             passesThen = d->readerPasses();
                         }},
                        {nextPass,
                         [&] {
                             value1 = text(*d, "txtAI");
                             list->setCurrentIndex(0);
                             label2 = text(*d, "lblAIChannel");
                             passesThen = d->readerPasses();
                         }},
                        {nextPass, [&] {
                             value2 = text(*d, "txtAI");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(label0, "Analog Input Channel 0 :");
        EXPECT_EQ(value0, "+05.000mV");
        EXPECT_EQ(label1, "Analog Input Channel 1 :");
        EXPECT_EQ(value1, "-07.500mV");
        EXPECT_EQ(label2, "Analog Input Channel 0 :");
        EXPECT_EQ(value2, "+05.000mV");
        // Only the two selections went out besides the loop's reads.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                  checksum ? frames({"$0131E9", "$0130E8"}) : frames({"$0131", "$0130"}));
        EXPECT_EQ(m.channelSelects(), (QStringList{"1", "0"}));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// An unanswered channel read at the opening passes without a message, while an unanswered
// selection by the user is reported. Neither may stop the loop.
TEST(ExcitationChannel, UnansweredChannelCommandsLeaveThePanelRunning)
{
    struct {
        QString what;
        QStringList quiet;
        bool select;  // the user picks channel 1
    } cases[] = {
        {"no channel reply", {"$013"}, false},
        {"no reply to the selection", {"$0131"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addModule(b, "6416", 1, false, c.quiet);
        auto d = b.open<zr::ZR6416setup>(true);
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            if (c.select)
                child<QComboBox>(*d, "cmbAIChannel")->setCurrentIndex(1);
        });
        EXPECT_TRUE(looping);
        // A selection the module did not answer is not shown, and the user is told.
        EXPECT_EQ(b.boxes.texts(), c.select ? QStringList{kCantFind} : QStringList{});
        // The transcript is not cleared in this test, so the opening's reads come first. The
        // selection follows once: silence does not make the dialog repeat it.
        QStringList expected = frames(panelReads("6416"));
        if (c.select)
            expected << frames({"$0131"});
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), expected);
        EXPECT_EQ(m.channelSelects(), QStringList{});
    }
}

}  // namespace

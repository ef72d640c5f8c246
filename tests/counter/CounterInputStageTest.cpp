// The input stage of the counter dialog as the user drives it: a trigger
// level slider writes the level it shows however it was moved (a drag, a
// click on its groove, the keyboard, the wheel) and goes back when the module
// does not take it; the low level is never written above the high one, a box
// that holds no number counting as 0; a signal mode the module took shows
// though a later reply of the same click was lost.
#include "CounterBench.h"

using namespace countertest;

namespace {

QString levelText(int position) { return QString::number(position / 10.0, 'f', 2); }

// The slider's position and its box.
QStringList levelShown(zr::ZR6480setup& d, const QString& slider)
{
    return {QString::number(child<QSlider>(d, slider)->value()),
            text(d, slider == "Slider1" ? "txtHighLevel" : "txtLowLevel")};
}

struct MoveCase {
    const char* label;
    Move how;
    int towards;   // the value asked for (a drag or a jump), or the side of a step
    int expected;  // the position the slider then shows, from 30
};

// Each move from position 30; a wheel notch moves as many steps as the
// desktop scrolls lines.
std::vector<MoveCase> movesFrom30()
{
    const int wheel = std::min(QApplication::wheelScrollLines(), 10);
    return {
        {"drag", Move::Drag, 35, 35},
        {"groove step", Move::GrooveStep, 50, 40},
        {"groove jump", Move::GrooveJump, 20, 20},
        {"key right", Move::Key, 50, 31},
        {"key left", Move::Key, 0, 29},
        {"wheel up", Move::Wheel, 50, 30 + wheel},
        {"wheel down", Move::Wheel, 0, 30 - wheel},
    };
}

// What each move of movesFrom30 sent and left shown.
struct MoveRun {
    std::vector<Outcome> o;
    std::vector<QStringList> shown;  // the slider, its box and its buffer label
    std::vector<int> module;         // the module's level
    bool styled = true;              // the style has the buttons the moves ask for
};

// Each move of movesFrom30 on `slider` of a 6480 whose slider stands at 30
// with room both ways (a high level of 30 over a low one of 10, or a low one
// of 30 under 50); a slider that a move left elsewhere is dragged back to 30
// first.  `fault` sets the module's faults once the panel has been read.
MoveRun runMoves(const QString& slider, const std::function<void(FaultyCounter&)>& fault)
{
    const bool high = slider == "Slider1";
    Bench b;
    auto& m = addCounter(b, "6480");
    m.setLevels(high ? 30 : 50, high ? 10 : 30);
    auto d = openCounter(b);
    MoveRun run;
    inPanel(b, *d, [&] {
        fault(m);
        for (const MoveCase& c : movesFrom30()) {
            if (child<QSlider>(*d, slider)->value() != 30)
                dragSlider(*d, slider, 30);
            run.o.push_back(outcomeOf(b, [&] { run.styled = moveSlider(*d, slider, c.how, c.towards) && run.styled; }));
            run.shown.push_back(levelShown(*d, slider) << text(*d, high ? "lblHighBuffer" : "lblLowBuffer"));
            run.module.push_back(high ? m.highLevel() : m.lowLevel());
        }
    });
    EXPECT_EQ(high ? m.lowLevel() : m.highLevel(), high ? 10 : 50);
    return run;
}

QString levelFrame(const QString& slider, int position)
{
    return (slider == "Slider1" ? "$011H" : "$011L") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Every way of moving a level slider

TEST(CounterLevels, EveryMoveWritesTheLevelTheSliderShows)
{
    // The moves follow each other on one slider: none leaves the slider
    // held, so a keyboard or wheel step that follows a click writes at once.
    for (const QString slider : {"Slider1", "Slider2"}) {
        SCOPED_TRACE(slider.toStdString());
        const MoveRun run = runMoves(slider, [](FaultyCounter&) {});
        ASSERT_TRUE(run.styled) << "the style has no button for a groove click";
        const std::vector<MoveCase> cases = movesFrom30();
        ASSERT_EQ(run.o.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label);
            const int at = cases[i].expected;
            EXPECT_EQ(run.o[i].sent, frames({levelFrame(slider, at)}));
            EXPECT_EQ(run.o[i].boxes, std::vector<Box>{});
            EXPECT_EQ(run.shown[i], (QStringList{QString::number(at), levelText(at), levelText(at)}));
            EXPECT_EQ(run.module[i], at);
        }
    }
}

TEST(CounterLevels, AMoveTheModuleRefusesOrLeavesUnansweredGoesBack)
{
    for (const bool silent : {false, true}) {
        for (const QString slider : {"Slider1", "Slider2"}) {
            SCOPED_TRACE(slider.toStdString() + (silent ? ", silent" : ", refused"));
            const QString command = slider == "Slider1" ? "$1H*" : "$1L*";
            const MoveRun run =
                runMoves(slider, [&](FaultyCounter& m) { (silent ? m.quiet : m.refused) = {command}; });
            ASSERT_TRUE(run.styled) << "the style has no button for a groove click";
            const std::vector<MoveCase> cases = movesFrom30();
            ASSERT_EQ(run.o.size(), cases.size());
            for (std::size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE(cases[i].label);
                EXPECT_EQ(run.o[i].sent, frames({levelFrame(slider, cases[i].expected)}));
                EXPECT_EQ(run.o[i].boxes, std::vector<Box>{silent ? kCantFindBox : kRefusedBox});
                EXPECT_EQ(run.shown[i], (QStringList{"30", "3.00", "3.00"}));
                EXPECT_EQ(run.module[i], 30);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The low level never above the high one

TEST(CounterLevels, LowAboveHighIsRefusedWithABoxThatHoldsNoNumberCountingAsZero)
{
    struct Step {
        const char* label;
        QString slider;
        Move how;
        int towards;
        QStringList sent;
        std::vector<Box> boxes;
        QStringList shown;  // Slider1, txtHighLevel, Slider2, txtLowLevel afterwards
    };
    struct Case {
        const char* label;
        QString unread;  // the level whose read the module refuses
        int high, low;   // the module's levels
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"high level unread",
         "$1H",
         24,
         8,
         {
             // A low level is not compared with a high level nobody saw:
             // the user is told, nothing goes out.
             {"low dragged to 4.0 V", "Slider2", Move::Drag, 40, {}, {kHighLevelUnreadBox}, {"0", "high", "8", "0.80"}},
             {"low one key step down", "Slider2", Move::Key, 0, {}, {kHighLevelUnreadBox}, {"0", "high", "8", "0.80"}},
             {"low by the wheel", "Slider2", Move::Wheel, 50, {}, {kHighLevelUnreadBox}, {"0", "high", "8", "0.80"}},
             // The unread high slider takes no step: its level was never told.
             {"high one key step", "Slider1", Move::Key, 50, {}, {}, {"0", "high", "8", "0.80"}},
             {"high dragged to 3.0 V", "Slider1", Move::Drag, 30, {}, {}, {"0", "high", "8", "0.80"}},
             {"low to 3.0 V", "Slider2", Move::GrooveJump, 30, {}, {kHighLevelUnreadBox}, {"0", "high", "8", "0.80"}},
         }},
        {"low level unread",
         "$1L",
         24,
         0,
         {
             // "low" counts as 0: the high level may go down to 0.
             {"high dragged to 0", "Slider1", Move::Drag, 0, {"$011H00"}, {}, {"0", "0.00", "0", "low"}},
             // The unread low slider takes no step.
             {"low one key step up", "Slider2", Move::Key, 50, {}, {}, {"0", "0.00", "0", "low"}},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setLevels(c.high, c.low);
        m.refused = {c.unread};
        auto d = openCounter(b);
        std::vector<Outcome> o;
        std::vector<QStringList> shown;
        bool styled = true;
        inPanel(b, *d, [&] {
            for (const Step& s : c.steps) {
                o.push_back(outcomeOf(b, [&] { styled = styled && moveSlider(*d, s.slider, s.how, s.towards); }));
                shown.push_back(levelShown(*d, "Slider1") + levelShown(*d, "Slider2"));
            }
        });
        ASSERT_TRUE(styled) << "the style has no button for a groove click";
        ASSERT_EQ(o.size(), c.steps.size());
        for (std::size_t i = 0; i < o.size(); ++i) {
            SCOPED_TRACE(c.steps[i].label);
            EXPECT_EQ(o[i].sent, frames(c.steps[i].sent));
            EXPECT_EQ(o[i].boxes, c.steps[i].boxes);
            EXPECT_EQ(shown[i], c.steps[i].shown);
        }
        // The module never holds a low level above its high one.
        EXPECT_LE(m.lowLevel(), m.highLevel());
    }
}

// ---------------------------------------------------------------------------
// Signal mode

TEST(CounterInput, ASignalModeTheModuleTookShowsThoughTheSecondReplyIsLost)
{
    // A click sends the code twice (the partner box's handler, then the
    // clicked one's); the module took the first, so the pair shows the new
    // mode, and the second reply's loss or refusal is told.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "second reply lost" : "second refused");
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setSignalMode(0);
        auto d = openCounter(b);
        Outcome o;
        QStringList before, after;
        inPanel(b, *d, [&] {
            before = signalShown(*d);
            (silent ? m.quietAfterFirst : m.refusedAfterFirst) = {"$B*"};
            o = outcomeOf(b, [&] { child<QCheckBox>(*d, "chkCounterSingnalMode11")->click(); });
            after = signalShown(*d);
        });
        EXPECT_EQ(before, (QStringList{"x", "-", "x", "-"}));
        EXPECT_EQ(o.sent, frames({"$01B2", "$01B2"}));
        EXPECT_EQ(o.boxes, std::vector<Box>{silent ? kCantFindBox : kRefusedBox});
        EXPECT_EQ(after, (QStringList{"x", "-", "-", "x"}));
        EXPECT_EQ(m.signalMode(), 2);
    }
}

}  // namespace

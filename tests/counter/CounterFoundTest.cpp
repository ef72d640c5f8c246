// The counter dialog on the points that driving it against a module showed:
// the Hi / Hi-Hi comparison with a box that holds no number, and width and
// level replies that carry no value.
#include "CounterBench.h"

using namespace countertest;

namespace {

const Box kHiHiBox{"Error message!", "Sorry! The High-High alarm must greater than High-alarm! ", zr::Icon::Error};

// ---------------------------------------------------------------------------
// Alarm limits in alarm mode 1

TEST(CounterFound, HiHiComparisonCountsAnEmptyOrNonNumericBoxAsZero)
{
    struct Case {
        const char* label;
        int mode;
        QString hi, hiHi;
        int limit;  // the Set button pressed
        QStringList sent;
        std::vector<Box> boxes;
        QString own;  // the pressed button's box afterwards
    };
    // Each case clicks the box it sets first, which keeps "1000" for a
    // refused pair.
    const std::vector<Case> cases = {
        {"Hi with an empty Hi-Hi", 1, "100", "", 0, {}, {kHiHiBox}, "1000"},
        {"Hi with letters in Hi-Hi", 1, "100", "abc", 0, {}, {kHiHiBox}, "1000"},
        {"Hi-Hi empty, its own Set", 1, "100", "", 1, {}, {kHiHiBox}, "1000"},
        {"Hi empty counts as 0 below Hi-Hi", 1, "", "100", 1, {"@01SA00000064"}, {}, "100"},
        {"Hi empty: the range test refuses it", 1, "", "100", 0, {}, {kRangeBox}, ""},
        {"Hi 0 with an empty Hi-Hi passes", 1, "0", "", 0, {"@01PA00000000"}, {}, "0"},
        {"mode 0 compares nothing", 0, "100", "", 0, {"@01PA00000064"}, {}, "100"},
    };
    for (int mode : {0, 1}) {
        SCOPED_TRACE("alarm mode " + std::to_string(mode));
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setAlarmMode(mode);
        m.setLimit(0, 1000);
        m.setLimit(1, 1000);
        auto d = openCounter(b);
        std::vector<const Case*> ran;
        std::vector<Outcome> o;
        QStringList own;
        inPanel(b, *d, [&] {
            for (const Case& c : cases) {
                if (c.mode != mode)
                    continue;
                const QString box = c.limit == 0 ? "txtAlarmValue0" : "txtAlarmValue1";
                dlgtest::setText(*d, "txtAlarmValue0", "1000");
                dlgtest::setText(*d, "txtAlarmValue1", "1000");
                clickOn(*d, box);
                dlgtest::setText(*d, "txtAlarmValue0", c.hi);
                dlgtest::setText(*d, "txtAlarmValue1", c.hiHi);
                o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, c.limit == 0 ? "cmdAlarmSet0" : "cmdAlarmSet1"); }));
                own << text(*d, box);
                ran.push_back(&c);
            }
        });
        ASSERT_EQ(o.size(), ran.size());
        for (std::size_t i = 0; i < o.size(); ++i) {
            SCOPED_TRACE(ran[i]->label);
            EXPECT_EQ(o[i].sent, frames(ran[i]->sent));
            EXPECT_EQ(o[i].boxes, ran[i]->boxes);
            EXPECT_EQ(own[i], ran[i]->own);
        }
    }
}

// ---------------------------------------------------------------------------
// Width and level replies without a value

TEST(CounterFound, WidthAndLevelRepliesOfFourCharactersKeepTheirControls)
{
    // The replies to $AA0H, $AA0L, $AA1H, $AA1L; each is measured as read, its
    // CR (and checksum) included.
    const char* const kControls[] = {"txtHighWidth", "cmdHighLevelWidthSet", "txtLowWidth", "cmdLowLevelWidthSet",
                                     "Slider1",      "txtHighLevel",         "Slider2",     "txtLowLevel"};
    struct Case {
        const char* label;
        bool checksum;
        std::map<QString, std::optional<QString>> replies;  // without the checksum
        QStringList refused;
        QStringList texts;  // txtHighWidth, txtLowWidth, txtHighLevel, txtLowLevel
        QList<int> sliders;
        QStringList disabled;
    };
    const std::vector<Case> cases = {
        {"refused", false, {}, {"$0H", "$0L", "$1H", "$1L"}, {"0", "0", "high", "low"}, {0, 0}, {}},
        {"refused, checksum", true, {}, {"$0H", "$0L", "$1H", "$1L"}, {"0", "0", "high", "low"}, {0, 0}, {}},
        {"acknowledged without a value", false,
         {{"$010H", "!01"}, {"$010L", "!01"}, {"$011H", "!01"}, {"$011L", "!01"}}, {},
         {"0", "0", "high", "low"}, {0, 0}, {}},
        {"fields shorter than the Part's", false,
         {{"$010H", "!0110"}, {"$010L", "!017"}, {"$011H", "!017"}, {"$011L", "!01"}}, {},
         {"10", "7", "0.70", "low"}, {7, 0}, {}},
        {"cut short", false, {{"$010H", "!0"}, {"$010L", "!"}, {"$011H", "?0"}, {"$011L", "!0125"}}, {},
         {"0", "0", "high", "2.50"}, {0, 25},
         {"txtHighWidth", "cmdHighLevelWidthSet", "txtLowWidth", "cmdLowLevelWidthSet", "Slider1", "txtHighLevel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480", 1, c.checksum);
        m.replies = c.replies;
        m.refused = c.refused;
        auto d = openCounter(b);
        QStringList texts, disabled;
        QList<int> sliders;
        inPanel(b, *d, [&] {
            texts = {text(*d, "txtHighWidth"), text(*d, "txtLowWidth"), text(*d, "txtHighLevel"),
                     text(*d, "txtLowLevel")};
            sliders = {child<QSlider>(*d, "Slider1")->value(), child<QSlider>(*d, "Slider2")->value()};
            for (const char* n : kControls)
                if (!enabled(*d, n))
                    disabled << n;
        });
        EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kCounterReads, c.checksum));
        EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(sliders, c.sliders);
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(CounterFound, AWidthKeptInReachAfterARefusedReadIsSetAsUsual)
{
    Bench b;
    auto& m = addCounter(b, "6480");
    m.refused = {"$0H"};
    auto d = openCounter(b);
    Outcome set;
    inPanel(b, *d, [&] {
        m.refused.clear();
        dlgtest::setText(*d, "txtHighWidth", "25");
        set = outcomeOf(b, [&] { dlgtest::click(*d, "cmdHighLevelWidthSet"); });
    });
    EXPECT_EQ(set.sent, frames({"$010H00025"}));
    EXPECT_EQ(set.boxes, std::vector<Box>{});
    EXPECT_EQ(m.highWidth(), 25);
}

}  // namespace

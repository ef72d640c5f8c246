// The counter dialog on the points that driving it against a module showed:
// the Hi / Hi-Hi comparison with a box that holds no number, width and level
// replies that carry no value, the output lamps before the outputs are
// known, and the writes whose effect the window shows, which show it only
// once the module took them.
#include "CounterBench.h"

using namespace countertest;

namespace {

const Box kFoundHiHiBox{"Error message!", "Sorry! The High-High alarm must greater than High-alarm! ", zr::Icon::Error};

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
        {"Hi with an empty Hi-Hi", 1, "100", "", 0, {}, {kFoundHiHiBox}, "1000"},
        {"Hi with letters in Hi-Hi", 1, "100", "abc", 0, {}, {kFoundHiHiBox}, "1000"},
        {"Hi-Hi empty, its own Set", 1, "100", "", 1, {}, {kFoundHiHiBox}, "1000"},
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

TEST(CounterFound, WidthAndLevelRepliesWithoutTheirValue)
{
    // The replies to $AA0H, $AA0L, $AA1H, $AA1L; each is measured as read, its
    // CR (and checksum) included.  A reply of four characters or more keeps
    // a width in reach, showing no number until one is read or typed; a
    // level that no reply told is out of reach.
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
    const QStringList kLevels = {"Slider1", "txtHighLevel", "Slider2", "txtLowLevel"};
    const std::vector<Case> cases = {
        {"refused", false, {}, {"$0H", "$0L", "$1H", "$1L"}, {"", "", "high", "low"}, {0, 0}, kLevels},
        {"refused, checksum", true, {}, {"$0H", "$0L", "$1H", "$1L"}, {"", "", "high", "low"}, {0, 0}, kLevels},
        {"acknowledged without a value", false,
         {{"$010H", "!01"}, {"$010L", "!01"}, {"$011H", "!01"}, {"$011L", "!01"}}, {},
         {"", "", "high", "low"}, {0, 0}, kLevels},
        // A field cut short may be the start of another number.
        {"fields shorter than theirs", false,
         {{"$010H", "!0110"}, {"$010L", "!017"}, {"$011H", "!017"}, {"$011L", "!01"}}, {},
         {"", "", "high", "low"}, {0, 0}, kLevels},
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
        typeInto(*d, "txtHighWidth", "25");
        set = outcomeOf(b, [&] { dlgtest::click(*d, "cmdHighLevelWidthSet"); });
    });
    EXPECT_EQ(set.sent, frames({"$010H00025"}));
    EXPECT_EQ(set.boxes, std::vector<Box>{});
    EXPECT_EQ(m.highWidth(), 25);
}

// ---------------------------------------------------------------------------
// Output lamps before the outputs are known

TEST(CounterFound, LampClicksBeforeTheOutputsAreReadChangeNothing)
{
    Bench b;
    auto& m = addCounter(b, "6480");
    m.quiet = {"@DI"};  // the live loop never learns the outputs
    auto d = openCounter(b);
    Outcome o;
    QStringList lamps;
    extend(*d, {{morePolls(b, 1), [&] {
                     o = outcomeOf(b, [&] {
                         clickOn(*d, "imgDO0");
                         lamps << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
                         clickOn(*d, "imgDO0");
                         clickOn(*d, "imgDO1");
                         lamps << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
                     });
                     dlgtest::click(*d, "cmdextralexit");
                 }}});
    EXPECT_EQ(lamps, (QStringList{"-", "-", "-", "-"}));
    QStringList written;
    for (const QString& e : o.sent)
        if (!isPoll(e))
            written << e;
    EXPECT_EQ(written, QStringList{});
    EXPECT_EQ(o.boxes, std::vector<Box>{});
    EXPECT_EQ(m.outputWrites(), QStringList{});
}

// ---------------------------------------------------------------------------
// Writes whose effect the window shows

TEST(CounterFound, ShownStatesFollowOnlyWhatTheModuleTook)
{
    // Each change is tried with the module refusing it ("?") and not
    // answering; the window then shows what it showed before, with the
    // message.  The module's answer "!" is the other tests' business.
    struct Case {
        const char* label;
        QString fault;  // the command the module refuses or ignores
        std::function<void(zr::ZR6480setup&)> act;
        QStringList sent;
        std::function<QStringList(zr::ZR6480setup&)> view;
        QStringList before;  // what view shows before and after the act
        QStringList after = {};  // after the act, when it differs
    };
    const auto lamps = [](zr::ZR6480setup& d) { return QStringList{lampState(d, "imgDO0"), lampState(d, "imgDO1")}; };
    const auto led = [](zr::ZR6480setup& d) {
        return QStringList{text(d, "cmbLed"), enabled(d, "cmdLEDSET") ? "set on" : "set off"};
    };
    const auto signal = [](zr::ZR6480setup& d) {
        QStringList v;
        for (const char* n : {"chkCounterSingnalMode00", "chkCounterSingnalMode01", "chkCounterSingnalMode10",
                              "chkCounterSingnalMode11"})
            v << (ticked(d, n) ? "x" : "-");
        return v;
    };
    const auto level = [](zr::ZR6480setup& d) {
        return QStringList{QString::number(child<QSlider>(d, "Slider1")->value()), text(d, "txtHighLevel")};
    };
    const auto alarm = [](zr::ZR6480setup& d) {
        QStringList v = {text(d, "cmbAlarmMode"), text(d, "cmbAlarm0"), text(d, "cmbAlarm1"),
                         entriesOf(d, "cmbAlarm0").join('/'), text(d, "Label14"), text(d, "Label10")};
        for (const char* n : {"cmbAlarm1", "Label19(6)", "lblHialarm0", "lblHialarm1", "cmdClearLatch"})
            v << (shown(d, n) ? "x" : "-");
        return v;
    };
    const QStringList alarmMode0 = {"0", "Disable", "Enable", "Disable/Enable", "", "Alarm", "x", "x", "-", "-", "-"};
    const std::vector<Case> cases = {
        {"DO1 lamp", "@DO*", [](zr::ZR6480setup& d) { clickOn(d, "imgDO1"); }, {"@01DO03"}, lamps, {"on", "off"}},
        {"LED source", "$8*", [](zr::ZR6480setup& d) { dlgtest::choose(d, "cmbLed", "Host control"); }, {"$0182"},
         led, {"Channel 0", "set off"}},
        // The partner box sends first; once the module refuses, the pair goes
        // back and its second send is not made.
        {"signal mode", "$B*",
         [](zr::ZR6480setup& d) { child<QCheckBox>(d, "chkCounterSingnalMode11")->click(); }, {"$01B2"}, signal,
         {"x", "-", "x", "-"}},
        {"trigger level", "$1H*", [](zr::ZR6480setup& d) { dragSlider(d, "Slider1", 30); }, {"$011H30"}, level,
         {"24", "2.40"}},
        {"alarm choice", "@EA0", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarm0", 1); }, {"@01EA0"}, alarm,
         alarmMode0},
        {"alarm choice off", "@DA1", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarm1", 0); }, {"@01DA1"}, alarm,
         alarmMode0},
        // The mode change disables the alarm first; either write refused puts
        // the whole tab back.
        {"alarm mode, its disable", "@DA", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarmMode", 1); }, {"@01DA"},
         alarm, alarmMode0},
        // The module took the disable but not the mode: mode 0, alarms off.
        {"alarm mode, the mode", "~A1", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarmMode", 1); },
         {"@01DA", "~01A1"}, alarm, alarmMode0,
         {"0", "Disable", "Disable", "Disable/Enable", "", "", "x", "x", "-", "-", "-"}},
    };
    for (const bool silent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (silent ? ", silent" : ", refused"));
            Bench b;
            auto& m = addCounter(b, "6480D");
            m.setOutputs(1);
            m.setLedSource(0);
            m.setAlarmMode(0);
            m.setAlarmState(2);  // the alarm of channel 1 on
            auto d = openCounter(b);
            QStringList before, after;
            Outcome o;
            inPanel(b, *d, [&] {
                before = c.view(*d);
                (silent ? m.quiet : m.refused) = {c.fault};
                o = outcomeOf(b, [&] { c.act(*d); });
                after = c.view(*d);
                m.quiet.clear();
                m.refused.clear();
            });
            EXPECT_EQ(before, c.before);
            EXPECT_EQ(after, c.after.isEmpty() ? c.before : c.after);
            EXPECT_EQ(o.sent, frames(c.sent));
            EXPECT_EQ(o.boxes, std::vector<Box>{silent ? kCantFindBox : kRefusedBox});
        }
    }
}

}  // namespace

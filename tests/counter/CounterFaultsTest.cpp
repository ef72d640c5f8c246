// The counter dialog where a module, a port or the user's input leaves the
// usual path: a port lost after a reload that did not finish, alarm limits in
// the high / high-high mode whose other box holds no number, level and width
// reads answered with no value or a short one, and output lamps clicked
// before the module has told their state.
#include "CounterBench.h"

#include <exception>
#include <string>

using namespace countertest;

namespace {

const Box kFaultHiHiBox{"Error message!", "Sorry! The High-High alarm must greater than High-alarm! ", zr::Icon::Error};

// Runs a click and tells what escaped from it: "" when nothing did.
std::string escapedFrom(const std::function<void()>& click)
{
    try {
        click();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

// ---------------------------------------------------------------------------
// A port lost while the panel reloads

// A counter module that pulls the PC's port away once it receives a given
// command: the frame is on the line, its reply can no longer be read.
class PortPullingCounter : public FaultyCounter {
public:
    using FaultyCounter::FaultyCounter;
    sim::SimulatedPort* port = nullptr;
    QString pullAt;  // the command text, "$018"

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (port && text == pullAt)
            port->setVanished(true);
        return FaultyCounter::handleCommand(text);
    }
};

PortPullingCounter& addPortPuller(Bench& b, const QString& model)
{
    auto& m = b.sim.bus.add(std::make_unique<PortPullingCounter>(sim::ModuleSetup{model, 1, 9600, false, 0}));
    for (int ch : {0, 1})
        m.setCountRate(ch, 0);
    m.port = &b.sim.port();
    b.sim.select(m);
    return m;
}

TEST(CounterLostPort, EverySetAfterAFailedReloadIsReportedAndTheDialogGoesOn)
{
    const struct {
        const char* label;
        QString pullAt;        // the reload's command at which the port goes; "" before the reload
        QStringList reloaded;  // what the reload wrote
        bool limitTalks;       // whether the reload chose an alarm mode, so that the limit Set talks
    } cases[] = {
        // The reload empties the lists and fails at once: no alarm mode is
        // chosen, so the limit Set has nothing to do.
        {"before the reload", "", {}, false},
        // The reload fails at the LED source read, after the alarm mode.
        {"inside the reload", "$018", kCounterReads.mid(0, kCounterReads.indexOf("$018") + 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addPortPuller(b, "6480D");
        m.setLedSource(2);  // host control: the LED "set" is enabled by the loading
        auto d = openCounter(b);

        // Stop Detect: the loop ends, the panel stays open with what it read.
        extend(*d, {{morePolls(b, 1), [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
        ASSERT_EQ(text(*d, "cmdStopDetect"), "Detect");
        ASSERT_TRUE(b.boxes.boxes.empty());

        // The port goes; Stop Detect again reloads the panel, which fails.
        b.sim.port().clearTranscript();
        if (c.pullAt.isEmpty())
            b.sim.port().setVanished(true);
        else
            m.pullAt = c.pullAt;
        std::string escaped = escapedFrom([&] {
            dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdStopDetect"), {},
                                  {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        });
        EXPECT_EQ(escaped, "") << "the reload";
        EXPECT_EQ(b.sim.port().transcript(), framed(c.reloaded));
        // A lost port reads to the user as a module that cannot be reached, once.
        EXPECT_EQ(boxesOf(b), std::vector<Box>{kCantFindBox});
        EXPECT_FALSE(d->isClosing());

        // Each Set that talks to the module, with values that pass every
        // check: the lost port is told, and nothing leaves the handler.
        dlgtest::setText(*d, "txtPresetCount0", "5");
        dlgtest::setText(*d, "txtMaxCount0", "9");
        dlgtest::setText(*d, "txtHighWidth", "20");
        dlgtest::setText(*d, "txtAlarmValue0", "300");
        dlgtest::setText(*d, "txtLED", "5");
        b.sim.port().clearTranscript();
        for (const char* button :
             {"cmdCounterSet0", "cmdHighLevelWidthSet", "cmdAlarmSet0", "cmdLEDSET", "cmdClearcounter0"}) {
            SCOPED_TRACE(button);
            const bool talks = c.limitTalks || QString(button) != "cmdAlarmSet0";
            EXPECT_TRUE(enabled(*d, button));
            b.boxes.clear();
            escaped = escapedFrom([&] { dlgtest::click(*d, button); });
            EXPECT_EQ(escaped, "");
            if (talks) {
                EXPECT_EQ(boxesOf(b), std::vector<Box>{kCantFindBox});
            }
            EXPECT_FALSE(d->isClosing());
        }
        EXPECT_EQ(b.sim.port().transcript(), QStringList{});  // nothing could be written

        // The port is back: the user's Set writes again, whatever the failed
        // reload left behind, and Exit closes the dialog.
        b.sim.port().setVanished(false);
        Outcome back;
        escaped = escapedFrom([&] { back = outcomeOf(b, [&] { dlgtest::click(*d, "cmdCounterSet0"); }); });
        EXPECT_EQ(escaped, "");
        EXPECT_EQ(back.sent, frames({"@01P000000005", "$013000000009"}));
        EXPECT_TRUE(back.boxes.empty());
        EXPECT_EQ(m.presetCount(0), 5u);
        EXPECT_EQ(m.maxCount(0), 9u);
        b.boxes.clear();
        dlgtest::click(*d, "cmdexit");
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// ---------------------------------------------------------------------------
// Alarm limits in the high / high-high mode

TEST(CounterLimits, HighAndHighHighCompareAsNumbersWithAnEmptyOrLetteredOtherBoxAsZero)
{
    const struct {
        const char* label;
        const char* button;
        QString hi, hiHi;  // typed in txtAlarmValue0 and txtAlarmValue1
        QStringList sent;  // empty: refused with the high-high message
    } cases[] = {
        {"Hi over an empty Hi-Hi", "cmdAlarmSet0", "100", "", {}},
        {"Hi over a Hi-Hi of letters", "cmdAlarmSet0", "100", "abc", {}},
        {"Hi over a smaller Hi-Hi", "cmdAlarmSet0", "100", "50", {}},
        {"Hi under a larger Hi-Hi", "cmdAlarmSet0", "100", "200", {"@01PA00000064"}},
        {"Hi 0 with an empty Hi-Hi (equal)", "cmdAlarmSet0", "0", "", {"@01PA00000000"}},
        {"Hi-Hi with an empty Hi", "cmdAlarmSet1", "", "100", {"@01SA00000064"}},
        {"Hi-Hi with a Hi of letters", "cmdAlarmSet1", "abc", "100", {"@01SA00000064"}},
        {"Hi-Hi under a larger Hi", "cmdAlarmSet1", "200", "100", {}},
        {"Hi-Hi over a smaller Hi", "cmdAlarmSet1", "50", "100", {"@01SA00000064"}},
        {"empty Hi-Hi under a Hi", "cmdAlarmSet1", "100", "", {}},
    };
    Bench b;
    auto& m = addHighHighCounter(b);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    std::vector<QStringList> after;  // txtAlarmValue0, txtAlarmValue1
    inPanel(b, *d, [&] {
        for (const auto& c : cases) {
            const bool hiButton = QString(c.button).endsWith('0');
            const QString own = hiButton ? "txtAlarmValue0" : "txtAlarmValue1";
            // The own box held 777 when the user clicked it to type.
            dlgtest::setText(*d, own, "777");
            clickOn(*d, own);
            dlgtest::setText(*d, "txtAlarmValue0", c.hi);
            dlgtest::setText(*d, "txtAlarmValue1", c.hiHi);
            o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, c.button); }));
            after.push_back({text(*d, "txtAlarmValue0"), text(*d, "txtAlarmValue1")});
        }
    });
    ASSERT_EQ(o.size(), std::size(cases));
    for (std::size_t i = 0; i < o.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        const bool hiButton = QString(c.button).endsWith('0');
        EXPECT_EQ(o[i].sent, frames(c.sent));
        QStringList expected = {c.hi, c.hiHi};
        if (c.sent.isEmpty()) {
            EXPECT_EQ(o[i].boxes, std::vector<Box>{kFaultHiHiBox});
            expected[hiButton ? 0 : 1] = "777";  // the own box back from its buffer; the other as typed
        } else {
            EXPECT_TRUE(o[i].boxes.empty());
        }
        EXPECT_EQ(after[i], expected);
    }
    EXPECT_EQ(m.limit(0), 0u);    // the last Hi that went out
    EXPECT_EQ(m.limit(1), 100u);  // the last Hi-Hi that went out
}

// ---------------------------------------------------------------------------
// Minimum width and trigger level reads

TEST(CounterReads, WidthAndLevelRepliesAreMeasuredAsRead)
{
    // The reply as read, CR included: a width needs a fourth character, so
    // after a bare "!01" or "?01" its box stays usable, showing no number
    // (a field of fewer than five digits is no width either); only a reply
    // cut before its fourth character, or none, disables it.  A level needs
    // its two digits: without them its slider and box are out of reach.
    struct Level {
        bool open;  // the reply holds no level: the value shown is not fixed
        int slider;
        QString text;
    };
    const struct {
        const char* label;
        std::optional<QString> width, level;  // replies to $010H/$010L and $011H/$011L
        bool usable;  // the widths
        QString widthShown;
        Level levelShown;
    } cases[] = {
        {"whole fields", "!0100010", "!0125", true, "10", {false, 25, "2.50"}},
        {"refused", "?01", "?01", true, "", {true, 0, ""}},
        {"bare acknowledgement", "!01", "!01", true, "", {true, 0, ""}},
        {"width of three digits", "!01123", "!0130", true, "", {false, 30, "3.00"}},
        {"width of one digit", "!017", "!0105", true, "", {false, 5, "0.50"}},
        {"cut before the fourth character", "!0", "!0", false, "", {true, 0, ""}},
        {"no reply", std::nullopt, std::nullopt, false, "", {true, 0, ""}},
    };
    const char* const widthControls[] = {"txtHighWidth", "cmdHighLevelWidthSet", "txtLowWidth", "cmdLowLevelWidthSet"};
    const char* const levelControls[] = {"Slider1", "txtHighLevel", "Slider2", "txtLowLevel"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480");
        m.replies = {{"$010H", c.width}, {"$010L", c.width}, {"$011H", c.level}, {"$011L", c.level}};
        auto d = openCounter(b);
        // What the sliders and level boxes show before any read.
        const int designSlider1 = child<QSlider>(*d, "Slider1")->value();
        const int designSlider2 = child<QSlider>(*d, "Slider2")->value();
        const QString designHigh = text(*d, "txtHighLevel"), designLow = text(*d, "txtLowLevel");
        QStringList widths, levelTexts, disabled;
        QList<int> sliders;
        inPanel(b, *d, [&] {
            widths = {text(*d, "txtHighWidth"), text(*d, "txtLowWidth")};
            levelTexts = {text(*d, "txtHighLevel"), text(*d, "txtLowLevel")};
            sliders = {child<QSlider>(*d, "Slider1")->value(), child<QSlider>(*d, "Slider2")->value()};
            for (const char* n : widthControls)
                if (!enabled(*d, n))
                    disabled << n;
            for (const char* n : levelControls)
                if (!enabled(*d, n))
                    disabled << n;
        });
        // After the unanswered widths, the signal mode's reply (of the form
        // the low width's late reply has too, read on a line that stood
        // silent no whole limit after it) is asked once more.  Once the
        // module answered it, nothing of the widths can come (a module
        // answers in order): the inputs' read goes once.
        EXPECT_EQ(loadingOf(b.sim.port().transcript()),
                  framed(c.width ? kCounterReads : askedTwice(kCounterReads, {"$01B"})));
        EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
        EXPECT_TRUE(b.boxes.boxes.empty());
        QStringList out;
        if (!c.usable)
            for (const char* n : widthControls)
                out << n;
        if (c.levelShown.open)
            for (const char* n : levelControls)
                out << n;
        EXPECT_EQ(disabled, out);
        if (!c.usable)
            continue;
        EXPECT_EQ(widths, (QStringList{c.widthShown, c.widthShown}));
        if (!c.levelShown.open) {
            EXPECT_EQ(sliders, (QList<int>{c.levelShown.slider, c.levelShown.slider}));
            EXPECT_EQ(levelTexts, (QStringList{c.levelShown.text, c.levelShown.text}));
        } else {
            // No level in the reply: each slider and its box either keep what
            // they showed or show the level 0, together.
            const bool kept = sliders == QList<int>{designSlider1, designSlider2} &&
                              levelTexts == QStringList{designHigh, designLow};
            const bool zero = sliders == QList<int>{0, 0} && levelTexts == QStringList{"0.00", "0.00"};
            EXPECT_TRUE(kept || zero) << levelTexts.join(' ').toStdString() << " at " << sliders[0] << ", "
                                      << sliders[1];
        }
    }
}

// ---------------------------------------------------------------------------
// Output lamps before the module told their state

TEST(CounterOutputs, ALampClickBeforeTheOutputsAreKnownChangesNothingAndSendsNothing)
{
    const struct {
        const char* label;
        std::optional<QString> reply;  // to @01DI, at the loading and in the loop
    } cases[] = {
        {"no reply", std::nullopt},
        {"refused", "?01"},
        {"no output pair", "!010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setOutputs(0);
        m.replies = {{"@01DI", c.reply}};
        auto d = openCounter(b);
        Outcome unknown, known;
        QStringList lampsUnknown, lampsKnown;
        extend(*d, {{morePolls(b, 1),
                     [&] {
                         // DO0 twice, then DO1: the lamps after each click.
                         unknown = outcomeOf(b, [&] {
                             for (const char* lamp : {"imgDO0", "imgDO0", "imgDO1"}) {
                                 clickOn(*d, lamp);
                                 lampsUnknown << lampState(*d, "imgDO0") + lampState(*d, "imgDO1");
                             }
                         });
                         m.replies.clear();  // the module tells its outputs from now on
                     }},
                    {morePolls(b, 2), [&] {
                         known = outcomeOf(b, [&] { clickOn(*d, "imgDO1"); });
                         lampsKnown = {lampState(*d, "imgDO0"), lampState(*d, "imgDO1")};
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
        EXPECT_EQ(lampsUnknown, (QStringList{"--", "--", "--"}));
        EXPECT_EQ(unknown.sent, QStringList{});
        EXPECT_TRUE(unknown.boxes.empty());
        // Once the loop has read the outputs, a click writes as usual.
        EXPECT_EQ(known.sent, frames({"@01DO02"}));
        EXPECT_TRUE(known.boxes.empty());
        EXPECT_EQ(lampsKnown, (QStringList{"off", "on"}));
        EXPECT_EQ(m.outputWrites(), QStringList{"02"});
    }
}

}  // namespace

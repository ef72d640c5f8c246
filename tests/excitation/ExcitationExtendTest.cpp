// The Extend panel of the excitation dialogs: what its opening reads and
// shows (and never writes back), late and unusable replies of the status
// loop, the lists at a second opening, and the panel's Setting.  Stop
// Detect, a silent module and the loop following the module are in
// tests/alarm/AlarmExtendTest.cpp with the other dialogs of the design.
#include "tests/alarm/AlarmBench.h"

using namespace alarmtest;

namespace {

// Without a tab widget the list comes back empty, so a comparison fails instead of the test
// dereferencing null.
QStringList tabTexts(QObject& d)
{
    QStringList out;
    auto* tabs = child<QTabWidget>(d, "SSTab1");
    for (int i = 0; tabs && i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Gives each module settings of its own, opens the panel, copies what the window shows during the
// loop, and compares afterwards. The same run checks the transcript and the module's own records,
// because filling a list or box must not act like a user's change and send a command.
TEST(ExcitationExtend, OpeningShowsTheModuleWithoutWritingBack)
{
    struct {
        QString model;
        bool checksum;
        QString type;
        // The data format byte: the low bits pick the format (0 Engineer Unit, 1 Percent, 2 2's
        // Complement), 0x40 goes with the checksum and 0x80 with 50Hz. So 0x81 is Percent at 50Hz
        // without checksum, and 0x42 is 2's Complement at 60Hz with it.
        int ff;
        // Applied to the module only when channel is 0. For channel 1 it merely records the -7.5
        // that the module already gives there.
        double reading;      // of the channel the module measures
        int channel;
        int led;
        int mode;            // alarm mode
        QString high, low;   // the module's limits
        // Bit masks with DO0 in the lowest bit, while the lamp lists below start with DO0. Outputs
        // 0x0C therefore reads off, off, on, on.
        int outputs, powerOn, safe;
        double volts;
        QStringList sent;    // everything but the loop's reads
        QStringList lists;   // range, data format, rejection
        // The value text depends on range, format and mapping. Mapping -0.5..+0.5 to 0..100 turns
        // 0.5 into +100.00V; -7.5 of 20mA is -037.50%; 5 of 100mV in 2's complement is 5/100 of
        // 32767, about 1638, which is 0666 in hex.
        QString pattern, unit, value;
        QStringList limits;  // high sign, high, high buffer, low sign, low, low buffer
        QStringList live, powerOnLamps, safeLamps;
        // The slider holds whole volts only, so 5.3 V stands at 5 while the label beside it keeps
        // +05.300.
        int slider;
        QString ao;
        QString channelLabel;
        int width;
        QStringList tabs;
    } cases[] = {
        {"6416P", true, "04", 0x40, 0.5, 0, 2, 1, "+0.8000", "-0.2000", 0x0C, 0x05, 0x0A, 5.3,
         {"~0100F", "$018BD", "@01RH3B", "@01RL3F", "~01413", "@016D7", "@017D8", "@01AE2", "$016BB"},
         {"-1 ~ +1V", "Engineer Unit", "60Hz"}, "0.0000", "V", "+100.00V",
         {"+", "0.8000", "0.8000", "-", "0.2000", "0.2000"},
         {"off", "off", "on", "on"}, {"on", "off", "on", "off"}, {"off", "on", "off", "on"}, 5, "+05.300", "",
         9960, {"Analog I/O", "Digital I/O", "Alarm", "Linear"}},
        {"6416", false, "06", 0x81, -7.5, 1, 1, 2, "+15.000", "-15.000", 0x04, 0x00, 0x0F, 10.0,
         {"~010", "$018", "@01RH", "@01RL", "~014", "$016", "$013"},
         {"-20  ~ +20mA", "Percent(%)", "50Hz"}, "00.000", "%", "-037.50%",
         {"+", "15.000", "15.000", "-", "15.000", "15.000"},
         {"off", "off", "on", "off"}, {"off", "off", "off", "off"}, {"on", "on", "on", "on"}, 10, "+10.000",
         "Analog Input Channel 1 :", 9900, {"Analog I/O", "Digital I/O", "Alarm"}},
        {"6416D", true, "02", 0x42, 5, 0, 2, 0, "+100.00", "-100.00", 0x00, 0x03, 0x00, 0.0,
         {"~0100F", "$018BD", "@01RH3B", "@01RL3F", "~01413", "$016BB", "$013B8"},
         {"-100 ~ +100mV", "2's Complement", "60Hz"}, "000.00", "", "0666",
         {"+", "100.00", "100.00", "-", "100.00", "100.00"},
         {"off", "off", "off", "off"}, {"on", "on", "off", "off"}, {"off", "off", "off", "off"}, 0, "+00.000",
         "Analog Input Channel 0 :", 9900, {"Analog I/O", "Digital I/O", "Alarm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addExcitation(b, c.model, 1, c.checksum);
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        m.setChannel(c.channel);
        // Channel 1 keeps the reading it was given when the module was added.
        if (c.channel == 0)
            m.setReading(c.reading);
        m.setLedSource(c.led);
        m.setHighLimit(c.high);
        m.setLowLimit(c.low);
        m.setOutputs(c.outputs);
        m.setPowerOnValue(c.powerOn);
        m.setSafeValue(c.safe);
        m.setExcitation(c.volts);
        m.setAlarmMode(c.mode);
        m.setInput(true);
        m.setEventCount(42);
        if (c.model == "6416P") {
            m.setMappingEnabled(true);
            m.setSource("-0.5000", "+0.5000");
            m.setTarget("+00000.", "+00100.");
        }
        auto d = openAlarm(b, c.model, true);
        QStringList lists, limits, live, powerOnLamps, safeLamps;
        QString pattern, unit, value, copy, counter, di, ao, channel, channelLabel;
        // The slider, width and mapping variables start at values that the checks below reject, so
        // a callback that never ran cannot pass for a correct window.
        int slider = -1, width = 0;
        bool hostControl = false, ledBox = false, momentary = false, latch = false, alarmLayout = false,
             mapping = false, mappingSet = true, formula = false;
        QStringList mappingBoxes;
        // Everything is copied while the loop runs: Close extend empties the lists and narrows the
        // window, so nothing of this could be read afterwards.
        b.whileDetecting(
            *d,
            [&] {
                for (const char* l : {"cmbRANGE", "cmbDATAFORMAT", "cmbRejection"})
                    lists << text(*d, l);
                pattern = text(*d, "lblrange");
                unit = text(*d, "lblType");
                value = text(*d, "txtAI");
                copy = text(*d, "Text2");
                counter = text(*d, "txtCounter");
                di = lampState(*d, "imgDI");
                for (const char* l : {"cmbHigh", "txtHighAlarm", "txtHighBuffer", "cmbLow", "txtLowAlarm",
                                      "txtLowBuffer"})
                    limits << text(*d, l);
                live = lampRow(*d, "imgDO");
                powerOnLamps = lampRow(*d, "imgDO1");
                safeLamps = lampRow(*d, "imgDO2");
                hostControl = child<QRadioButton>(*d, "optLed(2)")->isChecked();
                // Both the text box and its button must be enabled for true. That is expected for
                // LED source 2 alone, where the host supplies the display.
                ledBox = child<QLineEdit>(*d, "txtLED")->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                // Four conditions in one flag: with an alarm mode set, both labels show and the
                // power-on and safe buttons are hidden. A false flag, expected for mode 0, tells
                // only that at least one of them does not hold.
                alarmLayout = shown(*d, "Label10") && shown(*d, "Label14") && !shown(*d, "cmdPoweron") &&
                              !shown(*d, "cmdSafe");
                slider = child<QSlider>(*d, "Slider1")->value();
                ao = text(*d, "lblAO");
                if (c.model == "6416P") {
                    mapping = child<QCheckBox>(*d, "chkLinearMapping")->isChecked();
                    // With the mapping switched on in the module, its Setting button is expected
                    // to be disabled, hence the EXPECT_FALSE further down.
                    mappingSet = dlgtest::isEnabled(*d, "Command2");
                    formula = shown(*d, "Label16");
                    for (const char* box : {"txtLowSource", "txtHighSource", "txtLowTarget", "txtHighTarget"})
                        mappingBoxes << text(*d, box);
                } else {
                    channel = text(*d, "cmbAIChannel");
                    channelLabel = text(*d, "lblAIChannel");
                }
                width = d->width();
                expectPanelControls(*d, false, false, false);
            },
            2);
        // The module's settings are shown and nothing is written back.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(c.sent));
        // The module's records back up the transcript check: no alarm, excitation, channel or
        // mapping command reached it while the controls were being filled.
        EXPECT_EQ(m.alarmCommands(), QStringList{});
        EXPECT_EQ(m.excitationWrites(), QStringList{});
        EXPECT_EQ(m.channelSelects(), QStringList{});
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
        EXPECT_EQ(m.ledSource(), c.led);
        EXPECT_TRUE(b.boxes.boxes.empty());

        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(pattern, c.pattern);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(copy, c.value);
        EXPECT_EQ(counter, "42");
        EXPECT_EQ(di, "on");
        EXPECT_EQ(limits, c.limits);
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(powerOnLamps, c.powerOnLamps);
        EXPECT_EQ(safeLamps, c.safeLamps);
        EXPECT_EQ(hostControl, c.led == 2);
        EXPECT_EQ(ledBox, c.led == 2);
        EXPECT_EQ(momentary, c.mode == 1);
        EXPECT_EQ(latch, c.mode == 2);
        EXPECT_EQ(alarmLayout, c.mode != 0);
        EXPECT_EQ(slider, c.slider);
        EXPECT_EQ(ao, c.ao);
        if (c.model == "6416P") {
            EXPECT_TRUE(mapping);
            EXPECT_FALSE(mappingSet);
            EXPECT_TRUE(formula);
            EXPECT_EQ(mappingBoxes, (QStringList{"-0.5000", "+0.5000", "+00000.", "+00100."}));
        } else {
            EXPECT_EQ(channel, c.channel == 1 ? "Channel 1" : "Channel 0");
            EXPECT_EQ(channelLabel, c.channelLabel);
        }
        EXPECT_EQ(width, zr::twips(c.width) - 3);
        EXPECT_EQ(tabTexts(*d), c.tabs);
        // Close extend: narrow again, the lists emptied, the configuration panel back.
        EXPECT_EQ(d->width(), zr::twips(4020) - 3);
        QStringList emptied{"cmbRANGE", "cmbDATAFORMAT", "cmbRejection", "cmbHigh", "cmbLow"};
        // The channel list is looked up for the two-channel dialog only; the 6416P case never asks
        // for it.
        if (c.model != "6416P")
            emptied << "cmbAIChannel";
        for (const QString& l : emptied)
            EXPECT_EQ(child<QComboBox>(*d, l)->count(), 0) << l.toStdString();
        expectPanelControls(*d, true, true, true);
    }
}

// A module whose reply to ReadLedSource comes after the dialog stopped
// waiting for it, during the pause that follows.
class LateLedSource : public ScriptedExcitation {
public:
    using Scripted::Scripted;

protected:
    // The delay is set anew for every command before the base class answers. Without the 0 for the
    // others, the delay meant for $018 would stay in force for the replies after it.
    std::optional<QString> handleCommand(const QString& text) override
    {
        setLateReply(text == "$018" ? 550 : 0);
        return Scripted::handleCommand(text);
    }
};

// The high limit is the one to watch because @AARH is sent right after $AA8. If the late reply
// were still waiting in the port, it would be taken as the answer to @AARH, and the limit would be
// wrong or missing.
TEST(ExcitationExtend, LateReplyIsNotTakenForTheNextOne)
{
    for (const QString& model : kExcitationModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = b.sim.bus.add(std::make_unique<LateLedSource>(sim::ModuleSetup{model, 1, 9600, false, 0},
                                                                model == "6416P" ? 1 : 2));
        // Source 2 makes the late reply "!012".
        m.setLedSource(2);
        b.sim.select(m);
        auto d = openAlarm(b, model, true);
        QStringList limit;
        b.whileDetecting(*d, [&] { limit << text(*d, "cmbHigh") << text(*d, "txtHighAlarm"); });
        // The late "!012" was dropped before the high limit was asked for.
        EXPECT_EQ(limit, (QStringList{"+", "15.000"}));
        // The late reply changes nothing in the traffic either: each opening read goes out once,
        // in the usual order.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model)));
    }
}

TEST(ExcitationExtend, UnusableStatusRepliesLeaveTheLamps)
{
    // After a pass with the outputs 0A, a count and the input on, passes
    // with odd replies: the output lamps keep what they showed.
    struct {
        QString what;
        // After "!01" come one digit, two digits for the outputs and two for the input. "!0100F00"
        // thus means outputs 0F and input off; "!0101000" means outputs 10, which four lamps
        // cannot show, yet its input is still taken.
        QString di;       // the reply to @AADI
        // After "!01" the count has five digits and is shown without leading zeros: "!0100123"
        // gives 123.
        QString re;       // the reply to @AARE
        QStringList live;
        QString counter;
        QString input;
    } cases[] = {
        {"outputs 0F", "!0100F00", "!0100123", {"on", "on", "on", "on"}, "123", "off"},
        {"outputs 10", "!0101000", "!0112345", {"off", "on", "off", "on"}, "12345", "off"},
        {"lower-case outputs", "!0100a01", "!0100007", {"off", "on", "off", "on"}, "7", "on"},
        {"short reply", "!010", "!01", {"off", "on", "off", "on"}, "", "on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addExcitation(b, "6416P");
        // 0x0A lights DO1 and DO3. This is the pattern that the rows with unusable outputs expect
        // to find unchanged.
        m.setOutputs(0x0A);
        m.setInput(true);
        auto d = openAlarm(b, "6416P", true);
        QStringList live;
        QString counter, input;
        int passesThen = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             // The odd replies are put in only after a normal pass, so the lamps
                             // already show a known state that an unusable reply could disturb.
                             m.replies["@01DI"] = c.di;
                             m.replies["@01RE"] = c.re;
                             passesThen = d->readerPasses();
                         }},
                        {[&] { return d->readerPasses() > passesThen + 1; },
                         [&] {
                             live = lampRow(*d, "imgDO");
                             counter = text(*d, "txtCounter");
                             input = lampState(*d, "imgDI");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(live, c.live);
        // An empty expected count marks the short reply, for which the counter's text is left
        // unchecked.
        if (!c.counter.isEmpty()) {
            EXPECT_EQ(counter, c.counter);
        }
        EXPECT_EQ(input, c.input);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Signs, ranges and channels are added at each opening, so a list not emptied in between would
// double: 14 ranges instead of 7, four signs instead of two.
TEST(ExcitationExtend, CloseAndOpenAgainFillsEachListOnce)
{
    for (const QString& model : kExcitationModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addExcitation(b, model);
        auto d = openAlarm(b, model, true);
        b.whileDetecting(*d, [] {});
        // Leaves only the second opening in the transcript, which must read the module completely
        // again instead of reusing what the first one found.
        b.sim.port().clearTranscript();
        QList<int> counts;
        // The number of passes to wait for is counted from those already made, so that passes of
        // the first opening cannot satisfy the wait.
        b.whileDetecting(
            *d,
            [&] {
                for (const char* l : {"cmbRANGE", "cmbHigh", "cmbLow"})
                    counts << child<QComboBox>(*d, l)->count();
                if (model != "6416P")
                    counts << child<QComboBox>(*d, "cmbAIChannel")->count();
            },
            d->readerPasses() + 1);
        const QList<int> expected = model == "6416P" ? QList<int>{7, 2, 2} : QList<int>{7, 2, 2, 2};
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model)));
    }
}

// ---------------------------------------------------------------------------
// The panel's Setting

TEST(ExcitationExtend, SettingAcceptedRefusedAndUnanswered)
{
    // Each row is one Setting with the texts chosen, the command expected, the message shown and
    // the module's state afterwards. Accepted settings close the dialog; refused and unanswered
    // ones leave both dialog and module as they were.
    struct {
        QString what;
        QString model;
        int address, baud;
        bool init;
        QStringList quiet;
        QString range, format, rejection, checksum;
        // Address, new address, range, baud rate and data format, two hex digits each. %0A0A030A81
        // is module 10 keeping its address, range 03, baud code 0A for 115200, and Percent at 50Hz
        // as 81. Enabling the checksum adds 0x40, which turns 81 into C1.
        QString sent;
        QString message;
        bool closes;
        QString type;  // the module's range afterwards
        int ff;        // and its data format
    } cases[] = {
        {"accepted", "6416P", 10, 115200, false, {}, "-500 ~ +500mV", "Percent(%)", "50Hz", "Disable",
         "%0A0A030A81", kSuccess, true, "03", 0x81},
        {"accepted, checksum with INIT", "6416P", 1, 9600, true, {}, "-1 ~ +1V", "Percent(%)", "50Hz", "Enable",
         "%01010406C1", kSuccess, true, "04", 0xC1},
        {"accepted at 1200", "6416", 10, 1200, false, {}, "-15 ~ +15mV", "Engineer Unit", "60Hz", "Disable",
         "%0A0A000300", kSuccess, true, "00", 0x00},
        {"checksum without INIT", "6416", 1, 9600, false, {}, "-2.5  ~ +2.5V", "2's Complement", "60Hz", "Enable",
         "%0101050642", kInitText, false, "01", 0x00},
        {"unanswered", "6416P", 1, 9600, false, {"%0101060600"}, "-20  ~ +20mA", "Engineer Unit", "60Hz", "Disable",
         "%0101060600", kCantFind, false, "01", 0x00},
        {"unanswered", "6416D", 1, 9600, false, {"%0101010680"}, "-50 ~ +50mV", "Engineer Unit", "50Hz", "Disable",
         "%0101010680", kCantFind, false, "01", 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        // A quiet entry is the whole Setting command, so the module still answers the opening
        // reads and the loop, and only the Setting itself times out.
        auto& m = addExcitation(b, c.model, c.address, false, c.quiet, 0, c.baud);
        // A known starting range, so that a change shows. In the last row the chosen range is 01
        // as well, so there only the data format could reveal a setting that was wrongly taken
        // over.
        m.setTypeCode("01");
        m.setInit(c.init);
        auto d = openAlarm(b, c.model, true);
        // The checksum is chosen before the panel opens, but the other three lists are chosen
        // inside the loop, because they are filled by the opening and emptied by Close extend.
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        auto set = [&] {
            dlgtest::choose(*d, "cmbRANGE", c.range);
            dlgtest::choose(*d, "cmbDATAFORMAT", c.format);
            dlgtest::choose(*d, "cmbRejection", c.rejection);
            // Cleared directly before the click, so the first command left after filtering is the
            // Setting.
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdExtSet");
        };
        // A failed Setting leaves the panel open and the loop reading.
        bool looping = false;
        // An accepted Setting closes the dialog and so ends the loop by itself; one step is
        // enough. After a failure the loop runs on, and the helper has to see another pass and
        // then click Close extend.
        if (c.closes)
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), set}});
        else
            looping = loopGoesOnAfter(b, *d, set);
        const QString settings = QString::number(c.baud) + ",n,8,1";
        const QStringList t = withoutPolls(b.sim.port().transcript());
        // Stops this test here if nothing was sent, since first() must not be called on an empty
        // list.
        ASSERT_FALSE(t.isEmpty());
        // The frame is compared together with the port settings, so the command must go out at the
        // module's present baud rate, for instance 1200,n,8,1.
        EXPECT_EQ(t.first(), frames({c.sent}, settings).first());
        if (c.closes) {
            EXPECT_EQ(t.size(), 1);
        }
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        EXPECT_EQ(d->isClosing(), c.closes);
        EXPECT_EQ(looping, !c.closes);
        EXPECT_EQ(m.typeCode(), c.type);
        EXPECT_EQ(m.dataFormat(), c.ff);
        // The row is never rewritten by the panel's Setting.
        EXPECT_EQ(b.sim.host.rows().cell(1, 3), QString::number(c.baud));
    }
}

// Each row spoils one of the three inputs and leaves the other two usable. The data format 0x03
// fails because its low bits are 3, while the list knows only 0, 1 and 2.
TEST(ExcitationExtend, SettingRefusesWhatItCannotSend)
{
    // A range code no row carries, a data format no row carries, a baud
    // rate the dialog does not know: no command goes out.
    struct {
        QString what;
        QString model;
        QString type;
        int ff;
        QString baudText;
    } cases[] = {
        {"no range", "6416P", "07", 0x00, "9600"},
        {"no data format", "6416", "01", 0x03, "9600"},
        {"unknown baud text", "6416D", "01", 0x00, "9601"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addExcitation(b, c.model);
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        // Changes only the text handed to the dialog, not the module's own rate. It has to be in
        // place before the dialog opens.
        b.sim.host.selected.tosetupbaudrate = c.baudText;
        auto d = openAlarm(b, c.model, true);
        // The transcript is checked inside the callback, right after the click, when it can hold
        // nothing but what the click itself sent.
        b.whileDetecting(*d, [&] {
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdExtSet");
            EXPECT_FALSE(d->isClosing());
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()), QStringList{});
        });
        // An assertion, because the next line indexes the first box. Only the title is compared,
        // so the message may differ between the three rows.
        ASSERT_EQ(b.boxes.boxes.size(), 1u);
        EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(m.typeCode(), c.type);
    }
}

}  // namespace

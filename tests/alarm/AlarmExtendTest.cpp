// The Extend panel of the dialogs of the alarm design: what its opening reads
// and shows, the AI status loop, Stop Detect and Close extend, and the
// panel's Setting.  The excitation dialogs are rows of the tables that serve
// them as well; what only they show is in tests/excitation.
#include "AlarmBench.h"

#include "link/Link.h"
#include "platform/Twips.h"

using namespace alarmtest;

namespace {

// ---------------------------------------------------------------------------
// Opening and the status loop

TEST(AlarmExtend, OpeningShowsTheModuleWithoutWritingBack)
{
    // Each row sets up a module and gives the panel it must lead to. The first has an alarm mode,
    // host LED source and no checksum; the second has no alarm mode, the module as LED source and
    // a checksum, and its dialog sends three reads more.
    struct {
        QString model;
        bool checksum;
        QString type;
        int ff;
        // Given in the unit of the range: 450 on the 500 mV range is 450 / 500 = 90 %, shown as
        // +090.00%, while 1.234 on the volt range in engineer units is shown as +01.234V.
        double reading;
        int led;
        int mode;  // the module's alarm mode
        QStringList reads;
        QStringList lists;  // range, data format, rejection, mode
        QString pattern, value;
        QStringList alarm;  // high sign, high, low sign, low
        QStringList lamps;  // power-on DO0 DO1, safe DO0 DO1, live DO0 DO1, DI, high-alarm lamp
    } cases[] = {
        {"6412", false, "0B", 0xA1, 450, 2, 2,
         {"~010", "$018", "@01RH", "@01RL", "~014"},
         {"-500 ~ +500mV", "Percent(%)", "50Hz", "Fast"}, "000.00", "+090.00%",
         {"+", "400.00", "-", "400.00"},
         {"on", "on", "off", "off", "off", "on", "on", "on"}},
        {"6414", true, "08", 0x40, 1.234, 1, 0,
         {"~010", "$018", "@01RH", "@01RL", "~014", "$013", "$015", "$01A"},
         {"-10 ~ +10V", "Engineer Unit", "60Hz", "Normal"}, "00.000", "+01.234V",
         {"+", "10.000", "-", "10.000"},
         {"off", "off", "off", "off", "off", "off", "on", "off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        m.setReading(c.reading);
        m.setLedSource(c.led);
        // The limits are narrowed so that the reading of 450 lies above the high one. That is why
        // the expected lamps show DO1 and the high alarm on and DO0 off.
        if (c.model == "6412") {
            m.setHighLimit("+400.00");
            m.setLowLimit("-400.00");
        }
        // The value 3 sets the bits of DO0 and DO1, so both power-on lamps are expected on in the
        // first row and both off in the second.
        m.setPowerOnValue(c.mode ? 3 : 0);
        m.setInput(true);
        m.setEventCount(42);
        m.setAlarmMode(c.mode);
        auto d = openAlarm(b, c.model, true);
        QStringList lists, alarm, lamps;
        QString pattern, value, copy, counter;
        bool hostControl = false, ledBox = false, latch = false, momentary = false, note = false, buttons = false,
             indicators = false, wide = false;
        // The window is looked at while the loop runs and judged afterwards, because the panel is
        // closed again by the time the call returns.
        b.whileDetecting(
            *d,
            [&] {
                for (const char* l : {"cmbRANGE", "cmbDATAFORMAT", "cmbRejection", "cmbMode"})
                    lists << text(*d, l);
                pattern = text(*d, "lblrange");
                value = text(*d, "txtAI");
                // A hidden copy or caption yields "(hidden)", so the comparison with the reading
                // fails for a wrong visibility as well as for a wrong text.
                copy = shown(*d, "Text2") && shown(*d, "Label19(9)") ? text(*d, "Text2") : "(hidden)";
                counter = text(*d, "txtCounter");
                alarm << text(*d, "cmbHigh") << text(*d, "txtHighAlarm") << text(*d, "cmbLow")
                      << text(*d, "txtLowAlarm");
                for (const char* l : {"imgDO01", "imgDO11", "imgDO02", "imgDO12", "imgDO0", "imgDO1", "imgDI",
                                      "imgHighAlarm"})
                    lamps << lampState(*d, l);
                hostControl = child<QRadioButton>(*d, "optLed(2)")->isChecked();
                ledBox = child<QLineEdit>(*d, "txtLED")->isEnabled();
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                note = text(*d, "Label6") == zr::AIOAlarmSetup::alarmOnNote();
                buttons = shown(*d, "cmdPoweron") && shown(*d, "cmdSafe") && !shown(*d, "Label10");
                indicators = shown(*d, "Label19(7)") && shown(*d, "imgHighAlarm");
                wide = d->width() == zr::twips(9900) - 3;
                // The three flags stand for Setting, Extend Control and the name box: all are held
                // while the loop polls. After Stop Detect the last one is true again.
                expectPanelControls(*d, false, false, false);
            },
            2);
        // The prefix check would fail if a poll went out between the opening reads; the check
        // without polls could not see that, but it catches an extra command anywhere later.
        const QStringList t = b.sim.port().transcript();
        EXPECT_EQ(t.mid(0, c.reads.size()), framed(c.reads, c.checksum));
        // The module's LED source and alarm mode are shown, never sent back.
        EXPECT_EQ(withoutPolls(t), framed(c.reads, c.checksum));
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(pattern, c.pattern);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(copy, c.value);
        EXPECT_EQ(counter, "42");
        EXPECT_EQ(alarm, c.alarm);
        EXPECT_EQ(lamps, c.lamps);
        EXPECT_EQ(hostControl, c.led == 2);
        EXPECT_EQ(ledBox, c.led == 2);
        EXPECT_EQ(latch, c.mode == 2);
        EXPECT_FALSE(momentary);
        // An alarm mode changes the layout: the note and the alarm lamps appear and the power-on
        // and safe buttons go. Without one it is the other way round, so these three expectations
        // move together.
        EXPECT_EQ(note, c.mode != 0);
        EXPECT_EQ(buttons, c.mode == 0);
        EXPECT_EQ(indicators, c.mode != 0);
        EXPECT_TRUE(wide);
        // Setting the check boxes and the LED option from the module must not act like a user's
        // click, which would send a command.
        EXPECT_EQ(m.alarmCommands(), QStringList{});
        EXPECT_EQ(m.ledSource(), c.led);
        EXPECT_TRUE(b.boxes.boxes.empty());
        expectExtendClosed(*d);
    }
}

// Silence must show as missing values rather than as zeros or as what was there before. One dialog
// without the excitation slider and two with it are tried.
TEST(AlarmExtend, SilentModuleShowsNoLimitsAndHidesTheLedGroup)
{
    for (const QString model : {"6412", "6416P", "6416"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        auto d = openAlarm(b, model, true);
        // The module goes silent only after the dialog has opened, so it is the panel's own reads
        // that get no answer.
        m.setNoReply(true);
        QString value, counter, limits;
        QStringList lamps;
        // Both start at values the expectations reject (0 and false are wanted), so the test
        // cannot pass if the look at the window never takes place.
        int slider = -1;
        bool ledShown = true;
        detectOnce(*d, [&] {
            value = text(*d, "txtAI");
            counter = text(*d, "txtCounter");
            for (const char* c : {"cmbHigh", "txtHighAlarm", "txtHighBuffer", "cmbLow", "txtLowAlarm", "txtLowBuffer"})
                limits += text(*d, c) + "|";
            lamps = lampRow(*d, "imgDO1") + lampRow(*d, "imgDO2") + lampRow(*d, "imgDO");
            lamps << lampState(*d, "imgDI");
            if (excitationModel(model))
                slider = child<QSlider>(*d, "Slider1")->value();
            // The result gathers over the whole group: a single control still visible is enough to
            // fail.
            ledShown = false;
            for (const char* c : {"optLed(1)", "optLed(2)", "txtLED", "cmdLEDSET", "Label1(13)", "Label1(16)"})
                ledShown = ledShown || shown(*d, c);
        });
        // Nothing but the reads went out, and no message.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model)));
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_EQ(value, "");
        EXPECT_EQ(counter, "counter");
        // A limit the module does not tell: sign "-", box and buffer empty.
        EXPECT_EQ(limits, "-|||-|||");
        // Power-on, safe and live lamps for each output, plus DI: 3 * 2 + 1 = 7 for the 6412 and 3
        // * 4 + 1 = 13 for four outputs. The state "-" is neither on nor off.
        EXPECT_EQ(lamps, QStringList(3 * outputCount(model) + 1, "-"));
        if (excitationModel(model)) {
            EXPECT_EQ(slider, 0);
        }
        EXPECT_FALSE(ledShown);

        // The group stays hidden at the next opening, even when the module answers.
        m.setNoReply(false);
        // The pass count runs on from one opening to the next, so the wait is for one pass more
        // than the count reached so far.
        b.whileDetecting(*d, [&] { ledShown = shown(*d, "optLed(2)") || shown(*d, "txtLED"); },
                         d->readerPasses() + 1);
        EXPECT_FALSE(ledShown);
        EXPECT_TRUE(child<QRadioButton>(*d, "optLed(1)")->isChecked());
    }
}

// The user touches nothing until Close extend; each change is made in the simulated module, and
// the window has to pick it up by polling.
TEST(AlarmExtend, LoopShowsTheModuleAsItChanges)
{
    // Alarm mode, outputs and input change in the module while the loop
    // runs: the window follows and sends nothing but its reads.
    struct {
        QString model;
        double reading;    // below the low limit: the low alarm (DO0) fires
        // The excitation rows set the limit themselves, so that -12 lies below -10.000.
        QString lowLimit;  // "" = the module's own
    } cases[] = {{"6414", -12, ""}, {"6411", -16, ""}, {"6416P", -12, "-10.000"}, {"6416", -12, "-10.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        m.setReading(c.reading);
        m.setInput(false);
        if (!c.lowLimit.isEmpty())
            m.setLowLimit(c.lowLimit);
        auto d = openAlarm(b, c.model, true);
        auto* momentary = child<QCheckBox>(*d, "chkMomentaryAlarm");
        auto* latch = child<QCheckBox>(*d, "chkLatchAlarm");
        // One snapshot of the window. layoutOn is true only when the whole alarm layout is there:
        // captions shown, Safe button gone and the model's note in place.
        struct Seen {
            bool momentary, latch, layoutOn, alarmLamps;
            QStringList live;
            QString high, low, di;
        };
        std::vector<Seen> seen;
        auto look = [&] {
            seen.push_back({momentary->isChecked(), latch->isChecked(),
                            shown(*d, "Label10") && shown(*d, "Label19(8)") && !shown(*d, "cmdSafe") &&
                                text(*d, "Label6") == alarmNote(c.model),
                            shown(*d, "imgHighAlarm") && shown(*d, "Label19(8)"), lampRow(*d, "imgDO"),
                            lampState(*d, "imgHighAlarm"), lampState(*d, "imgLowAlarm"), lampState(*d, "imgDI")});
        };
        // A change made at passes 1, 3 and 5 is looked at two passes later, which leaves time for
        // a pass that begins after the change. Each look comes before the next change in the same
        // step, otherwise it would record a mixture; the last step closes the panel and so ends
        // the loop.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1), [&] { m.setAlarmMode(1); m.setOutputs(0x08); }},
                        {passes(*d, 3), [&] { look(); m.setAlarmMode(2); m.setInput(true); }},
                        {passes(*d, 5), [&] { look(); m.setAlarmMode(0); m.setOutputs(0x0A); }},
                        {passes(*d, 7), [&] { look(); dlgtest::click(*d, "cmdextralexit"); }}});
        // Two outputs take DO0 and DO1 of what four show.
        const int n = outputCount(c.model);
        // Stops the test here if a step did not run, since the lines below index the three
        // snapshots.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen[0].momentary && !seen[0].latch && seen[0].layoutOn);
        // The output value 0x08 lights DO3 and the low alarm lights DO0, giving on, off, off, on;
        // two outputs show just on, off.
        EXPECT_EQ(seen[0].live, QStringList({"on", "off", "off", "on"}).mid(0, n));
        EXPECT_EQ(seen[0].low, "on");
        EXPECT_EQ(seen[0].high, "off");
        EXPECT_EQ(seen[0].di, "off");
        EXPECT_TRUE(!seen[1].momentary && seen[1].latch && seen[1].layoutOn);
        EXPECT_EQ(seen[1].di, "on");
        EXPECT_TRUE(!seen[2].momentary && !seen[2].latch && !seen[2].layoutOn);
        // With the alarm mode off the outputs alone decide: 0x0A has bits 1 and 3 set, so DO1 and
        // DO3 are on.
        EXPECT_EQ(seen[2].live, QStringList({"off", "on", "off", "on"}).mid(0, n));
        EXPECT_FALSE(seen[2].alarmLamps);
        // The reading is still below the low limit, but without an alarm mode that no longer
        // lights the lamp.
        EXPECT_EQ(seen[2].low, "off");
        EXPECT_EQ(seen[2].high, "off");
        EXPECT_TRUE(child<QLabel>(*d, "Label19(8)")->isHidden());
        EXPECT_TRUE(shown(*d, "cmdPoweron"));
        EXPECT_EQ(text(*d, "Label6"), "");
        // Nothing of what the loop saw went back to the module.
        EXPECT_EQ(m.alarmCommands(), QStringList{});
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(c.model)));
    }
}

// The opening pauses after its first two reads. A close in that pause must end the opening for
// good, not just hide a panel that goes on reading.
TEST(AlarmExtend, CloseExtendDuringTheOpeningPauseStartsNoLoop)
{
    Bench b;
    addAlarm(b, "6412");
    auto d = b.open<zr::ZR6412setup>(true);
    // The condition always() is met at the first chance, which falls into that pause.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{always(), [&] { dlgtest::click(*d, "cmdextralexit"); }}});
    // The limits and the remaining opening reads were not asked for, so the opening did not resume
    // after its pause.
    EXPECT_EQ(b.sim.port().transcript(), frames({"~010", "$018"}));
    EXPECT_EQ(d->readerPasses(), 0);
    EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    expectPanelControls(*d, true, true, true);
}

// Follows one button through its states: Stop Detect at first, Detect once stopped, Stop while the
// restarted loop runs, and Detect again, which closing the panel leaves as it is.
TEST(AlarmExtend, StopDetectDetectAndCloseExtend)
{
    for (const QString model : {"6412", "6411", "6416P", "6416"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addAlarm(b, model);
        auto d = openAlarm(b, model, true);
        auto* stop = child<QPushButton>(*d, "cmdStopDetect");
        EXPECT_EQ(stop->text(), "Stop Detect");
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] { stop->click(); }}});
        EXPECT_EQ(stop->text(), "Detect");
        EXPECT_FALSE(child<QWidget>(*d, "AIstatus")->isEnabled());
        // Passes are counted across restarts, so the step after Detect waits for one beyond this
        // number; waiting for pass 1 would be met by the earlier loop.
        const int passesThen = d->readerPasses();
        // Stopped: the panel stays; Setting and Extend Control held, the name box free again.
        EXPECT_EQ(d->width(), zr::twips(wideWidth(model)) - 3);
        expectPanelControls(*d, false, false, true);
        // Detect: every opening read again, each list filled once.
        b.sim.port().clearTranscript();
        QList<int> counts;
        QString caption;
        b.clickLooping(*d, stop, {{passes(*d, passesThen + 1), [&] {
                                       caption = stop->text();
                                       for (const char* l : {"cmbRANGE", "cmbDATAFORMAT", "cmbRejection", "cmbHigh",
                                                             "cmbLow"})
                                           counts << child<QComboBox>(*d, l)->count();
                                       if (twoChannelModel(model))
                                           counts << child<QComboBox>(*d, "cmbAIChannel")->count();
                                       expectPanelControls(*d, false, false, false);
                                       // Ends the restarted loop, without which the surrounding
                                       // call would not come back.
                                       stop->click();
                                   }}});
        EXPECT_EQ(caption, "Stop");
        EXPECT_EQ(stop->text(), "Detect");
        // Range rows, three data formats, two rejections, two signs for each limit and, where the
        // model has them, two channels. Lists filled again without being emptied would show more,
        // such as six data formats.
        QList<int> expected{rangeCount(model), 3, 2, 2, 2};
        if (twoChannelModel(model))
            expected << 2;
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model)));
        // Close extend after Stop Detect: narrow, Setting and Extend Control back.
        dlgtest::click(*d, "cmdextralexit");
        expectExtendClosed(*d);
        EXPECT_EQ(stop->text(), "Detect");
    }
}

// ---------------------------------------------------------------------------
// The panel's Setting

TEST(AlarmExtend, SettingWritesRangeAndFormat)
{
    struct {
        QString what;
        int address, baud;
        QString range, format, rejection, mode, checksum;
        // Address, new address, range code, baud code and format byte. In the format byte 0x80 is
        // 50Hz, 0x40 checksum, 0x20 Fast and the low bits the data format: 50Hz with Percent gives
        // 0x81, and checksum, Fast and 2's Complement give 0x40 + 0x20 + 0x02 = 0x62.
        QString sent;
        QString message;
        bool closes;
    } cases[] = {
        {"accepted", 10, 115200, "-10 ~ +10V", "Percent(%)", "50Hz", "Normal", "Disable", "%0A0A080A81", kSuccess, true},
        // The checksum list's choice goes into bit 6; the module wants INIT for it.
        {"refused", 1, 9600, "-20  ~ +20mA", "2's Complement", "60Hz", "Fast", "Enable", "%01010D0662", kInitText,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addAlarm(b, "6412", c.address, false, 0, c.baud);
        auto d = b.open<zr::ZR6412setup>(true);
        // The checksum is chosen before the panel opens. The panel's lists have to wait until the
        // loop runs, because the opening sets them from the module and would replace an earlier
        // choice.
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        b.whileDetecting(*d, [&] {
            dlgtest::choose(*d, "cmbRANGE", c.range);
            dlgtest::choose(*d, "cmbDATAFORMAT", c.format);
            dlgtest::choose(*d, "cmbRejection", c.rejection);
            dlgtest::choose(*d, "cmbMode", c.mode);
            dlgtest::click(*d, "cmdExtSet");
            // After a refusal the transcript is kept, as the refused write is looked up in it
            // below. After an accepted write it is cleared, so that anything sent by a loop still
            // running would stand out.
            if (!d->isClosing())
                return;
            // The loop has ended with the dialog: nothing more is read.
            b.sim.port().clearTranscript();
        });
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        EXPECT_EQ(d->isClosing(), c.closes);
        const QString settings = QString::number(c.baud) + ",n,8,1";
        const QStringList t = withoutPolls(b.sim.port().transcript());
        if (c.closes) {
            EXPECT_TRUE(t.isEmpty());
            EXPECT_EQ(m.typeCode(), "08");
            // The accepted choices are judged by what the module now holds: 0x81 is 50Hz, Normal
            // and Percent, with the checksum bit clear.
            EXPECT_EQ(m.dataFormat(), 0x81);
        } else {
            // The refused write is the last thing sent apart from polls, so it was neither
            // repeated nor followed by another command.
            EXPECT_EQ(t.last(), frames({c.sent}, settings).first());
            // The module keeps its range code 08 and has not taken the 0D of the refused write.
            EXPECT_EQ(m.typeCode(), "08");
        }
    }
}

}  // namespace

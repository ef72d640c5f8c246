// The counter dialog's Extend panel: what its opening reads and shows in
// counter and in frequency mode (and that it writes nothing back), the live
// loop, Stop Detect and Close extend.
#include "CounterBench.h"

#include "dialogs/common/Watchdogform.h"
#include "platform/Twips.h"

using namespace countertest;

namespace {

QStringList checksOf(QObject& d, std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << (ticked(d, n) ? "x" : "-");
    return out;
}

const std::initializer_list<const char*> kCountingBoxes = {"chkCountingStatus00", "chkCountingStatus01",
                                                           "chkCountingStatus10", "chkCountingStatus11"};
const std::initializer_list<const char*> kSignalBoxes = {"chkCounterSingnalMode00", "chkCounterSingnalMode01",
                                                         "chkCounterSingnalMode10", "chkCounterSingnalMode11"};
// The controls that frequency mode disables.
const char* const kCounterOnly[] = {
    "cmdClearcounter0",    "cmdClearcounter1",    "chkCountingStatus00", "chkCountingStatus01", "chkCountingStatus10",
    "chkCountingStatus11", "cmdCounterSet0",      "cmdCounterSet1",      "txtPresetCount0",     "txtPresetCount1",
    "txtMaxCount0",        "txtMaxCount1",        "cmdHighLevelWidthSet", "cmdLowLevelWidthSet", "txtHighWidth",
    "txtLowWidth",         "cmbAlarmMode",        "cmbAlarm0",           "cmbAlarm1",           "txtAlarmValue0",
    "txtAlarmValue1",      "cmdAlarmSet0",        "cmdAlarmSet1"};

// What the panel shows once the loop has made its first poll step.
struct View {
    QMap<QString, QString> texts;
    QStringList counting, signal, lamps, disabled;
    QList<bool> tabs;
    int slider1 = -1, slider2 = -1;
};

View look(zr::ZR6480setup& d)
{
    View v;
    for (const char* n :
         {"cmbMode", "cmbCounterGateMode", "cmbFrequencyGateTime", "txtPresetCount0", "txtPresetCount1", "txtMaxCount0",
          "txtMaxCount1", "cmbAlarmMode", "cmbAlarm0", "cmbAlarm1", "Label14", "Label10", "txtAlarmValue0",
          "txtAlarmValue1", "cmbLed", "txtHighWidth", "txtLowWidth", "txtHighLevel", "txtLowLevel", "lblCheck",
          "txtIN0", "txtIN1"})
        v.texts[n] = text(d, n);
    v.counting = checksOf(d, kCountingBoxes);
    v.signal = checksOf(d, kSignalBoxes);
    v.lamps = {lampState(d, "imgDO0"), lampState(d, "imgDO1")};
    for (const char* n : {"cmbCounterGateMode", "cmbFrequencyGateTime", "cmdLEDSET", "cmbLed", "Slider1", "txtHighLevel",
                          "Slider2", "txtLowLevel"})
        if (!enabled(d, n))
            v.disabled << n;
    for (const char* n : kCounterOnly)
        if (!enabled(d, n))
            v.disabled << n;
    for (int i = 0; i < 4; ++i)
        v.tabs << tabShown(d, i);
    v.slider1 = child<QSlider>(d, "Slider1")->value();
    v.slider2 = child<QSlider>(d, "Slider2")->value();
    return v;
}

TEST(CounterPanel, CounterModeShowsTheModuleAndWritesNothing)
{
    Bench b;
    auto& m = addCounter(b, "6480D");
    m.setGateMode(1);
    m.setCounting(0, false);
    m.setPresetCount(0, 1000);
    m.setMaxCount(1, 255);
    m.setAlarmMode(0);
    m.setAlarmState(2);  // the alarm of channel 1 on
    m.setLimit(0, 5000);
    m.setLimit(1, 10);
    m.setLedSource(2);
    m.setWidths(10, 65535);
    m.setSignalMode(2);
    m.setLevels(25, 5);
    m.setCount(0, 0xFFFFFFFF);
    m.setCount(1, 200);
    auto d = openCounter(b);
    View v;
    bool wide = false, lines = false, hiLabels = true, latch = true;
    QStringList modes, gates, alarm0;
    inPanel(b, *d, [&] {
        v = look(*d);
        wide = d->width() == zr::twips(9900) - 3;
        lines = shown(*d, "lineCounter") && !shown(*d, "lineFrequency(0)") && !shown(*d, "lineFrequency(2)");
        hiLabels = shown(*d, "lblHialarm0") || shown(*d, "lblHialarm1");
        latch = shown(*d, "cmdClearLatch");
        modes = entriesOf(*d, "cmbMode");
        gates = entriesOf(*d, "cmbCounterGateMode");
        alarm0 = entriesOf(*d, "cmbAlarm0");
    });
    EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kCounterReads));
    EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
    const QMap<QString, QString> texts = {
        {"cmbMode", "Counter"},       {"cmbCounterGateMode", "High"},
        {"txtPresetCount0", "1000"},  {"txtPresetCount1", "0"},       {"txtMaxCount0", "4294967295"},
        {"txtMaxCount1", "255"},      {"cmbAlarmMode", "0"},          {"cmbAlarm0", "Disable"},
        {"cmbAlarm1", "Enable"},      {"Label14", ""},                {"Label10", "Alarm"},
        {"txtAlarmValue0", "5000"},   {"txtAlarmValue1", "10"},       {"cmbLed", "Host control"},
        {"txtHighWidth", "10"},       {"txtLowWidth", "65535"},       {"txtHighLevel", "2.50"},
        {"txtLowLevel", "0.50"},      {"lblCheck", "ZAMBRIX"},        {"txtIN0", "4294967295"},
        {"txtIN1", "200"}};
    v.texts.remove("cmbFrequencyGateTime");  // no gate time is chosen in counter mode
    EXPECT_EQ(v.texts.keys(), texts.keys());
    for (const QString& k : texts.keys())
        EXPECT_EQ(v.texts.value(k), texts.value(k)) << k.toStdString();
    EXPECT_EQ(v.counting, (QStringList{"x", "-", "-", "x"}));
    EXPECT_EQ(v.signal, (QStringList{"x", "-", "-", "x"}));
    EXPECT_EQ(v.lamps, (QStringList{"off", "on"}));  // channel 1 above its limit
    EXPECT_EQ(v.disabled, QStringList{"cmbFrequencyGateTime"});
    EXPECT_EQ(v.tabs, (QList<bool>{true, true, true, true}));
    EXPECT_EQ(v.slider1, 25);
    EXPECT_EQ(v.slider2, 5);
    EXPECT_TRUE(wide);
    EXPECT_TRUE(lines);
    EXPECT_FALSE(hiLabels);
    EXPECT_FALSE(latch);
    EXPECT_EQ(modes, (QStringList{"Counter", "Frequency"}));
    EXPECT_EQ(gates, (QStringList{"Low", "High", "None"}));
    EXPECT_EQ(alarm0, (QStringList{"Disable", "Enable"}));
    EXPECT_TRUE(b.boxes.boxes.empty());
    // The module kept what it had: nothing read was written back.
    EXPECT_FALSE(m.counting(0));
    EXPECT_EQ(m.ledSource(), 2);
    EXPECT_EQ(m.alarmState(), 2);
    // Close extend: narrow, lists emptied, the configuration panel usable again.
    EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    EXPECT_EQ(entriesOf(*d, "cmbMode"), QStringList{});
    EXPECT_EQ(entriesOf(*d, "cmbLed"), QStringList{});
    EXPECT_FALSE(shown(*d, "Label19(9)"));
    expectPanelControls(*d, true, true, true);
}

TEST(CounterPanel, FrequencyModeReadsLessAndDisablesTheCounterControls)
{
    Bench b;
    auto& m = addCounter(b, "6480", 1, true);
    m.setTypeCode("51");
    m.setDataFormat(0x44);  // checksum, 1.0 s gate
    m.setAlarmMode(1);
    m.setAlarmState(2);  // latch
    m.setLimit(0, 500);
    m.setLedSource(1);
    m.setSignalMode(3);
    m.setLevels(50, 0);
    m.setFrequency(0, 1000);
    m.setFrequency(1, 50);
    auto d = openCounter(b);
    View v;
    bool lines = false, latch = false, hiLabels = false, in1 = true;
    inPanel(b, *d, [&] {
        v = look(*d);
        lines = !shown(*d, "lineCounter") && shown(*d, "lineFrequency(0)") && shown(*d, "lineFrequency(1)") &&
                shown(*d, "lineFrequency(2)");
        latch = shown(*d, "cmdClearLatch");
        hiLabels = shown(*d, "lblHialarm0") && shown(*d, "lblHialarm1");
        in1 = shown(*d, "Label19(6)") || shown(*d, "cmbAlarm1");
    });
    EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kFrequencyReads, true));
    EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
    EXPECT_EQ(v.texts["cmbMode"], "Frequency");
    EXPECT_EQ(v.texts["cmbCounterGateMode"], "None");
    EXPECT_EQ(v.texts["cmbFrequencyGateTime"], "1.0 sec");
    EXPECT_EQ(v.texts["cmbAlarmMode"], "1");
    EXPECT_EQ(v.texts["cmbAlarm0"], "Latch");
    EXPECT_EQ(v.texts["Label14"], "Alarm");
    EXPECT_EQ(v.texts["Label10"], "Alarm");
    EXPECT_EQ(v.texts["cmbLed"], "Channel 1");
    EXPECT_EQ(v.texts["txtHighLevel"], "5.00");
    EXPECT_EQ(v.texts["txtLowLevel"], "0.00");
    EXPECT_EQ(v.texts["txtIN0"], "1000");
    EXPECT_EQ(v.texts["txtIN1"], "50");
    EXPECT_EQ(v.signal, (QStringList{"-", "x", "x", "-"}));
    EXPECT_EQ(v.lamps, (QStringList{"on", "off"}));
    QStringList disabled = {"cmbCounterGateMode", "cmdLEDSET"};
    for (const char* n : kCounterOnly)
        disabled << n;
    EXPECT_EQ(v.disabled, disabled);
    EXPECT_EQ(v.tabs, (QList<bool>{true, true, true, false}));  // the 6480 has no display
    EXPECT_TRUE(lines);
    EXPECT_TRUE(latch);
    EXPECT_TRUE(hiLabels);
    EXPECT_FALSE(in1);
    EXPECT_EQ(m.ledSource(), 1);
    EXPECT_EQ(m.alarmState(), 2);
}

TEST(CounterPanel, UnusableRepliesLeaveControlsAndSendNothing)
{
    // Reads without reply, refused and cut short: the panel still loads, reads
    // everything, and never writes.
    const struct {
        const char* label;
        QString model;
        QStringList quiet, refused;
        std::map<QString, std::optional<QString>> replies;
        QMap<QString, QString> texts;
        QStringList disabled;
        QList<bool> tabs;
        // The reads asked once more: a silent read's own read of the next
        // channel, whose reply its late one could be.  A read of another
        // shape goes once: the line stood silent a limit after the silent
        // read, so its late reply would come first and this read's own
        // behind it; and once the module answered a later read, nothing of
        // the silent one can come (a module answers in order).
        QStringList askedAgain = {};
    } cases[] = {
        {"silent reads", "6480RD", {"$4", "$8", "$50", "@G0", "$0H", "$1L", "@RA"}, {}, {},
         {{"lblCheck", "QUVA"}, {"txtPresetCount0", ""}, {"txtAlarmValue1", ""}},
         {"chkCountingStatus00", "chkCountingStatus01", "txtHighWidth", "cmdHighLevelWidthSet", "Slider2",
          "txtLowLevel", "cmbLed", "cmdLEDSET"},
         {true, false, true, false},
         {"$0151", "@01G1", "$010L"}},
        {"refused reads", "6480RD", {}, {"$8", "$51", "$31", "$0L", "$1H", "$B", "$A"}, {},
         // A refused read is no value: the list and the boxes show none, and
         // the level slider and the signal-mode boxes are out of reach.
         {{"lblCheck", "ZAMBRIX"}, {"cmbLed", ""}, {"txtMaxCount1", ""}, {"txtLowWidth", ""}},
         {"chkCountingStatus10", "chkCountingStatus11", "cmdLEDSET", "Slider1", "txtHighLevel",
          "chkCounterSingnalMode00", "chkCounterSingnalMode01", "chkCounterSingnalMode10", "chkCounterSingnalMode11"},
         {true, true, true, true}},
        // The maximum count of a reply that does not begin with "!" stands at
        // characters 2-9; a field that is no hex number is no count.
        {"odd replies", "6480S", {}, {}, {{"$0131", ">0000000A"}, {"@01G0", "!01ZZZZ00FF"}, {"@01RP", "!01000"}},
         {{"txtMaxCount1", "10"}, {"txtPresetCount0", ""}},
         {},
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, c.model);
        m.quiet = c.quiet;
        m.refused = c.refused;
        m.replies = c.replies;
        m.setLedSource(2);
        auto d = openCounter(b);
        QMap<QString, QString> texts;
        QStringList disabled, signal;
        QList<bool> tabs;
        inPanel(b, *d, [&] {
            for (auto it = c.texts.begin(); it != c.texts.end(); ++it)
                texts[it.key()] = text(*d, it.key());
            for (const QString& n : c.disabled)
                if (!enabled(*d, n))
                    disabled << n;
            signal = checksOf(*d, kSignalBoxes);
            for (int i = 0; i < 4; ++i)
                tabs << tabShown(*d, i);
        });
        EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(askedTwice(kCounterReads, c.askedAgain)));
        EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(tabs, c.tabs);
        if (c.refused.contains("$B")) {
            EXPECT_EQ(signal, (QStringList{"-", "-", "-", "-"}));  // a refused read ticks nothing
        }
        EXPECT_EQ(m.ledSource(), 2);  // no "Channel 0" written after a refused source read
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(CounterPanel, WatchdogTimeOutAsksAndYesOpensTheWatchdogDialog)
{
    Bench b;
    auto& m = addCounter(b, "6480S");
    m.setWatchdogTimeout(true);
    auto d = openCounter(b);
    QString question, id;
    b.modals.on("msgForm", [&](QDialog& w) {
        question = child<QLabel>(w, "Label1")->text();
        child<QPushButton>(w, "cmdYes")->click();
    });
    b.modals.on("Watchdogform", [&](QDialog& w) {
        id = child<QLabel>(w, "lblID")->text();
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
        child<QPushButton>(w, "cmdReset")->click();
    });
    const QStringList& windows = b.modals.opened;
    extend(*d, {{[&] { return windows.size() == 2 && d->activationCount() >= 3 && pollsSeen(b) >= 1; },
                 [&] { dlgtest::click(*d, "cmdextralexit"); }}});
    EXPECT_EQ(question, "The 6480S's Host Watchdog timeout already set....");
    EXPECT_EQ(windows, (QStringList{"msgForm", "Watchdogform"}));
    EXPECT_EQ(id, "01");
    EXPECT_EQ(child<QLabel>(*d, "WDT")->text(), "disable");  // the reset names this dialog's model
    EXPECT_EQ(child<QLabel>(*d, "lblWDTstatus")->text(), "");
    EXPECT_EQ(m.status() & 0x04, 0);
    // The panel still read everything, in order, and wrote nothing of its own.
    QStringList panelReads;
    const QStringList reads = framed(kCounterReads);
    for (const QString& e : b.sim.port().transcript())
        if (reads.contains(e) && !frameOf(e).startsWith("@01DI"))
            panelReads << e;
    QStringList expected = reads;
    expected.removeAll(framed({"@01DI"}).first());
    EXPECT_EQ(panelReads.mid(0, expected.size()), expected);
    EXPECT_TRUE(b.boxes.boxes.empty());
}

TEST(CounterPanel, LiveLoopFollowsCountsAndOutputsAndSurvivesSilence)
{
    Bench b;
    auto& m = addCounter(b, "6480D", 1, true);
    m.setCountRate(0, 1000);
    m.setOutputs(0);
    auto d = openCounter(b);
    QStringList first, later, silent;
    extend(*d, {{morePolls(b, 1), [&] { first = {text(*d, "txtIN0"), lampState(*d, "imgDO0"), lampState(*d, "imgDO1")}; }},
                {morePolls(b, 3),
                 [&] {
                     later = {text(*d, "txtIN0"), lampState(*d, "imgDO0"), lampState(*d, "imgDO1")};
                     m.setOutputs(2);
                 }},
                {morePolls(b, 2), [&] { m.setNoReply(true); }},
                {morePolls(b, 2),
                 [&] {
                     silent = {text(*d, "txtIN0"), text(*d, "txtIN1"), lampState(*d, "imgDO0"),
                               lampState(*d, "imgDO1")};
                     dlgtest::click(*d, "cmdextralexit");
                 }}});
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(later.size(), 3);
    bool ok1 = false, ok2 = false;
    const qulonglong a = first[0].toULongLong(&ok1), z = later[0].toULongLong(&ok2);
    EXPECT_TRUE(ok1 && ok2) << first[0].toStdString() << " " << later[0].toStdString();
    EXPECT_GT(z, a);  // the count moves
    EXPECT_EQ(first.mid(1), (QStringList{"off", "off"}));
    EXPECT_EQ(silent, (QStringList{"", "", "off", "on"}));  // values emptied, lamps as last seen
    // Every poll step: the two values and the output state, with the checksum.
    const QStringList t = b.sim.port().transcript();
    const int start = loadingOf(t).size();
    EXPECT_EQ(t.mid(start, 6), framed({"#010", "#011", "@01DI", "#010", "#011", "@01DI"}, true));
    EXPECT_TRUE(enabled(*d, "txtname(0)"));
}

TEST(CounterPanel, ReopeningAndStopDetectReadAgainWithoutWriting)
{
    Bench b;
    auto& m = addCounter(b, "6480SM", 1, false, 1);
    m.setCounting(0, false);
    m.setAlarmMode(1);
    m.setAlarmState(1);
    m.setSignalMode(1);
    auto d = openCounter(b);
    inPanel(b, *d, [] {});
    // The module changed meanwhile: the next loading shows it, and sends it nothing.
    m.setCounting(0, true);
    m.setCounting(1, false);
    m.setSignalMode(0);
    m.setAlarmState(2);
    m.setLedSource(1);
    b.sim.port().clearTranscript();
    QString caption;
    extend(*d, {{morePolls(b, 1), [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
    caption = text(*d, "cmdStopDetect");
    const QString kept = text(*d, "txtIN0");
    const int pollsAtStop = pollsSeen(b);
    EXPECT_EQ(caption, "Detect");
    EXPECT_EQ(kept, "0");
    EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kCounterReads));
    EXPECT_EQ(checksOf(*d, kCountingBoxes), (QStringList{"-", "x", "x", "-"}));
    EXPECT_EQ(checksOf(*d, kSignalBoxes), (QStringList{"x", "-", "x", "-"}));
    EXPECT_EQ(text(*d, "cmbAlarm0"), "Latch");
    EXPECT_EQ(entriesOf(*d, "cmbMode"), (QStringList{"Counter", "Frequency"}));
    EXPECT_EQ(entriesOf(*d, "cmbAlarm0"), (QStringList{"Disable", "Momentary", "Latch"}));
    EXPECT_EQ(pollsSeen(b), pollsAtStop);  // the loop has ended

    // Stop Detect again: "Stop", the panel reads the module anew and polls.
    b.sim.port().clearTranscript();
    dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdStopDetect"),
                          {{morePolls(b, 1), [&] {
                                caption = text(*d, "cmdStopDetect");
                                dlgtest::click(*d, "cmdextralexit");
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
    EXPECT_EQ(caption, "Stop");
    EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kCounterReads));
    EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
    EXPECT_TRUE(m.counting(0));
    EXPECT_FALSE(m.counting(1));
    EXPECT_EQ(m.signalMode(), 0);
    EXPECT_EQ(m.alarmState(), 2);
    EXPECT_EQ(m.ledSource(), 1);
    EXPECT_TRUE(b.boxes.boxes.empty());
}

}  // namespace

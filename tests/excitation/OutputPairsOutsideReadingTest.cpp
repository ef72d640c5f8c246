// The four output lamps of the excitation dialogs (6416P, 6416, 6416D): a
// click turns its lamp over and writes both output pairs, DO0/DO1 first and
// then DO2/DO3, whichever lamp was clicked and whatever the module made of
// the first.  Each write is judged by its own reply: the clicked lamp keeps
// its new picture only when the pair that carries it was acknowledged, and a
// refusal or a silence is told.
#include "tests/alarm/AlarmBench.h"

using namespace alarmtest;

namespace {

struct Case {
    const char* what;
    int address;
    int outputsBefore;             // the module's outputs as the panel opens
    int output;                    // the lamp clicked
    Reply firstPair, secondPair;   // the replies to the two writes
    QStringList sent;              // the two writes, without checksum
    QString lamps;                 // the four lamps after the click
    int outputsAfter;              // the module's outputs after the click
    QStringList boxes;
};

const Case kCases[] = {
    {"DO2, both acknowledged", 10, 0x0, 2, Reply::Ack, Reply::Ack, {"@0ADO00", "@0ADO11"}, "off off on off", 0x4, {}},
    {"DO0 after DO2, both acknowledged", 10, 0x4, 0, Reply::Ack, Reply::Ack, {"@0ADO01", "@0ADO11"}, "on off on off",
     0x5, {}},
    {"DO2 with DO0 on, first pair refused", 1, 0x1, 2, Reply::Refused, Reply::Ack, {"@01DO01", "@01DO11"},
     "on off on off", 0x5, {kRefusedBox}},
    // The module takes the second pair, but its acknowledgement has the form
    // the unanswered first pair's would have: it may be that late one, so
    // the second pair is asked once more, and that answer shows.
    {"DO2 with DO0 on, first pair unanswered", 1, 0x1, 2, Reply::Silent, Reply::Ack, {"@01DO01", "@01DO11"},
     "on off on off", 0x5, {kSilentBox}},
    {"DO3 with DO0 on (the written example), first pair refused", 1, 0x1, 3, Reply::Refused, Reply::Ack,
     {"@01DO01", "@01DO12"}, "on off off on", 0x9, {kRefusedBox}},
    {"DO1 with DO0 and DO3 on, its pair refused", 1, 0x9, 1, Reply::Refused, Reply::Ack, {"@01DO03", "@01DO12"},
     "on off off on", 0x9, {kRefusedBox}},
    {"DO0 off with DO3 on, its pair unanswered", 1, 0x9, 0, Reply::Silent, Reply::Ack, {"@01DO00", "@01DO12"},
     "on off off on", 0x9, {kSilentBox}},
    {"DO3, second pair refused", 1, 0x0, 3, Reply::Ack, Reply::Refused, {"@01DO00", "@01DO12"}, "off off off off",
     0x0, {kRefusedBox}},
    {"DO2 off with DO1 on, second pair unanswered", 10, 0x6, 2, Reply::Ack, Reply::Silent, {"@0ADO02", "@0ADO10"},
     "off on on off", 0x6, {kSilentBox}},
};

// A click on lamp `c.output` while the status loop runs, or once Stop
// Detect has stopped it (the lamps then keep what the click gave them).
void runCase(const QString& model, bool checksum, bool loopStopped, const Case& c)
{
    Bench b;
    auto& m = addAlarm(b, model, c.address, checksum);
    m.setOutputs(c.outputsBefore);
    scriptReply(m, c.sent[0], c.firstPair);
    scriptReply(m, c.sent[1], c.secondPair);
    auto d = openAlarm(b, model, true);
    QStringList sent;
    QString before, after;
    clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
                                             if (loopStopped)
                                                 dlgtest::click(*d, "cmdStopDetect");
                                             before = lampRow(*d, "imgDO").join(' ');
                                             b.sim.port().clearTranscript();
                                             clickOutput(*d, c.output);
                                             sent = b.sim.port().transcript();
                                             after = lampRow(*d, "imgDO").join(' ');
                                             if (!loopStopped)
                                                 dlgtest::click(*d, "cmdextralexit");
                                         }}});
    // The first pass painted every lamp from the module.
    EXPECT_FALSE(before.contains('-')) << before.toStdString();
    // After an unanswered first pair, the second pair's answer is in doubt
    // and the second pair is asked once more.
    QStringList expected = c.sent;
    if (c.firstPair == Reply::Silent && c.secondPair != Reply::Silent)
        expected << c.sent[1];
    EXPECT_EQ(sent, framed(expected, checksum));
    EXPECT_EQ(after, c.lamps);
    EXPECT_EQ(boxTexts(b.boxes), c.boxes);
    EXPECT_EQ(m.outputs(), c.outputsAfter);
    EXPECT_FALSE(d->isClosing());
}

TEST(OutputPairsOutsideReading, BothPairsAreWrittenAndEachIsJudged)
{
    for (const QString model : {"6416P", "6416", "6416D"}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE((model + ", " + c.what).toStdString());
            runCase(model, false, false, c);
        }
    }
}

// With the checksum on, and once Stop Detect has stopped the loop, a first
// pair that was not taken still does not drop the second.
TEST(OutputPairsOutsideReading, FirstPairNotTakenWithChecksumOrLoopStopped)
{
    for (const QString model : {"6416P", "6416", "6416D"}) {
        for (const bool checksum : {true, false}) {
            for (const Case* c : {&kCases[2], &kCases[3]}) {
                const bool stopped = !checksum;
                if (stopped && model == "6416")
                    continue;
                SCOPED_TRACE((model + ", " + c->what + (checksum ? ", checksum" : ", loop stopped")).toStdString());
                runCase(model, checksum, stopped, *c);
            }
        }
    }
}

// The written example with the checksum on: module 01 with DO0 and DO3 on
// gets @01DO0195 and then @01DO1297, the first refused and the second taken.
TEST(OutputPairsOutsideReading, ChecksumFramesOfTheWrittenExample)
{
    for (const QString model : {"6416P", "6416", "6416D"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model, 1, true);
        m.setOutputs(0x1);
        scriptReply(m, "@01DO01", Reply::Refused);
        auto d = openAlarm(b, model, true);
        QStringList sent;
        detectOnce(*d, [&] {
            b.sim.port().clearTranscript();
            clickOutput(*d, 3);
            sent = b.sim.port().transcript();
        });
        EXPECT_EQ(sent, (QStringList{"9600,n,8,1|@01DO0195\r", "9600,n,8,1|@01DO1297\r"}));
        EXPECT_EQ(m.outputs(), 0x9);
        EXPECT_EQ(boxTexts(b.boxes), QStringList{kRefusedBox});
    }
}

// A timed-out host watchdog asks its question first; whatever the answer,
// both pairs are then written, the first's refusal dropping nothing.
TEST(OutputPairsOutsideReading, WatchdogQuestionFirstThenBothPairs)
{
    for (const QString model : {"6416P", "6416D"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setOutputs(0);
        m.setWatchdogTimeout(true);
        scriptReply(m, "@01DO00", Reply::Refused);
        auto d = openAlarm(b, model, true);
        b.modals.on("msgForm", [&](QDialog& w) { dlgtest::click(w, "cmdNo"); });
        QStringList writes;
        QString sentWhenAsked = "-";
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                         [&] {
                             b.sim.port().clearTranscript();
                             b.modals.opened.clear();
                             b.modals.on("msgForm", [&](QDialog& w) {
                                 sentWhenAsked = withoutPolls(b.sim.port().transcript()).join(",");
                                 dlgtest::click(w, "cmdNo");
                             });
                             clickOutput(*d, 2);
                             for (const QString& e : b.sim.port().transcript())
                                 if (e.section('|', 1).startsWith("@01DO"))
                                     writes << e;
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, QStringList{"msgForm"});
        EXPECT_EQ(sentWhenAsked, "");
        EXPECT_EQ(writes, frames({"@01DO00", "@01DO11"}));
        EXPECT_EQ(boxTexts(b.boxes), QStringList{kRefusedBox});
    }
}

}  // namespace

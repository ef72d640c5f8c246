// A click on an output lamp of the four-output dialogs writes both output
// pairs, DO0/DO1 first, whatever the module made of the first: a refused or
// unanswered DO0/DO1 write does not drop the click on DO2/DO3.  Each reply is
// judged on its own: the clicked lamp shows its new state once the pair that
// carries it was acknowledged, and what was not taken is told, a refusal and
// a silence each once.
#include "tests/alarm/AlarmBench.h"

using namespace alarmtest;

namespace {

TEST(ExcitationOutputPairs, EachPairIsWrittenAndJudgedOnItsOwn)
{
    struct {
        const char* what;
        int output;                        // the lamp clicked; every output is off before
        std::map<QString, Reply> replies;  // the pairs whose reply the case gives
        QStringList sent;
        int outputs;                       // the module's outputs afterwards
        QString lamps;                     // the four lamps afterwards
        QStringList boxes;
    } cases[] = {
        {"DO2, first pair refused", 2, {{"@01DO00", Reply::Refused}}, {"@01DO00", "@01DO11"}, 0x4,
         "off off on off", {kRefusedBox}},
        // The module takes the second pair, but its acknowledgement has the
        // form the unanswered first pair's would have: it may be that late
        // one, so the second pair is asked once more, and that answer shows.
        {"DO2, first pair unanswered", 2, {{"@01DO00", Reply::Silent}}, {"@01DO00", "@01DO11", "@01DO11"}, 0x4,
         "off off on off", {kSilentBox}},
        {"DO3, first pair refused", 3, {{"@01DO00", Reply::Refused}}, {"@01DO00", "@01DO12"}, 0x8,
         "off off off on", {kRefusedBox}},
        {"DO3, both pairs unanswered: told once", 3,
         {{"@01DO00", Reply::Silent}, {"@01DO12", Reply::Silent}}, {"@01DO00", "@01DO12"}, 0x0,
         "off off off off", {kSilentBox}},
        {"DO2, first refused, second unanswered", 2,
         {{"@01DO00", Reply::Refused}, {"@01DO11", Reply::Silent}}, {"@01DO00", "@01DO11"}, 0x0,
         "off off off off", {kRefusedBox, kSilentBox}},
        {"DO1 refused, second pair still written", 1, {{"@01DO02", Reply::Refused}}, {"@01DO02", "@01DO10"}, 0x0,
         "off off off off", {kRefusedBox}},
    };
    for (const QString model : {"6416", "6416P"}) {
        for (const bool checksum : {false, true}) {
            for (const auto& c : cases) {
                // With the checksum, the first pair's refusal and silence are enough.
                if (checksum && c.output != 2)
                    continue;
                SCOPED_TRACE((model + ", " + c.what + (checksum ? ", checksum" : "")).toStdString());
                Bench b;
                auto& m = addAlarm(b, model, 1, checksum);
                m.setOutputs(0);
                for (const auto& [command, reply] : c.replies)
                    scriptReply(repliesOf(m), command, reply);
                auto d = openAlarm(b, model, true);
                QStringList sent;
                QString lamps, atMessage;
                b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                    if (atMessage.isEmpty())
                        atMessage = lampRow(*d, "imgDO").join(' ');
                    return QMessageBox::Ok;
                };
                clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
                                                         b.sim.port().clearTranscript();
                                                         clickOutput(*d, c.output);
                                                         sent = b.sim.port().transcript();
                                                         lamps = lampRow(*d, "imgDO").join(' ');
                                                         dlgtest::click(*d, "cmdextralexit");
                                                     }}});
                EXPECT_EQ(sent, framed(c.sent, checksum));
                EXPECT_EQ(lamps, c.lamps);
                EXPECT_EQ(boxTexts(b.boxes), c.boxes);
                // The messages speak of the lamps as the window then shows them.
                EXPECT_EQ(atMessage, c.lamps);
                EXPECT_EQ(m.outputs(), c.outputs);
                EXPECT_FALSE(d->isClosing());
            }
        }
    }
}

}  // namespace

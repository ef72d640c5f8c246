// A click on an output lamp of the alarm and excitation dialogs shows the new
// output once the module has acknowledged the write that carries it; after a
// refusal or no answer the lamp stays as it was and the user is told.
#include "ShownWrites.h"

using namespace shownwrites;

namespace {

TEST(AlarmDoLampShown, LampShowsTheOutputOnceAcknowledged)
{
    const QStringList two = {"6412", "6411", "6414"};
    const QStringList four = {"6416P", "6416"};
    struct {
        const char* what;
        QStringList models;
        int output;          // the lamp clicked; every output is off before
        QString scripted;    // the write whose reply the case gives
        Reply reply;
        QStringList sent;    // the writes as they go out
        int outputs;         // the module's outputs afterwards
        QString lamp;        // the clicked lamp afterwards
        QStringList boxes;   // text | title | icon
    } cases[] = {
        {"DO1 taken", two, 1, "@01DO02", Reply::Ack, {"@01DO02"}, 0x2, "on", {}},
        {"DO1 refused", two, 1, "@01DO02", Reply::Refused, {"@01DO02"}, 0x0, "off", {kRefusedBox}},
        {"DO1 unanswered", two, 1, "@01DO02", Reply::Silent, {"@01DO02"}, 0x0, "off", {kSilentBox}},
        {"DO0 taken", two, 0, "@01DO01", Reply::Ack, {"@01DO01"}, 0x1, "on", {}},
        // Both pairs go out on every click, DO0 and DO1 first, whatever the
        // module made of the first.
        {"DO1 taken", four, 1, "@01DO02", Reply::Ack, {"@01DO02", "@01DO10"}, 0x2, "on", {}},
        {"DO1 refused", four, 1, "@01DO02", Reply::Refused, {"@01DO02", "@01DO10"}, 0x0, "off", {kRefusedBox}},
        // The second pair's acknowledgement, of the form the first's late one
        // has too, is asked once more.
        {"DO1 unanswered", four, 1, "@01DO02", Reply::Silent, {"@01DO02", "@01DO10", "@01DO10"}, 0x0, "off",
         {kSilentBox}},
        {"DO2 refused", four, 2, "@01DO11", Reply::Refused, {"@01DO00", "@01DO11"}, 0x0, "off", {kRefusedBox}},
        {"DO2 unanswered", four, 2, "@01DO11", Reply::Silent, {"@01DO00", "@01DO11"}, 0x0, "off", {kSilentBox}},
        // The pair that carries the click was taken: the lamp shows it, and
        // the refusal of the other pair is told.
        {"DO1 taken, other pair refused", four, 1, "@01DO10", Reply::Refused, {"@01DO02", "@01DO10"}, 0x2, "on",
         {kRefusedBox}},
    };
    for (const auto& c : cases) {
        for (const QString& model : c.models) {
            SCOPED_TRACE((model + " " + c.what).toStdString());
            Bench b;
            ScriptedModule s = addScripted(b, model);
            s.module.setOutputs(0);
            scriptReply(s.module, c.scripted, c.reply);
            auto d = openModel(b, model);
            const int outputs = excitationModel(model) ? 4 : 2;
            auto lamps = [&] {
                QStringList v;
                for (int i = 0; i < outputs; ++i)
                    v << lampState(*d, lampOf(model, "imgDO", i));
                return v;
            };
            QStringList before, after, atMessage{"(no message)"}, sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = lamps();
                return QMessageBox::Ok;
            };
            clickLoopingSlow(*d, "cmdControl", {{[&] { return d->readerPasses() >= 1; }, [&] {
                                                     before = lamps();
                                                     b.sim.port().clearTranscript();
                                                     clickLamp(*d, lampOf(model, "imgDO", c.output));
                                                     sent = b.sim.port().transcript();
                                                     after = lamps();
                                                     dlgtest::click(*d, "cmdextralexit");
                                                 }}});
            QStringList expected = before;
            expected[c.output] = c.lamp;
            EXPECT_EQ(before, QStringList(outputs, "off"));
            EXPECT_EQ(sent, frames(c.sent));
            EXPECT_EQ(after, expected);
            EXPECT_EQ(boxTexts(b.boxes), c.boxes);
            // The message speaks of the lamps as the window shows them.
            EXPECT_EQ(atMessage, c.boxes.isEmpty() ? QStringList{"(no message)"} : expected);
            EXPECT_EQ(s.module.outputs(), c.outputs);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

}  // namespace

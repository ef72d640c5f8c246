// Output lamps of the alarm and excitation dialogs (ZR6412setup,
// ZR6411setup, ZR6414setup, ZR6416Psetup, ZR6416setup): a click writes the
// outputs, and the clicked lamp shows its new state only once the module
// acknowledged the write that carries it.  A refusal or silence leaves the
// lamps as they were (also while the message is up), tells the user once,
// and sends nothing to put them back; a second click, which the module
// takes, sends the same value again.
#include "ShownWrites.h"

using namespace shownwrites;

namespace {

std::string str(const QString& text) { return QString(text).replace('\r', QLatin1String("\\r")).toStdString(); }
std::string str(const QStringList& texts) { return str(texts.join(' ')); }

struct LampCase {
    QString model;
    int outputs;           // the module's outputs when the dialog opens (bit i DOi)
    int lamp;              // the output clicked
    QStringList writes;    // what the click sends, in order
    QString carrier;       // the write that carries the clicked output
};

// The four-output dialogs write DO0/DO1, then DO2/DO3; the click is on the
// second pair, so that the write that carries it comes last.
const LampCase kCases[] = {
    {"6412", 0x0, 0, {"@01DO01"}, "@01DO01"},
    {"6411", 0x1, 1, {"@01DO03"}, "@01DO03"},
    // A lit lamp clicked: it goes dark only once the module took it.
    {"6414", 0x2, 1, {"@01DO00"}, "@01DO00"},
    {"6416P", 0x0, 2, {"@01DO00", "@01DO11"}, "@01DO11"},
    {"6416", 0x8, 2, {"@01DO00", "@01DO13"}, "@01DO13"},
};

int lampOutputCount(const QString& model) { return excitationModel(model) ? 4 : 2; }

// The live lamps, DO0 first: "on", "off", "-" (not painted).
QStringList liveLamps(QObject& d, const QString& model)
{
    QStringList out;
    for (int i = 0; i < lampOutputCount(model); ++i)
        out << lampState(d, lampOf(model, "imgDO", i));
    return out;
}

QStringList lampsOfMask(const QString& model, int mask)
{
    QStringList out;
    for (int i = 0; i < lampOutputCount(model); ++i)
        out << ((mask >> i) & 1 ? "on" : "off");
    return out;
}

TEST(AlarmLampIndependent, LampShowsTheWriteOnlyAfterTheModuleTookIt)
{
    for (const LampCase& c : kCases) {
        for (const Reply r : kReplies) {
            SCOPED_TRACE((c.model + " " + replyName(r)).toStdString());
            Bench b;
            ScriptedModule s = addScripted(b, c.model);
            s.module.setOutputs(c.outputs);
            scriptReply(s.module, c.carrier, r);
            auto d = openModel(b, c.model);
            QStringList before, after, atMessage{"(no message)"}, afterSecond, sent, sentSecond;
            std::size_t boxesAtOpening = 99;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = liveLamps(*d, c.model);
                return QMessageBox::Ok;
            };
            const QString lamp = lampOf(c.model, "imgDO", c.lamp);
            int passesAtFirst = 0;
            // The second click comes once the loop has read the module again.
            std::vector<Step> steps{{exctest::passes(*d, 1), [&] {
                                         boxesAtOpening = b.boxes.boxes.size();
                                         before = liveLamps(*d, c.model);
                                         b.sim.port().clearTranscript();
                                         clickLamp(*d, lamp);
                                         sent = withoutPolls(b.sim.port().transcript());
                                         after = liveLamps(*d, c.model);
                                         passesAtFirst = d->readerPasses();
                                         if (r == Reply::Ack)
                                             dlgtest::click(*d, "cmdextralexit");
                                     }}};
            if (r != Reply::Ack)
                steps.push_back({[&] { return d->readerPasses() > passesAtFirst; }, [&] {
                                     s.replies.erase(c.carrier);
                                     b.sim.port().clearTranscript();
                                     clickLamp(*d, lamp);
                                     sentSecond = withoutPolls(b.sim.port().transcript());
                                     afterSecond = liveLamps(*d, c.model);
                                     dlgtest::click(*d, "cmdextralexit");
                                 }});
            clickLoopingSlow(*d, "cmdControl", std::move(steps));
            const int written = c.outputs ^ (1 << c.lamp);
            EXPECT_EQ(boxesAtOpening, 0u);
            EXPECT_EQ(str(before), str(lampsOfMask(c.model, c.outputs)));
            EXPECT_EQ(str(sent), str(frames(c.writes)));
            EXPECT_EQ(boxTexts(b.boxes), boxesFor(r));
            if (r == Reply::Ack) {
                EXPECT_EQ(str(after), str(lampsOfMask(c.model, written)));
                EXPECT_EQ(s.module.outputs(), written);
                continue;
            }
            EXPECT_EQ(str(after), str(before));
            EXPECT_EQ(str(atMessage), str(before));
            // The carrier went unanswered, but the loop's pass since was
            // answered: a module answers in order, so the carrier's late
            // acknowledgement can no longer come, and each write goes once.
            // (A write right behind the unanswered one is asked once more:
            // AlarmDoLampShown.)
            EXPECT_EQ(str(sentSecond), str(frames(c.writes)));
            EXPECT_EQ(str(afterSecond), str(lampsOfMask(c.model, written)));
            EXPECT_EQ(s.module.outputs(), written);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

}  // namespace

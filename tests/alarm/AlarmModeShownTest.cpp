// The alarm mode boxes: a mode the module refused or did not answer is not
// shown as on (no note, the stored-value buttons still there), and the user
// is told, as for the other writes whose effect the window shows.
#include "ShownWrites.h"

using namespace shownwrites;

namespace {

QStringList alarmView(zr::AioSetupDialog& d)
{
    return {flag(child<QCheckBox>(d, "chkMomentaryAlarm")->isChecked()),
            flag(child<QCheckBox>(d, "chkLatchAlarm")->isChecked()), text(d, "Label6"),
            flag(shown(d, "cmdPoweron")), flag(shown(d, "cmdSafe"))};
}

TEST(AlarmModeShown, RefusedOrUnansweredModeIsNotShown)
{
    struct Box {
        const char* box;
        const char* command;
    } boxes[] = {{"chkMomentaryAlarm", "@01EAM"}, {"chkLatchAlarm", "@01EAL"}};
    for (const QString model : {"6412", "6411", "6414", "6416P", "6416"}) {
        for (const Box& x : boxes) {
            const QString name = x.box;
            expectNotShown({name, model, x.command, {},
                            [name](zr::AioSetupDialog& d) { child<QCheckBox>(d, name)->click(); }, alarmView});
        }
    }
}

// A mode change that needs two writes: the other mode's DisableAlarm, then
// the box's own command.  A refused or unanswered disable puts the window
// back as it was; a disable the module took, followed by a refused or
// unanswered enable, leaves the module without an alarm, and the window shows
// that.  Unticking the ticked box that the module does not take leaves it
// ticked.  The next pass of the loop, reading the module's mode, writes
// nothing and tells nothing.
TEST(AlarmModeShown, TwoWriteChangeShowsWhatTheModuleHolds)
{
    struct Case {
        const char* what;
        int mode;             // the module's mode as the panel opens
        const char* box;      // the box clicked
        const char* command;  // the write the module refuses or leaves unanswered
        QStringList sent;     // what the click writes
        int modeAfter;        // the module's mode afterwards
        bool shownAsBefore;   // the window as before the click; else no alarm
    };
    const Case cases[] = {
        {"momentary to latch, the enable not taken", 1, "chkLatchAlarm", "@01EAL", {"@01DA", "@01EAL"}, 0, false},
        {"latch to momentary, the enable not taken", 2, "chkMomentaryAlarm", "@01EAM", {"@01DA", "@01EAM"}, 0,
         false},
        {"momentary to latch, the disable not taken", 1, "chkLatchAlarm", "@01DA", {"@01DA"}, 1, true},
        {"latch unticked, not taken", 2, "chkLatchAlarm", "@01DA", {"@01DA"}, 2, true},
    };
    for (const QString model : {"6412", "6416"}) {
        for (const Case& c : cases) {
            for (const Reply reply : {Reply::Refused, Reply::Silent}) {
                SCOPED_TRACE((model + ", " + c.what + ", " + replyName(reply)).toStdString());
                Bench b;
                auto& m = addAlarm(b, model);
                m.setAlarmMode(c.mode);
                scriptReply(m, c.command, reply);
                auto d = openAlarm(b, model, true);
                QStringList before, after, atMessage{"(no message)"}, sent, nextPass;
                std::size_t boxesBefore = 99;
                std::size_t boxesAfter = 0;
                int passesThen = 0;
                b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                    atMessage = alarmView(*d);
                    return QMessageBox::Ok;
                };
                clickLoopingSlow(*d, "cmdControl",
                                 {{passes(*d, 1),
                                   [&] {
                                       boxesBefore = b.boxes.boxes.size();
                                       before = alarmView(*d);
                                       b.sim.port().clearTranscript();
                                       child<QCheckBox>(*d, c.box)->click();
                                       sent = withoutPolls(b.sim.port().transcript());
                                       after = alarmView(*d);
                                       boxesAfter = b.boxes.boxes.size();
                                       passesThen = d->readerPasses();
                                       b.sim.port().clearTranscript();
                                   }},
                                  {[&] { return d->readerPasses() > passesThen; },
                                   [&] {
                                       nextPass = withoutPolls(b.sim.port().transcript());
                                       EXPECT_EQ(alarmView(*d), after);
                                       dlgtest::click(*d, "cmdextralexit");
                                   }}});
                const QStringList noAlarm{"0", "0", "", "1", "1"};
                EXPECT_EQ(boxesBefore, 0u);
                EXPECT_EQ(before, (QStringList{flag(c.mode == 1), flag(c.mode == 2), alarmNote(model), "0", "0"}));
                EXPECT_EQ(sent, frames(c.sent));
                EXPECT_EQ(after, c.shownAsBefore ? before : noAlarm);
                EXPECT_EQ(atMessage, after);
                EXPECT_EQ(boxesAfter, 1u);
                expectTold(b.boxes, reply);
                EXPECT_EQ(m.alarmMode(), c.modeAfter);
                EXPECT_EQ(nextPass, QStringList{});
                EXPECT_FALSE(d->isClosing());
            }
        }
    }
}

}  // namespace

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

}  // namespace

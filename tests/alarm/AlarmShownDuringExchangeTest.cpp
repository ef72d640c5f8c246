// While a write whose effect the window shows waits for the module's answer,
// the window still shows what it showed before: the new state appears only
// once the module has acknowledged it.  The window paints during the wait,
// so a state put up before the answer would be seen for as long as the
// module takes (500 ms for a module that does not answer).
#include "tests/alarm/AlarmBench.h"

#include <QSlider>

using namespace alarmtest;

namespace {

// A module that lets the test look at the window when a command reaches it
// (checksum and CR removed, address included); `silent` commands get no reply.
template <class M>
class Peeking : public M {
public:
    using M::M;
    // Empty until setHook fills it, and empty again once the checked write is over.
    std::function<void(const QString&)> onCommand;
    // Compared with the whole command text, so an entry must be spelled exactly as the module
    // receives it.
    QStringList silent;

protected:
    // The hook runs before the simulated module acts on the command. What it sees of the window is
    // therefore the state during the wait, with no answer given yet. A silent command returns
    // before the base class is reached, so it leaves the module's own state untouched as well.
    std::optional<QString> handleCommand(const QString& text) override
    {
        // Calling an empty std::function throws, and the module also gets commands while no hook
        // is set.
        if (onCommand)
            onCommand(text);
        if (silent.contains(text))
            return std::nullopt;
        return M::handleCommand(text);
    }
};

// The bus takes over the module through the unique_ptr, so the returned reference must not be used
// after the Bench is gone. The expected commands in cases() carry "01" because the module is set
// up at address 1.
sim::AlarmModule& addPeeking(Bench& b, const QString& model)
{
    sim::AlarmModule* m = nullptr;
    const sim::ModuleSetup setup{model, 1, 9600, false, 0};
    if (excitationModel(model)) {
        auto& e = b.sim.bus.add(std::make_unique<Peeking<sim::ExcitationModule>>(setup, model == "6416P" ? 1 : 2));
        auto& x = static_cast<sim::ExcitationModule&>(e);
        x.setInput(false);
        x.setReading(5);
        m = &x;
    } else {
        m = &static_cast<sim::AlarmModule&>(
            b.sim.bus.add(std::make_unique<Peeking<sim::AlarmModule>>(setup, alarmProfileOf(model))));
    }
    b.sim.select(*m);
    return *m;
}

// Replaces both the hook and the silent list; passing two empty values puts the module back to
// plain answering. The two Peeking instantiations share no Peeking base, so each has to be tried
// by its own cast. The reference cast throws std::bad_cast for a module that addPeeking did not
// build.
void setHook(sim::AlarmModule& m, std::function<void(const QString&)> f, const QStringList& silent)
{
    if (auto* e = dynamic_cast<Peeking<sim::ExcitationModule>*>(&m)) {
        e->onCommand = std::move(f);
        e->silent = silent;
    } else {
        auto& a = dynamic_cast<Peeking<sim::AlarmModule>&>(m);
        a.onCommand = std::move(f);
        a.silent = silent;
    }
}

QString onOff(bool b) { return b ? "1" : "0"; }

// One write and the part of the window that reflects it. prepare sets the module before the dialog
// opens, act triggers the write, and view turns the controls concerned into strings that can be
// compared.
struct Case {
    QString what;
    QString model;
    QString command;  // as the module receives it
    std::function<void(sim::AlarmModule&)> prepare;
    std::function<void(zr::AioSetupDialog&)> act;
    std::function<QStringList(zr::AioSetupDialog&)> view;  // must not change any control
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const QString& model : kDialogModels) {
        const bool four = excitationModel(model);
        // Hex code of the outputs switched on beforehand: 05 is DO0 and DO2, 01 is DO0 alone.
        const QString on = four ? "05" : "01";
        const QString do0 = four ? "imgDO(0)" : "imgDO0";
        const QString do1 = four ? "imgDO(1)" : "imgDO1";
        // The command holds the power-on value first and the safe value second. With four outputs,
        // the click on cmdPoweron gives "~0150500", while the safe value row below expects
        // "~0150005".
        out.push_back({"power-on value", model, "~015" + on + "00",
                       [on](sim::AlarmModule& m) { m.setOutputs(on.toInt(nullptr, 16)); },
                       [](zr::AioSetupDialog& d) { dlgtest::click(d, "cmdPoweron"); },
                       [](zr::AioSetupDialog& d) { return QStringList{text(d, "PP"), text(d, "SS")}; }});
        out.push_back({"safe value", model, "~01500" + on,
                       [on](sim::AlarmModule& m) { m.setOutputs(on.toInt(nullptr, 16)); },
                       [](zr::AioSetupDialog& d) { dlgtest::click(d, "cmdSafe"); },
                       [](zr::AioSetupDialog& d) { return QStringList{text(d, "PP"), text(d, "SS")}; }});
        // Starts from source 1, so that choosing option 2 is a real change; the view is whether
        // the LED value can be edited and set.
        out.push_back({"LED source", model, "$0182", [](sim::AlarmModule& m) { m.setLedSource(1); },
                       [](zr::AioSetupDialog& d) { dlgtest::click(d, "optLed(2)"); },
                       [](zr::AioSetupDialog& d) {
                           return QStringList{onOff(dlgtest::isEnabled(d, "txtLED")),
                                              onOff(dlgtest::isEnabled(d, "cmdLEDSET"))};
                       }});
        // DO1 is bit 1, hence code 02 when all outputs start at 0. Both lamps are viewed, so a
        // change of DO0 would show up too.
        out.push_back({"DO1 lamp", model, four ? "@01DO02" : "@01DO02", [](sim::AlarmModule& m) { m.setOutputs(0); },
                       [](zr::AioSetupDialog& d) { clickOutput(d, 1); },
                       [do0, do1](zr::AioSetupDialog& d) { return QStringList{lampState(d, do0), lampState(d, do1)}; }});
        out.push_back({"latch alarm", model, "@01EAL", [](sim::AlarmModule& m) { m.setAlarmMode(0); },
                       [](zr::AioSetupDialog& d) { child<QCheckBox>(d, "chkLatchAlarm")->click(); },
                       [](zr::AioSetupDialog& d) {
                           return QStringList{text(d, "Label6"), onOff(shown(d, "Label10")),
                                              onOff(shown(d, "cmdPoweron")), onOff(shown(d, "cmdSafe")),
                                              onOff(shown(d, "imgHighAlarm"))};
                       }});
    }
    // The excitation starts at 3, so a label that already followed the slider to 7 would differ
    // from the view taken before.
    for (const QString& model : {QString("6416P"), QString("6416")})
        out.push_back({"voltage", model, "$017+07.000",
                       [](sim::AlarmModule& m) { excitationOf(m).setExcitation(3); },
                       [](zr::AioSetupDialog& d) { stepSliderTo(d, 7); },
                       [](zr::AioSetupDialog& d) {
                           return QStringList{text(d, "lblAO")};
                       }});
    out.push_back({"channel", "6416", "$0131", [](sim::AlarmModule& m) { excitationOf(m).setChannel(0); },
                   [](zr::AioSetupDialog& d) { dlgtest::choose(d, "cmbAIChannel", "Channel 1"); },
                   [](zr::AioSetupDialog& d) { return QStringList{text(d, "lblAIChannel")}; }});
    // The two models take the same switch command with a different lead character: "$01A1" for the
    // 6414 and "@01A1" for the 6416P. Mapping starts disabled, so the click turns it on.
    for (const QString& model : {QString("6414"), QString("6416P")})
        out.push_back({"mapping switch", model, (model == "6414" ? "$" : "@") + QString("01A1"),
                       [](sim::AlarmModule& m) { m.setMappingEnabled(false); },
                       [](zr::AioSetupDialog& d) { child<QCheckBox>(d, "chkLinearMapping")->click(); },
                       [](zr::AioSetupDialog& d) {
                           return QStringList{onOff(dlgtest::isEnabled(d, "Command2")),
                                              onOff(shown(d, "Label16"))};
                       }});
    return out;
}

// Each case runs once acknowledged and once unanswered. The view is taken when the command reaches
// the module and must equal the one taken just before the action.
TEST(AlarmShownDuringExchange, NewStateWaitsForTheAcknowledgement)
{
    for (const Case& c : cases()) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE((c.model + " " + c.what + (silent ? " unanswered" : " acknowledged")).toStdString());
            Bench b;
            auto& m = addPeeking(b, c.model);
            // Has to come before openAlarm, so that the dialog's first read already finds the
            // prepared state.
            c.prepare(m);
            auto d = openAlarm(b, c.model, true);
            // The placeholder matches no view, so a command that never arrives, or arrives with
            // another text, fails the comparison instead of passing unnoticed.
            QStringList before, during{"(not received)"};
            // Waits for one reader pass, so that the window shows values read from the module
            // before the first view is taken.
            clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
                                                     before = c.view(*d);
                                                     setHook(m,
                                                             [&](const QString& cmd) {
                                                                 // Other commands can reach the module while the loop
                                                                 // runs; only the write under examination may record
                                                                 // a view.
                                                                 if (cmd == c.command)
                                                                     during = c.view(*d);
                                                             },
                                                             silent ? QStringList{c.command} : QStringList{});
                                                     // The exchange must be finished when act returns,
                                                     // because the hook is taken off right after it.
                                                     c.act(*d);
                                                     // Without this, a later identical command could
                                                     // overwrite the recorded view, and a silenced one
                                                     // would stay unanswered while the dialog closes.
                                                     setHook(m, {}, {});
                                                     dlgtest::click(*d, "cmdextralexit");
                                                 }}});
            EXPECT_EQ(during, before);
        }
    }
}

}  // namespace

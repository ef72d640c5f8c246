// The stored output values, the LED source and the linear mapping's switch
// show what the module took: after a refusal or no answer they show again
// what they showed, and the user is told.  In every dialog of the alarm
// design, the excitation dialogs included.
#include "ShownWrites.h"

using namespace shownwrites;

namespace {

// PP, SS, and the lamps of the "Power on Value" and "Safe Value" tabs as a
// click on them shows them.
std::function<QStringList(zr::AioSetupDialog&)> storedValues(const QString& model)
{
    return [model](zr::AioSetupDialog& d) {
        QStringList v{text(d, "PP"), text(d, "SS")};
        auto* tabs = child<QTabWidget>(d, "SSTab2");
        for (int tab : {1, 2}) {
            tabs->setCurrentIndex(tab);
            for (int i = 0; i < outputCount(model); ++i)
                v << lampState(d, lampOf(model, tab == 1 ? "imgDO1" : "imgDO2", i));
        }
        tabs->setCurrentIndex(0);
        return v;
    };
}

QStringList ledGroup(zr::AioSetupDialog& d)
{
    return {flag(child<QRadioButton>(d, "optLed(1)")->isChecked()), flag(child<QRadioButton>(d, "optLed(2)")->isChecked()),
            flag(dlgtest::isEnabled(d, "txtLED")), flag(dlgtest::isEnabled(d, "cmdLEDSET"))};
}

QStringList shownMappingSwitch(zr::AioSetupDialog& d)
{
    return {flag(child<QCheckBox>(d, "chkLinearMapping")->isChecked()), flag(dlgtest::isEnabled(d, "Command2")),
            flag(shown(d, "Label16"))};
}

TEST(AlarmWritesShown, StoredOutputValues)
{
    for (const QString& model : kDialogModels) {
        // DO0 on (and DO2 on the four-output models); both values stored as 00.
        const QString on = excitationModel(model) ? "05" : "01";
        for (const bool powerOn : {true, false}) {
            expectNotShown({powerOn ? "power-on value" : "safe value", model,
                            "~015" + (powerOn ? on + "00" : "00" + on),
                            [&](sim::AlarmModule& m) { m.setOutputs(on.toInt(nullptr, 16)); },
                            [powerOn](zr::AioSetupDialog& d) { dlgtest::click(d, powerOn ? "cmdPoweron" : "cmdSafe"); },
                            storedValues(model)});
        }
    }
}

TEST(AlarmWritesShown, LedSource)
{
    for (const QString& model : kDialogModels) {
        for (const int source : {1, 2}) {
            const int other = 3 - source;
            expectNotShown({QString("LED source %1 to %2").arg(source).arg(other), model,
                            QString("$018%1").arg(other), [source](sim::AlarmModule& m) { m.setLedSource(source); },
                            [other](zr::AioSetupDialog& d) { dlgtest::click(d, QString("optLed(%1)").arg(other)); },
                            ledGroup});
        }
    }
}

TEST(AlarmWritesShown, MappingSwitch)
{
    for (const QString& model : {QString("6414"), QString("6416P")}) {
        const QString prefix = model == "6414" ? "$" : "@";
        for (const bool on : {false, true}) {
            expectNotShown({on ? "mapping off" : "mapping on", model, prefix + "01A" + (on ? "0" : "1"),
                            [on](sim::AlarmModule& m) { m.setMappingEnabled(on); },
                            [](zr::AioSetupDialog& d) { child<QCheckBox>(d, "chkLinearMapping")->click(); },
                            shownMappingSwitch});
        }
    }
}

}  // namespace

#pragma once
// A bench for the excitation dialogs (ZR6416Psetup for the 6416P,
// ZR6416setup for the 6416 and 6416D): the analog bench (simulated bus,
// recorded message boxes, routed modal windows, actions inside a status loop)
// with the simulated excitation modules.
#include "dialogs/analog/excitation/ZR6416Psetup.h"
#include "dialogs/analog/excitation/ZR6416setup.h"
#include "link/Link.h"
#include "sim/ExcitationModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/support/DispatchFixtures.h"

#include <QCheckBox>
#include <QSlider>
#include <QTabWidget>
#include <ostream>

namespace exctest {

using namespace alarmtest;

using Module = simtest::Scripted<sim::ExcitationModule>;

// Puts an excitation module of `model` on the bus and selects it as its row
// click would; the commands in `quiet` (whole texts, "$016") get no reply.
inline Module& addModule(Bench& b, const QString& model, int address = 1, bool checksum = false,
                         const QStringList& quiet = {}, int protocol = 0, int baud = 9600)
{
    auto& m = b.sim.bus.add(
        std::make_unique<Module>(sim::ModuleSetup{model, address, baud, checksum, protocol}, model == "6416P" ? 1 : 2));
    for (const QString& q : quiet)
        m.replies[q] = std::nullopt;
    // Fixed readings and input, so that what the window shows is known.
    m.setInput(false);
    m.setReading(5);
    m.setChannelReading(1, -7.5);
    b.sim.select(m);
    return m;
}

// The dialog of the model, shown, after its first activation.
inline std::unique_ptr<zr::AioSetupDialog> openDialog(Bench& b, const QString& model, bool clearTranscript = true)
{
    if (model == "6416P")
        return b.open<zr::ZR6416Psetup>(clearTranscript);
    return b.open<zr::ZR6416setup>(clearTranscript);
}

inline QString dialogName(const QString& model) { return model == "6416P" ? "ZR6416Psetup" : "ZR6416setup"; }

// The reads of the panel's opening.
inline QStringList panelReads(const QString& model, const QString& aa = "01")
{
    QStringList r{"~" + aa + "0", "$" + aa + "8", "@" + aa + "RH", "@" + aa + "RL", "~" + aa + "4"};
    if (model == "6416P")
        r << "@" + aa + "6" << "@" + aa + "7" << "@" + aa + "A" << "$" + aa + "6";
    else
        r << "$" + aa + "6" << "$" + aa + "3";
    return r;
}


// The four lamps of a row ("imgDO", "imgDO1", "imgDO2"), DO0 first.
inline QStringList lampRow(QObject& d, const QString& row)
{
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << lampState(d, QString("%1(%2)").arg(row).arg(i));
    return out;
}

inline void clickLamp(QObject& d, int output) { emit lamp(d, QString("imgDO(%1)").arg(output))->clicked(); }

inline auto passes(zr::AioSetupDialog& d, int n)
{
    return [&d, n] { return d.readerPasses() >= n; };
}

// Extend Control with room for modules that answer slowly or not at all:
// once the loop has made a pass, `act` runs and Close extend ends the loop.
inline void detectOnce(zr::AioSetupDialog& d, const std::function<void()>& act)
{
    clickLoopingSlow(d, "cmdControl", {{passes(d, 1), [&] {
                                            act();
                                            dlgtest::click(d, "cmdextralexit");
                                        }}});
}

// Extend Control; at the first pass `act` runs.  True when the loop then
// made one more pass (the dialog stayed open and kept reading); Close
// extend ends it.
inline bool loopGoesOnAfter(Bench& b, zr::AioSetupDialog& d, const std::function<void()>& act)
{
    int passesThen = 0;
    bool goesOn = false;
    b.clickLooping(d, child<QPushButton>(d, "cmdControl"),
                   {{passes(d, 1),
                     [&] {
                         act();
                         passesThen = d.readerPasses();
                     }},
                    {[&] { return d.readerPasses() > passesThen; },
                     [&] {
                         goesOn = !d.isClosing();
                         dlgtest::click(d, "cmdextralexit");
                     }}});
    return goesOn;
}

inline const QString& kLimitSuccess = k6414Success;
inline const QString kRefused = QStringLiteral("The module refused the setting!");
inline const QStringList kModels = {"6416P", "6416"};

}  // namespace exctest

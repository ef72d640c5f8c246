#pragma once
// The bench of the RTD dialogs: the analog bench with RTD modules on its bus.
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "sim/RtdModule.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/DispatchFixtures.h"

#include <QScrollBar>

namespace rtdtest {

using namespace analogtest;

// Puts an RTD module on the bench's bus and selects it as its row click
// would (the Data format column carries the module's parity).
inline sim::RtdModule& addRtd(Bench& b, const QString& model, int address = 1, bool checksum = false,
                              char parity = 'n', int baud = 9600)
{
    auto module = std::make_unique<sim::RtdModule>(sim::ModuleSetup{model, address, baud, checksum, 0});
    module->setParity(parity);
    auto& m = b.sim.bus.add(std::move(module));
    b.sim.select(m);
    return m;
}

// Opens the dialog that the row click opens for the selected model, and
// waits for its first activation; the transcript is cleared when told.
inline std::unique_ptr<zr::RtdSetupDialog> openFor(Bench& b, bool clearTranscript = false)
{
    return dlgtest::openDispatched<zr::RtdSetupDialog>(b.sim, clearTranscript);
}

using dlgtest::texts;

inline QStringList rowCells(Bench& b, int row) { return dlgtest::rowCells(b.sim.host, row); }

inline const QString kDegC = QStringLiteral("\u2103");
inline const QString kOhm = QStringLiteral("\u03A9");
inline const QString kProtocolRefused =
    QStringLiteral("Sorry! To change the protocol, You should be INIT to GND first!  ");

}  // namespace rtdtest

#pragma once
// The bench of the H-line RTD dialogs: the RTD bench with H-line modules.
#include "dialogs/analog/rtd/RtdHSetupDialog.h"
#include "sim/RtdHModule.h"
#include "tests/rtd/RtdBench.h"

namespace rtdhtest {

using namespace rtdtest;

// Puts an H-line module on the bench's bus and selects it as its row click
// would (the Data format column carries the module's parity).  M may be
// simtest::Scripted<sim::RtdHModule>, for replies a test scripts.
template <class M = sim::RtdHModule>
M& addH(Bench& b, const QString& model, int address = 1, bool checksum = false, char parity = 'n', int baud = 9600)
{
    auto module = std::make_unique<M>(sim::ModuleSetup{model, address, baud, checksum, 0});
    module->setParity(parity);
    auto& m = b.sim.bus.add(std::move(module));
    b.sim.select(m);
    return m;
}

inline const QString kRebootH =
    QStringLiteral("You successfully changed the configuration settings!\r\rPlease reboot the module.");

}  // namespace rtdhtest

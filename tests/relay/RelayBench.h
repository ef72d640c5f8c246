#pragma once
// A bench for the relay output and digital input dialog: the digital loop
// bench with a relay module on its bus.
#include "dialogs/digital/ZR6465Hsetup.h"
#include "sim/RelayModule.h"
#include "tests/digital/DigitalBench.h"
#include "tests/support/DiLoopBench.h"

namespace relaytest {

using dlgtest::bits;
using dlgtest::child;
using digitaltest::line;
using digitaltest::lines;
using Scripted = simtest::Scripted<sim::RelayModule>;

struct Bench : dlgtest::DiLoopBench<zr::ZR6465Hsetup, Scripted> {
    // Puts a relay module on the bus and selects it (row 1) as a row click would.
    Scripted& add(const QString& model = "6465H", int address = 1, bool checksum = false)
    {
        return addModule(sim::ModuleSetup{model, address, 9600, checksum, 0});
    }

    QStringList counters(int count = 5) { return DiLoopBench::counters(count); }
};

}  // namespace relaytest

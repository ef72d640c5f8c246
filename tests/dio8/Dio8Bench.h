#pragma once
// A bench for the eight-channel digital I/O dialog: the digital loop bench
// with an eight-channel module on its bus.
#include "dialogs/digital/ZR6450Hsetup.h"
#include "tests/digital/DigitalBench.h"
#include "tests/support/DiLoopBench.h"

namespace dio8test {

using dlgtest::bits;
using dlgtest::child;
using digitaltest::line;
using digitaltest::lines;
using Scripted = digitaltest::ScriptedDigital;

struct Bench : dlgtest::DiLoopBench<zr::ZR6450Hsetup, Scripted> {
    // Puts an eight-channel module on the bus (eight inputs, eight outputs,
    // soft INIT as the family takes it) and selects it (row 1) as a row click would.
    Scripted& add(const QString& model = "6450H", int address = 1, bool checksum = false)
    {
        auto& m = addModule(sim::ModuleSetup{model, address, 9600, checksum, 0}, 8, 8);
        m.setCompanyCode("8000");
        return m;
    }

    QStringList counters(int count = 8) { return DiLoopBench::counters(count); }
};

}  // namespace dio8test

#pragma once
// The bench of the per-channel analog input dialogs: the analog bench with
// per-channel modules on its bus, and the RTD tests' helpers.
#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "sim/PerChannelModule.h"
#include "tests/rtd/RtdBench.h"

namespace perchantest {

using namespace analogtest;

inline sim::PerChannelModule& addModule(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                        int protocol = 0)
{
    auto& m = b.sim.bus.add(
        std::make_unique<sim::PerChannelModule>(sim::ModuleSetup{model, address, 9600, checksum, protocol}));
    b.sim.select(m);
    return m;
}

// The transcript without the status loop's reads (channels and cold junction).
inline QStringList withoutPolls(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1);
        if (!f.startsWith('#') && !(f.startsWith('$') && f.mid(3, 1) == "3"))
            out << e;
    }
    return out;
}

// The per-channel controls' texts of all eight channels.
inline QStringList texts(QWidget& d, const char* name) { return rtdtest::texts(d, name, 8); }

using rtdtest::kDegC;
using rtdtest::kProtocolRefused;
using rtdtest::rowCells;
inline const QString kOffsetMessage = QStringLiteral("Invalid Cold Juction Offset (-40~+40\u00B0C)   ");

}  // namespace perchantest

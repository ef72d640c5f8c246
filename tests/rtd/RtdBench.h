#pragma once
// The bench of the RTD dialogs: the analog bench with RTD modules on its bus.
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "sim/RtdModule.h"
#include "tests/analog/AnalogBench.h"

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
    const zr::DispatchEntry entry = zr::dispatchFor(b.sim.host.selected.tosetupname);
    std::unique_ptr<QDialog> made = zr::makeDialog(entry.kind, b.sim.host, nullptr);
    std::unique_ptr<zr::RtdSetupDialog> d(dynamic_cast<zr::RtdSetupDialog*>(made.get()));
    EXPECT_NE(d, nullptr) << "no RTD dialog for " << b.sim.host.selected.tosetupname.toStdString();
    if (!d)
        return d;
    made.release();
    d->show();
    EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
    if (clearTranscript)
        b.sim.port().clearTranscript();
    return d;
}

// The per-channel controls' texts, "name(0)".."name(count-1)".
inline QStringList texts(QWidget& d, const char* name, int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << dlgtest::textOf(d, QString("%1(%2)").arg(name).arg(i));
    return t;
}

// The seven cells of a result row.
inline QStringList rowCells(Bench& b, int row)
{
    QStringList cells;
    for (int c = 0; c < zr::ResultRows::Cols; ++c)
        cells << b.sim.host.rows().cell(row, c);
    return cells;
}

inline const QString kDegC = QStringLiteral("\u2103");
inline const QString kOhm = QStringLiteral("\u03A9");
inline const QString kProtocolRefused =
    QStringLiteral("Sorry! To change the protocol, You should be INIT to GND first!  ");

}  // namespace rtdtest

#pragma once
// The bench of the analog output dialogs: the analog bench with output
// modules on its bus.
#include "dialogs/output/ZR6422setup.h"
#include "dialogs/output/ZR6424HMsetup.h"
#include "dialogs/output/ZR6424setup.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "sim/OutputModule.h"
#include "tests/analog/AnalogBench.h"

#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace outtest {

using namespace analogtest;

inline sim::OutputModule& addOutput(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                    int baud = 9600)
{
    auto& m = b.sim.bus.add(
        std::make_unique<sim::OutputModule>(sim::ModuleSetup{model, address, baud, checksum, 0}));
    b.sim.select(m);
    return m;
}

// Opens the dialog the row click opens for the selected model and waits for
// its first activation.
inline std::unique_ptr<zr::AnalogOutputDialog> openFor(Bench& b, bool clearTranscript = false)
{
    const zr::DispatchEntry entry = zr::dispatchFor(b.sim.host.selected.tosetupname);
    std::unique_ptr<QDialog> made = zr::makeDialog(entry.kind, b.sim.host, nullptr);
    std::unique_ptr<zr::AnalogOutputDialog> d(dynamic_cast<zr::AnalogOutputDialog*>(made.get()));
    EXPECT_NE(d, nullptr) << "no output dialog for " << b.sim.host.selected.tosetupname.toStdString();
    if (!d)
        return d;
    made.release();
    d->show();
    EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
    if (clearTranscript)
        b.sim.port().clearTranscript();
    return d;
}

// Extend Control; once the poll has made `passes` passes, `act` runs and
// Close extend ends the loop (unless `act` closed the dialog).
inline void whileDetecting(Bench& b, zr::AnalogOutputDialog& d, const std::function<void()>& act, int passes = 1)
{
    b.clickLooping(d, child<QPushButton>(d, "cmdControl"),
                   {{[&] { return d.pollPasses() >= passes; },
                     [&] {
                         act();
                         if (d.isVisible())
                             child<QPushButton>(d, "cmdextralexit")->click();
                     }}});
}

// The transcript's frames (settings removed), without the poll's reads.
inline QStringList sentFrames(Bench& b, const QStringList& pollPrefixes)
{
    QStringList out;
    for (const QString& e : b.sim.port().transcript()) {
        QString f = e.section('|', 1);
        f.chop(1);
        bool poll = false;
        for (const QString& p : pollPrefixes)
            poll = poll || f.startsWith(p);
        if (!poll)
            out << f;
    }
    return out;
}

inline QStringList texts(QWidget& d, const char* name, int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << dlgtest::textOf(d, QString("%1(%2)").arg(name).arg(i));
    return t;
}

inline QStringList rowCells(Bench& b, int row)
{
    QStringList cells;
    for (int c = 0; c < zr::ResultRows::Cols; ++c)
        cells << b.sim.host.rows().cell(row, c);
    return cells;
}

}  // namespace outtest

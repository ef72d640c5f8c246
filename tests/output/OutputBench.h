#pragma once
// The bench of the analog output dialogs: the analog bench with output
// modules on its bus.
#include "dialogs/output/ZR6422setup.h"
#include "dialogs/output/ZR6424HMsetup.h"
#include "dialogs/output/ZR6424setup.h"
#include "sim/OutputModule.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/SliderFixtures.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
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
    return dlgtest::openDispatched<zr::AnalogOutputDialog>(b.sim, clearTranscript);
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

using dlgtest::texts;

// Lets the slider writes that the moves asked for go out (they leave from
// the event queue, one for the steps made meanwhile) and their replies
// come in.
inline void settleWrites(zr::AnalogOutputDialog& d)
{
    dlgtest::pumpUntil([&] {
        QCoreApplication::processEvents();
        return !d.isBusy() && !d.outputWritePending();
    });
}

using slidertest::buttonOf;
// The 6424H/6424HM panel Setting: a press and release of its button; the
// ranges and slew rates go out from the timer the release starts.
inline void pressTimedSetting(zr::AnalogOutputDialog& d)
{
    auto* set = d.findChild<QPushButton*>(QStringLiteral("cmdExtSet"));
    QTest::mousePress(set, Qt::LeftButton);
    QTest::mouseRelease(set, Qt::LeftButton);
    dlgtest::pumpUntil([&] { return !static_cast<zr::ZR6424HMsetup&>(d).timerArmed() && !d.isBusy(); });
}

inline QRect handleRect(QSlider& s) { return slidertest::handleOf(s); }

inline QStringList rowCells(Bench& b, int row) { return dlgtest::rowCells(b.sim.host, row); }

}  // namespace outtest

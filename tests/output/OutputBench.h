#pragma once
// The bench of the analog output dialogs: the analog bench with output
// modules on its bus.
#include "dialogs/output/ZR6422setup.h"
#include "dialogs/output/ZR6424HMsetup.h"
#include "dialogs/output/ZR6424setup.h"
#include "sim/OutputModule.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/DispatchFixtures.h"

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

// Where a slider's handle stands, by its style.
inline QRect handleRect(QSlider& s)
{
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.singleStep = s.singleStep();
    opt.pageStep = s.pageStep();
    opt.upsideDown = s.invertedAppearance() != (s.layoutDirection() == Qt::RightToLeft);
    opt.tickPosition = s.tickPosition();
    opt.tickInterval = s.tickInterval();
    return s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s);
}

// The first mouse button in `in` and not in `notIn`; NoButton when none is.
inline Qt::MouseButton buttonOf(int in, int notIn = 0)
{
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
        if ((in & b) && !(notIn & b))
            return b;
    return Qt::NoButton;
}

inline QStringList rowCells(Bench& b, int row) { return dlgtest::rowCells(b.sim.host, row); }

}  // namespace outtest

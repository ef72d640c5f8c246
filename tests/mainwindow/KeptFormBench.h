#pragma once
// The two-channel form (ZR6416setup) through the main window's row clicks:
// its panel read, and the Setting that only hides it while it is wide, so
// that the next click on a 6416/6416D row brings the same form back.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "platform/Twips.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

namespace keptform {

// One loop of Extend Control (or Detect on a form still wide), `act` at its
// first pass; Stop Detect ends it.
inline void readPanel(zr::AioSetupDialog& d, const std::function<void()>& act = {})
{
    const int passes = d.readerPasses();
    dlgtest::clickLooping(d,
                          dlgtest::child<QPushButton>(d, d.width() > zr::twips(9000) ? "cmdStopDetect" : "cmdControl"),
                          {{[&d, passes] { return d.readerPasses() > passes; },
                            [&] {
                                if (act)
                                    act();
                                dlgtest::click(d, "cmdStopDetect");
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

// Row `row`: the panel read, Stop Detect, and the Setting by Enter in the
// name box, which only hides the form while it is wide.  True when it did.
inline bool readAndHide(mwtest::MainWindowSim& w, dlgtest::ModalScript& modals, int row)
{
    bool hidden = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        readPanel(d);
        dlgtest::pressEnter(d, "txtname(0)");
        hidden = d.isHidden() && !d.isClosing();
    });
    w.clickCell(row, 1);
    return hidden;
}

// One Down key on the excitation slider, and the write it asks for.
inline void keyDown(zr::ModuleDialog& d)
{
    QTest::keyClick(dlgtest::child<QSlider>(d, "Slider1"), Qt::Key_Down);
    alarmtest::letStepWritesGo();
}

}  // namespace keptform

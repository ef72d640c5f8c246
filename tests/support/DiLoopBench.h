#pragma once
// A bench for a dialog of the digital design with its module on a simulated
// bus: the message boxes recorded, the watchdog windows routed by the test,
// and actions run between the passes of the DI status loop.
//
//     struct Bench : dlgtest::DiLoopBench<zr::ZR6465Hsetup, simtest::Scripted<sim::RelayModule>> {
//         Module& add(...) { return addModule(sim::ModuleSetup{...}); }
//     };
#include "dialogs/common/Controls.h"
#include "dialogs/digital/DioLayout.h"
#include "platform/Messages.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace dlgtest {

template <class Dialog, class ModuleT>
struct DiLoopBench {
    using Module = ModuleT;

    // The dialog under test, counting the passes of its DI status loop.
    class Probe : public Dialog {
    public:
        using Dialog::Dialog;
        using Dialog::loopRunning;

        int passes = 0;

    protected:
        void runReader(const zr::DioLayout& layout) override
        {
            Dialog::runReader(layout);
            ++passes;
        }
    };

    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    ModalScript modals;  // msgForm and Watchdogform: closed at once unless routed
    std::unique_ptr<Probe> dlg;

    // Puts the module on the bus and selects it (row 1) as a row click would.
    template <class... Extra>
    Module& addModule(const sim::ModuleSetup& setup, Extra&&... extra)
    {
        auto& m = sim.bus.add(std::make_unique<Module>(setup, std::forward<Extra>(extra)...));
        sim.select(m);
        return m;
    }

    // Shows the dialog and waits for its first activation; the transcript is
    // cleared unless kept.
    Probe& open(bool keepTranscript = false)
    {
        dlg = std::make_unique<Probe>(sim.host);
        dlg->show();
        EXPECT_TRUE(waitActivations(*dlg, 1));
        if (!keepTranscript)
            sim.port().clearTranscript();
        return *dlg;
    }

    QStringList transcript() { return sim.port().transcript(); }

    // Clicks Extend Control and runs each action after one more pass of the
    // DI status loop, from the loop's event processing as a user's action
    // would run.  The last action must end the loop (Close extend, the stop
    // button, Exit).
    void extend(const std::vector<std::function<void()>>& actions)
    {
        auto last = std::make_shared<int>(0);
        std::vector<Step> steps;
        for (const auto& act : actions)
            steps.push_back({[this, last] { return dlg->passes > *last; },
                             [this, last, act] {
                                 act();
                                 *last = dlg->passes;
                             }});
        dlg->passes = 0;
        clickLooping(*dlg, child<QPushButton>(*dlg, "cmdControl"), std::move(steps),
                     {QStringLiteral("cmdDILOOPstop"), 8000, false});
        EXPECT_FALSE(dlg->loopRunning());
    }

    // One character per element k of a control array ("name(k)"), element 0
    // first: "1" where `holds` is true of it, else "0".
    QString pattern(const QString& name, int count, const std::function<bool(QWidget&)>& holds)
    {
        QString s;
        for (int k = 0; k < count; ++k) {
            auto* w = child<QWidget>(*dlg, QString("%1(%2)").arg(name).arg(k));
            s += w && holds(*w) ? '1' : '0';
        }
        return s;
    }
    // Lamp states of a row ("1" lit).
    QString lamps(const QString& row, int count = 16)
    {
        return pattern(row, count, [](QWidget& w) { return w.property("lit").toBool(); });
    }
    // Which elements of a control array are shown ("1" not hidden).
    QString shown(const QString& name)
    {
        return pattern(name, 16, [](QWidget& w) { return !w.isHidden(); });
    }

    QStringList counters(int count)
    {
        QStringList t;
        for (int i = 0; i < count; ++i)
            t << textOf(*dlg, QString("txtCounter(%1)").arg(i));
        return t;
    }

    // A mouse click on output lamp k, which must be on screen.
    void clickLamp(int k)
    {
        QWidget* lamp = find(*dlg, QString("imgDOled(%1)").arg(k));
        ASSERT_TRUE(lamp && lamp->isVisible()) << "lamp " << k << " cannot be clicked";
        QTest::mouseClick(lamp, Qt::LeftButton);
    }

    // Whether the dialog is this wide (outer width in twips, as the dialog sets it).
    bool hasWidth(int twips) const { return dlg->width() == zr::twips(twips) - 3; }
};

// Lamp states of a mask, lamp 0 first.
inline QString bits(int mask, int count = 16)
{
    QString s;
    for (int k = 0; k < count; ++k)
        s += (mask >> k) & 1 ? '1' : '0';
    return s;
}

}  // namespace dlgtest

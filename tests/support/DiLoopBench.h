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
#include "platform/Twips.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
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
                     {QStringLiteral("cmdDILOOPstop"), zrtest::kGuardMs, false});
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

// Commands (or transcript entries) without the DI reader's own: state reads
// ($AA6, $AAL1, $AAL0) and counters.
inline QStringList withoutReads(const QStringList& commands)
{
    static const QRegularExpression re("(^|\\|)(\\$[0-9A-F]{2}(6|L1|L0)|#)");
    QStringList out;
    for (const QString& e : commands)
        if (!e.contains(re))
            out << e;
    return out;
}

// The script of the input tabs, latches, counters and the panel's
// one-command buttons, for a Modbus module at address 1: inputs rise to
// `rise` and fall to bit 0 alone before the dialog opens, counter
// `counter` stands at 9 and the outputs at `outputs`.
struct InputTabsCase {
    QString model;
    int channels;
    int rise;
    int counter;
    int outputs;
    QString clearCounters;  // the button that clears every counter
    QStringList seen;       // tab caption : DI lamps : latch lamps : counter, at each step
    QString outputLamps;    // the DO lamps at the end (read from the latch replies too)
};

// The tabs choose the state command; Exit ends the loop and sends the
// Modbus post-send.
template <class Bench>
void checkInputTabs(const InputTabsCase& c)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = b.add(c.model, 1, checksum);
        m.setInputs(0x00);
        m.setInputs(c.rise);
        m.setInputs(0x01);
        m.setCounter(c.counter, 9);
        m.setOutputState(c.outputs);
        b.sim.host.selected.tosetupProtocol = "Modbus";
        auto& d = b.open();
        auto* tabs = child<QTabWidget>(d, "tabDIStatus");
        QStringList seen;
        auto look = [&] {
            seen << textOf(d, "Label1(8)") + ":" + b.lamps("imgDIled", c.channels) + ":" +
                        b.lamps("imgDIled1", c.channels) + b.lamps("imgDIled2", c.channels) + ":" +
                        b.counters()[c.counter];
        };
        QStringList tail;
        b.extend({
            [&] { look(); tabs->setCurrentIndex(2); },
            [&] { look(); tabs->setCurrentIndex(1); },
            [&] { look(); click(d, c.clearCounters); },
            [&] { look(); click(d, QString("cmdDel(%1)").arg(c.counter)); look(); },
            [&] { look(); tabs->setCurrentIndex(0); },
            [&] {
                look();
                click(d, "cmdPoweron");
                click(d, "cmdSafe");
                b.sim.port().clearTranscript();
                click(d, "cmdexit");
                tail = b.transcript();
            },
        });
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(b.lamps("imgDOled", c.channels), c.outputLamps);
        EXPECT_EQ(m.latchedHigh(), 0);
        EXPECT_EQ(m.counter(c.counter), 0);
        EXPECT_EQ(m.powerOnValue(), c.outputs);
        EXPECT_EQ(m.safeValue(), c.outputs);
        // The state commands in the order the tabs chose them.
        QStringList states;
        for (const QString& e : m.handled())
            if (e.contains(QRegularExpression("^\\$01(6|L1|L0)$")) && (states.isEmpty() || states.last() != e))
                states << e;
        EXPECT_EQ(states, (QStringList{"$016", "$01L0", "$01L1", "$016"}));
        EXPECT_EQ(tail, QStringList{"9600,n,8,1|~012X041\r"});
        EXPECT_TRUE(b.dlg->isClosing());
        EXPECT_TRUE(b.boxes.boxes.empty());
        // The module's own view of the one-command buttons, framed by its
        // checksum: a module with its checksum on does not take the plain post-send.
        EXPECT_EQ(withoutReads(m.handled()),
                  QStringList({"$012", "$01P", "~010", "$01C", "$01C" + QString::number(c.counter), "~015P",
                               "~015S"}) +
                      (checksum ? QStringList() : QStringList{"~012X041"}));
    }
}

// The Setting of a soft-INIT dialog: SendRS goes out right after the
// configuration's 500 ms wait (the program's waits as the test sees them).
template <class Bench>
void checkSendRsFollowsTheConfigurationsWait(const QString& model)
{
    Bench b;
    b.add(model, 1);
    auto& d = b.open();
    simtest::FramesAndWaits log(b.sim.port());
    click(d, "cmdset");
    const QStringList all = log.log();
    const qsizetype config = all.indexOf(QRegularExpression(".*\\|%01.*"));
    ASSERT_GE(config, 0) << all.join(' ').toStdString();
    EXPECT_EQ(all.mid(config + 1, 2), (QStringList{"wait 500", "9600,n,8,1|$01RS\r"}));
}

}  // namespace dlgtest

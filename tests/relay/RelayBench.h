#pragma once
// A bench for the relay output and digital input dialog: a simulated bus with
// a relay module, the message boxes recorded, the watchdog windows routed by
// the test, and actions run between the passes of the DI status loop.
#include "dialogs/digital/ZR6465Hsetup.h"
#include "sim/RelayModule.h"
#include "tests/digital/DigitalBench.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace relaytest {

using dlgtest::child;
using digitaltest::line;
using digitaltest::lines;

// A relay module whose replies to given commands (checksum and CR removed)
// are scripted; nullopt scripts silence.
class Scripted : public sim::RelayModule {
public:
    using RelayModule::RelayModule;
    std::map<QString, std::optional<QString>> replies;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (auto it = replies.find(text); it != replies.end())
            return it->second;
        return RelayModule::handleCommand(text);
    }
};

// The dialog under test, counting the passes of its DI status loop.
class Probe : public zr::ZR6465Hsetup {
public:
    using ZR6465Hsetup::ZR6465Hsetup;
    using ZR6465Hsetup::loopRunning;

    int passes = 0;

protected:
    void runReader(const zr::DioLayout& layout) override
    {
        ZR6465Hsetup::runReader(layout);
        ++passes;
    }
};

struct Bench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // msgForm and Watchdogform: closed at once unless routed
    std::unique_ptr<Probe> dlg;

    // Puts a relay module on the bus and selects it (row 1) as a row click would.
    Scripted& add(const QString& model = "6465H", int address = 1, bool checksum = false)
    {
        auto& m = sim.bus.add(std::make_unique<Scripted>(sim::ModuleSetup{model, address, 9600, checksum, 0}));
        sim.select(m);
        return m;
    }

    // Shows the dialog and waits for its first activation; the transcript is
    // cleared unless kept.
    Probe& open(bool keepTranscript = false)
    {
        dlg = std::make_unique<Probe>(sim.host);
        dlg->show();
        EXPECT_TRUE(dlgtest::waitActivations(*dlg, 1));
        if (!keepTranscript)
            sim.port().clearTranscript();
        return *dlg;
    }

    QStringList transcript() { return sim.port().transcript(); }

    // Clicks Extend Control and runs each action after one more pass of the
    // DI status loop, from the loop's event processing as a user's action
    // would run.  The last action must end the loop.
    void extend(const std::vector<std::function<void()>>& actions)
    {
        auto last = std::make_shared<int>(0);
        std::vector<dlgtest::Step> steps;
        for (const auto& act : actions)
            steps.push_back({[this, last] { return dlg->passes > *last; },
                             [this, last, act] {
                                 act();
                                 *last = dlg->passes;
                             }});
        dlg->passes = 0;
        dlgtest::clickLooping(*dlg, child<QPushButton>(*dlg, "cmdControl"), std::move(steps),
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
    QString lamps(const QString& row, int count = 16)
    {
        return pattern(row, count, [](QWidget& w) { return w.property("lit").toBool(); });
    }
    QString shown(const QString& name)
    {
        return pattern(name, 16, [](QWidget& w) { return !w.isHidden(); });
    }
    QStringList counters(int count = 5)
    {
        QStringList t;
        for (int i = 0; i < count; ++i)
            t << dlgtest::textOf(*dlg, QString("txtCounter(%1)").arg(i));
        return t;
    }

    // A mouse click on relay lamp k, which must be on screen.
    void clickLamp(int k)
    {
        QWidget* lamp = dlgtest::find(*dlg, QString("imgDOled(%1)").arg(k));
        ASSERT_TRUE(lamp && lamp->isVisible()) << "lamp " << k << " cannot be clicked";
        QTest::mouseClick(lamp, Qt::LeftButton);
    }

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

}  // namespace relaytest

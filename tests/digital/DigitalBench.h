#pragma once
// A bench for the digital I/O dialog: a simulated bus with digital modules,
// the message boxes recorded, the watchdog windows routed by the test, and a
// way to act while the DI status loop runs.
#include "dialogs/digital/DIOsetup.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "sim/DigitalModule.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace digitaltest {

// The transcript entry of a command written at 9600,n,8,1, framed with or
// without the checksum.
inline QString line(const QString& text, bool checksum = false, const QString& settings = "9600,n,8,1")
{
    return settings + "|" + (checksum ? zr::AddChecksum(text) : text) + "\r";
}

inline QStringList lines(const QStringList& texts, bool checksum = false)
{
    QStringList out;
    for (const QString& t : texts)
        out << line(t, checksum);
    return out;
}

using ScriptedDigital = simtest::Scripted<sim::DigitalModule>;

using dlgtest::child;
using dlgtest::Step;

struct Bench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // msgForm and Watchdogform: closed at once unless routed
    std::unique_ptr<zr::DIOsetup> dlg;

    // Puts a digital module on the bus and selects it (row 1) as a row click would.
    ScriptedDigital& add(const QString& model, int address = 1, bool checksum = false)
    {
        auto& m = sim.bus.add(
            std::make_unique<ScriptedDigital>(sim::ModuleSetup{model, address, 9600, checksum, 0}));
        sim.select(m);
        return m;
    }

    // Shows the dialog, waits for its first activation, and clears the transcript.
    zr::DIOsetup& open(bool keepTranscript = false)
    {
        dlg = std::make_unique<zr::DIOsetup>(sim.host);
        dlg->show();
        EXPECT_TRUE(dlgtest::waitActivations(*dlg, 1));
        if (!keepTranscript)
            sim.port().clearTranscript();
        return *dlg;
    }

    QStringList transcript() { return sim.port().transcript(); }

    // State reads ($AA6, $AAL1, $AAL0) written so far.
    int stateReads()
    {
        static const QRegularExpression re("\\|\\$[0-9A-F]{2}(6|L1|L0)");
        int n = 0;
        for (const QString& e : transcript())
            n += e.contains(re) ? 1 : 0;
        return n;
    }

    // Clicks Extend Control and performs `steps` in order from the loop's
    // event processing; the last step must end the loop.  A step that never
    // becomes ready fails the test and stops the loop.
    void loop(std::vector<Step> steps)
    {
        dlgtest::clickLooping(*dlg, child<QPushButton>(*dlg, "cmdControl"), std::move(steps),
                              {QStringLiteral("cmdDILOOPstop"), zrtest::kGuardMs, false});
    }

    // A step that waits for `passes` more state reads.
    Step after(int passes, std::function<void()> act)
    {
        auto target = std::make_shared<int>(-1);
        return {[this, target, passes] {
                    if (*target < 0)
                        *target = stateReads() + passes;
                    return stateReads() >= *target;
                },
                std::move(act)};
    }

    // Lamp states of a row, lamp 0 first ("1" lit, "0" unlit), `count` lamps.
    QString lamps(const QString& row, int count = 16)
    {
        QString s;
        for (int k = 0; k < count; ++k) {
            auto* lamp = child<zr::Lamp>(*dlg, QString("%1(%2)").arg(row).arg(k));
            s += lamp && lamp->isLit() ? '1' : '0';
        }
        return s;
    }

    // How many of a control array's elements are shown (not hidden).
    int shown(const QString& name)
    {
        int n = 0;
        for (int k = 0; k < 16; ++k)
            if (auto* w = dlg->findChild<QWidget*>(QString("%1(%2)").arg(name).arg(k)))
                n += w->isHidden() ? 0 : 1;
        return n;
    }

    void clickLamp(int k)
    {
        auto* lamp = child<zr::Lamp>(*dlg, QString("imgDOled(%1)").arg(k));
        ASSERT_NE(lamp, nullptr);
        ASSERT_TRUE(lamp->isVisible()) << "lamp " << k << " cannot be clicked";
        QTest::mouseClick(lamp, Qt::LeftButton);
    }
};

}  // namespace digitaltest

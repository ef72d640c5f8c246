#pragma once
// A bench for the analog input dialogs: a simulated bus with analog modules,
// the message boxes recorded, the nested modal windows (watchdog question,
// host watchdog dialog) answered by the test, and a way to act while a
// dialog's status loop runs.
#include "dialogs/analog/generic/AIOsetup.h"
#include "dialogs/analog/generic/ZR6417setup.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "sim/AnalogModule.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace analogtest {

// The transcript entries of frames written at 9600,n,8,1.
inline QStringList frames(const QStringList& texts, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << settings + "|" + t + "\r";
    return out;
}

// The transcript without the channel reads ("#..." frames), which the status
// loop repeats as often as time allows.
inline QStringList withoutReads(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript)
        if (!e.section('|', 1).startsWith('#'))
            out << e;
    return out;
}

using dlgtest::child;
using dlgtest::Step;

// Whether the configuration panel's Setting, Extend Control and the name box
// are enabled.
inline void expectPanelControls(QObject& d, bool setting, bool control, bool name)
{
    EXPECT_EQ(child<QPushButton>(d, "cmdset")->isEnabled(), setting);
    EXPECT_EQ(child<QPushButton>(d, "cmdControl")->isEnabled(), control);
    EXPECT_EQ(child<QLineEdit>(d, "txtname(0)")->isEnabled(), name);
}

inline const QString kInitText =
    QStringLiteral("Sorry! To change the baudrate & data format, You should be INIT to GND first!  ");
inline const QString kCantFind = QStringLiteral("Can't find this module, please research again!");
inline const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");

// A write the module refuses ("?"), and one it does not answer.
struct Refusal {
    bool silent;
    QString text;
};
inline const Refusal kRefusals[] = {{false, kInitText}, {true, kCantFind}};

struct Bench {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    // The nested modal windows (msgForm, Watchdogform): closed at once unless
    // a test routes them; `modals.opened` lists them.
    dlgtest::ModalScript modals;

    // Puts an analog module on the bus and selects it as its row click would.
    sim::AnalogModule& add(const QString& model, int address = 1, bool checksum = false, int protocol = 0,
                           int baud = 9600)
    {
        auto& m = sim.bus.add(std::make_unique<sim::AnalogModule>(
            sim::ModuleSetup{model, address, baud, checksum, protocol}));
        sim.select(m);
        return m;
    }

    // Shows the dialog, waits until its first activation has ended, and
    // clears the transcript when told (to keep what follows).
    template <class D>
    std::unique_ptr<D> open(bool clearTranscript = false)
    {
        auto d = std::make_unique<D>(sim.host);
        d->show();
        EXPECT_TRUE(dlgtest::waitActivations(*d, 1));
        if (clearTranscript)
            sim.port().clearTranscript();
        return d;
    }

    // Clicks `button`, whose handler runs a status loop, and performs `steps`
    // in order from the loop's event processing.  The last step must end the
    // loop; a step that never becomes ready (see kGuardMs) fails the test and
    // ends it.
    void clickLooping(QDialog& dialog, QAbstractButton* button, std::vector<Step> steps)
    {
        dlgtest::clickLooping(dialog, button, std::move(steps), {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
    }

    // Extend Control; once the status loop has made `passes` passes, `act`
    // runs and Close extend ends the loop.
    template <class D>
    void whileDetecting(D& d, const std::function<void()>& act, int passes = 1)
    {
        clickLooping(d, child<QPushButton>(d, "cmdControl"),
                     {{[&] { return d.readerPasses() >= passes; },
                       [&] {
                           act();
                           child<QPushButton>(d, "cmdextralexit")->click();
                       }}});
    }
};

// Step conditions and actions.
inline std::function<bool()> always() { return [] { return true; }; }

}  // namespace analogtest

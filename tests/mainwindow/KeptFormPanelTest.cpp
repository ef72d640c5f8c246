// The two-channel dialog that a Setting only hid comes back, still wide, at
// the row click of another 6416.  Its Extend panel keeps showing what it read
// of the first module (range, data format, limits, excitation voltage), but
// none of it may reach the second module: the panel's Setting, the alarm
// limit Set and the LED Set send nothing, and say why, until this module's
// Detect (or Extend Control) has read the panel.  Everything here goes
// through the main window's real row clicks.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "tests/support/DispatchFixtures.h"
#include "platform/Twips.h"
#include "sim/ExcitationModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using dlgtest::child;
using dlgtest::click;
using dlgtest::textOf;
using alarmtest::frames;
using alarmtest::withoutPolls;
using Module = simtest::Scripted<sim::ExcitationModule>;

const QString kPanelUnread = "Sorry! The Extend panel still shows another module's values, "
                        "please open the Extend panel again!";
const QString kPanelLimitTaken = "You already change the configuration!";

// A 6416 on the bus, listed in result row `row`.
Module& panelListed(mwtest::MainWindowSim& w, int address, int row, const QString& type, int dataFormat,
               const QString& high, const QString& low, double volts)
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{"6416", address, 9600, false, 0}, 2));
    m.setTypeCode(type);
    m.setDataFormat(dataFormat);
    m.setHighLimit(high);
    m.setLowLimit(low);
    m.setLedSource(2);  // host control: the LED value box takes input
    m.setExcitation(volts);
    m.setInput(false);
    m.setReading(0);
    w.sim.select(m, row);
    return m;
}

// What the Extend panel shows of a module.
QStringList panel(zr::ModuleDialog& d)
{
    QStringList out;
    for (const char* name : {"cmbRANGE", "cmbDATAFORMAT", "cmbHigh", "txtHighAlarm", "cmbLow", "txtLowAlarm", "lblAO"})
        out << textOf(d, name);
    return out;
}

// The alarm limit Set and the LED Set as the user makes them.
void setLimitAndLed(zr::ModuleDialog& d)
{
    dlgtest::setText(d, "txtHighAlarm", "0.5");
    click(d, "cmdHighalarmSet");
    dlgtest::setText(d, "txtLED", "5");
    click(d, "cmdLEDSET");
}

TEST(KeptFormPanel, AnotherModulesPanelValuesAreNotWrittenUntilThisModuleIsRead)
{
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    w.useSettings(20);
    auto& first = panelListed(w, 10, 1, "04", 0x01, "+0.8000", "-0.2000", 7);
    auto& second = panelListed(w, 11, 2, "01", 0x00, "+40.000", "-10.000", 3);

    // Row 1: Extend Control, Stop Detect, Enter in the name box: the Setting
    // succeeds and hides the form while wide.
    QStringList firstPanel, firstSetting;
    int hiddenWidth = 0;
    bool hidden = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"),
                              {{[&d] { return d.readerPasses() >= 1; }, [&] { click(d, "cmdStopDetect"); }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        firstPanel = panel(d);
        w.sim.port().clearTranscript();
        dlgtest::pressEnter(d, "txtname(0)");
        firstSetting = w.transcript();
        hidden = d.isHidden() && !d.isClosing();
        hiddenWidth = d.width();
    });
    w.clickCell(1, 1);
    ASSERT_TRUE(hidden) << "the Setting did not only hide the dialog";
    EXPECT_EQ(hiddenWidth, zr::twips(9900) - 3);
    EXPECT_EQ(firstSetting, frames({"~0AO6416", "%0A0A040601"}));
    EXPECT_EQ(firstPanel.mid(0, 1), QStringList{"-1 ~ +1V"});
    EXPECT_EQ(firstPanel.mid(3, 1), QStringList{"0.8000"});
    EXPECT_EQ(w.messages.texts(), QStringList{dlgtest::kSuccess});

    // Row 2, another 6416: the same form, wide, with the first module's panel.
    struct Phase {
        QStringList panel, sent, told;
    } unread, read;
    QStringList opened;
    bool closedBySetting = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        unread.panel = panel(d);
        w.sim.port().clearTranscript();
        w.messages.clear();
        click(d, "cmdExtSet");
        setLimitAndLed(d);
        unread.sent = w.transcript();
        unread.told = w.messages.texts();

        // Detect reads this module into the panel; from then on the same
        // clicks write what the panel shows of it.
        w.sim.port().clearTranscript();
        w.messages.clear();
        const int passes = d.readerPasses();
        dlgtest::clickLooping(d, child<QPushButton>(d, "cmdStopDetect"),
                              {{[&d, passes] { return d.readerPasses() > passes; },
                                [&] {
                                    opened = withoutPolls(w.transcript());
                                    read.panel = panel(d);
                                    w.sim.port().clearTranscript();
                                    setLimitAndLed(d);
                                    click(d, "cmdExtSet");
                                    read.sent = withoutPolls(w.transcript());
                                    read.told = w.messages.texts();
                                    closedBySetting = d.isClosing();
                                }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
    });
    w.clickCell(2, 1);

    // Kept on screen, but nothing of it sent to module 11.
    EXPECT_EQ(unread.panel, firstPanel);
    EXPECT_EQ(unread.sent, QStringList{});
    EXPECT_EQ(unread.told, (QStringList{kPanelUnread, kPanelUnread, kPanelUnread}));

    // Read again: this module's values, and the Sets write from them.
    EXPECT_EQ(opened, frames({"~0B0", "$0B8", "@0BRH", "@0BRL", "~0B4", "$0B6", "$0B3"}));
    EXPECT_EQ(read.panel.mid(0, 1), QStringList{"-50 ~ +50mV"});
    EXPECT_EQ(read.panel.mid(2), (QStringList{"+", "40.000", "-", "10.000", "+03.000"}));
    EXPECT_EQ(read.sent, frames({"@0BHI+00.500", "$0B9+00005.", "%0B0B010600"}));
    EXPECT_EQ(read.told, (QStringList{kPanelLimitTaken, dlgtest::kSuccess}));
    EXPECT_TRUE(closedBySetting);
    EXPECT_EQ(second.typeCode(), "01");
    EXPECT_EQ(second.highLimit(), "+00.500");
    EXPECT_EQ(first.typeCode(), "04");
    EXPECT_EQ(first.highLimit(), "+0.8000");
}

}  // namespace

// The two-channel form that a successful Setting only hid comes back at the
// main window's next click on a "6416" or "6416D" row.  When that row lists
// another module, what the Extend panel still shows (range, data format,
// limits, LED value) was read from the module before: it stays on screen,
// but none of the panel's writes may carry it to the module the form is now
// open for until this module's Extend Control or Detect has read the panel.
// Everything goes through the main window's row clicks.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "platform/Twips.h"
#include "sim/ExcitationModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using dlgtest::child;
using dlgtest::click;
using dlgtest::textOf;
using Module = simtest::Scripted<sim::ExcitationModule>;
using alarmtest::framed;  // frames at 9600,n,8,1, with the checksum when told
using alarmtest::withoutPolls;

// A two-channel module on the bus, listed in result row `row`.
Module& outsideListed(mwtest::MainWindowSim& w, const QString& model, int address, int row, bool checksum,
               const QString& type, int dataFormat, const QString& high, const QString& low, double volts)
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{model, address, 9600, checksum, 0}, 2));
    m.setTypeCode(type);
    m.setDataFormat(dataFormat | (checksum ? 0x40 : 0));
    m.setHighLimit(high);
    m.setLowLimit(low);
    m.setLedSource(2);  // host control: the LED value box and its set button take input
    m.setExcitation(volts);
    m.setInput(false);
    m.setReading(0);
    w.sim.select(m, row);
    return m;
}

// What the module holds of what the panel writes.
QStringList held(const Module& m)
{
    return {m.typeCode(), QString::number(m.dataFormat(), 16), m.highLimit(), m.lowLimit(), m.ledValue()};
}

// What the Extend panel shows.
QStringList panelShown(zr::ModuleDialog& d)
{
    QStringList out;
    for (const char* name : {"cmbRANGE", "cmbDATAFORMAT", "txtHighAlarm", "txtLowAlarm"})
        out << textOf(d, name);
    return out;
}

// The panel's writes as a user makes them.
struct Write {
    const char* what;
    std::function<void(zr::ModuleDialog&)> act;
};

// Types `text` into `box`, then clicks `button` (or presses Enter in the box
// when no button is given).
std::function<void(zr::ModuleDialog&)> typed(const QString& box, const QString& text, const QString& button = {})
{
    return [=](zr::ModuleDialog& d) {
        dlgtest::setText(d, box, text);
        button.isEmpty() ? dlgtest::pressEnter(d, box) : click(d, button);
    };
}

const Write kWrites[] = {
    {"the Extend panel's Setting", [](zr::ModuleDialog& d) { click(d, "cmdExtSet"); }},
    {"the high limit's Set", typed("txtHighAlarm", "0.5", "cmdHighalarmSet")},
    {"the low limit's Set", typed("txtLowAlarm", "5", "cmdLowalarmSet")},
    {"the LED set button", typed("txtLED", "5", "cmdLEDSET")},
    {"Enter in the LED value box", typed("txtLED", "7")},
};

// Each of the panel's writes on its own: nothing on the line, one message
// that is no success, and the module as it was.
void expectEveryWriteRefused(mwtest::MainWindowSim& w, zr::ModuleDialog& d, const Module& m)
{
    const QStringList before = held(m);
    for (const Write& write : kWrites) {
        SCOPED_TRACE(write.what);
        w.sim.port().clearTranscript();
        w.messages.clear();
        write.act(d);
        EXPECT_EQ(w.transcript(), QStringList{});
        ASSERT_EQ(w.messages.boxes.size(), 1u) << w.messages.texts().join(" / ").toStdString();
        EXPECT_FALSE(w.messages.boxes[0].text.startsWith("You successfully"));
        EXPECT_NE(w.messages.boxes[0].icon, zr::Icon::Information);
        EXPECT_FALSE(d.isClosing());
        EXPECT_EQ(held(m), before);
    }
}

// Extend Control's loop, with `act` at its first pass (which must end it).
void loopOnce(zr::AioSetupDialog& d, const QString& button, const std::function<void()>& act)
{
    const int passes = d.readerPasses();
    dlgtest::clickLooping(d, child<QPushButton>(d, button),
                          {{[&d, passes] { return d.readerPasses() > passes; }, act}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

// Row `row`: Extend Control (Detect on a form still wide), Stop Detect, then
// the Setting by Enter in the name box, which only hides the form while it
// is wide.
bool openDetectAndHide(mwtest::MainWindowSim& w, dlgtest::ModalScript& modals, int row, QStringList* shown = nullptr)
{
    bool hidden = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        // A form still wide is read again by Detect.
        loopOnce(d, d.width() > zr::twips(9000) ? "cmdStopDetect" : "cmdControl", [&] { click(d, "cmdStopDetect"); });
        if (shown)
            *shown = panelShown(d);
        dlgtest::pressEnter(d, "txtname(0)");
        hidden = d.isHidden() && !d.isClosing();
    });
    w.clickCell(row, 1);
    return hidden;
}

TEST(KeptPanelOutsideReading, AnotherModulesPanelIsNotWrittenUntilThisModuleIsRead)
{
    struct Case {
        const char* what;
        QString firstModel, secondModel;
        bool secondChecksum;
        bool readByDetect;  // else Close extend, then Extend Control
    } cases[] = {
        {"6416 then 6416, read by Detect", "6416", "6416", false, true},
        {"6416 then 6416D with the checksum, read by Extend Control", "6416", "6416D", true, false},
        {"6416D then 6416 with the checksum, read by Detect", "6416D", "6416", true, true},
        {"6416D then 6416D, read by Extend Control", "6416D", "6416D", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mwtest::MainWindowSim w;
        dlgtest::ModalScript modals;
        w.useSettings(20);
        auto& first = outsideListed(w, c.firstModel, 10, 1, false, "04", 0x01, "+0.8000", "-0.2000", 7);
        auto& second = outsideListed(w, c.secondModel, 11, 2, c.secondChecksum, "01", 0x00, "+40.000", "-10.000", 3);
        const QStringList firstHeld = held(first);

        QStringList firstPanel;
        ASSERT_TRUE(openDetectAndHide(w, modals, 1, &firstPanel)) << "the Setting did not only hide the form";

        QStringList keptPanel, opened, sentAfterRead, toldAfterRead;
        bool wide = false;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            keptPanel = panelShown(d);
            wide = d.width() > zr::twips(9000);
            expectEveryWriteRefused(w, d, second);

            if (!c.readByDetect) {
                click(d, "cmdextralexit");
                ASSERT_TRUE(dlgtest::isEnabled(d, "cmdControl"));
            }
            w.sim.port().clearTranscript();
            w.messages.clear();
            loopOnce(d, c.readByDetect ? "cmdStopDetect" : "cmdControl", [&] {
                opened = withoutPolls(w.transcript());
                w.sim.port().clearTranscript();
                for (int i = 1; i < 4; ++i)
                    kWrites[i].act(d);
                click(d, "cmdExtSet");
                sentAfterRead = withoutPolls(w.transcript());
                for (const auto& box : w.messages.boxes)
                    if (box.icon != zr::Icon::Information)
                        toldAfterRead << box.text;
                if (!d.isClosing())
                    click(d, "cmdextralexit");
            });
            if (!d.isClosing())
                click(d, "cmdexit");
        });
        w.clickCell(2, 1);

        // Kept on screen as the first module left it.
        EXPECT_TRUE(wide);
        EXPECT_EQ(keptPanel, firstPanel);
        EXPECT_EQ(held(first), firstHeld);

        // Once read, the panel writes what it read of this module.
        EXPECT_EQ(opened, framed({"~0B0", "$0B8", "@0BRH", "@0BRL", "~0B4", "$0B6", "$0B3"}, c.secondChecksum));
        EXPECT_EQ(sentAfterRead, framed({"@0BHI+00.500", "@0BLO-05.000", "$0B9+00005.",
                                         QString("%0B0B0106") + (c.secondChecksum ? "40" : "00")},
                                        c.secondChecksum));
        EXPECT_EQ(toldAfterRead, QStringList{});
        EXPECT_EQ(second.typeCode(), "01");
        EXPECT_EQ(second.highLimit(), "+00.500");
        EXPECT_EQ(second.lowLimit(), "-05.000");
        EXPECT_EQ(second.ledValue(), "+00005.");
    }
}

// Reading one module does not free the panel for every module after it:
// back on the first module's row, the second module's values are unread
// there in turn.
TEST(KeptPanelOutsideReading, ReadingOneModuleDoesNotFreeThePanelForTheNext)
{
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    w.useSettings(20);
    auto& first = outsideListed(w, "6416", 10, 1, false, "04", 0x01, "+0.8000", "-0.2000", 7);
    auto& second = outsideListed(w, "6416D", 11, 2, false, "01", 0x00, "+40.000", "-10.000", 3);

    ASSERT_TRUE(openDetectAndHide(w, modals, 1));
    // Row 2: read there (Detect, Stop Detect), then hidden by the
    // Setting while wide with module 11's values.
    QStringList secondPanel;
    ASSERT_TRUE(openDetectAndHide(w, modals, 2, &secondPanel));
    EXPECT_EQ(secondPanel.mid(2), (QStringList{"40.000", "10.000"}));
    const QStringList secondHeld = held(second);

    // Row 1 again: module 11's values are not module 10's.
    QStringList kept;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        kept = panelShown(d);
        expectEveryWriteRefused(w, d, first);
        click(d, "cmdexit");
    });
    w.clickCell(1, 1);
    EXPECT_EQ(kept, secondPanel);
    EXPECT_EQ(held(second), secondHeld);
}

}  // namespace

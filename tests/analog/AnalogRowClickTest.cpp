// From the main window's row click to the analog dialogs, on a simulated bus.
#include "AnalogBench.h"

#include "tests/support/MainWindowFixtures.h"

using namespace analogtest;

namespace {

TEST(AnalogRowClick, OpensAndReadsTheModule)
{
    struct {
        QString model;
        int protocol;
        QString dialog;
        QString protocolText;
    } cases[] = {
        // A Modbus module answers ASCII after the row click's 0x46 frame.
        {"6417M", 1, "ZR6417setup", "Modbus"},
        // The generic family's company code is not the per-channel one.
        {"6418", 0, "AIOsetup", "ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        mwtest::MainWindowSim w;
        w.useSettings(20);
        auto& m = w.sim.bus.add(
            std::make_unique<sim::AnalogModule>(sim::ModuleSetup{c.model, 10, 9600, false, c.protocol}));
        w.sim.select(m);
        dlgtest::ModalScript modals;
        QString protocol, caption;
        modals.on(c.dialog, [&](QDialog& d) {
            ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
            protocol = dlgtest::textOf(d, "cmbProtocol");
            caption = d.windowTitle();
            dlgtest::click(d, "cmdexit");
        });
        w.clickCell(1, 0);
        EXPECT_EQ(modals.opened, QStringList{c.dialog});
        EXPECT_EQ(protocol, c.protocolText);
        EXPECT_EQ(caption, c.model + "  configuration");
        EXPECT_TRUE(w.messages.boxes.empty());
    }
}

}  // namespace

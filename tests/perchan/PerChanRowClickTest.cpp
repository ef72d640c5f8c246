// From the main window's row click to the per-channel dialogs.
#include "PerChanBench.h"

#include "tests/support/MainWindowFixtures.h"

using namespace perchantest;

namespace {

// Clicks a row of the simulated main window and checks which dialog opens for the module behind
// it. The handler registered for that dialog runs while it is open, notes the all-channel text and
// leaves by Exit, so the checks after the click find everything gathered.
TEST(PerChanRowClick, CompanyCodeAndModelChooseTheDialog)
{
    const struct {
        QString model;
        bool perChannel;  // the module reports the per-channel company code
        QString dialog;
    } cases[] = {
        {"6419M", true, "ZR6418setup"},
        {"6418", false, "AIOsetup"},
        {"6417H", true, "ZR6417HMsetup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        mwtest::MainWindowSim w;
        w.useSettings(20);
        auto& m = w.sim.bus.add(std::make_unique<sim::PerChannelModule>(sim::ModuleSetup{c.model, 10, 9600, false, 0}));
        // The same 6418 would otherwise report the per-channel code; this one changed reply must
        // lead to the other dialog.
        if (!c.perChannel)
            m.setCompanyCode("0018");
        w.sim.select(m);
        dlgtest::ModalScript modals;
        QString allChannels;
        modals.on(c.dialog, [&](QDialog& d) {
            // A failure here leaves only the handler, not the test.
            ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
            if (c.perChannel)
                allChannels = dlgtest::textOf(d, "cmbAllchformat");
            dlgtest::click(d, "cmdexit");
        });
        w.clickCell(1, 0);
        EXPECT_EQ(modals.opened, QStringList{c.dialog});
        if (c.perChannel) {
            EXPECT_EQ(allChannels, c.model == "6417H" ? "-10~10V" : "-270~1372" + kDegC + "(K type)");
        }
        EXPECT_TRUE(w.messages.boxes.empty());
    }
}

}  // namespace

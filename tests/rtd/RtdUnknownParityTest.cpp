// The per-channel RTD dialogs write their parity as the TT field of the
// configuration.  A row whose Data format names no parity (one read from a
// file) tells the dialog nothing of the module's parity: its Setting then
// sends nothing and says why, rather than the list's "None".  Where the
// parity list is on the window, the user's own choice there is written.
#include "RtdBench.h"

#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "sim/RtdHModule.h"
#include "tests/support/MainWindowFixtures.h"

#include <QTest>

using namespace rtdtest;

namespace {

struct Case {
    QString model;
    QString dialog;
    bool listShown;  // the parity list is on the window
    QString refusal;
};

const QString kSearchAgain = QStringLiteral("Sorry! The module's parity is unknown, please search the module again!");
const QString kChoose = QStringLiteral("Sorry! The module's parity is unknown, please choose the parity first!");

const Case kCases[] = {
    {"6415", "ZR6415setup", true, kChoose},
    {"6415M", "ZR6415setup", true, kChoose},
    {"6433P", "ZR643336Psetup", false, kSearchAgain},
    {"6436P", "ZR643336Psetup", false, kSearchAgain},
    {"6436H", "ZR6436Hsetup", true, kChoose},
};

TEST(RtdUnknownParity, SettingOfARowWithoutAParityWritesNoGuess)
{
    for (const Case& c : kCases) {
        for (const QString& dataFormat : {QStringLiteral("N,8,1"), QString(), QStringLiteral("8,e,1")}) {
            SCOPED_TRACE((c.model + " '" + dataFormat + "'").toStdString());
            mwtest::MainWindowSim w;
            w.useSettings(20);
            std::unique_ptr<sim::Module> module;
            if (c.model.endsWith('H'))
                module = std::make_unique<sim::RtdHModule>(sim::ModuleSetup{c.model, 1, 9600, false, 0});
            else
                module = std::make_unique<sim::RtdModule>(sim::ModuleSetup{c.model, 1, 9600, false, 0});
            w.sim.select(w.sim.bus.add(std::move(module)));
            // The row as a result file may hold it.
            w.sim.host.rows().setCell(1, zr::ResultRows::DataFormat, dataFormat);
            dlgtest::ModalScript modals;
            QStringList refusedFrames, refusedTold, chosenFrames;
            modals.on(c.dialog, [&](QDialog& d) {
                ASSERT_TRUE(dlgtest::waitActivations(static_cast<zr::ModuleDialog&>(d), 1));
                // The user only renames the module.
                w.sim.port().clearTranscript();
                w.messages.clear();
                dlgtest::setText(d, "txtname(0)", "oven");
                dlgtest::click(d, "cmdset");
                refusedFrames = w.transcript();
                refusedTold = w.messages.texts();
                if (!c.listShown) {
                    dlgtest::click(d, "cmdexit");
                    return;
                }
                // Even, chosen by the user in the list: that parity is written.
                w.sim.port().clearTranscript();
                w.messages.clear();
                auto* parity = child<QComboBox>(d, "cmbParity");
                parity->setFocus();
                QTest::keyClick(parity, Qt::Key_Down);
                dlgtest::click(d, "cmdset");
                chosenFrames = w.transcript();
            });
            w.clickCell(1, 0);
            EXPECT_EQ(modals.opened, QStringList{c.dialog});
            EXPECT_EQ(refusedFrames, QStringList());
            EXPECT_EQ(refusedTold, QStringList{c.refusal});
            if (c.listShown) {
                const QStringList setting =
                    c.model.endsWith('H') ? QStringList{"~01Ooven", "%0101100600"}
                                          : QStringList{"~01Ooven", "$01P0", "%0101100600"};
                EXPECT_EQ(chosenFrames, frames(setting));
                EXPECT_EQ(w.row(1).value(zr::ResultRows::DataFormat), "e,8,1");
            }
        }
    }
}

}  // namespace

// A Setting whose step left the module's new state unconfirmed, on a design
// whose own reset puts that state in force: the message and the row say
// what the module answers with after the Setting, and the next row click
// reaches it.
//
//  - Modbus chosen, SetProtocol's acknowledgement lost once or twice, on a
//    module that reports the protocol in force until its reset: told done
//    with no further note, the row "Modbus", the next row click reads the
//    module (Modbus switch frame first).  (A module that reports what it
//    stores: SettingReadBackProtocol*.)
//  - A new rate alone whose configuration went unanswered twice, on a
//    module that reports the rate in force: where the design's reset puts
//    it in force, told done and the row at the new rate; where it does
//    not, "not taken" and the row as it was.
//
// Each design with a reset, checksum off and on, through the main window's
// row click and the real dialog.
#include "SettingAckFixtures.h"
#include "sim/LineFaults.h"
#include "tests/support/MainWindowFixtures.h"

#include "platform/Modal.h"

#include <QRegularExpression>

#include <functional>

namespace afterreset {

using settingack::shown;

// The designs with a reset after the configuration: $AARS (the digital
// designs, the 6424HM), ~NNRB (the soft-INIT tail, the per-channel and the
// H line's long sequence).
const char* const kModbusDesigns[] = {"6444M", "6450HM", "6465HM", "6455M", "6424HM", "6417M", "6419M", "6415HM"};

struct Outcome {
    QStringList boxes;       // the Setting's messages
    QStringList row;         // the row after it
    int inForce = -1;        // the module's protocol in force
    int baudInForce = 0;     // its rate in force
    bool reached = false;    // the next row click read it
    QStringList nextBoxes;   // what that click told
    QStringList commands;    // the Setting's frames
};

// Module `model` at address 1, 9600 baud, checksum as given, in ASCII,
// reported in the row as the search lists it; `choose` picks the Setting's
// choices, `fault` is set just before the click on Setting.
Outcome settingThenRowClick(const char* model, bool checksum, const sim::ReplyShapes& shapes,
                        const std::function<void(zr::ModuleDialog&)>& choose,
                        const std::function<void(sim::Module&)>& fault)
{
    mwtest::MainWindowSim w;
    w.useSettings(20, checksum);
    sim::Module& m = w.sim.add(model, 1, 9600, checksum);
    m.setShapes(shapes);
    m.setInit(true);
    // The 6444's company code "8018": its Setting has the soft INIT and
    // the reset.
    if (QString(model).startsWith("6444"))
        m.setCompanyCode("8018");
    w.sim.select(m, 1);
    Outcome r;
    {
        zr::ScopedModalHook hook([&](QDialog& dialog) {
            auto& d = dynamic_cast<zr::ModuleDialog&>(dialog);
            ASSERT_TRUE(dlgtest::waitActivations(d, 1));
            choose(d);
            w.sim.port().clearTranscript();
            fault(m);
            dlgtest::click(d, "cmdset");
            dlgtest::pumpUntil([&] { return !d.isBusy(); });
        });
        w.clickCell(1, 1);
    }
    r.boxes = w.messages.texts();
    r.row = w.row(1);
    r.inForce = m.activeProtocol();
    r.baudInForce = m.activeBaud();
    for (const QString& entry : w.transcript())
        r.commands << entry.section('|', 1);
    w.messages.clear();
    {
        zr::ScopedModalHook hook([&](QDialog& dialog) {
            auto& d = dynamic_cast<zr::ModuleDialog&>(dialog);
            ASSERT_TRUE(dlgtest::waitActivations(d, 1));
            r.reached = d.configurationRead();
            dlgtest::click(d, "cmdexit");
        });
        w.clickCell(1, 1);
    }
    r.nextBoxes = w.messages.texts();
    return r;
}

class SettingAfterTheResetModbus : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingAfterTheResetModbus, AnAcknowledgementLostOnceOrTwiceIsToldAsTheModuleAnswersAfterTheReset)
{
    const char* model = GetParam();
    for (const bool checksum : {false, true}) {
        for (const int lost : {1, 2}) {
            SCOPED_TRACE(QString("%1, checksum %2, SetProtocol's acknowledgement lost %3")
                             .arg(model, checksum ? "on" : "off", lost == 1 ? "once" : "twice")
                             .toStdString());
            // The module reports the protocol in force until its reset.
            sim::ReplyShapes shapes;
            shapes.resetInForce = true;
            shapes.protocolInForce = true;
            const Outcome r = settingThenRowClick(
                model, checksum, shapes, [](zr::ModuleDialog& d) { dlgtest::choose(d, "cmbProtocol", "Modbus"); },
                [&](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("$01P1", lost)); });
            // The reset put Modbus in force: the Setting says so.
            EXPECT_EQ(r.inForce, 1);
            ASSERT_EQ(r.boxes.size(), 1) << shown(r.boxes).toStdString();
            EXPECT_TRUE(r.boxes.first().startsWith(dlgtest::kSuccess)) << shown(r.boxes).toStdString();
            EXPECT_EQ(r.row.value(2), "Modbus") << shown(r.commands).toStdString();
            // SetProtocol at most twice.
            EXPECT_LE(r.commands.filter(QRegularExpression("^\\$01P1")).size(), 2) << shown(r.commands).toStdString();
            // And the next row click reaches it.
            EXPECT_TRUE(r.reached);
            EXPECT_TRUE(r.nextBoxes.isEmpty()) << shown(r.nextBoxes).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDesignWithAReset, SettingAfterTheResetModbus, ::testing::ValuesIn(kModbusDesigns),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(SettingAfterTheReset, ANewRateUnansweredTwiceIsToldAsTheModuleAnswersAfterTheReset)
{
    // A module that reports the rate in force until its reset; the
    // configuration's acknowledgement lost twice.
    for (const char* model : {"6444", "6424HM"}) {
        for (const bool checksum : {false, true}) {
            for (const bool resetInForce : {true, false}) {
                SCOPED_TRACE(QString("%1, checksum %2, the reset %3")
                                 .arg(model, checksum ? "on" : "off",
                                      resetInForce ? "puts the rate in force" : "leaves it for the power-up")
                                 .toStdString());
                sim::ReplyShapes shapes;
                shapes.rateInForce = true;
                shapes.resetInForce = resetInForce;
                const Outcome r = settingThenRowClick(
                    model, checksum, shapes, [](zr::ModuleDialog& d) { dlgtest::choose(d, "cmbBaudrate", "19200"); },
                    [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("%01*", 2)); });
                ASSERT_EQ(r.boxes.size(), 1) << shown(r.boxes).toStdString();
                if (resetInForce) {
                    EXPECT_EQ(r.baudInForce, 19200);
                    EXPECT_TRUE(r.boxes.first().startsWith(dlgtest::kSuccess)) << shown(r.boxes).toStdString();
                    EXPECT_EQ(r.row.value(3), "19200") << shown(r.commands).toStdString();
                } else {
                    EXPECT_EQ(r.baudInForce, 9600);
                    EXPECT_EQ(r.boxes.first(), "The module did not take the setting, please try again!");
                    EXPECT_EQ(r.row.value(3), "9600");
                }
                EXPECT_EQ(r.row.value(0), "1[1]");
                // The row names where the module answers.
                EXPECT_TRUE(r.reached);
                EXPECT_TRUE(r.nextBoxes.isEmpty()) << shown(r.nextBoxes).toStdString();
            }
        }
    }
}

}  // namespace afterreset

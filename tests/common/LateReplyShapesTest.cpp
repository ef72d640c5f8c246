// A reply that comes between two and three limits late is still not the
// next command's, when the two replies have the same shape: the high alarm
// limit is not the low one, the burn-out switch is not the protocol, output
// 0's value is not output 1's.  The late reply comes inside the next
// command's read whatever the machine's load (counted in the dialog's own
// exchanges, not on a clock), with the checksum off and on.
#include "dialogs/output/AnalogOutputDialog.h"
#include "sim/AlarmModule.h"
#include "sim/OutputModule.h"
#include "sim/PerChannelModule.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

using shapeflow::Flow;

namespace {

// Extend Control; once `ready` holds (the status loop has run), `act` runs
// and Close extend ends the loop.
void inPanel(Flow& f, const std::function<bool()>& ready, const std::function<void()>& act)
{
    dlgtest::clickLooping(*f.dlg, dlgtest::child<QPushButton>(*f.dlg, "cmdControl"),
                          {{ready,
                            [&] {
                                act();
                                dlgtest::click(*f.dlg, "cmdextralexit");
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
}

// Ready once the loop has polled (a "#" read after the opening).
std::function<bool()> polled(Flow& f)
{
    const qsizetype opening = f.sim.port().transcript().size();
    return [&f, opening] {
        const QStringList sent = f.commands().mid(opening);
        return std::any_of(sent.begin(), sent.end(), [](const QString& c) { return c.startsWith('#'); });
    };
}

TEST(LateReplyShapes, AHighLimitLateByTwoLimitsIsNotTheLowLimit)
{
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(shapeflow::checksumName(checksum));
        Flow f("6412", checksum, {}, [](sim::Module& m) {
            auto& a = dynamic_cast<sim::AlarmModule&>(m);
            a.setHighLimit("+05.000");
            a.setLowLimit("-03.000");
        });
        foreigntest::LateIntoNextRead late(*f.module, "@01RH");
        ASSERT_TRUE(f.open());
        QStringList low, sent;
        inPanel(f, polled(f), [&] {
            low = {dlgtest::textOf(*f.dlg, "cmbLow"), dlgtest::textOf(*f.dlg, "txtLowAlarm")};
            const qsizetype before = f.sim.port().transcript().size();
            dlgtest::click(*f.dlg, "cmdLowalarmSet");
            sent = f.commands().mid(before);
        });
        EXPECT_TRUE(late.came());
        EXPECT_NE(low, (QStringList{"+", "05.000"}));
        EXPECT_FALSE(sent.contains("@01LO+05.000")) << sent.join(' ').toStdString();
        EXPECT_EQ(dynamic_cast<sim::AlarmModule&>(*f.module).lowLimit(), "-03.000");
    }
}

TEST(LateReplyShapes, ABurnoutSwitchLateByTwoLimitsIsNotTheProtocol)
{
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(shapeflow::checksumName(checksum));
        Flow f("6418BM", checksum, {}, [](sim::Module& m) { dynamic_cast<sim::PerChannelModule&>(m).setBurnout(true); });
        foreigntest::LateIntoNextRead late(*f.module, "~01BO");
        ASSERT_TRUE(f.open());
        const QString list = shapeflow::controlState(*f.dlg, "cmbProtocol");
        f.setting();
        EXPECT_TRUE(late.came());
        EXPECT_FALSE(list.startsWith("cmbProtocol=Modbus")) << list.toStdString();
        EXPECT_FALSE(f.commands().contains("$01P1")) << f.commands().join(' ').toStdString();
        EXPECT_EQ(f.module->protocol(), 0);
    }
}

TEST(LateReplyShapes, OutputZerosValueLateByTwoLimitsIsNotOutputOnes)
{
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(shapeflow::checksumName(checksum));
        Flow f("6424", checksum, {}, [](sim::Module& m) {
            auto& o = dynamic_cast<sim::OutputModule&>(m);
            o.setOutput(0, 8.0);
            o.setOutput(1, 2.0);
        });
        foreigntest::LateIntoNextRead late(*f.module, "$0160");
        ASSERT_TRUE(f.open());
        QString send1;
        int slider1 = -1;
        QStringList keyed;
        auto* output = dynamic_cast<zr::AnalogOutputDialog*>(f.dlg.get());
        ASSERT_NE(output, nullptr);
        inPanel(f, [output] { return output->pollPasses() >= 1; }, [&] {
            send1 = dlgtest::textOf(*f.dlg, "lblSend(1)");
            auto* s = dlgtest::child<QSlider>(*f.dlg, "Slider(1)");
            slider1 = s->value();
            const qsizetype before = f.sim.port().transcript().size();
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Right);
            // The step's write leaves from the event queue: the check waits
            // until it has gone out and been answered (or none was asked for).
            dlgtest::pumpUntil([&] { return !f.dlg->isBusy() && !output->outputWritePending(); });
            keyed = f.commands().mid(before);
        });
        EXPECT_TRUE(late.came());
        EXPECT_NE(send1, "+08.000");
        EXPECT_NE(slider1, 8);
        EXPECT_FALSE(keyed.contains("#011+09.000")) << keyed.join(' ').toStdString();
        EXPECT_DOUBLE_EQ(dynamic_cast<sim::OutputModule&>(*f.module).output(0), 8.0);
    }
}

}  // namespace

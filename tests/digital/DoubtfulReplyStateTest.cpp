// Another module's acknowledgement ("!02", "!0200", "!0A") reaches the line
// before the digital state: it has the form of a state without its filler,
// but it is not this module's.  The output lamps show the module's own
// outputs, and a click on DO3 writes what the module's outputs really are
// with DO3 turned on.  Checksum off and on.
#include "tests/support/DiLoopBench.h"

#include "dialogs/digital/DIOsetup.h"
#include "sim/DigitalModule.h"
#include "sim/LineFaults.h"
#include "tests/support/ForeignReplyFixtures.h"

namespace {

struct StateBench : dlgtest::DiLoopBench<zr::DIOsetup, sim::DigitalModule> {
    sim::DigitalModule& add(const QString& model, bool checksum)
    {
        sim::DigitalModule& m = addModule(sim::ModuleSetup{model, 1, 9600, checksum, 0});
        m.setInputs(0x00);
        return m;
    }
};

struct StateSeen {
    QString lamps;      // the output lamps after the first pass, lamp 0 first
    QStringList click;  // what the click on DO3 sent, state reads left out
};

// The module's outputs at `outputs`; another module's `foreign` frame comes
// before its first state reply when given.  Extend Control, then, after
// the first pass, a click on DO3.
StateSeen clickDo3(const QString& model, bool checksum, int outputs, const QString& foreign)
{
    StateBench b;
    sim::DigitalModule& m = b.add(model, checksum);
    m.setOutputState(outputs);
    if (!foreign.isEmpty())
        m.addReplyFault(sim::ReplyFault::foreignFirst("$016", foreign));
    b.open();
    StateSeen seen;
    b.extend({[&] {
        seen.lamps = b.lamps("imgDOled", m.outputs());
        b.sim.port().clearTranscript();
        b.clickLamp(3);
        seen.click = shapetest::commands(dlgtest::withoutReads(b.transcript()), checksum);
        dlgtest::click(*b.dlg, "cmdextralexit");
    }});
    if (!foreign.isEmpty()) {
        EXPECT_EQ(m.replyFaultsLeft(), 0) << "the state was never read";
    }
    return seen;
}

TEST(DoubtfulReplyState, AnotherModulesAcknowledgementIsNotTheDigitalState)
{
    const struct {
        const char* model;
        int outputs;
        const char* foreign;
    } cases[] = {
        {"6466", 0x44, "!02"},
        {"6444", 0x44, "!0200"},
        {"6468", 0x44, "!0A"},
    };
    for (const auto& c : cases) {
        for (const bool checksum : shapetest::kChecksums) {
            SCOPED_TRACE(QString("%1, %2 first, %3").arg(c.model, c.foreign, shapetest::checksumName(checksum))
                             .toStdString());
            const StateSeen alone = clickDo3(c.model, checksum, c.outputs, {});
            ASSERT_EQ(alone.lamps, dlgtest::bits(c.outputs, alone.lamps.size()));
            // DO2 and DO6 as they were, DO3 on.
            ASSERT_EQ(alone.click, QStringList{"@014C"});
            const StateSeen foreignFirst = clickDo3(c.model, checksum, c.outputs, c.foreign);
            EXPECT_EQ(foreignFirst.lamps, alone.lamps);
            EXPECT_EQ(foreignFirst.click, alone.click);
        }
    }
}

}  // namespace

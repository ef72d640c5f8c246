// A counter module may acknowledge an output write (@AADO..) with ">": the
// lamp clicks then switch the outputs and show them as after "!AA", with the
// checksum on and off.
#include "CounterBench.h"

using namespace countertest;

namespace {

// Each write carries the state of both outputs, not just the clicked one, so the second click
// gives the right value only if the window took the first answer as success.
TEST(CounterShapes, AnOutputWriteAnsweredGreaterSwitchesTheLamp)
{
    for (const bool checksum : {false, true}) {
        for (const bool greater : {false, true}) {
            SCOPED_TRACE(std::string(checksum ? "checksum on" : "checksum off") + (greater ? ", '>'" : ", '!01'"));
            Bench b;
            auto& m = addCounter(b, "6480", 1, checksum);
            sim::ReplyShapes shapes;
            shapes.outputWriteGreater = greater;
            m.setShapes(shapes);
            // Both outputs start off, so the masks come from the clicks alone: DO1 sets bit 1
            // (02), then DO0 adds bit 0 (03).
            m.setOutputs(0);
            auto d = openCounter(b);
            std::vector<Outcome> o;
            QStringList lamps;
            inPanel(b, *d, [&] {
                o.push_back(outcomeOf(b, [&] { clickOn(*d, "imgDO1"); }));
                lamps << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
                o.push_back(outcomeOf(b, [&] { clickOn(*d, "imgDO0"); }));
                lamps << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
            });
            // Two pairs, DO0 before DO1: off, on after the first click, then on, on after the
            // second.
            EXPECT_EQ(lamps, (QStringList{"off", "on", "on", "on"}));
            // Stops here if a click left no outcome, since the lines below index both.
            ASSERT_EQ(o.size(), 2u);
            EXPECT_EQ(o[0].sent, framed({"@01DO02"}, checksum));
            EXPECT_EQ(o[0].boxes, std::vector<Box>{});
            EXPECT_EQ(o[1].sent, framed({"@01DO03"}, checksum));
            EXPECT_EQ(o[1].boxes, std::vector<Box>{});
            // The module's own record must hold exactly these two, so a write repeated after ">"
            // would fail here.
            EXPECT_EQ(m.outputWrites(), (QStringList{"02", "03"}));
            EXPECT_TRUE(b.modals.opened.isEmpty());
        }
    }
}

}  // namespace

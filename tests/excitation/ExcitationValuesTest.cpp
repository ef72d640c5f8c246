// The value rules of the excitation dialogs: the excitation slider's
// position and text.
#include "dialogs/analog/excitation/ExcitationDialog.h"

#include <gtest/gtest.h>

namespace {

// Checks the slider's two conversions: a reading becomes a whole position, where no position
// counts as -1, and a position becomes text again.
TEST(ExcitationValues, SliderPositionAndText)
{
    const struct {
        const char* reading;
        // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4; the range applies after
        // rounding, so -0.4 gives 0 but -0.6 none.
        int position;  // -1 = no position
    } cases[] = {
        {"+05.300", 5}, {"+02.500", 2}, {"+03.500", 4},  {"+00.400", 0}, {"+10.000", 10},
        {"+10.600", -1}, {"-00.600", -1}, {"-00.400", 0}, {"", -1},       {"+05.3", 5},
        {"+0x.000", -1}, {"!01+05", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(zr::excitation::sliderPosition(c.reading).value_or(-1), c.position);
    }
    EXPECT_EQ(zr::excitation::voltageText(0), "+00.000");
    EXPECT_EQ(zr::excitation::voltageText(7), "+07.000");
    EXPECT_EQ(zr::excitation::voltageText(10), "+10.000");
}

}  // namespace

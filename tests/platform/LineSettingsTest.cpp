/*
 * Runs a table of settings texts through LineSettings::parse, checking its verdict on each and the
 * fields stored from accepted ones.
 */
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

using zr::LineSettings;

TEST(LineSettings, ParsesTheSettingsText)
{
    struct Case { const char* text; bool ok; int baud; char parity; int stop; };
    // Parity comes back in lower case: "1200,O,8,1" must give 'o'.
    const Case cases[] = {
        {"9600,n,8,1", true, 9600, 'n', 1},
        {"115200,e,8,2", true, 115200, 'e', 2},
        {"1200,O,8,1", true, 1200, 'o', 1},
        {"9600,n,8", false, 0, 0, 0},
        {"abc,n,8,1", false, 0, 0, 0},
        {"9600,x,8,1", false, 0, 0, 0},
        {"9600,n,8,3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LineSettings s;
        EXPECT_EQ(LineSettings::parse(c.text, &s), c.ok) << c.text;
        // A refused text is judged by the return value alone; the zeros in its row are never
        // compared.
        if (c.ok) {
            EXPECT_EQ(s.baud, c.baud);
            EXPECT_EQ(s.parity, c.parity);
            EXPECT_EQ(s.stopBits, c.stop);
        }
    }
}

// The search lists a module whose ReadProtocol reply is "!AA" and the digit
// or "!AA" and two characters ending in it: the protocol is its last
// character, in the plain and in the checksum pass.
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchShapes, TheProtocolIsTheLastCharacterOfEitherShape)
{
    for (const bool checksum : {false, true}) {
        for (const bool twoCharacters : {false, true}) {
            SCOPED_TRACE(std::string(checksum ? "checksum on" : "checksum off") +
                         (twoCharacters ? ", two characters" : ", one character"));
            mwtest::MainWindowSim w;
            sim::ReplyShapes shapes;
            shapes.protocolTwoChars = twoCharacters;
            sim::Module& ascii = w.sim.add("6444M", 1, 9600, checksum);
            ascii.setShapes(shapes);
            sim::Module& modbus = w.sim.add("6444M", 2, 9600, checksum);
            modbus.setShapes(shapes);
            modbus.setProtocol(1);  // stored: reported, not yet in force
            w.useSettings(20, checksum);
            w.search("1", "2");
            const QString checksumText = checksum ? "Enable" : "Disable";
            EXPECT_EQ(w.row(1).mid(0, 6), (QStringList{"1[1]", "6444M", "ASCII", "9600", checksumText, "n,8,1"}));
            EXPECT_EQ(w.row(2).mid(0, 6), (QStringList{"2[2]", "6444M", "Modbus", "9600", checksumText, "n,8,1"}));
            EXPECT_TRUE(w.messages.boxes.empty());
        }
    }
}

}  // namespace

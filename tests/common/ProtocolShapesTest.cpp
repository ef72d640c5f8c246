// ReadProtocol may be answered "!AA" and the digit, or "!AA" and two
// characters ending in it ("!0101" for Modbus, "!0100" for ASCII): the
// protocol digit is the last character.  Every dialog that reads the protocol
// shows the module's protocol either way, and its Setting with nothing
// changed sends the same frames and tells the user the same.
#include "tests/support/ShapeFlows.h"

#include <tuple>

using shapeflow::Flow;
using shapeflow::Seen;

namespace {

const sim::ReplyShapes kTwoCharacters = shapeflow::shapeOf(&sim::ReplyShapes::protocolTwoChars);

// The activation (the protocol list as it then stands) and the unchanged
// Setting of a module whose stored protocol is `digit`.
Seen unchangedSetting(const QString& model, bool checksum, int digit, const sim::ReplyShapes& shapes,
                      int* protocolAfter)
{
    Flow f(model, checksum, shapes, [&](sim::Module& m) { m.setProtocol(digit); });
    EXPECT_TRUE(f.open()) << model.toStdString();
    if (!f.dlg)
        return {};
    const QString list = shapeflow::controlState(*f.dlg, "cmbProtocol");
    f.setting();
    Seen s = f.seen();
    s.controls << list;
    *protocolAfter = f.module->protocol();
    return s;
}

// One Modbus-capable model of every dialog that reads the protocol; Modbus
// with the checksum off, ASCII with it on.
class ProtocolShapes : public ::testing::TestWithParam<const char*> {};

TEST_P(ProtocolShapes, AProtocolDigitAfterTwoCharactersIsRead)
{
    const QString model = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        const int digit = checksum ? 0 : 1;
        SCOPED_TRACE(QString("%1, protocol %2, %3").arg(model).arg(digit).arg(shapeflow::checksumName(checksum))
                         .toStdString());
        int oneAfter = -1, twoAfter = -1;
        const Seen one = unchangedSetting(model, checksum, digit, {}, &oneAfter);
        const Seen two = unchangedSetting(model, checksum, digit, kTwoCharacters, &twoAfter);
        EXPECT_EQ(two, one);
        for (const auto& [shape, seen, after] :
             {std::tuple{"one character", one, oneAfter}, std::tuple{"two characters", two, twoAfter}}) {
            SCOPED_TRACE(shape);
            EXPECT_EQ(after, digit);
            EXPECT_TRUE(seen.boxes.value(0).startsWith("You successfully changed the configuration settings!"))
                << seen.boxes.value(0).toStdString();
            // The list shows the module's protocol wherever the dialog has one.
            const QString list = seen.controls.value(0);
            if (list != "cmbProtocol=<none>") {
                EXPECT_EQ(list, QString(digit ? "cmbProtocol=Modbus" : "cmbProtocol=ASCII"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, ProtocolShapes,
                         ::testing::Values("6417M", "6444M", "6455M", "6450HM", "6465HM", "6433M", "6436PM",
                                           "6415M", "6415HM", "6436M", "6419M", "6417HM", "6424M", "6421M",
                                           "6424HM", "6480RM"));

}  // namespace

// A module may acknowledge WriteConfiguration from its new address ("!0A"
// after %010A..): the Setting of every dialog then goes exactly as after an
// acknowledgement from the old address: the same frames (the steps after the
// configuration included), the success message, the row at the new address.
#include "tests/support/ShapeFlows.h"

#include <tuple>

using shapeflow::Flow;
using shapeflow::Seen;

namespace {

const sim::ReplyShapes kNewAddressAck = shapeflow::shapeOf(&sim::ReplyShapes::ackFromNewAddress);

const QString kSuccessReboot =
    QStringLiteral("You successfully changed the configuration settings! Please reboot the module | Note! | information");

// The Setting of address 10 and 19200 baud, INIT grounded, against a module
// that acknowledges in `shapes`.
Seen changeAddressAndBaud(const QString& model, bool checksum, const sim::ReplyShapes& shapes,
                          const QString& companyCode, int* addressAfter)
{
    Flow f(model, checksum, shapes, [&](sim::Module& m) {
        m.setInit(true);
        if (!companyCode.isEmpty())
            m.setCompanyCode(companyCode);
    });
    EXPECT_TRUE(f.open()) << model.toStdString();
    if (!f.dlg)
        return {};
    dlgtest::choose(*f.dlg, "cmbID", "10");
    dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
    f.setting();
    *addressAfter = f.module->address();
    return f.seen();
}

// One model of every dialog with a Setting; the soft-INIT sequences by their
// company code "80..".
struct SettingCase {
    const char* model;
    const char* companyCode;  // "" = the module's own
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.model << (c.companyCode[0] ? " code " : "") << c.companyCode; }

class SettingShapes : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingShapes, AnAcknowledgementFromTheNewAddressIsASuccess)
{
    const SettingCase& c = GetParam();
    for (const bool checksum : shapeflow::kChecksums) {
        SCOPED_TRACE(QString("%1 code %2, %3")
                         .arg(c.model, c.companyCode, shapeflow::checksumName(checksum))
                         .toStdString());
        int oldShapeAddress = -1, newShapeAddress = -1;
        const Seen oldShape = changeAddressAndBaud(c.model, checksum, {}, c.companyCode, &oldShapeAddress);
        const Seen newShape = changeAddressAndBaud(c.model, checksum, kNewAddressAck, c.companyCode, &newShapeAddress);
        EXPECT_EQ(newShape, oldShape);
        for (const auto& [shape, seen, address] :
             {std::tuple{"ack from the old address", oldShape, oldShapeAddress},
              std::tuple{"ack from the new address", newShape, newShapeAddress}}) {
            SCOPED_TRACE(shape);
            // Each dialog words its success in its own way.
            const QString told = seen.boxes.value(0);
            EXPECT_TRUE(told.startsWith("You successfully changed the configuration settings!") &&
                        told.endsWith("| Note! | information"))
                << told.toStdString();
            EXPECT_EQ(seen.row.value(0), QString("10[A]"));
            EXPECT_EQ(address, 10);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialog, SettingShapes,
    ::testing::Values(SettingCase{"6050", ""}, SettingCase{"6411", ""}, SettingCase{"6417", ""},
                      SettingCase{"6417M", ""}, SettingCase{"6417H", ""}, SettingCase{"6419", ""},
                      SettingCase{"6433", ""}, SettingCase{"6433P", ""}, SettingCase{"6436M", ""},
                      SettingCase{"6436H", ""}, SettingCase{"6412", ""}, SettingCase{"6414", ""},
                      SettingCase{"6415", ""}, SettingCase{"6415H", ""}, SettingCase{"6416", ""},
                      SettingCase{"6416P", ""}, SettingCase{"6424", ""}, SettingCase{"6421", ""},
                      SettingCase{"6422", ""}, SettingCase{"6424HM", ""}, SettingCase{"6480", ""},
                      SettingCase{"6444", ""}, SettingCase{"6444", "8000"}, SettingCase{"6455", ""},
                      SettingCase{"6450H", ""}, SettingCase{"6465H", ""}),
    [](const ::testing::TestParamInfo<SettingCase>& info) {
        return std::string(info.param.model) + (info.param.companyCode[0] ? std::string("Code") + info.param.companyCode : "");
    });

// The alarm dialog's own example: address 01, configuration !0108060A; the
// user keeps the name, chooses address 10, 19200 baud and "Enable".
TEST(SettingShapesExample, TheAlarmDialogsExampleAnsweredFromTheNewAddress)
{
    for (const bool newAddressAck : {false, true}) {
        SCOPED_TRACE(newAddressAck ? "!0A" : "!01");
        Flow f("6412", false, newAddressAck ? kNewAddressAck : sim::ReplyShapes{}, [](sim::Module& m) {
            m.setTypeCode("08");
            m.setDataFormat(0x0A);
            m.setInit(true);
        });
        ASSERT_TRUE(f.open());
        f.sim.port().clearTranscript();
        dlgtest::choose(*f.dlg, "cmbID", "10");
        dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
        dlgtest::choose(*f.dlg, "cmbChecksum", "Enable");
        f.setting();
        const Seen s = f.seen();
        EXPECT_EQ(s.frames, (QStringList{"9600,n,8,1|~01O6412\r", "9600,n,8,1|%010A08074A\r"}));
        EXPECT_EQ(s.boxes, QStringList{kSuccessReboot});
        EXPECT_EQ(s.row.mid(0, 6), (QStringList{"10[A]", "6412", "ASCII", "19200", "Enable", "n,8,1"}));
        EXPECT_FALSE(s.row.value(6).isEmpty());
        EXPECT_EQ(f.module->address(), 10);
    }
}

}  // namespace

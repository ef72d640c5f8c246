// The configuration panel's Setting of the RTD dialogs: name, protocol and
// configuration (with the parity code as TT on the per-channel models), the
// row rewrite, and the dialog closing in every case.
#include "RtdBench.h"

#include "link/Link.h"

using namespace rtdtest;

namespace {

// Expected in place of kSuccess where INIT is grounded and the baud rate and checksum are changed.
const QString kReboot = "You successfully changed the configuration settings! Please reboot the module";

// The fields up to protocol set the case up; those from sent on are expectations, covering the
// messages, the table row and the state held by the module itself, so a row rewritten without the
// module having changed is caught.
struct SettingCase {
    const char* what;
    QString model;
    bool init;            // INIT terminal grounded
    int address;          // choices on the panel
    QString parity;
    QString baud;
    QString checksum;
    QString protocol;
    QStringList sent;     // at 9600,n,8,1
    QStringList texts;
    QStringList row;      // Address, Protocol, Baudrate, Checksum, Data format
    char parityAfter;
    int protocolAfter;
};

// The configuration frame holds the old address, the new address, TT, baud code and FF. In the
// first case "%010A100600" moves 01 to 0A with TT 10 for even parity, 06 for 9600 and FF 00. A
// refused protocol does not stop it, while a refused configuration leaves even the parity as it
// was.
TEST(RtdSetting, PerChannelSequence)
{
    // Serves both as an expected row and as the mark, tested below, of a case whose row is not
    // rewritten.
    const QStringList untouched = {"1[1]", "ASCII", "9600", "Disable", "n,8,1"};
    const SettingCase cases[] = {
        {"address and parity need no INIT", "6415", false, 10, "Even", "9600", "Disable", "ASCII",
         frames({"~01Ooven", "$01P0", "%010A100600"}), {kSuccess}, {"10[A]", "ASCII", "9600", "Disable", "e,8,1"},
         'e', 0},
        {"protocol refused, the rest taken", "6415M", false, 1, "Odd", "9600", "Disable", "Modbus",
         frames({"~01Ooven", "$01P1", "%0101110600"}), {kProtocolRefused, kSuccess},
         {"1[1]", "ASCII", "9600", "Disable", "o,8,1"}, 'o', 0},
        {"INIT grounded: protocol, baud rate and checksum", "6433PM", true, 1, "None", "19200", "Enable", "Modbus",
         frames({"~01Ooven", "$01P1", "%0101000740"}), {kReboot}, {"1[1]", "Modbus", "19200", "Enable", "n,8,1"},
         'n', 1},
        {"baud rate refused without INIT", "6436P", false, 1, "Even", "19200", "Disable", "ASCII",
         frames({"~01Ooven", "$01P0", "%0101100700"}), {kInitText}, untouched, 'n', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addRtd(b, c.model);
        m.setInit(c.init);
        auto d = openFor(b, true);
        dlgtest::setText(*d, "txtname(0)", "oven");
        // The list index is the address itself, so index 10 goes out as 0A.
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(c.address);
        dlgtest::choose(*d, "cmbParity", c.parity);
        dlgtest::choose(*d, "cmbBaudrate", c.baud);
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        dlgtest::choose(*d, "cmbProtocol", c.protocol);
        dlgtest::click(*d, "cmdset");
        // Compared whole and in order: an extra frame or a swapped pair fails.
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        EXPECT_EQ(b.boxes.texts(), c.texts);
        const QStringList row = rowCells(b, 1);
        EXPECT_EQ((QStringList{row[0], row[2], row[3], row[4], row[5]}), c.row);
        // The comparison is by content, so a case that succeeds must change at least one of the
        // five columns; otherwise the old name would be expected. In the refused case the name
        // frame was sent, yet the row still shows the model.
        EXPECT_EQ(row[1], c.row == untouched ? c.model : "oven");
        EXPECT_EQ(m.parity(), c.parityAfter);
        EXPECT_EQ(m.protocol(), c.protocolAfter);
        EXPECT_TRUE(d->isClosing());
    }
}

// The module is muted only after the dialog has opened, so the protocol has been read and "$01P0"
// is still part of the Setting. All four frames go out in the present format, odd parity, although
// Even was chosen.
TEST(RtdSetting, SilentModuleGetsNothingMoreAndKeepsItsRow)
{
    Bench b;
    auto& m = addRtd(b, "6415", 1, false, 'o');
    auto d = openFor(b, true);
    m.setNoReply(true);
    dlgtest::choose(*d, "cmbParity", "Even");
    dlgtest::click(*d, "cmdset");
    // Neither the name's silence nor the protocol's stops the Setting; the
    // configuration unanswered, the module is looked for once where it is.
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6415", "$01P0", "%0101100600", "$012"}, "9600,o,8,1"));
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    // Even was never confirmed, so the row must go on showing the parity the module was last known
    // to have.
    EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::DataFormat), "o,8,1");
    EXPECT_TRUE(d->isClosing());
}

// The counterpart of the sequence above: if opening the dialog yields no protocol, the Setting
// leaves out the "$01P" write and goes from the name straight to the configuration.
TEST(RtdSetting, WithoutAProtocolReadNoProtocolIsWritten)
{
    Bench b;
    auto& m = addRtd(b, "6433P", 1, false, 'e');
    // The protocol reply "!010" with its carriage return is five bytes long; it is replaced by an
    // empty one, while replies of other lengths pass.
    m.setGarbleWith([](const QByteArray& reply) { return reply.size() == 5 ? QByteArray() : reply; });
    auto d = openFor(b, true);
    m.setGarbleWith({});
    // Set after opening and unlike the ASCII the module runs, so a row rewritten from the protocol
    // list would show up.
    b.sim.host.rows().setCell(1, zr::ResultRows::Protocol, "Modbus");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6433P", "%0101100600"}, "9600,e,8,1"));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    // The row keeps the protocol it showed.
    EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Protocol), "Modbus");
    EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::DataFormat), "e,8,1");
}

// On this model TT carries the input type instead of the parity: "%010A830700" keeps type 83 while
// changing the address to 0A and the baud rate to 19200, and its FF of 00 drops the checksum.
TEST(RtdSetting, SingleRangeKeepsItsTypeAndFramesByThePresentChecksum)
{
    // The module still expects the checksum while it is told to drop it.
    Bench b;
    auto& m = addRtd(b, "6433", 1, true);
    m.setTypeCode("83");
    m.setInit(true);
    auto d = openFor(b, true);
    child<QComboBox>(*d, "cmbID")->setCurrentIndex(10);
    dlgtest::choose(*d, "cmbBaudrate", "19200");
    dlgtest::choose(*d, "cmbChecksum", "Disable");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(),
              frames({zr::AddChecksum("~01O6433"), zr::AddChecksum("$01P0"), zr::AddChecksum("%010A830700")}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kReboot});
    const QStringList row = rowCells(b, 1);
    EXPECT_EQ((QStringList{row[0], row[3], row[4], row[5]}), (QStringList{"10[A]", "19200", "Disable", "n,8,1"}));
    EXPECT_EQ(m.address(), 10);
    EXPECT_EQ(m.typeCode(), "83");
    EXPECT_FALSE(m.checksum());
}

}  // namespace

// The configuration panel's Setting of the H-line RTD dialogs: the long
// sequence (name, Modbus data format, soft INIT, protocol, configuration,
// reboot) and the 6436H's short one; the messages, the row rewrite and the
// module's state afterwards.
#include "RtdHBench.h"

#include "catalogue/Catalogue.h"
#include "link/Link.h"

using namespace rtdhtest;

namespace {

// One run of the Setting: setup alters the simulated module before the dialog opens, choose works
// the opened dialog, and the lists after them are what the click must leave behind. sent is
// compared whole, so a missing, extra or reordered frame fails the case.
struct SettingCase {
    const char* what;
    QString model;
    int address;
    char parity;
    std::function<void(sim::RtdHModule&)> setup;
    std::function<void(QWidget&)> choose;
    QStringList sent;
    QStringList texts;
    // Description, the last cell, is left out here and checked separately.
    QStringList row;  // Address, Name, Protocol, Baudrate, Checksum, Data format
};

// Sets just the name; the other controls stay as the dialog opened them.
void fillDefaults(QWidget& d, const QString& name)
{
    dlgtest::setText(d, "txtname(0)", name);
}

TEST(RtdHSetting, LongAndShortSequences)
{
    // Passed to frames for the cases whose module starts with even parity.
    const QString settings = "9600,e,8,1";
    const SettingCase cases[] = {
        {"6415H, nothing but the name", "6415H", 5, 'n', [](sim::RtdHModule&) {},
         [](QWidget& d) { fillDefaults(d, "ABC"); },
         frames({"~05OABC", "~05M0", "~05T20", "~05I", "$05P0", "%0505000600", "~05RB"}), {kSuccess},
         {"5[5]", "ABC", "ASCII", "9600", "Disable", "n,8,1"}},
        {"6415HM: soft INIT takes protocol, baud rate and checksum", "6415HM", 1, 'e', [](sim::RtdHModule&) {},
         [](QWidget& d) {
             fillDefaults(d, "oven");
             dlgtest::choose(d, "cmbProtocol", "Modbus");
             dlgtest::choose(d, "cmbModbusformat", "2's complement");
             dlgtest::choose(d, "cmbBaudrate", "19200");
             dlgtest::choose(d, "cmbChecksum", "Enable");
             // Checksum, rejection and data format share the last byte of the configuration: C3
             // with these three choices, 00 where they are left alone.
             dlgtest::choose(d, "cmbRejection", "50Hz");
             dlgtest::choose(d, "cmbDATAFORMAT", "Ohms");
         },
         frames({"~01Ooven", "~01M1", "~01T20", "~01I", "$01P1", "%01010007C3", "~01RB"}, settings), {kRebootH},
         {"1[1]", "oven", "Modbus", "19200", "Enable", "n,8,1"}},
        {"6415H refuses Modbus: reported, the rest goes on", "6415H", 1, 'n', [](sim::RtdHModule&) {},
         [](QWidget& d) {
             fillDefaults(d, "oven");
             dlgtest::choose(d, "cmbProtocol", "Modbus");
             // The configuration still goes to the old address and carries the new one,
             // "%010A000600", while the reboot goes to the new one, "~0ARB". The refused Modbus
             // leaves the row at ASCII.
             child<QComboBox>(d, "cmbID")->setCurrentIndex(10);
         },
         frames({"~01Ooven", "~01M0", "~01T20", "~01I", "$01P1", "%010A000600", "~0ARB"}),
         {kProtocolRefused, kSuccess}, {"10[A]", "oven", "ASCII", "9600", "Disable", "n,8,1"}},
        {"without soft INIT the baud rate is refused", "6415H", 1, 'n',
         [](sim::RtdHModule& m) { m.setCompanyCode("0000"); },
         [](QWidget& d) {
             fillDefaults(d, "oven");
             // The new rate changes 06 to 07 in the configuration. As that is refused, no RB
             // follows, and the row keeps its old name although the name command went out first.
             dlgtest::choose(d, "cmbBaudrate", "19200");
         },
         frames({"~01Ooven", "~01M0", "~01T20", "~01I", "$01P0", "%0101000700"}), {kInitText},
         {"1[1]", "6415H", "ASCII", "9600", "Disable", "n,8,1"}},
        {"6436M sends the chosen input range and keeps its parity", "6436M", 1, 'e',
         [](sim::RtdHModule& m) { m.setTypeCode("83"); },
         [](QWidget& d) {
             fillDefaults(d, "oven");
             // The module was set up with type code 83; the range chosen here goes out as 20 in
             // the configuration.
             dlgtest::choose(d, "cmbRANGE", "Pt100/0.00385 +/-100" + kDegC);
         },
         frames({"~01Ooven", "~01M0", "~01T20", "~01I", "$01P0", "%0101200600", "~01RB"}, settings), {kSuccess},
         {"1[1]", "oven", "ASCII", "9600", "Disable", "e,8,1"}},
        {"6436H: name and configuration with the parity code", "6436H", 10, 'e', [](sim::RtdHModule&) {},
         [](QWidget& d) { fillDefaults(d, "6436H"); }, frames({"~0AO6436H", "%0A0A100600"}, settings), {kSuccess},
         {"10[A]", "6436H", "ASCII", "9600", "Disable", "e,8,1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addH(b, c.model, c.address, false, c.parity);
        // Has to come before openFor, so that the dialog opens on the altered module.
        c.setup(m);
        auto d = openFor(b, true);
        c.choose(*d);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        EXPECT_EQ(b.boxes.texts(), c.texts);
        QStringList row = rowCells(b, 1);
        const QString description = row.takeLast();
        EXPECT_EQ(row, c.row);
        // A refused configuration leaves the row as it was, so its description is not compared
        // with the one for the new name.
        if (c.texts.last() != kInitText) {
            EXPECT_EQ(description, zr::ModelDescription("!01" + c.row[1]));
        }
        // The dialog closes after a refusal too.
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(RtdHSetting, ModuleStateAfterTheSoftInit)
{
    Bench b;
    // Starts with even parity, so that the 'n' at the end proves a change.
    auto& m = addH(b, "6415HM", 1, false, 'e');
    auto d = openFor(b, true);
    dlgtest::setText(*d, "txtname(0)", "oven");
    dlgtest::choose(*d, "cmbProtocol", "Modbus");
    dlgtest::choose(*d, "cmbModbusformat", "2's complement");
    dlgtest::choose(*d, "cmbBaudrate", "19200");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(m.name(), "oven");
    EXPECT_EQ(m.modbusFormat(), 1);
    EXPECT_EQ(m.protocol(), 1);
    EXPECT_EQ(m.baud(), 19200);
    EXPECT_EQ(m.parity(), 'n');  // TT "00": no parity
}

TEST(RtdHSetting, ChecksumFramesEveryCommandAndSilenceGetsNoReset)
{
    {
        Bench b;
        addH(b, "6415H", 1, true);
        auto d = openFor(b, true);
        dlgtest::choose(*d, "cmbChecksum", "Disable");
        dlgtest::click(*d, "cmdset");
        QStringList sent;
        // Choosing Disable does not take effect within the sequence: the checksum is still on all
        // seven frames, the final RB included.
        for (const char* t : {"~01O6415H", "~01M0", "~01T20", "~01I", "$01P0", "%0101000600", "~01RB"})
            sent << zr::AddChecksum(t);
        EXPECT_EQ(b.sim.port().transcript(), frames(sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{kRebootH});
    }
    {
        Bench b;
        auto& m = addH(b, "6415H");
        auto d = openFor(b, true);
        // Silenced after opening, so the dialog has already loaded its controls and the click gets
        // as far as sending.
        m.setNoReply(true);
        dlgtest::click(*d, "cmdset");
        // The replies before the configuration's are never examined; without
        // its acknowledgement, and nothing answering where the module is, no
        // RB goes out.
        EXPECT_EQ(b.sim.port().transcript(),
                  frames({"~01O6415H", "~01M0", "~01T20", "~01I", "$01P0", "%0101000600", "$012"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_EQ(rowCells(b, 1).value(1), "6415H");
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(RtdHSetting, UnchosenListRefusesBeforeSending)
{
    Bench b;
    auto& m = addH(b, "6415H");
    m.setDataFormat(0x05);  // a data format the list does not hold: no choice made
    auto d = openFor(b, true);
    dlgtest::click(*d, "cmdset");
    // The choices are checked ahead of the first command, so the module is not left half
    // configured, and the dialog stays open for the missing choice.
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
    EXPECT_EQ(b.boxes.texts().size(), 1);
    EXPECT_FALSE(d->isClosing());
}

}  // namespace

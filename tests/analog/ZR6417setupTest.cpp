// The Modbus analog input dialog: protocol on the configuration panel, the
// long setting sequence, and the 6417 panel with the mode rule.
#include "AnalogBench.h"

#include "link/Link.h"

using namespace analogtest;

namespace {

// Expected when the Setting changed the protocol. A Setting that leaves the protocol as it was, or
// has it refused while the rest is taken, ends with kDone instead.
const QString kReboot = "You successfully changed the configuration settings!\n\nPlease reboot the module.";
const QString kDone = kSuccess;
// Compared whole with the box text, so the two blanks at the end count.
const QString kProtocolRefused = "Sorry! To change the protocol, You should be INIT to GND first!  ";
const QString kInit = kInitText;

// The 6417FM panel has the protocol list and the longer checksum label, but no LED option.
TEST(ZR6417setup, ShowsTheProtocolRow)
{
    Bench b;
    b.add("6417FM");
    auto d = b.open<zr::ZR6417setup>();
    // isHidden looks at the widget's own flag, so the check does not depend on the dialog being on
    // the screen.
    EXPECT_FALSE(child<QComboBox>(*d, "cmbProtocol")->isHidden());
    EXPECT_EQ(child<QComboBox>(*d, "cmbProtocol")->currentText(), "ASCII");
    EXPECT_EQ(child<QLabel>(*d, "Label1(4)")->text(), "Module's Checksum(CRC):");
    EXPECT_EQ(d->findChild<QRadioButton*>("optLed(1)"), nullptr);
    EXPECT_EQ(d->windowTitle(), "6417FM  configuration");
}

// One Setting with Modbus chosen: how the module stands before it, what is entered, and what the
// port, the boxes, row 1 and the module must show afterwards.
struct SequenceCase {
    const char* what;
    QString companyCode;  // "8017" takes the soft INIT
    bool init;            // INIT terminal grounded
    int newAddress;
    QString newBaud;
    QStringList sent;
    QStringList texts;
    QString rowAddress, rowProtocol, rowBaud;
    // 1 goes with "Modbus" in the row, 0 with "ASCII".
    int protocolAfter;
};

// The first five frames go out in every case, in the same order; the module's answers decide the
// boxes and whether the reset (RB) follows. In "%011F080600" 01 is the old address, 1F the new one
// (31), 08 the type code, 06 the code of 9600 and 00 the format. Once that is accepted the module
// listens at 1F, so the reset is "~1FRB"; with the address unchanged it is "~01RB".
TEST(ZR6417setup, LongSettingSequence)
{
    const SequenceCase cases[] = {
        {"soft INIT: protocol and address change", "8017", false, 31, "9600",
         frames({"~01Opump", "~01T20", "~01I", "$01P1", "%011F080600", "~1FRB"}),
         {kReboot}, "31[1F]", "Modbus", "9600", 1},
        {"no INIT: protocol refused, the rest taken", "0000", false, 1, "9600",
         frames({"~01Opump", "~01T20", "~01I", "$01P1", "%0101080600", "~01RB"}),
         {kProtocolRefused, kDone}, "1[1]", "ASCII", "9600", 0},
        {"no INIT: baud rate refused as well, so no reset", "0000", false, 1, "19200",
         frames({"~01Opump", "~01T20", "~01I", "$01P1", "%0101080700"}),
         {kProtocolRefused, kInit}, "1[1]", "ASCII", "9600", 0},
        {"INIT grounded: everything taken", "0000", true, 1, "19200",
         frames({"~01Opump", "~01T20", "~01I", "$01P1", "%0101080700", "~01RB"}),
         {kReboot}, "1[1]", "Modbus", "19200", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = b.add("6417M");
        m.setCompanyCode(c.companyCode);
        m.setInit(c.init);
        auto d = b.open<zr::ZR6417setup>(true);
        child<QLineEdit>(*d, "txtname(0)")->setText("pump");
        // The index in the list is the address itself: 31 gives 1F in the frame.
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(c.newAddress);
        child<QComboBox>(*d, "cmbBaudrate")->setCurrentText(c.newBaud);
        child<QComboBox>(*d, "cmbProtocol")->setCurrentIndex(1);
        child<QPushButton>(*d, "cmdset")->click();
        // The expected lists begin with the name frame, so opening the dialog must leave nothing
        // in the transcript.
        EXPECT_EQ(b.sim.port().transcript(), c.sent);
        EXPECT_EQ(b.boxes.texts(), c.texts);
        const auto& rows = b.sim.host.rows();
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Address), c.rowAddress);
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Protocol), c.rowProtocol);
        EXPECT_EQ(rows.cell(1, zr::ResultRows::Baudrate), c.rowBaud);
        EXPECT_EQ(m.protocol(), c.protocolAfter);
        // Holds for the refusals too: this dialog closes even when neither protocol nor baud rate
        // was taken.
        EXPECT_TRUE(d->isClosing());
    }
}

// Only the address changes, so the box is kDone. The format byte keeps its checksum bit, 40, and
// each of the two frames checked ends in its own sum: the characters of "~1FRB" add up to 189 hex,
// of which 89 is sent.
TEST(ZR6417setup, SequenceWithChecksumAndRbToTheNewAddress)
{
    Bench b;
    auto& m = b.add("6417M", 1, true);
    m.setCompanyCode("8017");
    auto d = b.open<zr::ZR6417setup>(true);
    child<QComboBox>(*d, "cmbID")->setCurrentIndex(31);
    child<QPushButton>(*d, "cmdset")->click();
    const QStringList t = b.sim.port().transcript();
    // Stops the test here when frames are missing, since t[4] and t[5] are read next.
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[4], frames({zr::AddChecksum("%011F080640")}).value(0));
    EXPECT_EQ(t[5], frames({"~1FRB89"}).value(0));
    EXPECT_EQ(b.boxes.texts(), QStringList{kDone});
}

TEST(ZR6417setup, ProtocolWithoutChoiceOrUnknownChecksumSendsNothing)
{
    Bench b;
    b.add("6417M");
    auto d = b.open<zr::ZR6417setup>(true);
    // -1 leaves the list without a choice. The Setting must notice it before its first frame, and
    // give the exit button back so that the user can go on.
    child<QComboBox>(*d, "cmbProtocol")->setCurrentIndex(-1);
    child<QPushButton>(*d, "cmdset")->click();
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
    EXPECT_EQ(b.boxes.texts(), QStringList{"Sorry! Please choose the protocol first!"});
    EXPECT_FALSE(d->isClosing());
    EXPECT_TRUE(child<QPushButton>(*d, "cmdexit")->isEnabled());
}

TEST(ZR6417setup, ModeRuleAndTheExtendedSetting)
{
    // The 6417M is written in the Normal mode whatever it reports; the
    // 6417FM keeps its mode.
    struct {
        QString model;
        QString mode;
        bool modeEnabled;
        // The format byte is the last pair: A0 keeps the Fast bit 20, while 80 is A0 without it.
        QString written;
    } cases[] = {{"6417M", "Normal", false, "%0101080680"}, {"6417FM", "Fast", true, "%01010806A0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        b.add(c.model).setDataFormat(0xA0);  // 50 Hz, Fast
        auto d = b.open<zr::ZR6417setup>(true);
        QString mode;
        bool enabled = false;
        // The step waits until the reader has made a pass, then notes the mode list before the
        // click that writes the setting and closes the dialog.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             mode = child<QComboBox>(*d, "cmbMode")->currentText();
                             enabled = child<QComboBox>(*d, "cmbMode")->isEnabled();
                             child<QPushButton>(*d, "cmdExtSet")->click();
                         }}});
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(enabled, c.modeEnabled);
        // The reader's frames are filtered out, so the number of passes it made does not matter.
        EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$016", c.written}));
        EXPECT_EQ(b.boxes.texts(), QStringList{kDone});
        EXPECT_TRUE(d->isClosing());
    }
}

}  // namespace

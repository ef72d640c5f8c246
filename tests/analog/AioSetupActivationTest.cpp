// Opening the analog input dialogs and their configuration panel's Setting.
#include "AnalogBench.h"

#include "link/Crc16.h"
#include "link/Link.h"

using namespace analogtest;

namespace {

// Runs AIOsetup against a simulated module and checks both the frames it writes and what the user
// gets to see. A test puts a module on a fresh Bench, opens the dialog, which returns only once
// the first activation has ended, and then compares the port's transcript, the widgets and the
// recorded message boxes. The Setting tests go on to change the panel, click cmdset and look at
// row 1 of the host's results. What has to fail during the activation must be set before open, and
// what has to fail in the Setting after it.
struct ActivationCase {
    QString model;
    bool checksum;
    int protocol;
    QString fixID;
    QString protocolText;  // what the hidden protocol list shows
};

TEST(AioSetupActivation, ReadsEachModelLine)
{
    // The expected fixID is the model's third and fourth digit, so the suffixes F, BL and M must
    // not change it: 6418 and 6418BL both give 18.
    const ActivationCase cases[] = {
        {"6413", false, 0, "13", "ASCII"},   {"6417", false, 0, "17", "ASCII"},
        {"6417F", true, 0, "17", "ASCII"},   {"6418", false, 0, "18", "ASCII"},
        {"6418BL", true, 0, "18", "ASCII"},  {"6419M", false, 1, "19", "Modbus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        // Address 10 differs in decimal and hex, so a mix-up shows: the frames must say 0A, the
        // status label 10[A] and the ID list index 10.
        auto& m = b.add(c.model, 10, c.checksum, c.protocol);
        // A Modbus module answers ASCII once the row click opened its window.
        if (c.protocol == 1)
            b.sim.bus.write(zr::modbusAsciiSwitchFrame(10), {});
        auto d = b.open<zr::AIOsetup>();
        const QString rd = c.checksum ? zr::AddChecksum("$0A2") : "$0A2";
        const QString rp = c.checksum ? zr::AddChecksum("$0AP") : "$0AP";
        // The whole transcript is compared, so the configuration read must come before the
        // protocol read and nothing else may be sent. The Modbus case's switch frame went straight
        // to the bus and is not expected here.
        EXPECT_EQ(b.sim.port().transcript(), frames({rd, rp}));
        EXPECT_EQ(d->windowTitle(), c.model + "  configuration");
        EXPECT_EQ(child<QLabel>(*d, "lblstatus(1)")->text(), "10[A]");
        EXPECT_EQ(child<QComboBox>(*d, "cmbID")->currentIndex(), 10);
        EXPECT_EQ(child<QComboBox>(*d, "cmbChecksum")->currentText(), c.checksum ? "Enable" : "Disable");
        EXPECT_EQ(child<QLabel>(*d, "fixID")->text(), c.fixID);
        EXPECT_EQ(child<QComboBox>(*d, "cmbProtocol")->currentText(), c.protocolText);
        // Nine characters cover "!", the address, type, baud code and format byte. Cutting there
        // drops what follows, so one expectation serves both checksum states; only the format byte
        // differs, 40 with the checksum on and 00 with it off.
        EXPECT_EQ(child<QLabel>(*d, "config")->text().left(9), "!0A" + m.typeCode() + "06" + (c.checksum ? "40" : "00"));
        EXPECT_TRUE(child<QPushButton>(*d, "cmdControl")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(*d, "cmdset")->isEnabled());
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_TRUE(d->isVisible());
    }
}

TEST(AioSetupActivation, SilentModuleClosesTheDialog)
{
    Bench b;
    b.add("6417").setNoReply(true);
    auto d = b.open<zr::AIOsetup>();
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_EQ(b.boxes.boxes[0].title, "Note!");
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->isClosing());
}

TEST(AioSetupActivation, ProtocolDigitIsTheReplysLastCharacter)
{
    // With the checksum on, the digit stands before the checksum.
    Bench b;
    auto& m = b.add("6417", 1, true);
    // Set after the module was added with protocol 0, so it reports digit 1 without the switch
    // frame that the Modbus case above needs.
    m.setProtocol(1);
    auto d = b.open<zr::AIOsetup>();
    EXPECT_EQ(child<QComboBox>(*d, "cmbProtocol")->currentText(), "Modbus");
    EXPECT_EQ(child<QLabel>(*d, "lblProtocol")->text(), "1");
}

// ---------------------------------------------------------------------------
// The configuration panel's Setting

TEST(AioSetupSetting, AcceptedRewritesTheRowAndCloses)
{
    Bench b;
    b.add("6417", 1);
    auto d = b.open<zr::AIOsetup>(true);
    child<QLineEdit>(*d, "txtname(0)")->setText("6417");
    child<QComboBox>(*d, "cmbID")->setCurrentIndex(10);
    child<QPushButton>(*d, "cmdset")->click();
    // The name goes out first, then the configuration, still sent to the old address: %01
    // addresses the module, 0A is its new address, 08 the type, 06 the baud code for 9600 and 00
    // the format byte.
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6417", "%010A080600"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{"You successfully changed the configuration settings!"});
    const auto& rows = b.sim.host.rows();
    EXPECT_EQ(rows.cell(1, zr::ResultRows::Address), "10[A]");
    EXPECT_EQ(rows.cell(1, zr::ResultRows::Protocol), "ASCII");
    EXPECT_EQ(rows.cell(1, zr::ResultRows::Checksum), "Disable");
    EXPECT_EQ(rows.cell(1, zr::ResultRows::DataFormat), "n,8,1");
    EXPECT_FALSE(rows.cell(1, zr::ResultRows::Description).isEmpty());
    EXPECT_TRUE(d->isClosing());
}

TEST(AioSetupSetting, ChecksumChoiceGoesIntoBitSixOnly)
{
    // The module's present state frames the commands; the choice asks for a reboot.
    Bench b;
    auto& m = b.add("6417", 1);
    m.setInit(true);
    auto d = b.open<zr::AIOsetup>(true);
    child<QComboBox>(*d, "cmbChecksum")->setCurrentIndex(1);
    child<QPushButton>(*d, "cmdset")->click();
    // Choosing Enable turns format byte 00 into 40, which is bit 6 alone. Neither frame carries a
    // checksum, because the module still runs without one.
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6417", "%0101080640"}));
    EXPECT_EQ(b.boxes.texts(),
              QStringList{"You successfully changed the configuration settings! Please reboot the module"});
    EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Checksum), "Enable");
}

TEST(AioSetupSetting, RefusedOrUnansweredLeavesTheRow)
{
    for (const auto& c : kRefusals) {
        Bench b;
        auto& m = b.add("6417", 1);
        auto d = b.open<zr::AIOsetup>();
        // Silenced only after open: a module silent from the start would close the dialog during
        // the activation, before the Setting could be clicked.
        m.setNoReply(c.silent);
        // A new baud rate without INIT is refused.
        child<QComboBox>(*d, "cmbBaudrate")->setCurrentText("19200");
        child<QLineEdit>(*d, "txtname(0)")->setText("pump");
        b.sim.port().clearTranscript();
        child<QPushButton>(*d, "cmdset")->click();
        // The name's reply does not stop the Setting.  A configuration left
        // unanswered is read back at the address, where nothing answers.
        const QStringList sent{"~01Opump", "%0101080700"};
        // The configuration frame differs from an unchanged one only in the baud code, 07 for
        // 19200 instead of 06.
        EXPECT_EQ(b.sim.port().transcript(), frames(c.silent ? sent + QStringList{"$012"} : sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.text});
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Baudrate), "9600");
        // The name "pump" was sent in both cases, yet the row keeps 6417: the row is rewritten
        // only when the configuration is accepted.
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), "6417");
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(AioSetupSetting, NameWithControlCharacterIsRefused)
{
    Bench b;
    b.add("6417", 1);
    auto d = b.open<zr::AIOsetup>(true);
    // The hex escape ends at "$", which is no hex digit, so the text holds the single character 1
    // followed by what looks like a command of its own.
    child<QLineEdit>(*d, "txtname(0)")->setText("ab\x01$012");
    child<QPushButton>(*d, "cmdset")->click();
    // The refusal comes before the first frame, so neither name nor configuration is sent, and the
    // dialog stays open for a correction.
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
    EXPECT_EQ(b.boxes.boxes.size(), 1u);
    EXPECT_FALSE(d->isClosing());
}

}  // namespace

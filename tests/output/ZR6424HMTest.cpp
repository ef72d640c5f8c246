// The four-output dialog of the 6424H and 6424HM: activation with output
// types and status, the soft-INIT Setting, the Extend panel with power-on and
// safe values, emergency inputs and input lamps, and the timed Setting.
#include "OutputBench.h"

#include "dialogs/digital/LampRow.h"
#include "link/Link.h"

using namespace outtest;

namespace {

// The reads that one poll pass repeats, the four outputs and the inputs, to be left out by
// sentFrames. The address is part of the text, so a module at another address needs a list of its
// own.
const QStringList kPoll = {"$0180", "$0181", "$0182", "$0183", "@01"};

// Reads the lamps in index order, starting at from, so that a whole row can be compared at once.
QList<bool> lamps(QWidget& d, int from, int count)
{
    QList<bool> lit;
    for (int k = from; k < from + count; ++k)
        lit << child<zr::Lamp>(d, QString("imgDIled(%1)").arg(k))->isLit();
    return lit;
}

}  // namespace

TEST(ZR6424HM, ActivationReadsTypesAndStatus)
{
    Bench b;
    auto& m = addOutput(b, "6424HM");
    // A type shows as 3 and the range digit, and the slew as two hex digits: range 1 with slew 10
    // reads "31" and "0A". The channels left alone read "30" and "00".
    m.setRange(0, 1), m.setSlew(0, 10), m.setRange(3, 3);
    m.setEmergency(0, true), m.setEmergency(3, true);  // status 48
    auto d = openFor(b);
    EXPECT_EQ(b.sim.port().transcript(), frames({"$012", "$01P", "$0190", "$0191", "$0192", "$0193", "~010"}));
    EXPECT_EQ(texts(*d, "lbl6424HMtype", 4), (QStringList{"31", "30", "30", "33"}));
    EXPECT_EQ(texts(*d, "lbl6424HMSlew", 4), (QStringList{"0A", "00", "00", "00"}));
    EXPECT_EQ(dlgtest::textOf(*d, "lblEmergency"), "48");
    // Label k shows bit k of the status, lowest first. 0x48 is 0100 1000 in binary, so labels 3
    // and 6 read "1"; these are the bits of the emergency inputs of channels 0 and 3.
    EXPECT_EQ(texts(*d, "lblSS", 8), (QStringList{"0", "0", "0", "1", "0", "0", "1", "0"}));
    EXPECT_EQ(dlgtest::textOf(*d, "lblstatus(4)"), "ASCII");
    EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdexit"));
}

// The reset that ends the soft INIT goes where the module is: at its new
// address once it acknowledged the configuration (from either address), at
// the old one when it refused it.
TEST(ZR6424HM, SettingWithSoftInit)
{
    // Unlike the 6422's text, this one has two carriage returns before its second sentence and
    // ends with a full stop.
    const QString reboot = "You successfully changed the configuration settings!\r\rPlease reboot the module.";
    const struct {
        const char* what;
        bool checksum, fromNewAddress, refuses;
        // Kept plain so that one notation serves both kinds of module; the loop below adds the
        // checksum where the case asks for it.
        QStringList sent;  // without checksum
        QString box;
        QString address;  // the row's after the Setting
    } cases[] = {
        {"acknowledged from the old address", false, false, false,
         {"~01Ovalve", "~01T20", "~01I", "$01P0", "%010A300700", "$0ARS"}, reboot, "10[A]"},
        {"acknowledged from the new address", false, true, false,
         {"~01Ovalve", "~01T20", "~01I", "$01P0", "%010A300700", "$0ARS"}, reboot, "10[A]"},
        {"checksum on", true, false, false, {"~01Ovalve", "~01T20", "~01I", "$01P0", "%010A300740", "$0ARS"}, reboot,
         "10[A]"},
        {"refused: the module stays at the old address", false, false, true,
         {"~01Ovalve", "~01T20", "~01I", "$01P0", "%010A300700", "$01RS"}, kInitText, "1[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        // The module starts with the checksum on in that case, and the dialog keeps it: the
        // configuration ends in 40 instead of 00 although the checksum list is never touched.
        auto& m = addOutput(b, "6424H", 1, c.checksum);
        sim::ReplyShapes shapes;
        shapes.ackFromNewAddress = c.fromNewAddress;
        m.setShapes(shapes);
        if (c.refuses)
            m.setCompanyCode("0000");  // the soft INIT does not take
        auto d = openFor(b, true);
        dlgtest::setText(*d, "txtname(0)", "valve");
        // Index 10 is address 10, written 0A in "%010A300700" and "10[A]" in the row. The 07 in
        // that frame is 19200.
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(10);
        dlgtest::choose(*d, "cmbBaudrate", "19200");
        dlgtest::click(*d, "cmdset");
        QStringList sent;
        for (const QString& f : c.sent)
            sent << (c.checksum ? zr::AddChecksum(f) : f);
        EXPECT_EQ(b.sim.port().transcript(), frames(sent));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.box});
        EXPECT_EQ(rowCells(b, 1).at(0), c.address);
        // The row shows what the dialog believes; this asks the module itself, so that the two
        // cannot drift apart unnoticed.
        EXPECT_EQ(m.address(), c.refuses ? 1 : 10);
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(ZR6424HM, ExtendPanelEmergencyInputsAndLamps)
{
    Bench b;
    auto& m = addOutput(b, "6424HM");
    m.setRange(0, 1), m.setSlew(0, 10);
    m.setRange(2, 3);
    // Half way between two slider positions: the slider rests at -4 while the label keeps
    // "-03.500". Since reading must not write, the module's value stays -3.5 until the slider is
    // moved below.
    m.setOutput(2, -3.5);
    m.setPowerOn(1, 4), m.setSafe(1, 2);
    m.setEmergency(0, true), m.setEmergency(3, true);
    // 0x05 is 0101 in binary, so input lamps 0 and 2 are lit, and 1 and 3 are dark.
    m.setInputs(0x05);
    auto d = openFor(b, true);
    QSlider* s0 = child<QSlider>(*d, "Slider(0)");
    QSlider* s2 = child<QSlider>(*d, "Slider(2)");
    whileDetecting(b, *d, [&] {
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(0)"), "4 ~ 20mA");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbSlew(0)"), "64.0mA/sec");
        EXPECT_EQ((QList<int>{s0->minimum(), s0->maximum()}), (QList<int>{4, 20}));
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(2)"), "-10 ~ +10V");
        EXPECT_EQ((QList<int>{s2->minimum(), s2->maximum(), s2->value()}), (QList<int>{-10, 10, -4}));
        // Channel 0 shows "+00.000" although its range begins at 4: the label holds the value read
        // from the module, not the position of the slider, which cannot go below its minimum.
        EXPECT_EQ(texts(*d, "lblSend", 4), (QStringList{"+00.000", "+00.000", "-03.500", "+00.000"}));
        EXPECT_EQ(texts(*d, "lblMax", 4), (QStringList{"20mA", "20mA", "+10V", "20mA"}));
        EXPECT_EQ(dlgtest::textOf(*d, "lblPoweron(1)"), "+04.000");
        EXPECT_EQ(dlgtest::textOf(*d, "lblSafe(1)"), "+02.000");
        QList<bool> enabled;
        for (int j = 0; j < 4; ++j)
            enabled << child<QRadioButton>(*d, QString("optInputEnable(%1)").arg(j))->isChecked();
        EXPECT_EQ(enabled, (QList<bool>{true, false, false, true}));
        EXPECT_EQ(lamps(*d, 0, 4), (QList<bool>{true, false, true, false}));
        EXPECT_EQ(dlgtest::textOf(*d, "lblMsg"), QStringLiteral("偵測01中…"));
        // Exit is locked while the poll runs and comes back when it has ended, as the last check
        // of this test shows.
        EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdexit"));
        QTest::mouseClick(child<QRadioButton>(*d, "optInputEnable(1)"), Qt::LeftButton);
        // The emergency write must have arrived before the slider moves, or the order of the last
        // two frames would be open. A wait that runs out is noticed further down, where
        // emergency(1) is checked.
        dlgtest::pumpUntil([&] { return m.emergency(1); }, 3000);
        s2->setValue(-7);
        settleWrites(*d);
    });
    // Opening the panel reads the status, then the four outputs, then power-on and safe value
    // channel by channel. The user's two writes follow: "~01811" switches channel 1's emergency
    // input on, and "#012-07.000" sets channel 2 to -7.
    EXPECT_EQ(sentFrames(b, kPoll),
              (QStringList{"~010", "$0160", "$0161", "$0162", "$0163", "$0170", "~0140", "$0171", "~0141", "$0172",
                           "~0142", "$0173", "~0143", "~01811", "#012-07.000"}));
    EXPECT_TRUE(m.emergency(1));
    EXPECT_DOUBLE_EQ(m.output(2), -7);
    EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdexit"));
}

TEST(ZR6424HM, LampDecoding)
{
    struct Case {
        const char* text;
        QList<bool> visible;
    };
    // The order of the cases matters, as they share one dialog. The lower-case "0f" is not taken
    // as a hex digit and leaves the lamps as "05" had set them; the last case leaves them so as
    // well.
    const Case cases[] = {{"0F", {true, true, true, true}}, {"05", {true, false, true, false}},
                          {"0f", {true, false, true, false}}, {"", {true, false, true, false}}};
    Bench b;
    addOutput(b, "6424H");
    zr::ZR6424HMsetup d(b.sim.host);
    for (const auto& c : cases) {
        // Called directly on a dialog that was never activated, so no reply from the module has a
        // part in the result.
        d.CheckDIStatus(c.text);
        EXPECT_EQ(lamps(d, 0, 4), c.visible) << c.text;
    }
    EXPECT_EQ(lamps(d, 4, 4), (QList<bool>{false, false, false, false}));
}

TEST(ZR6424HM, WatchdogTimeoutStatusCharacters)
{
    struct Case {
        int status;
        int questions;
    };
    // The question depends on the 0x04 bit: it is asked with that bit alone and together with
    // 0x08, but not for 0x08 alone, which is the emergency bit of channel 0.
    const Case cases[] = {{0x04, 1}, {0x0C, 1}, {0x08, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Bench b;
        auto& m = addOutput(b, "6424H");
        m.setStatus(c.status);
        auto d = openFor(b, true);
        // Nothing needs doing during the poll; starting it is enough to bring up the question.
        whileDetecting(b, *d, [] {});
        EXPECT_EQ(b.modals.opened.count("msgForm"), c.questions);
    }
}

TEST(ZR6424HM, TimedSettingWritesEveryChannel)
{
    Bench b;
    auto& m = addOutput(b, "6424HM", 10);
    m.setRange(1, 1), m.setSlew(1, 2);
    auto d = openFor(b, true);
    QPushButton* set = child<QPushButton>(*d, "cmdExtSet");
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->pollPasses() >= 1; },
                     [&] {
                         dlgtest::choose(*d, "cmbSlew(1)", "0.25mA/sec");
                         dlgtest::choose(*d, "cmbRANGE(3)", "-5 ~ +5V");
                         QTest::mousePress(set, Qt::LeftButton);
                         QTest::mouseRelease(set, Qt::LeftButton);
                     }}});
    // The loop has returned with the timer still armed and the dialog open. Events must be pumped
    // until the dialog closes, or the frames would be compared too early.
    EXPECT_TRUE(dynamic_cast<zr::ZR6424HMsetup&>(*d).timerArmed());
    EXPECT_TRUE(dlgtest::pumpUntil([&] { return d->isClosing(); }));
    const QStringList poll = {"$0A80", "$0A81", "$0A82", "$0A83", "@0A"};
    const QStringList sent = sentFrames(b, poll);
    // The last four frames are the Setting's; the panel's opening reads come before them. Each
    // carries channel, type and slew: "$0A913102" is channel 1, type 31, slew 02. Channels 0 and 2
    // are written too, though nothing was chosen for them.
    EXPECT_EQ(sent.mid(sent.size() - 4), (QStringList{"$0A903000", "$0A913102", "$0A923000", "$0A933500"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_EQ(m.range(3), 5);
}

TEST(ZR6424HM, ExitOnModbusRowSendsPostSend)
{
    Bench b;
    addOutput(b, "6424HM");
    // Set before the opening, so that the dialog finds a Modbus row. Leaving by Exit then sends
    // one frame although nothing was set.
    b.sim.host.selected.tosetupProtocol = "Modbus";
    auto d = openFor(b, true);
    dlgtest::click(*d, "cmdexit");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~012X041"}));
    EXPECT_TRUE(d->isClosing());
}

// Without a usable ReadProtocol reply the Setting still sends the protocol
// step, once the user has chosen the protocol.
TEST(ZR6424HM, UnreadProtocolIsSentAsChosen)
{
    Bench b;
    // Built by hand instead of through addOutput, because only the scripted module lets a single
    // command go unanswered: "$01P" gets no reply while the others work as usual. It therefore has
    // to be selected here as well.
    auto& m = b.sim.bus.add(
        std::make_unique<simtest::Scripted<sim::OutputModule>>(sim::ModuleSetup{"6424H", 1, 9600, false, 0}));
    m.replies["$01P"] = std::nullopt;
    b.sim.select(m);
    auto d = openFor(b, true);
    EXPECT_EQ(dlgtest::textOf(*d, "cmbProtocol"), "");
    dlgtest::click(*d, "cmdset");
    // The missing protocol is noticed before anything is sent, so not even the name has been
    // written when the box appears.
    EXPECT_EQ(b.sim.port().transcript(), QStringList());
    EXPECT_EQ(b.boxes.texts(), QStringList{"Sorry! Please choose the protocol first!"});
    dlgtest::choose(*d, "cmbProtocol", "ASCII");
    dlgtest::click(*d, "cmdset");
    EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6424H", "~01T20", "~01I", "$01P0", "%0101300600", "$01RS"}));
    EXPECT_EQ(b.boxes.texts().last(), kSuccess);
}

TEST(ZR6424HM, ProtocolRefusedRowKeepsProtocolAndSilentModuleFails)
{
    {
        Bench b;
        addOutput(b, "6424H");
        auto d = openFor(b, true);
        dlgtest::choose(*d, "cmbProtocol", "Modbus");
        dlgtest::click(*d, "cmdset");
        // The refusal of "$01P1" does not stop the Setting: the configuration and the reset still
        // follow, and the second box reports success. Only the row's protocol stays at ASCII.
        EXPECT_EQ(b.sim.port().transcript(), frames({"~01O6424H", "~01T20", "~01I", "$01P1", "%0101300600", "$01RS"}));
        EXPECT_EQ(b.boxes.texts(), (QStringList{"Sorry! To change the protocol, You should be INIT to GND first!  ",
                                                kSuccess}));
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Protocol), "ASCII");
    }
    {
        Bench b;
        auto& m = addOutput(b, "6424HM");
        m.setNoReply(true);
        auto d = openFor(b);
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_TRUE(d->isClosing());
    }
}

// The power-on and safe buttons of the 6424H pause 100 ms after each
// channel's store and its reply; the 6424's send the four stores back to back.
TEST(ZR6424HM, StoreButtonsPauseAfterEachChannel)
{
    struct {
        const char* model;
        QStringList pause;  // after each store
    } models[] = {{"6424HM", {"wait 100"}}, {"6424", {}}};
    struct {
        const char* button;
        const char* store;  // the command, channel digit to follow
    } buttons[] = {{"cmdPoweron", "$014"}, {"cmdSafe", "~015"}};
    for (const auto& c : models) {
        for (const auto& k : buttons) {
            SCOPED_TRACE(QString("%1 %2").arg(c.model, k.button).toStdString());
            Bench b;
            addOutput(b, c.model);
            auto d = openFor(b);
            QStringList log;
            whileDetecting(b, *d, [&] {
                // Made just before the click, so that the log holds the button's frames and waits
                // and none from the opening.
                simtest::FramesAndWaits seen(b.sim.port());
                dlgtest::click(*d, k.button);
                log = seen.log();
            });
            QStringList expected;
            for (int ch = 0; ch < 4; ++ch)
                expected << frames({k.store + QString::number(ch)}) << c.pause;
            EXPECT_EQ(log, expected);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// The dialog of the one-output 6421 line and the four-output 6424 line:
// activation with the protocol read, the configuration panel's Setting with
// its protocol step, and the Extend panel of both branches.
#include "OutputBench.h"

#include "dialogs/common/Watchdogform.h"

using namespace outtest;

namespace {

const QString k6424Reboot = "You successfully changed the configuration settings! Please reboot the module";
// The two spaces at the end belong to the text; the box is compared as a whole.
const QString kProtocolRefused = "Sorry! To change the protocol, You should be INIT to GND first!  ";

}  // namespace

TEST(ZR6424, ActivationReadsConfigurationAndProtocol)
{
    struct Case {
        const char* model;
        bool silentProtocol;
        // Here -1 means that no entry is chosen, which is what a protocol read without a reply
        // leaves behind; the list is then disabled as well.
        int protocol;  // the protocol list's entry
        bool protocolEnabled;
    };
    const Case cases[] = {{"6421", false, 0, true}, {"6424M", true, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench b;
        auto& m = addOutput(b, c.model);
        // Lets through only the reply that begins with "!0130", the configuration's, and empties
        // the others. The activation thus gets past "$012" and misses just the protocol, which
        // must neither raise a box nor end it.
        if (c.silentProtocol)
            m.setGarbleWith([](const QByteArray& r) { return r.startsWith("!0130") ? r : QByteArray(); });
        auto d = openFor(b);
        EXPECT_EQ(b.sim.port().transcript(), frames({"$012", "$01P"}));
        EXPECT_EQ(child<QComboBox>(*d, "cmbProtocol")->currentIndex(), c.protocol);
        EXPECT_EQ(dlgtest::isEnabled(*d, "cmbProtocol"), c.protocolEnabled);
        EXPECT_TRUE(b.boxes.texts().isEmpty());
    }
}

TEST(ZR6424, SettingWithProtocolStep)
{
    struct Case {
        const char* what;
        const char* model;
        bool init;
        QString protocol, checksum;
        // Row holds what the results table must show afterwards: a refused protocol or checksum
        // leaves the old entry there.
        QStringList sent, texts, row;  // row: Protocol, Checksum
    };
    // The protocol and the configuration are answered separately. A refused protocol gives its own
    // box and the configuration is sent all the same, so the first case shows two boxes. In the
    // third, ASCII is accepted without INIT but the checksum change is not.
    const Case cases[] = {
        {"protocol refused, configuration taken", "6424", false, "Modbus", "Disable",
         {"~01Opump", "$01P1", "%010130060D"}, {kProtocolRefused, kSuccess}, {"ASCII", "Disable"}},
        {"checksum on with INIT", "6421M", true, "Modbus", "Enable",
         {"~01Opump", "$01P1", "%010130064D"}, {k6424Reboot}, {"Modbus", "Enable"}},
        {"checksum refused without INIT", "6421", false, "ASCII", "Enable",
         {"~01Opump", "$01P0", "%010130064D"}, {kInitText}, {"ASCII", "Disable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addOutput(b, c.model);
        // These bits must come back unchanged in the configuration: 0x0D ends the frame as 0D, and
        // as 4D once the checksum bit 0x40 is added.
        m.setDataFormat(0x0D);
        m.setInit(c.init);
        auto d = openFor(b, true);
        dlgtest::setText(*d, "txtname(0)", "pump");
        dlgtest::choose(*d, "cmbProtocol", c.protocol);
        dlgtest::choose(*d, "cmbChecksum", c.checksum);
        dlgtest::click(*d, "cmdset");
        EXPECT_EQ(b.sim.port().transcript(), frames(c.sent));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        EXPECT_EQ((QStringList{b.sim.host.rows().cell(1, zr::ResultRows::Protocol),
                               b.sim.host.rows().cell(1, zr::ResultRows::Checksum)}),
                  c.row);
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(ZR6424, FourOutputPanel)
{
    Bench b;
    auto& m = addOutput(b, "6424", 10);
    m.setTypeCode("33");         // -10 ~ 10V
    // The slew lies above the two format bits: 0x24 shifted right by two is 9, shown as
    // "16.0V/sec". As format 2 is not offered, the Setting writes it back as 0 and keeps the slew,
    // which makes the 24 at the end of "%0A0A330624".
    m.setDataFormat(0x24 | 0x02);  // slew 9, format 2 (not offered)
    m.setOutput(3, -3.5);
    auto d = openFor(b, true);
    QSlider* s3 = child<QSlider>(*d, "Slider(3)");
    whileDetecting(b, *d, [&] {
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE"), "-10 ~ 10V");
        // A voltage range offers 16 slews; the current range of the one-output panel below offers
        // 15.
        EXPECT_EQ(child<QComboBox>(*d, "cmbSlew")->count(), 16);
        EXPECT_EQ(dlgtest::textOf(*d, "cmbSlew"), "16.0V/sec");
        EXPECT_EQ(child<QComboBox>(*d, "cmbDATAFORMAT")->count(), 1);
        EXPECT_FALSE(dlgtest::isEnabled(*d, "cmbDATAFORMAT"));
        EXPECT_EQ((QList<int>{s3->minimum(), s3->maximum(), s3->value()}), (QList<int>{-10, 10, -4}));
        EXPECT_EQ(dlgtest::textOf(*d, "lblSend(3)"), "-03.500");
        EXPECT_EQ(texts(*d, "lblMin", 4), QStringList(4, "-10V"));
        // Two sliders are moved before the writes are awaited. Both must go out, in the order of
        // the moves: channel 3 first, then channel 0.
        s3->setValue(-5);
        child<QSlider>(*d, "Slider(0)")->setValue(7);
        settleWrites(*d);
        // Clicked after the writes have settled, since the store keeps the present outputs:
        // safe(3) is -5 because the slider's value has already arrived.
        dlgtest::click(*d, "cmdSafe");
        dlgtest::click(*d, "cmdExtSet");
    });
    const QStringList poll = {"$0A80", "$0A81", "$0A82", "$0A83"};
    EXPECT_EQ(sentFrames(b, poll), (QStringList{"~0A0", "$0A60", "$0A61", "$0A62", "$0A63", "#0A3-05.000",
                                                "#0A0+07.000", "~0A50", "~0A51", "~0A52", "~0A53", "%0A0A330624"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_DOUBLE_EQ(m.safe(3), -5);
    EXPECT_EQ(m.dataFormat(), 0x24);
}

TEST(ZR6424, OneOutputPanel)
{
    Bench b;
    auto& m = addOutput(b, "6421P");
    m.setTypeCode("31");
    m.setOutput(0, 12.5);
    auto d = openFor(b, true);
    QSlider* s0 = child<QSlider>(*d, "Slider(0)");
    whileDetecting(b, *d, [&] {
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE"), "4 ~ 20mA");
        EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->count(), 3);
        EXPECT_EQ(child<QComboBox>(*d, "cmbSlew")->count(), 15);
        EXPECT_EQ(dlgtest::textOf(*d, "cmbDATAFORMAT"), "Engineer Unit");
        // The output of 12.5 puts the slider at 12, while -3.5 in the four-output test puts it at
        // -4: in both tests the half goes to the even neighbour.
        EXPECT_EQ((QList<int>{s0->minimum(), s0->maximum(), s0->value()}), (QList<int>{4, 20, 12}));
        EXPECT_EQ((QStringList{dlgtest::textOf(*d, "lblMin(0)"), dlgtest::textOf(*d, "lblMax(0)")}),
                  (QStringList{"4mA", "20mA"}));
        // The dialog is shared with the four-output line, so the sliders of channels that the
        // module lacks have to be hidden.
        EXPECT_FALSE(child<QSlider>(*d, "Slider(1)")->isVisible());
        EXPECT_EQ(dlgtest::textOf(*d, "lblReceive(0)"), "+12.500");
        s0->setValue(13);
        settleWrites(*d);
        dlgtest::click(*d, "cmdPoweron");
    }, 2);
    // With one output the commands carry no channel digit: "#0113.000" is address 01 and the value
    // 13.000, not channel 1. The value has no sign here, whereas the 6424 is sent "+07.000".
    EXPECT_EQ(sentFrames(b, {"$018"}), (QStringList{"~010", "$016", "#0113.000", "$014"}));
    EXPECT_DOUBLE_EQ(m.powerOn(0), 13);
    EXPECT_TRUE(b.sim.port().transcript().contains("9600,n,8,1|$018\r"));
}

TEST(ZR6424, StopDetectCaptionsAndRestart)
{
    Bench b;
    addOutput(b, "6424");
    auto d = openFor(b, true);
    QStringList captions;
    int entries = 0;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->pollPasses() >= 1; }, [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
    captions << dlgtest::textOf(*d, "cmdStopDetect");
    // The count is remembered because passes of the first run would otherwise satisfy the second
    // wait at once; only a larger number proves that the poll runs again.
    const int passes = d->pollPasses();
    b.clickLooping(*d, child<QPushButton>(*d, "cmdStopDetect"),
                   {{[&] { return d->pollPasses() > passes; },
                     [&] {
                         captions << dlgtest::textOf(*d, "cmdStopDetect");
                         // Read while the poll is running, to show that the restart has filled the
                         // range list again.
                         entries = child<QComboBox>(*d, "cmbRANGE")->count();
                         dlgtest::click(*d, "cmdStopDetect");
                         captions << dlgtest::textOf(*d, "cmdStopDetect");
                     }}});
    EXPECT_EQ(captions, (QStringList{"Detect", "Stop", "Detect"}));
    EXPECT_EQ(entries, 6);
}

TEST(ZR6424, WatchdogYesOpensWatchdogDialogAndResetClearsMark)
{
    Bench b;
    auto& m = addOutput(b, "6424M");
    sim::HostWatchdog::timeOut(m);
    auto d = openFor(b, true);
    QString question;
    // Both handlers must be in place before the button is clicked, because the two dialogs open
    // from within that click.
    b.modals.on("msgForm", [&](QDialog& w) {
        question = child<QLabel>(w, "Label1")->text();
        dlgtest::click(w, "cmdYes");
    });
    b.modals.on("Watchdogform", [&](QDialog& w) {
        EXPECT_EQ(dlgtest::textOf(w, "lblID"), "01");
        // The reset is clicked only when the watchdog dialog has finished its own activation.
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
        dlgtest::click(w, "cmdReset");
    });
    // Two opened dialogs are not enough to go on: the third activation is the one that follows the
    // watchdog dialog, and the main dialog's labels are checked only after it.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return b.modals.opened.size() == 2 && d->activationCount() >= 3; },
                     [&] { dlgtest::click(*d, "cmdextralexit"); }}});
    EXPECT_EQ(question, "The 6424M's Host Watchdog timeout already set....");
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "Watchdogform"}));
    EXPECT_EQ(dlgtest::textOf(*d, "WDT"), "disable");
    EXPECT_EQ(dlgtest::textOf(*d, "lblWDTstatus"), "");
    // Asks the module itself: the labels could be cleared without the reset ever having reached
    // it.
    EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
}

// The two-output dialog of the 6422: activation, the configuration panel's
// Setting, the Extend panel read back without writing, slider writes, the
// poll of the read-back and the panel's Setting.
#include "OutputBench.h"

#include "link/Link.h"
#include "platform/Twips.h"

using namespace outtest;

namespace {

// Compared with the box text as a whole, so the missing full stop counts; the 6424HM's box words
// the same notice with carriage returns and a stop.
const QString kReboot = "You successfully changed the configuration settings! Please reboot the module";

}  // namespace

// The configuration is read first, then the type of either channel. With the checksum on, the same
// three commands must go out in the same order with their checksum added.
TEST(ZR6422, ActivationReadsConfigurationAndTypes)
{
    struct Case {
        bool checksum;
        const char* id;
        QStringList frames;
    };
    const Case cases[] = {
        {false, "1[1]", {"$012", "$0190", "$0191"}},
        {true, "1[1]", {zr::AddChecksum("$012"), zr::AddChecksum("$0190"), zr::AddChecksum("$0191")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksum);
        Bench b;
        auto& m = addOutput(b, "6422", 1, c.checksum);
        // The type label is the range digit followed by the slew as one hex digit: range 1 with
        // slew 10 gives "1A", and range 2 with the slew left at 0 gives "20".
        m.setRange(0, 1), m.setSlew(0, 10), m.setRange(1, 2);
        auto d = openFor(b);
        EXPECT_EQ(b.sim.port().transcript(), frames(c.frames));
        EXPECT_EQ(dlgtest::textOf(*d, "lbl6422type(0)"), "1A");
        EXPECT_EQ(dlgtest::textOf(*d, "lbl6422type(1)"), "20");
        EXPECT_EQ(d->windowTitle(), "6422  configuration");
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
        EXPECT_TRUE(b.boxes.texts().isEmpty());
    }
}

TEST(ZR6422, SilentModuleFailsActivation)
{
    Bench b;
    auto& m = addOutput(b, "6422");
    // Set before the opening, so that the first read already meets silence. The dialog then
    // reports once and closes itself.
    m.setNoReply(true);
    auto d = openFor(b);
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_TRUE(d->isClosing());
}

TEST(ZR6422, SettingAcceptedRefusedUnanswered)
{
    struct Case {
        const char* what;
        bool init;
        bool silent;
        QStringList texts;
        QString rowAddress;
    };
    const Case cases[] = {
        {"accepted", true, false, {kReboot}, "5[5]"},
        {"refused without INIT", false, false, {kInitText}, "1[1]"},
        {"unanswered", false, true, {kCantFind}, "1[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addOutput(b, "6422");
        // The panel has to carry these bits through: 0x06 with the checksum bit 0x40 added makes
        // the 46 that ends "%01053F0746". In the same frame 05 is the new address and 07 stands
        // for 19200.
        m.setDataFormat(0x06);
        m.setInit(c.init);
        auto d = openFor(b, true);
        // Silenced only after the activation, which needs its replies; set earlier, the dialog
        // would close before the Setting could be clicked.
        m.setNoReply(c.silent);
        dlgtest::setText(*d, "txtname(0)", "pump");
        // The list's index is the address itself: 5 gives 05 in the command and "5[5]" in the row,
        // which takes it only when the module has accepted.
        child<QComboBox>(*d, "cmbID")->setCurrentIndex(5);
        dlgtest::choose(*d, "cmbBaudrate", "19200");
        dlgtest::choose(*d, "cmbChecksum", "Enable");
        dlgtest::click(*d, "cmdset");
        // The name's reply never stops the Setting.  Silence after a new
        // address is looked into at both addresses.
        EXPECT_EQ(b.sim.port().transcript(),
                  c.silent ? frames({"~01Opump", "%01053F0746", "$052", "$012"}) : frames({"~01Opump", "%01053F0746"}));
        EXPECT_EQ(b.boxes.texts(), c.texts);
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Address), c.rowAddress);
        EXPECT_TRUE(d->isClosing());
    }
}

TEST(ZR6422, ExtendPanelReadsBackWithoutWriting)
{
    Bench b;
    auto& m = addOutput(b, "6422");
    m.setRange(0, 1), m.setSlew(0, 10);  // 4-20mA, 64.0mA/sec
    m.setRange(1, 2), m.setSlew(1, 0);   // 0-10V, Immediate
    m.setOutput(0, 12.345);
    m.setOutput(1, 3);
    m.setDataFormat(0x01);
    auto d = openFor(b, true);
    QSlider* s0 = child<QSlider>(*d, "Slider1");
    QSlider* s1 = child<QSlider>(*d, "Slider2");
    // The panel's widgets must be looked at inside this callback: once the panel is closed, the
    // range list is empty and Setting is enabled again.
    whileDetecting(b, *d, [&] {
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(0)"), "4-20mA");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbSlew(0)"), "64.0mA/sec");
        EXPECT_EQ(child<QComboBox>(*d, "cmbSlew(0)")->count(), 15);
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(1)"), "0-10V");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbSlew(1)"), "Immediate");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbDATAFORMAT"), "Percent(%)");
        // The limits follow the range, and the position is a whole number: 12.345 rests at 12
        // while lblSend keeps the decimals. A write fired by placing the slider would therefore
        // change the output, which the checks after the callback rule out.
        EXPECT_EQ((QList<int>{s0->minimum(), s0->maximum(), s0->value()}), (QList<int>{4, 20, 12}));
        EXPECT_EQ((QList<int>{s1->minimum(), s1->maximum(), s1->value()}), (QList<int>{0, 10, 3}));
        EXPECT_EQ(texts(*d, "lblMin", 2), (QStringList{"4", "0"}));
        EXPECT_EQ(texts(*d, "lblMax", 2), (QStringList{"20mA", "10V"}));
        EXPECT_EQ(texts(*d, "lblSend", 2), (QStringList{"12.345", "03.000"}));
        EXPECT_EQ(dlgtest::textOf(*d, "lblReceive(0)"), "12.345");
        EXPECT_FALSE(child<QLabel>(*d, "lblReceive(1)")->isVisible());
        EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdset"));
    });
    // Reading the outputs into the sliders wrote nothing.
    EXPECT_EQ(sentFrames(b, {"$0180", "$0181"}), (QStringList{"~010", "$0160", "$0161"}));
    EXPECT_DOUBLE_EQ(m.output(0), 12.345);
    EXPECT_TRUE(b.sim.port().transcript().contains("9600,n,8,1|$0181\r"));
    // Close extend: narrow again, lists emptied, Setting back.
    EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(0)")->count(), 0);
    EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdset"));
}

TEST(ZR6422, SliderMovesStoresAndPanelSetting)
{
    Bench b;
    auto& m = addOutput(b, "6422");
    m.setRange(0, 0), m.setRange(1, 2);
    m.setInit(true);  // the checksum bit changes
    auto d = openFor(b, true);
    whileDetecting(b, *d, [&] {
        child<QSlider>(*d, "Slider2")->setValue(7);
        // The write has to reach the module before the power-on click, because the store keeps the
        // output of that moment: powerOn(1) is 7 only in this order.
        settleWrites(*d);
        EXPECT_EQ(dlgtest::textOf(*d, "lblSend(1)"), "07.000");
        dlgtest::click(*d, "cmdPoweron");
        dlgtest::choose(*d, "cmbChecksum", "Enable");
        dlgtest::choose(*d, "cmbDATAFORMAT", "Percent(%)");
        dlgtest::choose(*d, "cmbRANGE(0)", "4-20mA");
        dlgtest::choose(*d, "cmbSlew(0)", "2.0mA/sec");
        dlgtest::click(*d, "cmdExtSet");
    });
    // A type write carries channel, range and slew: "$019015" sets channel 0 to range 1, slew 5.
    // Channel 1 is written too, though nothing was chosen for it. The configuration goes last, its
    // 41 being the percent format 0x01 with the checksum bit 0x40.
    EXPECT_EQ(sentFrames(b, {"$0180", "$0181"}),
              (QStringList{"~010", "$0160", "$0161", "#01107.000", "$0140", "$0141", "$019015", "$019120",
                           "%01013F0641"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_TRUE(d->isClosing());
    EXPECT_DOUBLE_EQ(m.powerOn(1), 7);
    EXPECT_EQ(m.range(0), 1);
    EXPECT_EQ(m.slew(0), 5);
}

TEST(ZR6422, PanelSettingRefusedKeepsDialogOpen)
{
    Bench b;
    auto& m = addOutput(b, "6422");
    auto d = openFor(b, true);
    whileDetecting(b, *d, [&] {
        dlgtest::choose(*d, "cmbDATAFORMAT", "Engineer Unit");
        // The silence covers the click alone, so that the activation and the poll's reads around
        // it are answered and the single box comes from the Setting.
        m.setNoReply(true);
        dlgtest::click(*d, "cmdExtSet");
        m.setNoReply(false);
    });
    // The first unanswered type write ends the Setting: neither channel 1's type nor the
    // configuration command follows.
    EXPECT_EQ(sentFrames(b, {"$0180", "$0181"}), (QStringList{"~010", "$0160", "$0161", "$019000"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
    EXPECT_FALSE(d->isClosing());
}

TEST(ZR6422, WatchdogTimeoutAsksAndSliderPressAsksAgain)
{
    Bench b;
    auto& m = addOutput(b, "6422");
    sim::HostWatchdog::timeOut(m);
    auto d = openFor(b, true);
    // The press comes once the activation that followed the first question
    // has ended: while it reads the module, a press is not taken.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->pollPasses() >= 1 && d->activationCount() >= 2; },
                     [&] {
                         EXPECT_EQ(dlgtest::textOf(*d, "WDT"), "enable");
                         // QSlider emits sliderPressed from setSliderDown, so the press needs no
                         // mouse position on the handle.
                         child<QSlider>(*d, "Slider1")->setSliderDown(true);  // the press on the handle
                         child<QSlider>(*d, "Slider1")->setSliderDown(false);
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
}

// The Extend panel of the RTD dialogs: the module read back into the panel
// without writing, live readings with their units, channel enables, types,
// offsets, the panel's Setting and the host-watchdog question.
#include "RtdBench.h"

#include "dialogs/common/Watchdogform.h"
#include "link/Link.h"
#include "platform/Twips.h"

using namespace rtdtest;

namespace {

// Appends the channel digit to the prefix: reads("$018C", 3) gives $018C0, $018C1 and $018C2. The
// order matters because the transcripts are compared as ordered lists.
QStringList reads(const QString& prefix, int channels)
{
    QStringList f;
    for (int n = 0; n < channels; ++n)
        f << prefix + QString::number(n);
    return f;
}

// All reset: "+00" to each channel.
QStringList resets(int channels)
{
    QStringList f;
    // Channel 2 gives $01D2R+00. The address is fixed at 01, so this fits only modules added at
    // addRtd's default address.
    for (int n = 0; n < channels; ++n)
        f << QString("$01D%1R+00").arg(n);
    return f;
}

// Collects the chosen row of each channel's type list; Qt reports -1 where nothing is chosen.
QList<int> selections(QWidget& d, int count)
{
    QList<int> s;
    for (int i = 0; i < count; ++i)
        s << child<QComboBox>(d, QString("cmbRANGE(%1)").arg(i))->currentIndex();
    return s;
}

// Collects the ticks of the enable boxes, channel 0 first, to be compared with the bits of the
// module's channel mask.
QList<bool> extendTicks(QWidget& d, int count)
{
    QList<bool> t;
    for (int i = 0; i < count; ++i)
        t << child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked();
    return t;
}

// Gives every channel its own type and offset, so that a value landing in the wrong row shows up.
// The panel's contents are copied inside the callback, because closing the panel empties the
// lists.
TEST(RtdExtend, PerChannelPanelIsReadWithoutWritingBack)
{
    Bench b;
    auto& m = addRtd(b, "6415", 1, false, 'e');
    const QString types[] = {"20", "2A", "80", "83", "2F", "30"};  // "30" is no type of the table
    // In hundredths: 5 is shown as +0.05 and -7 as -0.07.
    const int offsets[] = {5, -7, 99, 0, -99, 12};
    for (int i = 0; i < 6; ++i) {
        m.setChannelType(i, types[i]);
        m.setOffset(i, offsets[i]);
        // Cancels the channel's offset: channel 0 is set to 24.95, and its offset of +0.05 brings
        // it back to 25 degrees.
        m.setReading(i, 25.0 - offsets[i] / 100.0);
    }
    m.setChannelType(0, "21");  // Pt100 0~100: 25 degrees read as 109.63 ohms
    // Bits 0 and 2 are set, so channels 0 and 2 are the ticked ones.
    m.setChannelMask(0x05);
    m.setDataFormat(0x83);      // 50 Hz, Ohms
    // Clearing the transcript drops the opening reads, so the frame positions used further down
    // count from the panel's first command.
    auto d = openFor(b, true);
    QList<int> selected;
    QList<bool> ticked;
    QStringList offsetTexts, readings;
    int entries = 0;
    bool wide = false;
    b.whileDetecting(*d, [&] {
        selected = selections(*d, 6);
        entries = child<QComboBox>(*d, "cmbRANGE(5)")->count();
        ticked = extendTicks(*d, 6);
        offsetTexts = texts(*d, "txtOffset", 6);
        readings = texts(*d, "AI", 2);
        wide = d->width() == zr::twips(10440) - 3;
        EXPECT_EQ(dlgtest::textOf(*d, "cmbDATAFORMAT"), "Ohms");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRejection"), "50Hz rejection");
        EXPECT_FALSE(child<QComboBox>(*d, "cmbRejection")->isVisible());
        EXPECT_TRUE(child<QPushButton>(*d, "cmdTypeSet(5)")->isVisible());
    });
    // The expected rows show the table's layout: 20 to 2F take rows 0 to 15, and 80 to 83 take
    // rows 16 to 19. The unlisted type 30 leaves the last list without a choice.
    EXPECT_EQ(selected, (QList<int>{1, 10, 16, 19, 15, -1}));
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(ticked, (QList<bool>{true, false, true, false, false, false}));
    EXPECT_EQ(offsetTexts, (QStringList{"+0.05", "-0.07", "+0.99", "+0.00", "-0.99", "+0.12"}));
    EXPECT_EQ(readings.value(0), "+109.63" + kOhm);
    // Only the unit is checked here; the exact resistance is pinned for channel 0 alone.
    EXPECT_TRUE(readings.value(1).endsWith(kOhm));
    EXPECT_TRUE(wide);
    // Types, enables and offsets are read; nothing is written back.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames(QStringList{"~010"} + reads("$018C", 6) + QStringList{"$016"} + reads("$01A", 6), "9600,e,8,1"));
    EXPECT_TRUE(m.maskWrites().isEmpty());
    // The live readings start at position 14: one watchdog check, six type reads, one mask read
    // and six offset reads come before them.
    EXPECT_EQ(b.sim.port().transcript().mid(14, 6), frames(reads("#01", 6), "9600,e,8,1"));
    // Close extend: narrow again, lists empty, Setting and Extend Control back.
    EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(0)")->count(), 0);
    expectPanelControls(*d, true, true, true);
}

struct ThreeCase {
    QString model;
    // Leaves out the leading ~010. The single-range 6433 has one type for the whole module, so its
    // list has no per-channel $018C reads.
    QStringList panelReads;  // after the watchdog check
    QString rangeCaption;
};

// Runs both kinds of three-channel model through two reading passes. The rows of channels 3 to 5
// must stay hidden and unticked, and those channels must never be polled.
TEST(RtdExtend, ThreeChannelModelsShowThreeRows)
{
    const ThreeCase cases[] = {
        {"6433PM", reads("$018C", 3) + QStringList{"$016"} + reads("$01A", 3), "Input Range:"},
        {"6433", QStringList{"$016"} + reads("$01A", 3), "Range:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addRtd(b, c.model);
        m.setTypeCode("83");
        auto d = openFor(b, true);
        QList<bool> shown;
        b.whileDetecting(
            *d,
            [&] {
                // Goes over all six boxes, not three, so that a surplus row left visible is
                // caught.
                for (int i = 0; i < 6; ++i)
                    shown << child<QLineEdit>(*d, QString("AI(%1)").arg(i))->isVisible();
                EXPECT_EQ(dlgtest::textOf(*d, "Label1(9)"), c.rangeCaption);
                EXPECT_EQ(extendTicks(*d, 6), (QList<bool>{true, true, true, false, false, false}));
                if (c.model == "6433") {
                    EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE"), QString("Ni100 -60~180") + kDegC);
                }
            },
            2);
        EXPECT_EQ(shown, (QList<bool>{true, true, true, false, false, false}));
        const QStringList t = b.sim.port().transcript();
        EXPECT_EQ(withoutReads(t), frames(QStringList{"~010"} + c.panelReads));
        // Each pass reads the three channels and nothing else.
        const int first = int(c.panelReads.size()) + 1;
        // The offset skips the watchdog check and the panel reads: 8 frames for the 6433PM, 5 for
        // the 6433. The six frames after it are two passes of three channels.
        EXPECT_EQ(t.mid(first, 6), frames(reads("#01", 3) + reads("#01", 3)));
    }
}

TEST(RtdExtend, ReadingsCarryTheUnitOfTheDataFormat)
{
    // The same 25 degrees in four formats. On the -100~100 type it is 25 % of full scale, and
    // format 2 is shown as bare digits without a unit.
    const struct {
        int format;
        QString shown;
    } cases[] = {{0, "+025.00" + kDegC}, {1, "+025.00%"}, {2, "2000"}, {3, "+109.63" + kOhm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Bench b;
        auto& m = addRtd(b, "6436");
        m.setTypeCode("20");  // Pt100 -100~100
        m.setDataFormat(c.format);
        m.setReading(0, 25);
        auto d = openFor(b, true);
        QString shown;
        b.whileDetecting(*d, [&] { shown = dlgtest::textOf(*d, "AI(0)"); });
        EXPECT_EQ(shown, c.shown);
    }
}

// Each click sends the mask of all the boxes, not just the one clicked. Ticking 0, 1 and 5 builds
// 01, 03, 23; clearing them in the same order leaves 22, 20, 00.
TEST(RtdExtend, EnableBoxesWriteTheMaskOfTheBoxes)
{
    Bench b;
    auto& m = addRtd(b, "6436P");
    m.setChannelMask(0x00);
    auto d = openFor(b, true);
    b.whileDetecting(*d, [&] {
        for (int i : {0, 1, 5})
            child<QCheckBox>(*d, QString("checkAI(%1)").arg(i))->click();
        for (int i : {0, 1, 5})
            child<QCheckBox>(*d, QString("checkAI(%1)").arg(i))->click();
    });
    EXPECT_EQ(m.maskWrites(), (QStringList{"01", "03", "23", "22", "20", "00"}));
}

// Mixes accepted and refused presses in one session, so that the transcript proves the refused
// ones sent nothing and did not disturb those around them.
TEST(RtdExtend, TypeAndOffsetButtons)
{
    Bench b;
    auto& m = addRtd(b, "6436P", 1, false, 'o');
    m.setChannelType(3, "30");  // no row: the list has no choice
    m.setOffset(1, 40);
    auto d = openFor(b, true);
    QString afterScroll, afterReset;
    b.whileDetecting(*d, [&] {
        // Drops the panel's own reads of types, mask and offsets; what remains besides live
        // readings comes from the buttons.
        b.sim.port().clearTranscript();
        // Row 2 stands for type 22 and row 16 for type 80, the codes expected in the frames below.
        // Choosing a row sends nothing until the channel's button is pressed.
        child<QComboBox>(*d, "cmbRANGE(2)")->setCurrentIndex(2);
        dlgtest::click(*d, "cmdTypeSet(2)");
        child<QComboBox>(*d, "cmbRANGE(4)")->setCurrentIndex(16);
        dlgtest::click(*d, "cmdTypeSet(4)");
        dlgtest::click(*d, "cmdTypeSet(3)");                  // refused: no type chosen
        // The bar counts in hundredths, so -99 puts -0.99 in the box, and the button then sends it
        // as R-99.
        child<QScrollBar>(*d, "VsOffset(4)")->setValue(-99);
        afterScroll = dlgtest::textOf(*d, "txtOffset(4)");
        dlgtest::click(*d, "cmdOffset(4)");
        dlgtest::setText(*d, "txtOffset(0)", "+0.05");
        dlgtest::click(*d, "cmdOffset(0)");
        dlgtest::setText(*d, "txtOffset(2)", "0.25");           // refused: no sign
        dlgtest::click(*d, "cmdOffset(2)");
        dlgtest::click(*d, "CmdReset");
        afterReset = texts(*d, "txtOffset", 6).join(' ');
        // The scroll bar keeps its place: one step on from it.
        child<QScrollBar>(*d, "VsOffset(4)")->setValue(-98);
    });
    EXPECT_EQ(afterScroll, "-0.99");
    EXPECT_EQ(afterReset, "+0.00 +0.00 +0.00 +0.00 +0.00 +0.00");
    // The box follows the bar, which stood at -99 through the reset. The module's offset is still
    // 0 at the end, since moving the bar alone sends nothing.
    EXPECT_EQ(dlgtest::textOf(*d, "txtOffset(4)"), "-0.98");
    // Type 80 was the last one sent; the refused press on channel 3 came later and must not change
    // this label.
    EXPECT_EQ(dlgtest::textOf(*d, "lblInputType"), "80");
    const QStringList sent = {"$017C2R22", "$017C4R80", "$01D4R-99", "$01D0R+05"};
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames(sent + resets(6), "9600,o,8,1"));
    // One message for each refused press, in the order of the presses: the channel without a type,
    // then the offset without a sign.
    EXPECT_EQ(b.boxes.texts(), (QStringList{"Sorry! Please choose the input type first!",
                                            "Sorry! The offset must be a sign and a number, such as +0.25"}));
    EXPECT_EQ(m.channelType(2), "22");
    EXPECT_EQ(m.channelType(4), "80");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.offset(i), 0) << i;
}

// An offset travels as a sign and two digits of hundredths: a magnitude
// beyond 0.99 is refused with a message and nothing is sent; a box without a
// sign and a number gets the dialog's own refusal.  Each of the three dialogs.
TEST(RtdExtend, OffsetBeyondTheFieldIsRefusedAndNotSent)
{
    // A magnitude of 1 already falls under this message: +1 would be 100 hundredths, one more than
    // two digits can hold.
    const QString range = "Sorry! The value is out of range, please fix it to -0.99 ~ +0.99";
    const QString form = "Sorry! The offset must be a sign and a number, such as +0.25";
    const struct {
        QString box;
        QString frame;    // sent; "" for nothing
        QString message;  // shown; "" for none
        // In hundredths. The rows run in order on one module, so a refused row expects the value
        // left by the last accepted one: 12 at first, then 99, -99 and -50. Reordering the rows
        // changes these numbers.
        int stored;       // the module's offset afterwards
    } cases[] = {
        {"+1.50", "", range, 12},      {"-12.5", "", range, 12},     {"+1", "", range, 12},
        {"+0.99", "$01D0R+99", "", 99}, {"-0.99", "$01D0R-99", "", -99}, {"-0.5", "$01D0R-50", "", -50},
        {"1", "", form, -50},           {"0.99", "", form, -50},      {"", "", form, -50},
        {"+abc", "", form, -50},
    };
    for (const char* model : {"6415", "6436P", "6436"}) {
        SCOPED_TRACE(model);
        // A new bench for each model starts the chain of stored values at 12 again.
        Bench b;
        auto& m = addRtd(b, model);
        m.setOffset(0, 12);
        auto d = openFor(b, true);
        QStringList sent, shown, boxTexts;
        QList<int> stored;
        // The results are gathered while the panel is live and compared afterwards. The lists grow
        // by one entry per case, which keeps their indexes in step with the table.
        b.whileDetecting(*d, [&] {
            for (const auto& c : cases) {
                // Transcript and messages are both emptied before each case, so that each entry
                // holds only what this press caused.
                b.sim.port().clearTranscript();
                b.boxes.clear();
                dlgtest::setText(*d, "txtOffset(0)", c.box);
                dlgtest::click(*d, "cmdOffset(0)");
                sent << withoutReads(b.sim.port().transcript()).join(' ');
                shown << b.boxes.texts().join(' ');
                boxTexts << dlgtest::textOf(*d, "txtOffset(0)");
                stored << m.offset(0);
            }
        });
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.box.toStdString());
            // An empty frame means that nothing but live readings may have been sent. Otherwise
            // the expected frame gets the port settings that the transcript carries.
            EXPECT_EQ(sent.value(int(i)), c.frame.isEmpty() ? QString() : frames({c.frame}).join(' '));
            EXPECT_EQ(shown.value(int(i)), c.message);
            EXPECT_EQ(boxTexts.value(int(i)), c.box);  // the box keeps what was typed
            EXPECT_EQ(stored.value(int(i)), c.stored);
        }
    }
}

// Presses the reset twice, once answered and once not. Only the answered one may zero the offset
// boxes.
TEST(RtdExtend, AllResetOfThreeChannelsAndUnansweredResets)
{
    Bench b;
    auto& m = addRtd(b, "6433");
    m.setOffset(0, 10);
    auto d = openFor(b, true);
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "CmdReset");
        // Set in the module directly, after the first reset has zeroed it. The box is then typed
        // to match, so a box wrongly cleared by the unanswered reset would differ.
        m.setOffset(1, 20);
        m.setNoReply(true);
        dlgtest::setText(*d, "txtOffset(1)", "+0.20");
        dlgtest::click(*d, "CmdReset");  // not taken: the box keeps what it showed
        m.setNoReply(false);
    });
    // Both presses send all three frames: the missing answer for channel 0 does not stop the
    // resets of channels 1 and 2.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames(resets(3) + resets(3)));
    EXPECT_EQ(dlgtest::textOf(*d, "txtOffset(1)"), "+0.20");
    EXPECT_EQ(m.offset(1), 20);
    // An unanswered reset is passed over without any message.
    EXPECT_TRUE(b.boxes.boxes.empty());
}

// ---------------------------------------------------------------------------
// The panel's Setting

struct ExtSetCase {
    QString model;
    char parity;
    QString dataFormat;  // chosen on the panel
    // -1 leaves the type list untouched, for the per-channel models.
    int range;           // single-range: chosen type row
    QString sent;
    // The format byte the module must hold afterwards. From 0x80, choosing Ohms gives 0x83 and
    // Percent gives 0x81: the low bits change and the rejection bit stays.
    int ffAfter;
    QString typeAfter;
};

// Presses the panel's Setting while detection is running and checks the frame, the module and the
// closing together.
TEST(RtdExtendSetting, AcceptedWritesAndCloses)
{
    const ExtSetCase cases[] = {
        // TT is the module's parity code; the rejection read (50 Hz) is kept.
        {"6415M", 'e', "Ohms", -1, "%0101100683", 0x83, "10"},
        {"6436", 'n', "Percent(%)", 10, "%01012A0681", 0x81, "2A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addRtd(b, c.model, 1, false, c.parity);
        m.setDataFormat(0x80);
        auto d = openFor(b, true);
        // Each step is a condition and an action. Waiting for one whole reader pass makes sure
        // that the panel has been filled before anything is chosen.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             dlgtest::choose(*d, "cmbDATAFORMAT", c.dataFormat);
                             if (c.range >= 0)
                                 child<QComboBox>(*d, "cmbRANGE")->setCurrentIndex(c.range);
                             // Cleared just before the press, so that the Setting's frame is the
                             // only one left once the live readings are taken out.
                             b.sim.port().clearTranscript();
                             dlgtest::click(*d, "cmdExtSet");
                         }}});
        const QString settings = QString("9600,%1,8,1").arg(QChar(c.parity));
        // In %0101100683 the module's address comes first, then the new address, the type field
        // 10, the rate code 06 for 9600 and the format byte 83.
        EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({c.sent}, settings));
        EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
        EXPECT_EQ(m.dataFormat(), c.ffAfter);
        EXPECT_EQ(m.typeCode(), c.typeAfter);
        EXPECT_TRUE(d->isClosing());
        // This Setting leaves the result row alone.
        EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), c.model);
    }
}

// Goes through the refusals listed in kRefusals, with a module that either answers or stays
// silent. In each case the module must stay unchanged and the panel must go on reading.
TEST(RtdExtendSetting, RefusedOrUnansweredKeepsDetecting)
{
    for (const auto& c : kRefusals) {
        Bench b;
        auto& m = addRtd(b, "6433P");
        auto d = openFor(b, true);
        int passes = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             // A new checksum setting needs INIT.
                             dlgtest::choose(*d, "cmbChecksum", "Enable");
                             // Silence is switched on only now: the module had to answer for the
                             // dialog to open and the first pass to complete.
                             m.setNoReply(c.silent);
                             b.sim.port().clearTranscript();
                             dlgtest::click(*d, "cmdExtSet");
                             // Noted after the press has returned. The next step waits for a
                             // higher count, which only a pass made after the refusal can give.
                             passes = d->readerPasses();
                             // The module answers again, so the passes that follow are not
                             // affected by the simulated silence.
                             m.setNoReply(false);
                         }},
                        {[&] { return d->readerPasses() > passes; },
                         [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        // Only the first frame is compared, because detection goes on and adds readings behind it.
        // Enabling the checksum shows as 40 in the format byte.
        EXPECT_EQ(b.sim.port().transcript().value(0), frames({"%0101000640"}).value(0));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.text});
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(m.dataFormat(), 0x00);
    }
}

// ---------------------------------------------------------------------------
// Stop Detect and the host watchdog

TEST(RtdExtend, DetectRefillsTheListsFromEmpty)
{
    Bench b;
    addRtd(b, "6433PM");
    auto d = openFor(b, true);
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; }, [&] { stop->click(); }}});
    EXPECT_EQ(stop->text(), "Detect");
    b.sim.port().clearTranscript();
    // The pass count is not reset by a stop, so the second run is recognised by a count above this
    // one.
    const int passes = d->readerPasses();
    b.clickLooping(*d, stop,
                   {{[&] { return d->readerPasses() > passes; },
                     [&] {
                         EXPECT_EQ(stop->text(), "Stop");
                         // 20 rows, not 40, prove that the lists were emptied before refilling.
                         // The list of channel 4 is filled as well, although this model shows
                         // three channels.
                         EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(0)")->count(), 20);
                         EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(4)")->count(), 20);
                         EXPECT_EQ(child<QComboBox>(*d, "cmbDATAFORMAT")->count(), 4);
                         EXPECT_FALSE(child<QLineEdit>(*d, "AI(3)")->isVisible());
                         stop->click();
                     }}});
    EXPECT_EQ(stop->text(), "Detect");
    // A restart repeats the whole preparation in the same order as opening the panel: watchdog,
    // types, mask, offsets.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames(QStringList{"~010"} + reads("$018C", 3) + QStringList{"$016"} + reads("$01A", 3)));
}

// Follows one timed-out watchdog through the question, the watchdog dialog and its reset, back to
// the detecting panel.
TEST(RtdExtend, WatchdogTimeOutAsksAndYesOpensTheWatchdogDialog)
{
    Bench b;
    auto& m = addRtd(b, "6436P", 1, false, 'e');
    // Set before the dialog opens, so that the panel's first command, the watchdog check, already
    // finds the time-out.
    sim::HostWatchdog::timeOut(m);
    auto d = openFor(b, true);
    QString question;
    // Both handlers have to be in place before Extend Control is pressed, since the two dialogs
    // open one after the other from within that press.
    b.modals.on("msgForm", [&](QDialog& w) {
        question = child<QLabel>(w, "Label1")->text();
        dlgtest::click(w, "cmdYes");
    });
    b.modals.on("Watchdogform", [&](QDialog& w) {
        EXPECT_EQ(dlgtest::textOf(w, "lblID"), "01");
        // The reset is pressed only once the watchdog dialog has finished its own activation.
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
        dlgtest::click(w, "cmdReset");
    });
    // Leaves only after both dialogs have opened and the setup dialog has reached its third
    // activation; exiting sooner would cut the sequence short.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return b.modals.opened.size() == 2 && d->activationCount() >= 3; },
                     [&] { dlgtest::click(*d, "cmdextralexit"); }}});
    EXPECT_EQ(question, "The 6436P's Host Watchdog timeout already set....");
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "Watchdogform"}));
    EXPECT_EQ(dlgtest::textOf(*d, "WDT"), "enable");
    EXPECT_EQ(dlgtest::textOf(*d, "lblWDTstatus"), "");
    // Checks the module itself and not just the labels: the time-out must be cleared there.
    EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
    // The watchdog commands go at the module's parity too.
    const QStringList t = withoutReads(b.sim.port().transcript());
    // Looked up anywhere in the list, as its position depends on the other commands sent around
    // the watchdog dialog. The check ~010, in contrast, has to be the very first.
    EXPECT_TRUE(t.contains("9600,e,8,1|~011\r"));
    EXPECT_TRUE(t.mid(0, 1) == frames({"~010"}, "9600,e,8,1"));
}

}  // namespace

// The Extend panel of the analog input dialog: lists read back, live channel
// readings, channel enables, Stop Detect / Detect, Close extend and the
// panel's Setting.
#include "AnalogBench.h"

#include "dialogs/common/Watchdogform.h"
#include "link/Link.h"
#include "platform/Twips.h"

using namespace analogtest;

namespace {

// Gives the commands of one polling pass in channel order, without the framing that frames() adds:
// "01" and 8 channels make "#010" to "#017". It suits modules with numbered channels; the
// single-channel 6413 is polled with "#01" instead.
QStringList channelReads(const QString& aa, int channels)
{
    QStringList f;
    for (int n = 0; n < channels; ++n)
        f << "#" + aa + QString::number(n);
    return f;
}

// Reads AI(0) up to AI(count - 1) in channel order, hidden boxes included, so the caller picks the
// count that fits the model. The tests call it from inside the running loop and compare the copies
// afterwards.
QStringList extendBoxTexts(QDialog& d, int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << child<QLineEdit>(d, QString("AI(%1)").arg(i))->text();
    return t;
}

// Keeps the list's order and any duplicates, so comparing the result also catches a list that was
// filled twice or in another order, which a count alone might not explain.
QStringList listItems(QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i)
        t << c->itemText(i);
    return t;
}

// The first four fields put the simulated module into a state, the others are what the panel must
// show for it. The format digit picks the text: 0 engineering units, 1 percent, 2 two's complement
// in hex, 3 ohms.
struct PanelCase {
    QString model;
    QString type;       // module's type code
    int format;         // FF low digit
    double reading;     // channel 0..n, engineering units
    QString range;      // range list's text
    QString dataFormat; // data format list's text
    QString shown;      // AI(0)
    int entries;        // range list entries
};

// Every range table, with live readings in each data format.
TEST(AioExtend, ShowsEachTableAndReadingsInEachDataFormat)
{
    // This is the single character U+2103, not a degree sign followed by "C"; the expected texts
    // have to use the same character or the comparisons fail.
    const QString degC = QStringLiteral("\u2103");
    // The scaled rows can be worked out by hand with full scale at 7FFF (32767). -10 V of 10 V is
    // -32767, which is 8001; 250 mV of 500 mV is 16383.5, rounded to 4000; 10 mA of 20 mA is 50
    // percent. For Pt100, 100 degrees gives 100 * (1 + 0.00385 * 100) = 138.50 ohms.
    const PanelCase cases[] = {
        {"6417", "08", 0, 1.234, "-10 ~ +10V", "Engineer Unit", "+01.234V", 6},
        {"6417F", "0B", 0, -123.45, "-500 ~ +500mV", "Engineer Unit", "-123.45mV", 6},
        {"6417", "0D", 1, 10, "-20  ~ +20mA", "Percent(%)", "+050.00%", 6},
        {"6417", "08", 2, -10, "-10 ~ +10V", "2's Complement", "8001", 6},
        {"6418", "05", 0, 1.25, "-2.5V ~ +2.5V", "Engineer Unit", "+1.2500v", 18},
        {"6418", "0F", 0, 250.5, "-270~1372" + degC + "(K type)", "Engineer Unit", "+0250.5" + degC, 18},
        {"6418BM", "03", 2, 250, "-500mV ~ +500mV", "2's Complement", "4000", 18},
        {"6413", "2A", 0, 25, "Pt1000/0.00385 -200~600", "Engineer Unit", "+025.00" + degC, 11},
        {"6413", "21", 3, 100, "Pt100/0.00385 0~100", "Ohms", "+138.50" + QStringLiteral("\u03A9"), 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + " " + c.type).toStdString());
        Bench b;
        auto& m = b.add(c.model);
        m.setTypeCode(c.type);
        m.setDataFormat(c.format);
        // All eight channels get the same reading, so one expected text serves every box. For the
        // 6413 just channel 0 is looked at later.
        for (int i = 0; i < 8; ++i)
            m.setReading(i, c.reading);
        auto d = b.open<zr::AIOsetup>(true);
        const bool single = c.model == "6413";
        // Filled inside the loop and checked after it, because closing the panel empties the lists
        // these texts come from.
        QStringList shown;
        QString range, format;
        int entries = 0;
        b.whileDetecting(
            *d,
            [&] {
                shown = extendBoxTexts(*d, single ? 1 : 8);
                range = child<QComboBox>(*d, "cmbRANGE")->currentText();
                entries = child<QComboBox>(*d, "cmbRANGE")->count();
                format = child<QComboBox>(*d, "cmbDATAFORMAT")->currentText();
            },
            2);
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(format, c.dataFormat);
        EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->count(), 0);  // Close extend empties the lists
        // An empty list would let the loop below pass without comparing anything, so the test
        // stops here if the texts were never collected.
        ASSERT_FALSE(shown.isEmpty());
        for (const QString& s : shown)
            EXPECT_EQ(s, c.shown);
        // The first frames: watchdog check, the panel's own read, then one pass.
        const QStringList t = b.sim.port().transcript();
        // Just the start of the transcript is compared, since the number of passes that follow
        // depends on timing. The 6413 reads "$018" and one channel, three frames in all; the
        // others read the enable mask with "$016" and then eight channels, ten frames.
        const QStringList head =
            single ? frames({"~010", "$018", "#01"}) : frames(QStringList{"~010", "$016"} + channelReads("01", 8));
        EXPECT_EQ(t.mid(0, head.size()), head);
        EXPECT_TRUE(b.boxes.boxes.empty());
        EXPECT_TRUE(b.modals.opened.isEmpty());
    }
}

// Rejection and mode as FF selects them; the panel's shape by model line.
TEST(AioExtend, PanelFollowsTheModelLine)
{
    for (const QString model : {"6417", "6418", "6413"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        // Gives 0xA0: two independent bits above a low digit of 0, so rejection and mode are
        // checked while the data format stays at engineering units.
        b.add(model).setDataFormat(0x80 | 0x20);  // 50 Hz, Fast
        auto d = b.open<zr::AIOsetup>();
        QString rejection, mode;
        bool modeShown = false, ledShown = false, wide = false;
        int channelsShown = 0;
        b.whileDetecting(*d, [&] {
            rejection = child<QComboBox>(*d, "cmbRejection")->currentText();
            mode = child<QComboBox>(*d, "cmbMode")->currentText();
            // isHidden() reports the widget's own state. isVisible() would also be false whenever
            // a parent or the window itself is not on screen, and would then say nothing about the
            // model line.
            modeShown = !child<QComboBox>(*d, "cmbMode")->isHidden();
            ledShown = !child<QLabel>(*d, "Label1(13)")->isHidden();
            for (int i = 0; i < 8; ++i)
                channelsShown += !child<QLineEdit>(*d, QString("AI(%1)").arg(i))->isHidden();
            wide = d->width() == zr::twips(7770) - 3;
            expectPanelControls(*d, false, false, false);
        });
        EXPECT_EQ(rejection, "50Hz rejection");
        EXPECT_EQ(modeShown, model == "6417");
        // For the other two models the mode list is not just hidden but has no current text
        // either.
        EXPECT_EQ(mode, model == "6417" ? "Fast" : "");
        EXPECT_EQ(ledShown, model == "6413");
        EXPECT_EQ(channelsShown, model == "6413" ? 1 : 8);
        EXPECT_TRUE(wide);
        // Close extend: narrow, Setting and Extend Control back, name box back.
        EXPECT_EQ(d->width(), zr::twips(4020) - 3);
        expectPanelControls(*d, true, true, true);
    }
}

// Mask 05 is binary 101, channels 0 and 2. Ticking the boxes from the mask that was read must not
// count as a user's click, or the panel would send a mask of its own while opening. The one write
// allowed is the click on box 1, which turns 05 into 07.
TEST(AioExtend, ChannelEnablesAreReadWithoutWritingBack)
{
    Bench b;
    auto& m = b.add("6417");
    m.setChannelMask(0x05);
    m.setReading(0, 1.5);
    m.setReading(1, 2.5);
    m.setReading(2, 3.5);
    auto d = b.open<zr::AIOsetup>(true);
    QStringList shown;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; },
                     [&] {
                         shown = extendBoxTexts(*d, 3);
                         EXPECT_TRUE(child<QCheckBox>(*d, "checkAI(0)")->isChecked());
                         EXPECT_FALSE(child<QCheckBox>(*d, "checkAI(1)")->isChecked());
                         EXPECT_TRUE(child<QCheckBox>(*d, "checkAI(2)")->isChecked());
                         // The user's own click writes the mask of all eight boxes.
                         child<QCheckBox>(*d, "checkAI(1)")->click();
                     }},
                    {[&] { return d->readerPasses() >= 3; },
                     [&] {
                         EXPECT_EQ(child<QLineEdit>(*d, "AI(1)")->text(), "+02.500V");
                         child<QPushButton>(*d, "cmdextralexit")->click();
                     }}});
    // An unticked channel is read all the same, and its box emptied.
    EXPECT_EQ(shown, (QStringList{"+01.500V", "", "+03.500V"}));
    EXPECT_EQ(m.maskWrites(), QStringList{"07"});
    const QStringList t = withoutReads(b.sim.port().transcript());
    EXPECT_EQ(t, frames({"~010", "$016", "$01507"}));
}

// The checksum is the sum of the command's characters, cut to its low byte and added as two hex
// digits. "$016" is 24 + 30 + 31 + 36 = BB; "$01503" adds up to 11D, so 1D is sent. Box 1 is
// clicked twice from mask 03: the first click writes 01, the second 03 again.
TEST(AioExtend, ChannelEnablesWithChecksum)
{
    Bench b;
    auto& m = b.add("6417", 1, true);
    m.setChannelMask(0x03);
    auto d = b.open<zr::AIOsetup>(true);
    b.whileDetecting(*d, [&] {
        EXPECT_TRUE(child<QCheckBox>(*d, "checkAI(1)")->isChecked());
        child<QCheckBox>(*d, "checkAI(1)")->click();
        child<QCheckBox>(*d, "checkAI(1)")->click();
    });
    const QStringList t = b.sim.port().transcript();
    EXPECT_EQ(t.mid(0, 3), frames({"~0100F", "$016BB", "#010B4"}));
    EXPECT_EQ(withoutReads(t), frames({"~0100F", "$016BB", zr::AddChecksum("$01501"), "$015031D"}));
}

// One button does both jobs: it stops the running loop, and once its text is "Detect" a click
// starts the next one. That is why the second clickLooping is given the stop button instead of
// cmdControl.
TEST(AioExtend, StopDetectAndDetect)
{
    Bench b;
    b.add("6417");
    auto d = b.open<zr::AIOsetup>();
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    b.sim.port().clearTranscript();
    int passesAtStop = 0;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; }, [&] { stop->click(); }}});
    passesAtStop = d->readerPasses();
    EXPECT_EQ(stop->text(), "Detect");
    expectPanelControls(*d, false, false, true);
    // A fixed window on purpose: no pass may come in it; a busy machine can
    // only make it catch less, never fail a stopped loop.
    zr::WaitMs(20);
    EXPECT_EQ(d->readerPasses(), passesAtStop);  // the panel stays with the last readings

    // Detect: the lists are emptied and filled again, the module read again.
    b.sim.port().clearTranscript();
    // readerPasses() goes on counting from one loop to the next, so the step waits for a pass
    // beyond the number seen at the stop; waiting for 1 would be met at once.
    b.clickLooping(*d, stop,
                   {{[&] { return d->readerPasses() > passesAtStop; },
                     [&] {
                         EXPECT_EQ(stop->text(), "Stop");
                         // Six entries as at the first opening. Filling the list again without
                         // emptying it would give twelve.
                         EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->count(), 6);
                         EXPECT_EQ(listItems(child<QComboBox>(*d, "cmbRejection")),
                                   (QStringList{"60Hz rejection", "50Hz rejection"}));
                         stop->click();
                     }}});
    EXPECT_EQ(stop->text(), "Detect");
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$016"}));
}

TEST(AioExtend, DetectInsideARunningLoopStartsNoSecondLoop)
{
    // Stop Detect, Close extend, Extend Control: the button still reads
    // "Detect"; pressing it reads the panel again within the running loop.
    Bench b;
    b.add("6417");
    auto d = b.open<zr::AIOsetup>();
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; }, [&] { stop->click(); }}});
    child<QPushButton>(*d, "cmdextralexit")->click();
    b.sim.port().clearTranscript();
    // Taken before the loop starts again, so the first step waits for a pass of the new loop. The
    // step then stores the count anew, and the next one waits for two passes beyond the press of
    // Detect.
    int passes = d->readerPasses();
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= passes + 1; },
                     [&] {
                         EXPECT_EQ(stop->text(), "Detect");
                         passes = d->readerPasses();
                         stop->click();  // returns at once: no nested loop
                         EXPECT_EQ(stop->text(), "Stop");
                     }},
                    {[&] { return d->readerPasses() >= passes + 2; },
                     [&] {
                         EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->count(), 6);
                         stop->click();
                     }}});
    EXPECT_EQ(stop->text(), "Detect");
    // The pair appears twice: once for Extend Control and once for Detect pressed inside the loop.
    // Channel polling is filtered out, as its amount depends on timing.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$016", "~010", "$016"}));
}

// Without a panel the click starts no status loop, so a plain click() returns and clickLooping is
// not needed. The watchdog check "~010" is still sent, but neither a mask read nor a channel read
// follows.
TEST(AioExtend, ModelWithoutPanelStaysNarrow)
{
    Bench b;
    b.add("6419");
    auto d = b.open<zr::AIOsetup>(true);
    child<QPushButton>(*d, "cmdControl")->click();
    EXPECT_EQ(b.sim.port().transcript(), frames({"~010"}));
    EXPECT_EQ(d->width(), zr::twips(4065) - 3);
    expectPanelControls(*d, false, false, true);
}

// ---------------------------------------------------------------------------
// The panel's Setting

TEST(AioExtendSetting, AcceptedClosesTheDialog)
{
    // The choices end up in the frame "%01010A06A1". Range entry 2 is type code 0A. The last byte
    // combines the other lists: data format 1, 50Hz rejection 0x80 and Fast 0x20 make 0xA1.
    Bench b;
    auto& m = b.add("6417");
    auto d = b.open<zr::AIOsetup>(true);
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; },
                     [&] {
                         child<QComboBox>(*d, "cmbRANGE")->setCurrentIndex(2);
                         child<QComboBox>(*d, "cmbDATAFORMAT")->setCurrentIndex(1);
                         child<QComboBox>(*d, "cmbRejection")->setCurrentIndex(1);
                         child<QComboBox>(*d, "cmbMode")->setCurrentIndex(1);
                         child<QPushButton>(*d, "cmdExtSet")->click();
                     }}});
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$016", "%01010A06A1"}));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_TRUE(d->isClosing());
    EXPECT_EQ(m.typeCode(), "0A");
    EXPECT_EQ(m.dataFormat(), 0xA1);
    // The result row is not rewritten by this Setting.
    EXPECT_EQ(b.sim.host.rows().cell(1, zr::ResultRows::Name), "6417");
}

// Sends the same Setting to a module that refuses and to one that stays silent. In both cases the
// user gets one message, the module keeps format 00 and the loop goes on, unlike an accepted
// Setting, which closes the dialog.
TEST(AioExtendSetting, RefusedOrUnansweredKeepsDetecting)
{
    for (const auto& c : kRefusals) {
        Bench b;
        auto& m = b.add("6417");
        auto d = b.open<zr::AIOsetup>();
        int passes = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             // A new checksum setting needs INIT: refused.
                             child<QComboBox>(*d, "cmbChecksum")->setCurrentIndex(1);
                             m.setNoReply(c.silent);
                             b.sim.port().clearTranscript();
                             child<QPushButton>(*d, "cmdExtSet")->click();
                             // Counted after the click has returned, so the next step is reached
                             // just if the loop makes another pass after the failed Setting.
                             passes = d->readerPasses();
                             // Answers are switched on again before the loop goes on, so the
                             // passes that follow are not silent as well.
                             m.setNoReply(false);
                         }},
                        {[&] { return d->readerPasses() > passes; },
                         [&] { child<QPushButton>(*d, "cmdextralexit")->click(); }}});
        // Polling frames follow the Setting, so just the first frame is compared. The checksum
        // choice shows as 40 in its last byte. value(0) gives an empty string for an empty
        // transcript, which fails the comparison instead of reading out of range.
        EXPECT_EQ(b.sim.port().transcript().value(0), frames({"%0101080640"}).value(0));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.text});
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(m.dataFormat(), 0x00);
    }
}

TEST(AioExtendSetting, ListWithoutChoiceSendsNothing)
{
    Bench b;
    auto& m = b.add("6418");
    m.setTypeCode("0A");  // not a code of the 6418 list: nothing selected
    auto d = b.open<zr::AIOsetup>(true);
    b.whileDetecting(*d, [&] {
        EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->currentIndex(), -1);
        child<QPushButton>(*d, "cmdExtSet")->click();
    });
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames({"~010", "$016"}));
    // Stops the test when the count is wrong, since the next line indexes the first box.
    ASSERT_EQ(b.boxes.boxes.size(), 1u);
    EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
    EXPECT_FALSE(d->isClosing());
}

// ---------------------------------------------------------------------------
// Watchdog question

TEST(AioExtendWatchdog, TimeOutAsksAndYesOpensTheWatchdogDialog)
{
    // A 6418 opened in this dialog: the question marks this dialog.
    for (const QString model : {"6417", "6418"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = b.add(model);
        sim::HostWatchdog::timeOut(m);
        auto d = b.open<zr::AIOsetup>(true);
        QString question;
        b.modals.on("msgForm", [&](QDialog& w) {
            question = child<QLabel>(w, "Label1")->text();
            child<QPushButton>(w, "cmdYes")->click();
        });
        b.modals.on("Watchdogform", [&](QDialog& w) {
            EXPECT_EQ(child<QLabel>(w, "lblID")->text(), "01");
            // The watchdog dialog reads status and time when it is activated. Pressing Reset
            // before that would put "~011" ahead of "~010" and "~012" and break the order expected
            // below.
            EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
            child<QPushButton>(w, "cmdReset")->click();
        });
        // A reference, so the condition below sees windows added while the loop runs. A copy would
        // stay empty and the size would never reach 2.
        const QStringList& windows = b.modals.opened;
        // The third activation comes after the watchdog dialog has closed and brings the second
        // "$012" and "$01P". Leaving the panel earlier could cut those frames off.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return windows.size() == 2 && d->activationCount() >= 3; },
                         [&] { child<QPushButton>(*d, "cmdextralexit")->click(); }}});
        EXPECT_EQ(question, "The " + model + "'s Host Watchdog timeout already set....");
        EXPECT_EQ(windows, (QStringList{"msgForm", "Watchdogform"}));
        EXPECT_EQ(child<QLabel>(*d, "WDT")->text(), "enable");
        EXPECT_EQ(child<QLabel>(*d, "lblWDTstatus")->text(), "");
        // The question's Yes: the activation reads the module and opens the
        // watchdog dialog (status, time, reset); closing it reads once more.
        EXPECT_EQ(withoutReads(b.sim.port().transcript()),
                  frames({"~010", "$016", "$012", "$01P", "~010", "~012", "~011", "$012", "$01P"}));
        EXPECT_FALSE(sim::HostWatchdog::timedOut(m));
    }
}

// The module stays timed out after No, and at least two passes are awaited to show that the
// question is not asked again: msgForm is opened once. The status label keeps its text here,
// whereas after Yes it is empty. The loop is left through cmdexit, which closes the whole dialog
// and not just the panel.
TEST(AioExtendWatchdog, NoLeavesNothingPending)
{
    Bench b;
    auto& m = b.add("6417");
    sim::HostWatchdog::timeOut(m);
    auto d = b.open<zr::AIOsetup>();
    b.modals.on("msgForm", [&](QDialog& w) { child<QPushButton>(w, "cmdNo")->click(); });
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->activationCount() >= 2 && d->readerPasses() >= 2; },
                     [&] { child<QPushButton>(*d, "cmdexit")->click(); }}});
    EXPECT_EQ(b.modals.opened, QStringList{"msgForm"});
    EXPECT_EQ(child<QLabel>(*d, "lblWDTstatus")->text(), "WDT status");
    EXPECT_TRUE(d->isClosing());
}

}  // namespace

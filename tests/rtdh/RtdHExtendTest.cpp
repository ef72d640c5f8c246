// The Extend panel of the H-line RTD dialogs: the read-back of types,
// enables and both offsets, the live readings, the offset buttons and
// spinners, and the host-watchdog hand-off.
#include "RtdHBench.h"

#include "dialogs/common/Watchdogform.h"
#include "link/Link.h"
#include "platform/Twips.h"
#include "tests/support/ReplyFixtures.h"

using namespace rtdhtest;

namespace {

// Gives one frame per channel from 0 up: reads("$018C", 6) is "$018C0" to "$018C5".
QStringList reads(const QString& prefix, int channels)
{
    QStringList f;
    for (int n = 0; n < channels; ++n)
        f << prefix + QString::number(n);
    return f;
}

// Rows in channel order; -1 stands for a list with nothing selected, which is how Qt reports it.
QList<int> selections(QWidget& d)
{
    QList<int> s;
    for (int i = 0; i < 6; ++i)
        s << child<QComboBox>(d, QString("cmbRANGE(%1)").arg(i))->currentIndex();
    return s;
}

QList<bool> ticks(QWidget& d)
{
    QList<bool> t;
    for (int i = 0; i < 6; ++i)
        t << child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked();
    return t;
}

// Both arrays count tenths: 15 is shown as "+01.5" among the temperatures and as "01.5" among the
// resistances. Call it before the panel opens, since the boxes are filled from what the module
// then reports.
void setOffsets(sim::RtdHModule& m, const int (&temperature)[6], const int (&resistance)[6])
{
    for (int i = 0; i < 6; ++i) {
        m.setTemperatureOffset(i, temperature[i]);
        m.setResistanceOffset(i, resistance[i]);
    }
}

TEST(RtdHExtend, PanelIsReadBackWithoutWriting)
{
    Bench b;
    auto& m = addH(b, "6415HM", 1, false, 'e');
    const QString types[] = {"21", "2A", "80", "83", "2F", "30"};  // "30" is no type of the table
    for (int i = 0; i < 6; ++i)
        m.setChannelType(i, types[i]);
    setOffsets(m, {15, -3, 0, 100, 2, -10}, {15, 3, 0, 200, 2, 199});
    // Bit n enables channel n: 0x05 is bits 0 and 2, so the first and third boxes are to be
    // ticked.
    m.setChannelMask(0x05);
    m.setDataFormat(0x83);  // 50 Hz, Ohms
    m.setReading(0, 23.5);  // +1.5 degrees of offset: 25 degrees, Pt100 0~100
    auto d = openFor(b, true);
    QList<int> selected;
    QList<bool> ticked;
    QStringList temperatures, resistances;
    QString reading;
    int width = 0;
    // The values are copied out while the panel is open. When whileDetecting returns the panel has
    // been closed, and the window has its narrow width again.
    b.whileDetecting(*d, [&] {
        selected = selections(*d);
        ticked = ticks(*d);
        temperatures = texts(*d, "txtOffset", 6);
        resistances = texts(*d, "txtOffsetO", 6);
        reading = dlgtest::textOf(*d, "AI(0)");
        width = d->width();
    });
    // Each type code is looked up in the table: "21" is row 1, "2A" row 10 and "83" the last row,
    // 19. A code the table does not hold must clear the selection rather than leave some other
    // type showing.
    EXPECT_EQ(selected, (QList<int>{1, 10, 16, 19, 15, -1}));
    EXPECT_EQ(ticked, (QList<bool>{true, false, true, false, false, false}));
    // The sign must survive a whole part of zero: -3 tenths is "-00.3", not "+00.3".
    EXPECT_EQ(temperatures, (QStringList{"+01.5", "-00.3", "+00.0", "+10.0", "+00.2", "-01.0"}));
    EXPECT_EQ(resistances, (QStringList{"01.5", "00.3", "00.0", "20.0", "00.2", "19.9"}));
    EXPECT_EQ(reading, "+109.63" + kOhm);
    EXPECT_EQ(width, zr::twips(12390) - 3);
    const QStringList t = b.sim.port().transcript();
    EXPECT_EQ(withoutReads(t),
              frames(QStringList{"~010"} + reads("$018C", 6) + QStringList{"$016", "$019T", "$019R"}, "9600,e,8,1"));
    // Ten frames come first: "~010", six type reads, "$016" and the two offset reads. The live
    // readings of the six channels therefore start at index 10, after everything needed to set up
    // the panel.
    EXPECT_EQ(t.mid(10, 6), frames(reads("#01", 6), "9600,e,8,1"));
    // Ticking the boxes from the module's mask must not count as the user's click, which would
    // write the mask back.
    EXPECT_TRUE(m.maskWrites().isEmpty());
    // Close extend: narrow; the configuration panel's lists keep their entries.
    EXPECT_EQ(d->width(), zr::twips(4320) - 3);
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(0)")->count(), 20);
    EXPECT_EQ(dlgtest::textOf(*d, "cmbRejection"), "50Hz");
}

TEST(RtdHExtend, VariantsOpenTheirOwnPanels)
{
    {
        // 6436M: the channel types are asked for and not shown.
        Bench b;
        auto& m = addH(b, "6436M", 1, true);
        // Values in the first and last channel alone show that the six fields of a reply are split
        // at the right places up to the end.
        setOffsets(m, {-100, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 7});
        auto d = openFor(b, true);
        QString last;
        int width = 0;
        b.whileDetecting(*d, [&] {
            last = dlgtest::textOf(*d, "txtOffset(0)") + " " + dlgtest::textOf(*d, "txtOffset(5)") + " "
                   + dlgtest::textOf(*d, "txtOffsetO(5)");
            width = d->width();
        });
        EXPECT_EQ(last, "-10.0 +00.1 00.7");
        EXPECT_EQ(width, zr::twips(9390) - 3);
        QStringList sent{"~010"};
        // The types are still read here although this panel does not show them, so the frames
        // match those of the 6415HM.
        sent << reads("$018C", 6) << "$016" << "$019T" << "$019R";
        for (QString& s : sent)
            s = zr::AddChecksum(s);
        EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames(sent));
    }
    {
        // 6436H: the lists are filled as the panel opens, once each time.
        Bench b;
        auto& m = addH(b, "6436H");
        m.setDataFormat(0x80);
        auto d = openFor(b, true);
        QList<int> counts;
        // The second round shows that closing the panel empties the lists: without that the counts
        // would grow to 40, 4 and 8.
        for (int round = 0; round < 2; ++round)
            b.whileDetecting(*d, [&] {
                counts << child<QComboBox>(*d, "cmbRANGE(3)")->count()
                       << child<QComboBox>(*d, "cmbRejection")->count()
                       << child<QComboBox>(*d, "cmbDATAFORMAT")->count();
                EXPECT_EQ(dlgtest::textOf(*d, "cmbRejection"), "50Hz rejection");
                EXPECT_EQ(dlgtest::textOf(*d, "cmbDATAFORMAT"), "Engineer Unit");
            });
        EXPECT_EQ(counts, (QList<int>{20, 2, 4, 20, 2, 4}));
        EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(3)")->count(), 0);
        EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    }
}

TEST(RtdHExtend, OffsetButtonsAndSpinners)
{
    Bench b;
    auto& m = addH(b, "6415H");
    // Channel 1 starts one step below the upper temperature limit, channel 3 on both upper limits,
    // +10.0 and 20.0.
    setOffsets(m, {0, 99, 0, 100, 0, 0}, {0, 0, 0, 200, 0, 0});
    auto d = openFor(b, true);
    QStringList afterSteps;
    int spinnerRest = -1;
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        // A spinner's value is a number of steps of 0.1 to add to its box, not the offset itself.
        child<QScrollBar>(*d, "VsOffset(0)")->setValue(-1);   // -0.1
        child<QScrollBar>(*d, "VsOffset(1)")->setValue(1);    // 9.9 + 0.1
        child<QScrollBar>(*d, "VsOffset(3)")->setValue(1);    // past +10.0: refused
        child<QScrollBar>(*d, "VsOffsetO(0)")->setValue(-1);  // below 0: refused
        // 200 steps down from 20.0 end exactly on 0.0, the lowest resistance offset still
        // accepted.
        child<QScrollBar>(*d, "VsOffsetO(3)")->setValue(-200);
        // The spinner has to return to 0 after each step: a QScrollBar reports only a changed
        // value, so a second step the same way would otherwise go unnoticed.
        spinnerRest = child<QScrollBar>(*d, "VsOffset(0)")->value();
        afterSteps << texts(*d, "txtOffset", 4) << texts(*d, "txtOffsetO", 4);
        dlgtest::setText(*d, "txtOffset(2)", "+01.5");
        dlgtest::click(*d, "cmdOffset(2)");
        dlgtest::setText(*d, "txtOffsetO(2)", "12.3");
        dlgtest::click(*d, "cmdOffsetO(2)");
        dlgtest::setText(*d, "txtOffset(4)", "+12.0");  // out of range: refused
        dlgtest::click(*d, "cmdOffset(4)");
        dlgtest::setText(*d, "txtOffset(4)", "05.5");   // no sign: refused
        dlgtest::click(*d, "cmdOffset(4)");
        dlgtest::click(*d, "CmdResetO");
    });
    EXPECT_EQ(spinnerRest, 0);
    EXPECT_EQ(afterSteps, (QStringList{"-00.1", "+10.0", "+00.0", "+10.0", "00.0", "00.0", "00.0", "00.0"}));
    // The frames carry the typed text without its point, "+01.5" as "+015" and "12.3" as "123".
    // Spinner steps change the box alone, so none of them appears here; the six R000 come from
    // CmdResetO.
    QStringList sent{"$019C2T+015", "$019C2R123"};
    for (int n = 0; n < 6; ++n)
        sent << QString("$019C%1R000").arg(n);
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames(sent));
    // One box for each of the two refused texts; the refused spinner steps bring none.
    EXPECT_EQ(b.boxes.texts().size(), 2);
    EXPECT_EQ(m.temperatureOffset(2), 15);
    // The 12.3 written before was taken back by the reset of all resistances, while the
    // temperature offset of the same channel stays.
    EXPECT_EQ(m.resistanceOffset(2), 0);
    EXPECT_EQ(texts(*d, "txtOffsetO", 6), (QStringList{"00.0", "00.0", "00.0", "00.0", "00.0", "00.0"}));
}

TEST(RtdHExtend, OffsetRepliesNotWholeFillNoBox)
{
    // Nothing stands between the six fields of an offset reply: a character
    // lost or gained shifts every later channel, so such a reply fills no
    // box, and neither the set button nor the spinner of a box it left
    // unread sends anything.
    const QString unread = "Sorry! The module did not report this offset, please type the offset first!";
    const struct {
        const char* what;
        QString read;
        QString reply;
        const char* box;
        const char* set;
        const char* spinner;
    } cases[] = {
        // The module holds 0.0, 1.2, 3.4, 5.6, 7.8 and 9.0 Ohm.
        {"resistances, a digit lost", "$019R", "!00012034056078090", "txtOffsetO", "cmdOffsetO", "VsOffsetO"},
        {"resistances, a digit too many", "$019R", "!0000120340560780900", "txtOffsetO", "cmdOffsetO", "VsOffsetO"},
        {"resistances, a letter", "$019R", "!000O12034056078090", "txtOffsetO", "cmdOffsetO", "VsOffsetO"},
        // And +0.0, +1.2, -3.4, +5.6, -7.8, +9.0 degrees.
        {"temperatures, a digit lost", "$019T", "!+000+12-034+056-078+090", "txtOffset", "cmdOffset", "VsOffset"},
        {"temperatures, a field too many", "$019T", "!+000+012-034+056-078+090+100", "txtOffset", "cmdOffset",
         "VsOffset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = replytest::addScripted<sim::RtdHModule>(b.sim, "6415H");
        setOffsets(m, {0, 12, -34, 56, -78, 90}, {0, 12, 34, 56, 78, 90});
        // Only the reply is replaced. The module itself still holds 1.2 in channel 1, so a write
        // made from a misread box would show in the last two checks.
        m.replies[c.read] = c.reply;
        auto d = openFor(b, true);
        QStringList shown, afterStep;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            shown = texts(*d, c.box, 6);
            b.sim.port().clearTranscript();
            child<QScrollBar>(*d, QString(c.spinner) + "(1)")->setValue(1);
            afterStep = texts(*d, c.box, 6);
            dlgtest::click(*d, QString(c.set) + "(1)");
            sent = withoutReads(b.sim.port().transcript());
        });
        // Cut into threes, "!00012034056078090" gives 000 and then 120, so channel 1's 1.2 would
        // appear as 12.0.
        EXPECT_FALSE(shown.contains("12.0")) << shown.join(' ').toStdString();
        // With a seventh field added, channel 1's "+012" still stands in its place, but the reply
        // as a whole is refused, so even the right value may not show.
        EXPECT_FALSE(shown.contains("+01.2")) << shown.join(' ').toStdString();
        EXPECT_EQ(afterStep, shown);
        EXPECT_EQ(sent, QStringList{});
        // The boxes were not cleared since the opening, so this one message is the set button's:
        // neither the opening nor the spinner step says anything.
        EXPECT_EQ(b.boxes.texts(), QStringList{unread});
        EXPECT_EQ(m.resistanceOffset(1), 12);
        EXPECT_EQ(m.temperatureOffset(1), 12);
    }
}

TEST(RtdHExtend, TemperatureAllResetShowsZeroOnlyWhereTaken)
{
    Bench b;
    auto& m = addH(b, "6436H");
    setOffsets(m, {5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0});
    auto d = openFor(b, true);
    QStringList shown;
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        // The module is silent for the reset alone and answers again before the status loop goes
        // on.
        m.setNoReply(true);
        dlgtest::click(*d, "CmdReset");
        shown = texts(*d, "txtOffset", 6);
        m.setNoReply(false);
    });
    // No channel confirmed its reset, so each box keeps the old +0.5.
    EXPECT_EQ(shown, (QStringList(6, "+00.5")));
    QStringList sent;
    for (int n = 0; n < 6; ++n)
        sent << QString("$019C%1T+000").arg(n);
    // An unanswered channel does not stop the reset: the remaining ones are still sent theirs.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()), frames(sent));
}

TEST(RtdHExtend, WatchdogTimeOutAsksAndTheNextActivationOpensTheWatchdog)
{
    Bench b;
    auto& m = addH(b, "6415H", 1, false, 'o');
    sim::HostWatchdog::timeOut(m);
    auto d = openFor(b, true);
    QString question;
    // The handlers are registered before the click, because the modal windows open while that
    // click is being handled.
    b.modals.on("msgForm", [&](QDialog& w) {
        question = child<QLabel>(w, "Label1")->text();
        dlgtest::click(w, "cmdYes");
    });
    b.modals.on("Watchdogform", [&](QDialog& w) {
        EXPECT_EQ(dlgtest::textOf(w, "lblID"), "01");
        w.reject();
    });
    // Two opened windows are not enough to leave: the dialog must also have been activated at
    // least three times before the Extend panel is closed.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return b.modals.opened.size() == 2 && d->activationCount() >= 3; },
                     [&] { dlgtest::click(*d, "cmdextralexit"); }}});
    EXPECT_EQ(question, "The 6415H's Host Watchdog timeout already set....");
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "Watchdogform"}));
    EXPECT_EQ(dlgtest::textOf(*d, "WDT"), "enable");
    EXPECT_EQ(dlgtest::textOf(*d, "lblWDTstatus"), "");
}

}  // namespace

namespace {

TEST(RtdHExtend, TypeEnableAndExtendedSetting)
{
    Bench b;
    auto& m = addH(b, "6436H", 1, false, 'e');
    auto d = openFor(b, true);
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        child<QComboBox>(*d, "cmbRANGE(0)")->setCurrentIndex(10);
        dlgtest::click(*d, "cmdTypeSet(0)");
        // click() acts as the user does, so the mask is written at once: with channel 0 taken out
        // of the six, 0x3F becomes 0x3E, sent as "$0153E".
        child<QCheckBox>(*d, "checkAI(0)")->click();
        dlgtest::choose(*d, "cmbRejection", "50Hz rejection");
        dlgtest::choose(*d, "cmbDATAFORMAT", "Ohms");
        // This comes last because a successful setting closes the dialog.
        dlgtest::click(*d, "cmdExtSet");
    });
    // Row 10 of the type list goes out as "2A". The last two digits of the setting, 83, join 50 Hz
    // (0x80) and Ohms (3).
    EXPECT_EQ(withoutReads(b.sim.port().transcript()),
              frames({"$017C0R2A", "$0153E", "%0101100683"}, "9600,e,8,1"));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_TRUE(d->isClosing());
    EXPECT_EQ(m.channelType(0), "2A");
    EXPECT_EQ(m.channelMask(), 0x3E);
    EXPECT_EQ(m.dataFormat(), 0x83);
}

TEST(RtdHExtend, StopDetectStopsAndRestartsKeepingTheLists)
{
    Bench b;
    auto& m = addH(b, "6415H");
    m.setChannelType(2, "83");
    auto d = openFor(b, true);
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    // n is captured by value, since the returned condition is called after passes has returned; d
    // and stop's loop state are looked at afresh on each call.
    const auto passes = [&](int n) { return [&, n] { return d->readerPasses() >= n; }; };
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(1), [&] { stop->click(); }}});
    EXPECT_EQ(stop->text(), "Detect");
    // The count runs on across a restart, so the second run waits for one pass more than this
    // instead of for a fixed number.
    const int before = d->readerPasses();
    b.clickLooping(*d, stop, {{passes(before + 1), [&] { stop->click(); }}});
    EXPECT_EQ(stop->text(), "Detect");
    // Neither stopping nor restarting may empty the list or fill it again: 20 entries, with the
    // type read from the module, "83", still on row 19.
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(2)")->count(), 20);
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(2)")->currentIndex(), 19);
    // Each start of the detection sends "~010" once, hence two for the opening and the restart.
    EXPECT_EQ(withoutReads(b.sim.port().transcript()).count(frames({"~010"}).first()), 2);
}

}  // namespace

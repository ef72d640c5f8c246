// The Extend panel of the per-channel dialogs: channel types, enables,
// offsets and cold-junction settings read back without writing, the live
// readings with their units, the type Set buttons and the offset Sets.
#include "PerChanBench.h"

#include <QCheckBox>

using namespace perchantest;

namespace {

// Drives the Extend panel while its status loop runs: the callbacks act on or read the controls
// between the loop's passes, and the checks mostly follow once the loop has ended. Values are
// therefore copied into locals inside the callback. The loop's own polling frames fall between the
// others, so exact comparisons go through withoutPolls, and tests of user writes clear the
// transcript inside the callback to drop the panel's opening reads. numbered builds one frame body
// per channel, from 0 upwards.
QStringList numbered(const QString& prefix, int count = 8)
{
    QStringList f;
    for (int n = 0; n < count; ++n)
        f << prefix + QString::number(n);
    return f;
}

// Each channel gets its own type, so a mixed-up index would show in the units. Offsets are held in
// hundredths: -4000 is shown as -40.00 and the cold-junction value -1234 as -12.34.
TEST(PerChanExtend, PanelIsReadWithoutWritingBackAndShowsUnits)
{
    Bench b;
    auto& m = addModule(b, "6419M");
    const QString types[] = {"06", "0E", "00", "05", "0F", "15", "0F", "0F"};
    for (int i = 0; i < 8; ++i)
        m.setChannelType(i, types[i]);
    m.setReading(0, 12.5);  // mA
    m.setReading(1, 300);   // degrees
    // Hexadecimal 81 has bits 0 and 7 set, so only the first and last channels are ticked.
    m.setChannelMask(0x81);
    m.setChannelOffset(0, 100);
    m.setChannelOffset(1, -4000);
    m.setCjcEnabled(false);
    m.setCjcOffset(-1234);
    auto d = b.open<zr::ZR6418setup>(true);
    QStringList units, readings, offsets;
    QList<bool> ticks;
    // Starts as the opposite of the expected value, as typeListsEnabled does, so the checks fail
    // if the callback never runs.
    bool cjc = true;
    QString cjcOffset, cjcTemp;
    bool typeListsEnabled = false;
    b.whileDetecting(*d, [&] {
        for (int i = 0; i < 8; ++i) {
            units << dlgtest::textOf(*d, QString("lblType(%1)").arg(i));
            ticks << child<QCheckBox>(*d, QString("checkAI(%1)").arg(i))->isChecked();
        }
        readings = texts(*d, "AI").mid(0, 2);
        offsets = texts(*d, "txtOffset").mid(0, 3);
        cjc = child<QCheckBox>(*d, "chkCJC")->isChecked();
        cjcOffset = dlgtest::textOf(*d, "txtCJCoffset");
        cjcTemp = dlgtest::textOf(*d, "CJC");
        typeListsEnabled = dlgtest::isEnabled(*d, "cmbRANGE(3)") && dlgtest::isEnabled(*d, "cmdOffset(3)");
        EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(1)"), "-210~760" + kDegC + "(J type)");
        EXPECT_TRUE(child<QPushButton>(*d, "cmdextralexit")->isVisible());
    });
    EXPECT_EQ(units, (QStringList{"A", kDegC, "mV", "V", kDegC, kDegC, kDegC, kDegC}));
    EXPECT_EQ(readings, (QStringList{"+12.500A", "+0300.0" + kDegC}));
    EXPECT_EQ(ticks, (QList<bool>{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(offsets, (QStringList{"+01.00", "-40.00", "+00.00"}));
    EXPECT_FALSE(cjc);
    EXPECT_EQ(cjcOffset, "-12.34");
    EXPECT_EQ(cjcTemp, "+025.30");
    EXPECT_TRUE(typeListsEnabled);
    // The expected frames are queries only: eight channel types, then the enable mask, the channel
    // offsets, the compensation switch and the cold-junction offset. Ticking the boxes while
    // loading must not set off their click handling, which would add a write such as $015 with a
    // mask.
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
              frames(QStringList{"~010"} + numbered("$018C") + QStringList{"$016", "~019", "~01C", "$019"}));
    EXPECT_TRUE(m.maskWrites().isEmpty());
    EXPECT_EQ(m.cjcEnabled(), false);
    // Close extend: narrow again, the panel's lists keep their entries.
    EXPECT_FALSE(child<QPushButton>(*d, "cmdextralexit")->isVisible());
    EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE(0)")->count(), 15);
    expectPanelControls(*d, true, true, true);
}

// Type 06 spans -20 to 20 mA, so 12.5 mA is 62.5 percent of full scale. In 2's complement full
// scale is 7FFF, and 0.625 of 32767 is 20479, which is 4FFF.
TEST(PerChanExtend, DataFormatReplacesTheUnits)
{
    const struct {
        int ff;
        QString shown;
    } cases[] = {{0x01, "+062.50%"}, {0x02, "4FFF"}};
    for (const auto& c : cases) {
        Bench b;
        auto& m = addModule(b, "6418");
        m.setChannelType(0, "06");
        m.setReading(0, 12.5);
        m.setDataFormat(c.ff);
        auto d = b.open<zr::ZR6418setup>(true);
        QString shown;
        bool locked = false;
        b.whileDetecting(*d, [&] {
            shown = dlgtest::textOf(*d, "AI(0)");
            // Outside engineer units the type and offset controls of a channel are locked, while
            // the cold-junction Set stays usable. One flag gathers all five conditions.
            locked = !dlgtest::isEnabled(*d, "cmbRANGE(0)") && !dlgtest::isEnabled(*d, "cmdTypeSet(0)")
                     && !dlgtest::isEnabled(*d, "txtOffset(0)") && !dlgtest::isEnabled(*d, "cmdOffset(0)")
                     && dlgtest::isEnabled(*d, "cmdCJCset");
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(locked);
    }
}

// Channel 3 is bit 3 of the mask, so unticking it takes 08 from FF and leaves F7. The type write
// names channel 5 and code 01. Compensation ends as it began, so only the two ~0AC frames prove
// that both clicks were sent.
TEST(PerChanExtend, UserWritesEnablesTypesAndCompensation)
{
    Bench b;
    auto& m = addModule(b, "6419", 10);
    auto d = b.open<zr::ZR6418setup>();
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        child<QCheckBox>(*d, "checkAI(3)")->click();  // FF -> F7
        dlgtest::choose(*d, "cmbRANGE(5)", "-50~50mV");
        dlgtest::click(*d, "cmdTypeSet(5)");
        child<QCheckBox>(*d, "chkCJC")->click();  // on -> off
        child<QCheckBox>(*d, "chkCJC")->click();  // off -> on
    });
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames({"$0A5F7", "$0A7C5R01", "~0AC0", "~0AC1"}));
    EXPECT_EQ(m.channelType(5), "01");
    EXPECT_EQ(m.channelMask(), 0xF7);
    EXPECT_TRUE(m.cjcEnabled());
}

// One typed offset with its outcome. An empty frame text also means that the range message is
// expected.
struct OffsetCase {
    QString typed;
    QString shown;      // the box afterwards
    QString sent;       // "" when nothing goes out
};

TEST(PerChanExtend, OffsetSetsCheckNormaliseAndSend)
{
    const OffsetCase cases[] = {
        {"40", "+40.00", "~0192+0FA0"},     {"-40", "-40.00", "~0192-0FA0"}, {"12.3", "+12.30", "~0192+04CE"},
        {"+12.34", "+12.34", "~0192+04D2"}, {"-0", "-00.00", "~0192-0000"},  {"-0.05", "-00.05", "~0192-0005"},
        {"40.01", "+07.00", ""},            {"-40.01", "+07.00", ""},        {"40.004", "+07.00", ""},
        {"abc", "+07.00", ""},              {"", "+07.00", ""},
    };
    Bench b;
    auto& m = addModule(b, "6419M");
    auto d = b.open<zr::ZR6418setup>();
    QStringList shown, sent;
    b.whileDetecting(*d, [&] {
        for (const auto& c : cases) {
            // A last accepted text to fall back to.
            dlgtest::setText(*d, "txtOffset(2)", "7");
            // Sends the 7 before the transcript and boxes are cleared, so that its frame is not
            // counted with the case's own. A refused entry then has to return to +07.00.
            dlgtest::click(*d, "cmdOffset(2)");
            b.sim.port().clearTranscript();
            b.boxes.clear();
            dlgtest::setText(*d, "txtOffset(2)", c.typed);
            dlgtest::click(*d, "cmdOffset(2)");
            shown << dlgtest::textOf(*d, "txtOffset(2)");
            // Joining adds exactly one string per case, empty when nothing was sent, which keeps
            // the list in step with the table. The cold-junction frame is added after the loop and
            // is therefore the last.
            sent << withoutPolls(b.sim.port().transcript()).join(",");
            EXPECT_EQ(b.boxes.texts(), c.sent.isEmpty() ? QStringList{kOffsetMessage} : QStringList{})
                << c.typed.toStdString();
        }
        // The cold-junction offset goes with its own command.
        b.sim.port().clearTranscript();
        dlgtest::setText(*d, "txtCJCoffset", "+12.34");
        dlgtest::click(*d, "cmdCJCset");
        sent << withoutPolls(b.sim.port().transcript()).join(",");
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].typed.toStdString());
        EXPECT_EQ(shown.value(int(i)), cases[i].shown);
        EXPECT_EQ(sent.value(int(i)), cases[i].sent.isEmpty() ? QString() : frames({cases[i].sent}).join(","));
    }
    EXPECT_EQ(sent.last(), frames({"$019+04D2"}).join(","));
    EXPECT_EQ(m.cjcOffset(), 1234);
    // The last case is refused, so the module still holds the 7 sent just before it, as 700
    // hundredths.
    EXPECT_EQ(m.channelOffset(2), 700);
}

TEST(PerChanExtend, VoltageLineRangeSetWritesAllChannelsAndCloses)
{
    Bench b;
    auto& m = addModule(b, "6417HM");
    // The thermocouple dialog locks its type controls in this format; here they must still work.
    m.setDataFormat(0x01);  // percent
    auto d = b.open<zr::ZR6417HMsetup>();
    QString unit;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; },
                     [&] {
                         b.sim.port().clearTranscript();
                         dlgtest::choose(*d, "cmbRANGE(5)", "-500~500mV");
                         dlgtest::click(*d, "cmdTypeSet(5)");
                         unit = dlgtest::textOf(*d, "lblType(5)");
                         // Six ranges over eight channels wrap round: channels 0 to 5 take codes
                         // 08 to 0D, and 6 and 7 take 08 and 09 again. Channel 5 is thus written
                         // twice, first 0B by its own Set, then 0D by Command2.
                         for (int i = 0; i < 8; ++i)
                             child<QComboBox>(*d, QString("cmbRANGE(%1)").arg(i))->setCurrentIndex(i % 6);
                         // Comes last because it closes the dialog, which also ends the loop; no
                         // Close extend click is needed.
                         dlgtest::click(*d, "Command2");
                     }}});
    EXPECT_EQ(unit, "mV");
    QStringList expected = {"$017C5R0B"};
    const QString codes[] = {"08", "09", "0A", "0B", "0C", "0D", "08", "09"};
    for (int i = 0; i < 8; ++i)
        expected << QString("$017C%1R%2").arg(i).arg(codes[i]);
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(expected));
    EXPECT_EQ(b.boxes.texts(), QStringList{kSuccess});
    EXPECT_EQ(m.channelType(7), "09");
    EXPECT_TRUE(d->isClosing());
}

}  // namespace

namespace {

TEST(PerChanExtend, WatchdogQuestionComesBeforeThePanelIsRead)
{
    Bench b;
    auto& m = addModule(b, "6418BL");
    sim::HostWatchdog::timeOut(m);
    auto d = b.open<zr::ZR6418setup>(true);
    b.whileDetecting(*d, [] {});
    // value(0) gives an empty string when no modal was opened, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(b.modals.opened.value(0), "msgForm");
    const QStringList t = b.sim.port().transcript();
    EXPECT_EQ(t.mid(0, 2), frames({"~010", "$018C0"}));
}

TEST(PerChanExtend, StopDetectEndsTheLoopAndKeepsTheLists)
{
    Bench b;
    addModule(b, "6419");
    auto d = b.open<zr::ZR6418setup>();
    // Waits for one full pass, so the loop is really running when it is stopped. Only the loop
    // ends here: the panel stays open, with its Close button still visible.
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1; }, [&] { dlgtest::click(*d, "cmdStopDetect"); }}});
    EXPECT_EQ(dlgtest::textOf(*d, "cmdStopDetect"), "Detect");
    EXPECT_EQ(dlgtest::textOf(*d, "cmbRANGE(0)"), "-270~1372" + kDegC + "(K type)");
    EXPECT_EQ(dlgtest::textOf(*d, "cmbRejection"), "60Hz rejection");
    expectPanelControls(*d, false, false, true);
    EXPECT_TRUE(child<QPushButton>(*d, "cmdextralexit")->isVisible());
}

}  // namespace

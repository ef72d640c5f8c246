// An alarm limit is read in whatever pattern the module wrote it: a limit
// written in one range and read after the range changed is the module's,
// sign and value.  And a limit read answered more than two limits late is
// never the next limit read's: the low box shows the module's low limit,
// and its Set writes that, never the high limit.  Checksum off and on.
#include "AlarmBench.h"

#include "tests/support/LineFaultFixtures.h"

using namespace alarmtest;

namespace {

const QString kChooseSign = QStringLiteral("Sorry! Please choose the sign of the alarm value first!");

struct Limits {
    QStringList high, low;  // sign and value shown
    QStringList sent;       // the Set's frames
    QStringList told;
};

// Opens the dialog, notes both limits, then presses the Set of `set` with
// the value shown.
Limits readLimits(Bench& b, const QString& model, bool checksum, const char* set)
{
    auto d = openAlarm(b, model, true);
    Limits l;
    b.whileDetecting(*d, [&] {
        l.high = {text(*d, "cmbHigh"), text(*d, "txtHighAlarm")};
        l.low = {text(*d, "cmbLow"), text(*d, "txtLowAlarm")};
        b.sim.port().clearTranscript();
        b.boxes.clear();
        dlgtest::click(*d, set);
        l.sent = foreigntest::bodiesOf(withoutPolls(b.sim.port().transcript()), checksum);
        l.told = b.boxes.texts();
    });
    return l;
}

// The module's example reply !01-00.500 selects "-" and shows 00.500 in
// every range of the 6416P; its Set asks for no sign.
TEST(AlarmLimitRead, ALimitInAnotherRangesPatternIsTheModules)
{
    for (const bool checksum : {false, true}) {
        for (const QString type : {"02", "03", "04", "05", "08"}) {
            SCOPED_TRACE(QString("type %1, %2").arg(type, foreigntest::checksumName(checksum)).toStdString());
            Bench b;
            auto& m = addAlarm(b, "6416P", 1, checksum);
            m.setTypeCode(type);
            repliesOf(m)["@01RH"] = QString("!01-00.500");
            const Limits l = readLimits(b, "6416P", checksum, "cmdHighalarmSet");
            EXPECT_EQ(l.high, (QStringList{"-", "00.500"}));
            EXPECT_FALSE(l.told.contains(kChooseSign));
        }
    }
}

// @01RH answered more than two limits late, inside the read of @01RL that
// follows it: its reply, which has the low limit's form too, does not fill
// the low box.
TEST(AlarmLimitRead, AHighLimitTwoLimitsLateIsNotTheLowLimit)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        Bench b;
        auto& m = addAlarm(b, "6412", 1, checksum);
        m.setTypeCode("08");
        m.setHighLimit("+05.000");
        m.setLowLimit("-03.000");
        const foreigntest::LateIntoNextRead late(m, "@01RH");
        const Limits l = readLimits(b, "6412", checksum, "cmdLowalarmSet");
        EXPECT_TRUE(late.came());
        EXPECT_EQ(l.low, (QStringList{"-", "03.000"}));
        EXPECT_EQ(l.high, (QStringList{"-", ""}));
        EXPECT_EQ(l.sent, QStringList{"@01LO-03.000"});
        EXPECT_EQ(m.lowLimit(), "-03.000");
    }
}

}  // namespace

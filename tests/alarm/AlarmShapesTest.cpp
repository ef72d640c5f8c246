// The shapes a module of the alarm design may answer in:
// - an alarm limit is a sign and six characters in any of the five shapes
//   ("-00.500", "+0.5000", "+000.50", "-0000.5", "+00000."), whatever the
//   range the dialog shows: it is shown as read, and its "set" writes it in
//   the range's pattern;
// - ">" after an output write (@AADO..) switches the output as "!AA" does;
// - the 6412 family's host-watchdog time in two characters after "!AA",
//   with or without the enable digit after them.
#include "AlarmBench.h"

#include "dialogs/common/Watchdogform.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ShapeFlows.h"

using namespace alarmtest;

namespace {

const char* const kLimitShapes[] = {"+0.5000", "-00.500", "+000.50", "-0000.5", "+00000."};

struct LimitsSeen {
    QStringList shown;  // sign, limit, buffer of the high and of the low limit
    QStringList sent;   // what the high limit's "set" wrote
    QStringList told;
    QString setBox;     // the high limit box after its "set"
};

LimitsSeen shapeReadLimits(const QString& model, const QString& type, bool checksum, const QString& high,
                      const QString& low)
{
    Bench b;
    auto& m = addAlarm(b, model, 1, checksum);
    m.setTypeCode(type);
    shapetest::answerWith(m, {{"@01RH", "!01" + high}, {"@01RL", "!01" + low}});
    auto d = openAlarm(b, model, true);
    LimitsSeen s;
    b.whileDetecting(*d, [&] {
        for (const char* n : {"cmbHigh", "txtHighAlarm", "txtHighBuffer", "cmbLow", "txtLowAlarm", "txtLowBuffer"})
            s.shown << text(*d, n);
        b.sim.port().clearTranscript();
        b.boxes.clear();
        dlgtest::click(*d, "cmdHighalarmSet");
        s.sent = shapetest::commands(withoutPolls(b.sim.port().transcript()), checksum);
        s.told = boxTexts(b.boxes);
        s.setBox = text(*d, "txtHighAlarm");
    });
    return s;
}

void checkLimits(const QString& model, const QString& type, const QString& low)
{
    const QString high = "-00.500";  // the example of the excitation dialog's Part
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(QString("%1 range %2, low limit %3, %4")
                         .arg(model, type, low, shapetest::checksumName(checksum))
                         .toStdString());
        const LimitsSeen s = shapeReadLimits(model, type, checksum, high, low);
        EXPECT_EQ(s.shown, (QStringList{"-", "00.500", "00.500", low.left(1), low.mid(1), low.mid(1)}));
        // "set" writes the limit shown in the range's pattern.
        EXPECT_EQ(s.sent, QStringList{"@01HI-" + s.setBox});
        EXPECT_EQ(s.setBox.size(), 6);
        EXPECT_DOUBLE_EQ(s.setBox.toDouble(), 0.5);
        EXPECT_EQ(s.told.size(), 1);
        EXPECT_TRUE(s.told.value(0).endsWith("| Note! | information")) << s.told.join(" ; ").toStdString();
    }
}

TEST(AlarmShapes, ALimitInAnyOfTheFiveShapesIsReadInEveryRange)
{
    // Every range of the excitation dialog, the low limit in each shape in turn.
    for (int row = 0; row < 7; ++row)
        checkLimits("6416P", QString("0%1").arg(row), kLimitShapes[row % 5]);
    // The other dialogs of the design, each in a range of its own pattern.
    checkLimits("6412", "08", "+0.5000");
    checkLimits("6414", "0A", "+000.50");
    checkLimits("6411", "04", "-00.500");
    checkLimits("6416", "02", "+0.5000");
}

// ">" after an output write: the click switches the output and the lamps
// show it, as after "!AA".
TEST(AlarmShapes, AnOutputWriteAnsweredGreaterSwitchesTheOutput)
{
    const sim::ReplyShapes greater = shapeflow::shapeOf(&sim::ReplyShapes::outputWriteGreater);
    for (const QString& model : kDialogModels) {
        for (const bool checksum : shapetest::kChecksums) {
            SCOPED_TRACE(QString("%1, %2").arg(model, shapetest::checksumName(checksum)).toStdString());
            const auto run = [&](const sim::ReplyShapes& shapes) {
                Bench b;
                auto& m = addAlarm(b, model, 1, checksum);
                m.setShapes(shapes);
                m.setOutputs(0);
                auto d = openAlarm(b, model, true);
                QStringList lamps;
                int passesThen = 0;
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                               {{passes(*d, 1),
                                 [&] {
                                     b.sim.port().clearTranscript();
                                     clickOutput(*d, 1);
                                     passesThen = d->readerPasses();
                                 }},
                                {[&] { return d->readerPasses() > passesThen + 1; },
                                 [&] {
                                     lamps = lampRow(*d, "imgDO");
                                     dlgtest::click(*d, "cmdextralexit");
                                 }}});
                return std::make_tuple(lamps, shapetest::commands(withoutPolls(b.sim.port().transcript()), checksum),
                                       boxTexts(b.boxes), m.outputs());
            };
            const auto bang = run({});
            const auto gt = run(greater);
            EXPECT_EQ(gt, bang);
            EXPECT_EQ(std::get<0>(gt).value(1), "on");
            EXPECT_EQ(std::get<1>(gt).value(0), "@01DO02");
            EXPECT_EQ(std::get<2>(gt), QStringList());
            EXPECT_EQ(std::get<3>(gt) & 0x02, 0x02);
        }
    }
}

// The 6412 family's host-watchdog time: "!AA", the time, and the enable
// digit after it or not.
TEST(AlarmShapes, The6412WatchdogTimeOfTwoCharactersIsShown)
{
    const sim::ReplyShapes twoDigits = shapeflow::shapeOf(&sim::ReplyShapes::watchdogTimeTwoDigits);
    for (const char* model : {"6412", "6412D", "6412FD"}) {
        for (const bool checksum : shapetest::kChecksums) {
            for (const bool alone : {false, true}) {
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(model, alone ? "!0164" : "!01641", shapetest::checksumName(checksum))
                                 .toStdString());
                shapeflow::Flow f(model, checksum, alone ? twoDigits : sim::ReplyShapes{}, [](sim::Module& m) {
                    dynamic_cast<sim::AlarmModule&>(m).watchdog().set(true, 0x64);
                });
                QStringList shown;
                f.modals.on("Watchdogform", [&](QDialog& q) {
                    auto& w = static_cast<zr::Watchdogform&>(q);
                    ASSERT_TRUE(dlgtest::pumpUntil([&] { return w.activated(); }));
                    shown = {dlgtest::textOf(w, "lblTime"), dlgtest::textOf(w, "txtTime")};
                    w.close();
                });
                ASSERT_TRUE(f.open());
                dlgtest::click(*f.dlg, "Command1");
                dlgtest::pumpUntil([&] { return !shown.isEmpty(); });
                EXPECT_EQ(shown, (QStringList{"10", "10"}));
                EXPECT_TRUE(f.commands().contains("~012"));
            }
        }
    }
}

}  // namespace

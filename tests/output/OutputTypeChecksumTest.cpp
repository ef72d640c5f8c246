// With the module's checksum on, an output's type (range and slew rate)
// counts only from a reply that ends in its right checksum.  A type reply
// that lost a character (before the module counted its checksum, or on the
// line) or whose checksum is wrong leaves output 0's type unknown: the
// unchanged panel Setting writes no type from it and reports no success;
// the user is asked to choose, as for any type the module did not report.
#include "OutputBench.h"

#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ReplyFixtures.h"

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;
using Script = std::function<void(Module&, foreigntest::LineFaults&)>;

const QString kChoose6422 = "Sorry! Please choose the output range, slew rate and data format first!";
const QString kTypeChooseHM = "Sorry! Please choose the output range and slew rate of every channel first!";

// The 6424H/6424HM panel Setting: a press and release of its button; the
// ranges and slew rates go out from the timer the release starts.
void pressTypeTimedSetting(zr::AnalogOutputDialog& d)
{
    auto* set = child<QPushButton>(d, "cmdExtSet");
    QTest::mousePress(set, Qt::LeftButton);
    QTest::mouseRelease(set, Qt::LeftButton);
    dlgtest::pumpUntil([&] { return !static_cast<zr::ZR6424HMsetup&>(d).timerArmed() && !d.isBusy(); });
}

struct Case {
    const char* what;
    QString model;
    Script script;
    QString misreadSlew;  // the slew entry the characters would give taken as they stand ("" when the module's)
};

struct Outcome {
    QString slewShown;
    QStringList typeWrites;  // the Setting's frames that set a type, checksum checked and removed
    QStringList told;        // message texts
};

Outcome unchangedSetting(const Case& c)
{
    Bench b;
    auto& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model, true);
    // Output 0 on its first range, slew code 5 (6422) or 4 (6424HM): $0190
    // answers "!0105" or "!013004", each with its checksum.
    const bool hm = c.model == "6424HM";
    m.setRange(0, 0);
    m.setSlew(0, hm ? 4 : 5);
    if (c.script)
        c.script(m, foreigntest::lineFaults(m));
    Outcome o;
    auto d = openFor(b);
    if (!d)
        return o;
    whileDetecting(b, *d, [&] {
        o.slewShown = dlgtest::textOf(*d, "cmbSlew(0)");
        b.sim.port().clearTranscript();
        b.boxes.boxes.clear();
        if (hm)
            pressTypeTimedSetting(*d);
        else
            dlgtest::click(*d, "cmdExtSet");
        o.typeWrites = foreigntest::bodiesStarting(b.sim.port().transcript(), true, {"$019", "%01"});
        o.told = b.boxes.texts();
    });
    EXPECT_EQ(m.slew(0), hm ? 4 : 5);
    EXPECT_EQ(m.range(0), 0);
    return o;
}

TEST(OutputTypeChecksum, ATypeWithoutItsRightChecksumIsNotWrittenBack)
{
    const Case cases[] = {
        // "!010B2": the slew digit reads "B", 128.0mA/sec.
        {"6422, a character lost before the checksum", "6422",
         [](Module& m, auto&) { m.replies["$0190"] = QString("!010"); }, "128.0mA/sec"},
        {"6422, a character lost on the line", "6422", [](Module&, auto& l) { l.rewrite["$0190"] = foreigntest::losing(4); },
         ""},
        {"6422, the checksum wrong", "6422", [](Module&, auto& l) { l.rewrite["$0190"] = foreigntest::spoilChecksum(); },
         ""},
        // "!0130015": the slew pair reads "01".
        {"6424HM, a character lost before the checksum", "6424HM",
         [](Module& m, auto&) { m.replies["$0190"] = QString("!01300"); }, "0.125mA/sec"},
        {"6424HM, a character lost on the line", "6424HM",
         [](Module&, auto& l) { l.rewrite["$0190"] = foreigntest::losing(6); }, ""},
        {"6424HM, the checksum wrong", "6424HM",
         [](Module&, auto& l) { l.rewrite["$0190"] = foreigntest::spoilChecksum(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = unchangedSetting(c);
        if (!c.misreadSlew.isEmpty()) {
            EXPECT_NE(o.slewShown, c.misreadSlew) << "a slew rate the module did not report is shown";
        }
        EXPECT_EQ(o.typeWrites, QStringList{}) << "the Setting wrote a type taken from a reply without its right checksum";
        EXPECT_EQ(o.told, QStringList{c.model == "6422" ? kChoose6422 : kTypeChooseHM});
    }
}

// The same module with its replies whole: the unchanged Setting writes the
// types it read and reports success.
TEST(OutputTypeChecksum, ATypeWithItsRightChecksumIsWrittenBack)
{
    const std::pair<QString, QStringList> models[] = {
        {"6422", {"$019005", "$019100", "%01013F0640"}},
        {"6424HM", {"$01903004", "$01913000", "$01923000", "$01933000"}},
    };
    for (const auto& [model, writes] : models) {
        SCOPED_TRACE(model.toStdString());
        const Outcome o = unchangedSetting({"whole", model, {}, ""});
        EXPECT_EQ(o.typeWrites, writes);
        EXPECT_EQ(o.told, QStringList{kSuccess});
    }
}

}  // namespace

// Every read of the counter dialog takes its value only from this module's
// reply of its own form: a reply that lost or gained a character, or whose
// checksum is wrong, brings no value (nothing is shown for it, and no Set,
// click or step starts from it); another address's frame that comes first is
// passed over, and the module's own reply that follows is read as usual.
// A minimum width stays in reach after a frame of this module of another
// form (the module answered), without a value: its Set asks for one.
// Checksum on and off, through the real dialog against the simulator, with
// the exact frames the user's action sends.
#include "CounterBench.h"

#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFaultFixtures.h"

#include <QRegularExpression>

using namespace countertest;
using FormFault = faulttest::Fault;

namespace {

using faulttest::Seen;

using Probe = std::function<QStringList(zr::ZR6480setup&)>;
using Action = std::function<void(zr::ZR6480setup&)>;

struct Reader {
    const char* label;
    QString model;
    std::map<QString, QString> foreign;  // each read, and the frame another address answers it with first
    std::function<void(FaultyCounter&)> setup;
    Probe shown;    // what the window shows of the value, once the live loop has made a step
    Action action;  // the user's action on it (may be none)
    QStringList writes;  // the prefixes of the commands the action may send
    Seen own;       // with the module's own reply read
    Seen unknown;   // without a reply of its form
    // Where it differs from `unknown`: a frame of this module of another
    // form came (a character lost or gained), which is an answer without a
    // value.
    std::optional<Seen> answered = std::nullopt;
};

QString onOff(zr::ZR6480setup& d, const QString& name) { return enabled(d, name) ? "enabled" : "disabled"; }
QString tick(zr::ZR6480setup& d, const QString& name) { return ticked(d, name) ? "x" : "-"; }

const QString kSuccess = "You successfully changed the configuration settings!";
const QString kCountUnknown =
    "Sorry! The module did not tell this count, please type the preset count and the max count first!";
const QString kAlarmUnknown = "Sorry! The module did not tell this alarm value, please type it first!";

const Reader kReaders[] = {
    {"gate mode, and the extended Setting",
     "6480",
     {{"$01A", "!022"}},
     [](FaultyCounter& m) { m.setGateMode(0); },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "cmbCounterGateMode")}; },
     [](zr::ZR6480setup& d) { dlgtest::click(d, "cmdExtSet"); },
     {"%01", "$01A"},
     {{"Low"}, {"%01015006<FF>", "$01A0"}, {kSuccess}},
     {{""}, {}, {"Sorry! Please choose the counter gate mode first!"}}},
    {"preset and max count of channel 1, the max count in its \">\" form",
     "6480",
     {{"@01G1", "!0200000009"}, {"$0131", "!0200000009"}},
     [](FaultyCounter& m) {
         m.setPresetCount(1, 7);
         m.replies["$0131"] = QStringLiteral(">00010000");
     },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "txtPresetCount1"), text(d, "txtMaxCount1")}; },
     [](zr::ZR6480setup& d) { dlgtest::click(d, "cmdCounterSet1"); },
     {"@01P1", "$0131"},
     {{"7", "65536"}, {"@01P100000007", "$013100010000"}, {}},
     {{"", ""}, {}, {kCountUnknown}}},
    {"second alarm limit",
     "6480",
     {{"@01RA", "!02000007D0"}},
     [](FaultyCounter& m) { m.setLimit(1, 300); },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "txtAlarmValue1")}; },
     [](zr::ZR6480setup& d) { dlgtest::click(d, "cmdAlarmSet1"); },
     {"@01SA"},
     {{"300"}, {"@01SA0000012C"}, {}},
     {{""}, {}, {kAlarmUnknown}}},
    {"high minimum width",
     "6480",
     {{"$010H", "!0200050"}},
     [](FaultyCounter& m) { m.setWidths(40, 60); },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "txtHighWidth"), onOff(d, "cmdHighLevelWidthSet")}; },
     [](zr::ZR6480setup& d) { dlgtest::click(d, "cmdHighLevelWidthSet"); },
     {"$010H"},
     {{"40", "enabled"}, {"$010H00040"}, {}},
     {{"0", "disabled"}, {}, {}},
     Seen{{"", "enabled"}, {}, {"Sorry! The module did not tell this width, please type it first!"}}},
    {"low trigger level, and a key on its slider",
     "6480",
     {{"$011L", "!0230"}},
     [](FaultyCounter& m) { m.setLevels(25, 8); },
     [](zr::ZR6480setup& d) { return QStringList{QString::number(levelSlider(d, "Slider2")->value()), text(d, "txtLowLevel")}; },
     [](zr::ZR6480setup& d) {
         QTest::keyClick(levelSlider(d, "Slider2"), Qt::Key_Right);
         stepWritesGoOut();
     },
     {"$011L"},
     {{"8", "0.80"}, {"$011L09"}, {}},
     {{"0", "low"}, {}, {}}},
    {"signal mode, and a click on channel 1's TTL",
     "6480",
     {{"$01B", "!021"}},
     [](FaultyCounter& m) { m.setSignalMode(2); },
     [](zr::ZR6480setup& d) { return signalShown(d); },
     [](zr::ZR6480setup& d) { child<QCheckBox>(d, "chkCounterSingnalMode10")->click(); },
     {"$01B"},
     {{"x", "-", "-", "x"}, {"$01B0", "$01B0"}, {}},
     {{"-", "-", "-", "-"}, {}, {}}},
    {"alarm mode, and the first alarm enabled",
     "6480",
     {{"~01A", "!021"}},
     [](FaultyCounter& m) { m.setAlarmMode(0); },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "cmbAlarmMode"), entriesOf(d, "cmbAlarm0").join('/')}; },
     [](zr::ZR6480setup& d) {
         if (child<QComboBox>(d, "cmbAlarm0")->count() > 1)
             chooseIndex(d, "cmbAlarm0", 1);
     },
     {"@01EA", "@01DA"},
     {{"0", "Disable/Enable"}, {"@01EA0"}, {}},
     {{"", ""}, {}, {}}},
    {"alarm state and outputs, and a click on DO1's lamp",
     "6480",
     {{"@01DI", "!02103"}},
     [](FaultyCounter& m) {
         m.setAlarmState(2);
         m.setOutputs(1);
     },
     [](zr::ZR6480setup& d) {
         return QStringList{text(d, "cmbAlarm0"), text(d, "cmbAlarm1"), lampState(d, "imgDO0"), lampState(d, "imgDO1")};
     },
     [](zr::ZR6480setup& d) { clickOn(d, "imgDO1"); },
     {"@01DO"},
     {{"Disable", "Enable", "on", "off"}, {"@01DO03"}, {}},
     {{"", "", "-", "-"}, {}, {}}},
    {"counting status of channel 0",
     "6480",
     {{"$0150", "!021"}},
     [](FaultyCounter& m) { m.setCounting(0, false); },
     [](zr::ZR6480setup& d) {
         return QStringList{tick(d, "chkCountingStatus00"), tick(d, "chkCountingStatus01"), onOff(d, "chkCountingStatus00")};
     },
     {},
     {},
     {{"x", "-", "enabled"}, {}, {}},
     {{"-", "-", "disabled"}, {}, {}}},
    {"LED source of a 6480D",
     "6480D",
     {{"$018", "!022"}},
     [](FaultyCounter& m) { m.setLedSource(1); },
     [](zr::ZR6480setup& d) {
         return QStringList{text(d, "cmbLed"), onOff(d, "cmbLed"), tabShown(d, 3) ? "tab shown" : "tab hidden"};
     },
     {},
     {},
     {{"Channel 1", "enabled", "tab shown"}, {}, {}},
     {{"", "disabled", "tab hidden"}, {}, {}}},
    {"channel 1's value in the live loop",
     "6480",
     {{"#011", "!0200000009"}},
     [](FaultyCounter& m) { m.setCount(1, 1000); },
     [](zr::ZR6480setup& d) { return QStringList{text(d, "txtIN1")}; },
     {},
     {},
     {{"1000"}, {}, {}},
     {{""}, {}, {}}},
    {"protocol",
     "6480RM",
     {{"$01P", "!021"}},
     [](FaultyCounter&) {},
     [](zr::ZR6480setup& d) { return QStringList{text(d, "lblProtocol"), onOff(d, "cmbProtocol")}; },
     {},
     {},
     {{"0", "enabled"}, {}, {}},
     {{"", "disabled"}, {}, {}}},
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.label; }

class CounterReplyForm : public ::testing::TestWithParam<Reader> {};

TEST_P(CounterReplyForm, OnlyTheModulesOwnReplyOfItsFormIsReadAndWrittenFrom)
{
    const Reader& r = GetParam();
    for (const bool checksum : shapetest::kChecksums) {
        for (const FormFault fault : faulttest::faultsFor(checksum)) {
            SCOPED_TRACE(QString("%1, %2, %3").arg(r.label, faulttest::faultName(fault), shapetest::checksumName(checksum))
                             .toStdString());
            Bench b;
            auto& neighbour = faulttest::addNeighbour(b.sim.bus, checksum, r.foreign);
            auto& m = addCounter(b, r.model, 1, checksum);
            r.setup(m);
            // A protocol reply may carry one character or two before its
            // digit: a character gained is one past the longer shape.
            if (QString(r.label) == QLatin1String("protocol") && fault == FormFault::Gained) {
                sim::ReplyShapes shapes;
                shapes.protocolTwoChars = true;
                m.setShapes(shapes);
            }
            QStringList reads;
            for (const auto& [command, frame] : r.foreign)
                reads << command;
            faulttest::apply(m, neighbour, fault, reads);
            auto d = openCounter(b);
            ASSERT_TRUE(d);
            Seen seen;
            Outcome action;
            extend(*d, {{morePolls(b, 1), [&] {
                             seen.shown = r.shown(*d);
                             if (r.action)
                                 action = outcomeOf(b, [&] { r.action(*d); });
                             if (enabled(*d, "cmdAILOOPstop"))  // the extended Setting closes the dialog
                                 dlgtest::click(*d, "cmdextralexit");
                         }}});
            seen.sent = faulttest::sentWith(action.sent, checksum, r.writes);
            for (const Box& box : action.boxes)
                seen.boxes << box.text;
            const bool otherForm = fault == FormFault::Lost || fault == FormFault::Gained;
            Seen expected = faulttest::ownReplyComes(fault) ? r.own
                            : otherForm && r.answered ? *r.answered
                                                      : r.unknown;
            expected.sent = faulttest::expectedFrames(expected.sent, checksum);
            EXPECT_EQ(seen, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, CounterReplyForm, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             QString name = QString::fromLatin1(info.param.label);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             if (name.endsWith('_'))
                                 name.chop(1);
                             return name.toStdString();
                         });

}  // namespace

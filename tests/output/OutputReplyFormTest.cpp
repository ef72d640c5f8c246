// Every reader of the analog output dialogs takes its value only from this
// module's reply of its own form: a reply that lost or gained a character,
// or whose checksum is wrong, brings no value (nothing is shown for it, and
// no step or write starts from it); another address's frame that comes
// first is passed over, and the module's own reply that follows is read as
// usual.  Checksum on and off, through the real dialogs against the
// simulator, with the exact frames the user's action sends.
#include "OutputBench.h"
#include "tests/support/DispatchFixtures.h"

#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFaultFixtures.h"

#include <QRegularExpression>

using namespace outtest;
using faulttest::Fault;

namespace {

using faulttest::Seen;

struct Reader {
    const char* label;
    QString model;
    std::map<QString, QString> foreign;  // each read, and the frame another address answers it with first
    std::function<void(sim::OutputModule&)> setup;
    // Runs the dialog: what it shows of the value, and what the user's
    // action sent (the commands beginning with one of `writes`).
    std::function<QStringList(Bench&, zr::AnalogOutputDialog&)> act;
    QStringList writes;
    Seen own;      // with the module's own reply read
    Seen unknown;  // without a reply of its form
};

QStringList reads(const Reader& r)
{
    QStringList out;
    for (const auto& [command, frame] : r.foreign)
        out << command;
    return out;
}

QString optionsOf(QWidget& d, int j)
{
    const bool en = child<QRadioButton>(d, QString("optInputEnable(%1)").arg(j))->isChecked();
    const bool dis = child<QRadioButton>(d, QString("optInputDisable(%1)").arg(j))->isChecked();
    return en ? "Enable" : dis ? "Disable" : "none";
}

QString lit(QWidget& d, int k) { return child<zr::Lamp>(d, QString("imgDIled(%1)").arg(k))->isLit() ? "on" : "off"; }

// Shown values read while the panel's poll runs; `step` (optional) is the
// user's action there.
std::function<QStringList(Bench&, zr::AnalogOutputDialog&)> inPanel(
    std::function<QStringList(zr::AnalogOutputDialog&)> shown, std::function<void(zr::AnalogOutputDialog&)> step = {})
{
    return [shown, step](Bench& b, zr::AnalogOutputDialog& d) {
        QStringList s;
        whileDetecting(b, d, [&] {
            s = shown(d);
            b.sim.port().clearTranscript();
            if (step)
                step(d);
        });
        return s;
    };
}

// One key on a slider, and its write let go out.
std::function<void(zr::AnalogOutputDialog&)> keyOn(const QString& slider)
{
    return [slider](zr::AnalogOutputDialog& d) {
        QSlider* s = child<QSlider>(d, slider);
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
        settleWrites(d);
    };
}

QStringList sliderShown(zr::AnalogOutputDialog& d, const QString& slider, const QString& send)
{
    QSlider* s = child<QSlider>(d, slider);
    return {s->isEnabled() ? "enabled" : "disabled", QString::number(s->value()), dlgtest::textOf(d, send)};
}


const Reader kReaders[] = {
    {"6422 range and slew of output 1",
     "6422",
     {{"$0191", "!0220"}},
     [](sim::OutputModule& m) { m.setRange(1, 1), m.setSlew(1, 3); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{dlgtest::textOf(d, "cmbRANGE(1)"), dlgtest::textOf(d, "cmbSlew(1)")}; },
             [](zr::AnalogOutputDialog& d) { dlgtest::click(d, "cmdExtSet"); }),
     {"$019", "%01"},
     {{"4-20mA", "0.5mA/sec"}, {"$019000", "$019113", "%01013F06<FF>"}, {dlgtest::kSuccess}},
     {{"", ""}, {}, {"Sorry! Please choose the output range, slew rate and data format first!"}}},
    {"6424HM type code and slew of output 2",
     "6424HM",
     {{"$0192", "!023500"}},
     [](sim::OutputModule& m) { m.setRange(2, 3), m.setSlew(2, 5); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{dlgtest::textOf(d, "cmbRANGE(2)"), dlgtest::textOf(d, "cmbSlew(2)")}; },
             pressTimedSetting),
     {"$019"},
     {{"-10 ~ +10V", "1.0V/sec"}, {"$01903000", "$01913000", "$01923305", "$01933000"}, {dlgtest::kSuccess}},
     {{"", ""}, {}, {"Sorry! Please choose the output range and slew rate of every channel first!"}}},
    {"6421 output value",
     "6421",
     {{"$016", "!0203.000"}},
     [](sim::OutputModule& m) { m.setOutput(0, 7); },
     inPanel([](zr::AnalogOutputDialog& d) { return sliderShown(d, "Slider(0)", "lblSend(0)"); }, keyOn("Slider(0)")),
     {"#01"},
     {{"enabled", "7", "07.000"}, {"#0108.000"}, {}},
     {{"disabled", "0", ""}, {}, {}}},
    {"6424M output value of output 3 on -10 ~ 10V",
     "6424M",
     {{"$0163", "!02+05.000"}},
     [](sim::OutputModule& m) { m.setTypeCode("33"), m.setOutput(3, -2); },
     inPanel([](zr::AnalogOutputDialog& d) { return sliderShown(d, "Slider(3)", "lblSend(3)"); }, keyOn("Slider(3)")),
     {"#01"},
     {{"enabled", "-2", "-02.000"}, {"#013-01.000"}, {}},
     {{"disabled", "0", ""}, {}, {}}},
    {"6422 read-back of output 0",
     "6422",
     {{"$0180", "!0209.000"}},
     [](sim::OutputModule& m) { m.setOutput(0, 12.5); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{dlgtest::textOf(d, "lblReceive(0)")}; }),
     {},
     {{"12.500"}, {}, {}},
     {{""}, {}, {}}},
    {"6424H stored power-on and safe values of output 1",
     "6424H",
     {{"$0171", "!02+09.000"}, {"~0141", "!02-09.000"}},
     [](sim::OutputModule& m) { m.setRange(1, 3), m.setPowerOn(1, 4), m.setSafe(1, -2); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{dlgtest::textOf(d, "lblPoweron(1)"), dlgtest::textOf(d, "lblSafe(1)")}; }),
     {},
     {{"+04.000", "-02.000"}, {}, {}},
     {{"", ""}, {}, {}}},
    {"6424HM status byte",
     "6424HM",
     {{"~010", "!0240"}},
     [](sim::OutputModule& m) { m.setEmergency(1, true); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{optionsOf(d, 0), optionsOf(d, 1), optionsOf(d, 2), optionsOf(d, 3)}; }),
     {},
     {{"Disable", "Enable", "Disable", "Disable"}, {}, {}},
     {{"none", "none", "none", "none"}, {}, {}}},
    {"6424H digital inputs",
     "6424H",
     {{"@01", "!020F"}},
     [](sim::OutputModule& m) { m.setInputs(0x05); },
     inPanel([](zr::AnalogOutputDialog& d) { return QStringList{lit(d, 0), lit(d, 1), lit(d, 2), lit(d, 3)}; }),
     {},
     {{"on", "off", "on", "off"}, {}, {}},
     {{"off", "off", "off", "off"}, {}, {}}},
    {"6421M protocol, and the unchanged Setting",
     "6421M",
     {{"$01P", "!021"}},
     [](sim::OutputModule& m) { m.setInit(true); },
     [](Bench& b, zr::AnalogOutputDialog& d) {
         const QStringList shown{dlgtest::isEnabled(d, "cmbProtocol") ? "list enabled" : "list disabled"};
         b.sim.port().clearTranscript();
         dlgtest::click(d, "cmdset");
         dlgtest::pumpUntil([&] { return !d.isBusy(); });
         return shown;
     },
     {"~01O", "$01P", "%01"},
     {{"list enabled"}, {"~01O6421M", "$01P0", "%01013006<FF>"}, {dlgtest::kSuccess}},
     {{"list disabled"}, {"~01O6421M", "%01013006<FF>"}, {dlgtest::kSuccess}}},
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.label; }

class OutputReplyForm : public ::testing::TestWithParam<Reader> {};

TEST_P(OutputReplyForm, OnlyTheModulesOwnReplyOfItsFormIsReadAndWrittenFrom)
{
    const Reader& r = GetParam();
    for (const bool checksum : shapetest::kChecksums) {
        for (const Fault fault : faulttest::faultsFor(checksum)) {
            SCOPED_TRACE(QString("%1, %2, %3").arg(r.label, faulttest::faultName(fault), shapetest::checksumName(checksum))
                             .toStdString());
            Bench b;
            auto& neighbour = faulttest::addNeighbour(b.sim.bus, checksum, r.foreign);
            auto& m = addOutput(b, r.model, 1, checksum);
            r.setup(m);
            // A protocol reply may carry one character or two before its
            // digit: a character gained is one past the longer shape.
            if (fault == Fault::Gained && r.foreign.count("$01P")) {
                sim::ReplyShapes shapes;
                shapes.protocolTwoChars = true;
                m.setShapes(shapes);
            }
            faulttest::apply(m, neighbour, fault, reads(r));
            auto d = openFor(b);
            ASSERT_TRUE(d);
            b.boxes.boxes.clear();
            Seen seen;
            seen.shown = r.act(b, *d);
            seen.sent = faulttest::sentWith(b.sim.port().transcript(), checksum, r.writes);
            seen.boxes = b.boxes.texts();
            Seen expected = faulttest::ownReplyComes(fault) ? r.own : r.unknown;
            expected.sent = faulttest::expectedFrames(expected.sent, checksum);
            EXPECT_EQ(seen, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OutputReplyForm, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             QString name = QString::fromLatin1(info.param.label);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

}  // namespace

// Every reader of the dialogs of the alarm design (6412, 6414, 6411 and the
// excitation dialogs of the 6416P and 6416) takes its value only from this
// module's own reply of its whole form: a reply that lost or gained a
// character, or whose checksum is wrong, leaves the value unknown and
// nothing is written or stepped from it; another address's frame before the
// module's own is passed over, and the module's own value is shown and
// written.  Each reader is a row of one table, run once per fault with the
// module's checksum off and on (tests/analog/ReplyFaults.h).
#include "tests/alarm/AlarmBench.h"
#include "tests/analog/ReplyFaults.h"

#include <QRadioButton>
#include <QSlider>

#include <functional>

using namespace alarmtest;
using namespace faulttest;

namespace {

struct FaultedReader {
    const char* name;
    QString model;
    QStringList commands;  // the reads whose replies are faulted
    QString foreign;       // another module's reply of the same form; "" when it carries no address
    std::function<void(sim::AlarmModule&)> setUp;
    // Opens the Extend panel of the open dialog; returns the value shown,
    // then the frames of the user's write that depends on it.
    std::function<QString(Bench&, zr::AIOAlarmSetup&, bool checksum)> observe;
    QString unknown;  // what it returns when the value is unknown
    QString known;    // ... when the module's own reply came
};

// A module of the model whose replies can be faulted, with its reading (5)
// and its digital input (off) fixed; selected as its row click would.
Faults& addFaultyAlarm(Bench& b, const QString& model, bool checksum, sim::AlarmModule*& module)
{
    if (excitationModel(model)) {
        auto& m = addFaulty<sim::ExcitationModule>(b.sim, model, checksum, model == "6416P" ? 1 : 2);
        m.setChannelReading(1, -7.5);
        module = &m;
    } else {
        module = &addFaulty<sim::AlarmModule>(b.sim, model, checksum, alarmProfileOf(model));
    }
    module->setInput(false);
    module->setReading(5);
    return excitationModel(model) ? static_cast<Faulty<sim::ExcitationModule>*>(module)->faults
                                  : static_cast<Faulty<sim::AlarmModule>*>(module)->faults;
}

// The frames of the transcript as texts, the status loop's reads left out.
QStringList sentWrites(Bench& b, bool checksum)
{
    return sentTexts(withoutPolls(b.sim.port().transcript()), checksum);
}

// A step of the panel: once the status loop has made its first pass,
// `shown` notes what the panel shows, the transcript is cleared and `write`
// makes the user's write; "shown | frames".
QString showAndWrite(Bench& b, zr::AIOAlarmSetup& d, bool checksum, const std::function<QString()>& shown,
                     const std::function<void()>& write = {})
{
    QString seen;
    QStringList sent;
    detectOnce(d, [&] {
        seen = shown();
        if (!write)
            return;
        b.sim.port().clearTranscript();
        write();
        sent = sentWrites(b, checksum);
    });
    return write ? seen + " | " + sent.join(' ') : seen;
}

bool isChecked(QObject& d, const QString& name) { return child<QAbstractButton>(d, name)->isChecked(); }

// ---------------------------------------------------------------------------
// What the rows observe

QString ledSource(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] {
        QString s;
        for (const char* option : {"optLed(1)", "optLed(2)"})
            if (isChecked(d, option))
                s += option;
        return s + (shown(d, "optLed(2)") ? " shown" : " hidden");
    });
}

// The limit as shown, then the Set after the user turned its sign.
std::function<QString(Bench&, zr::AIOAlarmSetup&, bool)> limitTurned(bool high, const QString& sign)
{
    return [high, sign](Bench& b, zr::AIOAlarmSetup& d, bool checksum) {
        const QString list = high ? "cmbHigh" : "cmbLow";
        const QString box = high ? "txtHighAlarm" : "txtLowAlarm";
        return showAndWrite(
            b, d, checksum, [&] { return (text(d, list) + " " + text(d, box)).trimmed(); },
            [&] {
                pick(d, list, sign);
                dlgtest::click(d, high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            });
    };
}

// The stored values' lamps, then "Power on value".
QString storedValues(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(
        b, d, checksum, [&] { return lampRow(d, "imgDO1").join(' ') + " / " + lampRow(d, "imgDO2").join(' '); },
        [&] { dlgtest::click(d, "cmdPoweron"); });
}

QString counter(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] { return text(d, "txtCounter"); });
}

// The output lamps, then a click on DO1.
QString outputs(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(
        b, d, checksum, [&] { return lampRow(d, "imgDO").join(' '); }, [&] { clickOutput(d, 1); });
}

QString reading(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] { return text(d, "txtAI"); });
}

QString mappingSource(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] {
        const MappingTab t = mappingTabOf(d);
        return t.boxes.mid(0, 2).join(' ') + (t.switchEnabled ? " switch" : " no switch");
    });
}

// The slider, then one Right key on it.
QString voltage(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(
        b, d, checksum,
        [&] {
            auto* slider = child<QSlider>(d, "Slider1");
            return QString::number(slider->value()) + (slider->isEnabled() ? " enabled" : " disabled");
        },
        [&] {
            auto* slider = child<QSlider>(d, "Slider1");
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Right);
            letStepWritesGo();
        });
}

QString channel(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] {
        return QString::number(child<QComboBox>(d, "cmbAIChannel")->currentIndex()) + " "
               + text(d, "lblAIChannel");
    });
}

QString mappingSwitch(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] {
        const MappingTab t = mappingTabOf(d);
        return QString(t.checked ? "on" : "off") + (t.setEnabled ? ", set enabled" : ", set disabled");
    });
}

QString mappingTarget(Bench& b, zr::AIOAlarmSetup& d, bool checksum)
{
    return showAndWrite(b, d, checksum, [&] { return mappingTabOf(d).boxes.mid(2).join(' '); });
}

// ---------------------------------------------------------------------------
// The readers

const FaultedReader kReaders[] = {
    // The alarm dialogs.
    {"LedSource", "6412", {"$018"}, "!021", [](sim::AlarmModule& m) { m.setLedSource(2); }, ledSource, " hidden",
     "optLed(2) shown"},
    // A sign turned by the user writes the limit shown.
    {"HighLimit", "6412", {"@01RH"}, "!02+03.000", [](sim::AlarmModule& m) { m.setHighLimit("+05.000"); },
     limitTurned(true, "-"), "- | ", "+ 05.000 | @01HI-05.000"},
    {"LowLimit6411", "6411", {"@01RL"}, "!02-03.000", [](sim::AlarmModule& m) { m.setLowLimit("-05.000"); },
     limitTurned(false, "+"), "- | ", "- 05.000 | @01LO+05.000"},
    // "Power on value" writes the outputs with the stored safe value.
    {"PowerOnSafe", "6412", {"~014"}, "!020303",
     [](sim::AlarmModule& m) {
         m.setPowerOnValue(2);
         m.setSafeValue(1);
     },
     storedValues, "- - / - - | ", "off on / on off | ~0150001"},
    {"EventCounter", "6412", {"@01RE"}, "!0200999", [](sim::AlarmModule& m) { m.setEventCount(42); }, counter,
     "counter", "42"},
    // A click on DO1 writes both outputs.
    {"DioAlarmState", "6412", {"@01DI"}, "!0200300", [](sim::AlarmModule& m) { m.setOutputs(1); }, outputs,
     "- - | ", "on off | @01DO03"},
    {"Reading", "6412", {"#01"}, "", [](sim::AlarmModule&) {}, reading, "", "+05.000V"},
    {"MappingSource", "6414", {"$013"}, "!02-01.000+01.000",
     [](sim::AlarmModule& m) { m.setSource("-05.000", "+05.000"); }, mappingSource, "SL SH no switch",
     "-05.000 +05.000 switch"},

    // The excitation dialogs.  A module at 7 V: one key writes 8 V.
    {"Voltage", "6416P", {"$016"}, "!02+03.000", [](sim::AlarmModule& m) { excitationOf(m).setExcitation(7); },
     voltage, "0 disabled | ", "7 enabled | $017+08.000"},
    {"AiChannel", "6416", {"$013"}, "!020", [](sim::AlarmModule& m) { excitationOf(m).setChannel(1); }, channel,
     "-1 Analog Input Channel 0 :", "1 Analog Input Channel 1 :"},
    {"MappingEnable", "6416P", {"@01A"}, "!020", [](sim::AlarmModule& m) { m.setMappingEnabled(true); },
     mappingSwitch, "off, set enabled", "on, set disabled"},
    {"MappingTarget", "6416P", {"@017"}, "!02-00200.+00200.",
     [](sim::AlarmModule& m) { m.setTarget("-00100.", "+00100."); }, mappingTarget, "TL TH", "-00100. +00100."},
};

class AlarmReplyFaults : public testing::TestWithParam<ReaderCase> {};

TEST_P(AlarmReplyFaults, ValueOnlyFromTheModulesWholeReply)
{
    const FaultedReader& r = kReaders[std::get<0>(GetParam())];
    const FaultCase c = std::get<1>(GetParam());
    Bench b;
    sim::AlarmModule* m = nullptr;
    Faults& faults = addFaultyAlarm(b, r.model, c.checksum, m);
    r.setUp(*m);
    faults = {r.commands, c.fault, r.foreign};
    auto d = openAlarm(b, r.model, true);
    EXPECT_EQ(r.observe(b, *d, c.checksum), ownReplyArrives(c.fault) ? r.known : r.unknown);
}

INSTANTIATE_TEST_SUITE_P(Readers, AlarmReplyFaults, testing::ValuesIn(readerCases(kReaders)),
                         [](const auto& info) { return readerCaseName(kReaders, info.param); });

}  // namespace

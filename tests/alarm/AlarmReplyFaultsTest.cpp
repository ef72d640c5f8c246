// Every reader of the alarm dialogs (6412, 6414, 6411) takes its value only
// from this module's own reply of its whole form: a reply that lost or
// gained a character, or whose checksum is wrong, leaves the value unknown
// and nothing is written from it; another address's frame before the
// module's own is passed over, and the module's own value is shown and
// written.  With the module's checksum off and on.
#include "AlarmReplyFaults.h"

using namespace alarmtest;

namespace {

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

const FaultedReader kReaders[] = {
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
};

class AlarmReplyFaults : public testing::TestWithParam<ReaderCase> {};

TEST_P(AlarmReplyFaults, ValueOnlyFromTheModulesWholeReply)
{
    runFaultedReader(kReaders[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Readers, AlarmReplyFaults, testing::ValuesIn(readerCases(kReaders)),
                         [](const auto& info) { return readerCaseName(kReaders, info.param); });

}  // namespace

// The readers of the excitation dialogs (6416P, 6416) take their value only
// from this module's own reply of its whole form: a reply that lost or
// gained a character, or whose checksum is wrong, leaves the value unknown
// and nothing is written or stepped from it; another address's frame before
// the module's own is passed over.  With the module's checksum off and on.
#include "tests/alarm/AlarmReplyFaults.h"

#include <QSlider>

using namespace alarmtest;

namespace {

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

const FaultedReader kReaders[] = {
    // A module at 7 V: one key writes 8 V.
    {"Voltage", "6416P", {"$016"}, "!02+03.000", [](sim::AlarmModule& m) { excitationOf(m).setExcitation(7); },
     voltage, "0 disabled | ", "7 enabled | $017+08.000"},
    {"AiChannel", "6416", {"$013"}, "!020", [](sim::AlarmModule& m) { excitationOf(m).setChannel(1); }, channel,
     "-1 Analog Input Channel 0 :", "1 Analog Input Channel 1 :"},
    {"MappingEnable", "6416P", {"@01A"}, "!020", [](sim::AlarmModule& m) { m.setMappingEnabled(true); },
     mappingSwitch, "off, set enabled", "on, set disabled"},
    {"MappingTarget", "6416P", {"@017"}, "!02-00200.+00200.",
     [](sim::AlarmModule& m) { m.setTarget("-00100.", "+00100."); }, mappingTarget, "TL TH", "-00100. +00100."},
};

class ExcitationReplyFaults : public testing::TestWithParam<ReaderCase> {};

TEST_P(ExcitationReplyFaults, ValueOnlyFromTheModulesWholeReply)
{
    runFaultedReader(kReaders[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Readers, ExcitationReplyFaults, testing::ValuesIn(readerCases(kReaders)),
                         [](const auto& info) { return readerCaseName(kReaders, info.param); });

}  // namespace

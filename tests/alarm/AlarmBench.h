#pragma once
// A bench for the alarm dialogs: the analog bench (simulated bus, recorded
// message boxes, routed modal windows, actions inside a status loop) with the
// modules of the alarm family.
#include "dialogs/analog/alarm/ZR6411setup.h"
#include "dialogs/analog/alarm/ZR6412setup.h"
#include "dialogs/analog/alarm/ZR6414setup.h"
#include "link/Link.h"
#include "sim/AlarmModule.h"
#include "tests/analog/AnalogBench.h"

#include <QCheckBox>
#include <QTabWidget>

namespace alarmtest {

using namespace analogtest;

// Puts the factory's module of `model` on the bus and selects it as its row
// click would.
inline sim::AlarmModule& addAlarm(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                  int protocol = 0, int baud = 9600)
{
    auto* m = dynamic_cast<sim::AlarmModule*>(&b.sim.add(model, address, baud, checksum, protocol));
    EXPECT_NE(m, nullptr) << model.toStdString();
    b.sim.select(*m);
    return *m;
}

// A module that gives no reply to the commands listed in `quiet` (prefix and
// body without the address: "#", "@RE", "$3", "~4").
class QuietAlarm : public sim::AlarmModule {
public:
    using AlarmModule::AlarmModule;
    QStringList quiet;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (quiet.contains(text.left(1) + text.mid(3)))
            return std::nullopt;
        return AlarmModule::handleCommand(text);
    }
};

inline sim::AlarmProfile alarmProfileOf(const QString& model)
{
    return model == "6411" ? sim::millivoltAlarmProfile() : sim::voltageAlarmProfile(model.startsWith("6414"));
}

inline QuietAlarm& addQuiet(Bench& b, const QString& model, const QStringList& quiet, bool checksum = false)
{
    auto& m = b.sim.bus.add(
        std::make_unique<QuietAlarm>(sim::ModuleSetup{model, 1, 9600, checksum, 0}, alarmProfileOf(model)));
    m.quiet = quiet;
    b.sim.select(m);
    return m;
}

// A status loop run with room for modules that answer slowly or not at all.
inline void clickLoopingSlow(QDialog& d, const QString& button, std::vector<Step> steps)
{
    dlgtest::clickLooping(d, child<QPushButton>(d, button), std::move(steps),
                          {QStringLiteral("cmdAILOOPstop"), 15000, true});
}

// Opens the dialog of the model (see Bench::open).
inline std::unique_ptr<zr::AIOAlarmSetup> openAlarm(Bench& b, const QString& model, bool clearTranscript = false)
{
    if (model == "6411")
        return b.open<zr::ZR6411setup>(clearTranscript);
    if (model.startsWith("6414"))
        return b.open<zr::ZR6414setup>(clearTranscript);
    return b.open<zr::ZR6412setup>(clearTranscript);
}

// The reads of the Extend panel's opening: watchdog status, LED source,
// limits, power-on and safe values, and the mapping where the model has one.
inline QStringList openingReads(const QString& model, const QString& aa = "01")
{
    QStringList reads{"~" + aa + "0", "$" + aa + "8", "@" + aa + "RH", "@" + aa + "RL", "~" + aa + "4"};
    if (model.startsWith("6414"))
        reads << "$" + aa + "3" << "$" + aa + "5" << "$" + aa + "A";
    return reads;
}

// lblDataformat(7) .. (0) as one text.
inline QString dataFormatBits(QObject& d)
{
    QString out;
    for (int i = 7; i >= 0; --i)
        out += child<QLabel>(d, QString("lblDataformat(%1)").arg(i))->text();
    return out;
}

// After Close extend: narrow again, lists emptied, the configuration panel back.
inline void expectExtendClosed(QWidget& d)
{
    EXPECT_EQ(d.width(), zr::twips(4020) - 3);
    EXPECT_EQ(child<QComboBox>(d, "cmbRANGE")->count(), 0);
    EXPECT_EQ(child<QComboBox>(d, "cmbHigh")->count(), 0);
    EXPECT_TRUE(child<QWidget>(d, "Text2")->isHidden());
    expectPanelControls(d, true, true, true);
}

// The frames of a transcript without the status loop's reads (#AA, @AARE, @AADI).
inline QStringList withoutPolls(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1);
        if (f.startsWith('#') || f.mid(3, 2) == "RE" || f.mid(3, 2) == "DI")
            continue;
        out << e;
    }
    return out;
}

inline zr::AlarmLamp* lamp(QObject& d, const QString& name) { return child<zr::AlarmLamp>(d, name); }

// Entries of frames at 9600,n,8,1 (or `settings`), with the checksum when told.
inline QStringList framed(const QStringList& texts, bool checksum, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << (checksum ? zr::AddChecksum(t) : t);
    return frames(out, settings);
}

inline QString text(QObject& d, const QString& name) { return dlgtest::textOf(static_cast<QWidget&>(d), name); }
inline bool shown(QObject& d, const QString& name) { return !child<QWidget>(d, name)->isHidden(); }

// A step condition: the status loop has made `n` passes.
inline auto passes(zr::AIOAlarmSetup& d, int n)
{
    return [&d, n] { return d.readerPasses() >= n; };
}

// A user's click: a disabled lamp takes none.
inline void clickLamp(QObject& d, const QString& name)
{
    if (lamp(d, name)->isEnabled())
        emit lamp(d, name)->clicked();
}

// "on", "off" or "-" (not painted yet).
inline QString lampState(QObject& d, const QString& name)
{
    switch (lamp(d, name)->state()) {
    case zr::AlarmLamp::State::On: return "on";
    case zr::AlarmLamp::State::Off: return "off";
    case zr::AlarmLamp::State::Unpainted: break;
    }
    return "-";
}

inline const QString k6414Success = QStringLiteral("You already change the configuration!");

// What the "Linear" tab shows.
struct MappingTab {
    bool checked, switchEnabled, setEnabled, formula;
    QStringList boxes;  // SL, SH, TL, TH
};

inline const char* const kMappingBoxes[] = {"txtLowSource", "txtHighSource", "txtLowTarget", "txtHighTarget"};

inline MappingTab mappingTabOf(QObject& d)
{
    auto* box = child<QCheckBox>(d, "chkLinearMapping");
    MappingTab t{box->isChecked(), box->isEnabled(), child<QPushButton>(d, "Command2")->isEnabled(),
                 !child<QLabel>(d, "Label16")->isHidden(), {}};
    for (const char* b : kMappingBoxes)
        t.boxes << child<QLineEdit>(d, b)->text();
    return t;
}

// Types SL, SH, TL, TH into the tab's boxes and clicks its "set" (with a
// fresh transcript); returns what the tab shows then.  Unless the Set
// closed the dialog, nothing may have been sent.
inline MappingTab setMapping(Bench& b, zr::ModuleDialog& d, const QStringList& typed, bool expectNothingSent = true)
{
    for (int i = 0; i < 4; ++i)
        dlgtest::setText(d, kMappingBoxes[i], typed[i]);
    b.sim.port().clearTranscript();
    dlgtest::click(d, "Command2");
    const MappingTab after = mappingTabOf(d);
    if (expectNothingSent && !d.isClosing()) {
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), QStringList{});
    }
    return after;
}

}  // namespace alarmtest

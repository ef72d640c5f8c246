#pragma once
// A bench for the dialogs of the alarm design: the 6412, 6414 and 6411
// dialogs (ZR6412setup, ZR6414setup, ZR6411setup) and the excitation dialogs
// built on the design (ZR6416Psetup for the 6416P, ZR6416setup for the 6416
// and 6416D).  It is the analog bench (simulated bus, recorded message boxes,
// routed modal windows, actions inside a status loop) with the modules of
// these families.  What the dialogs differ in is told by the model: the
// outputs (two or four), the reads of the Extend panel's opening, the range
// list, the alarm note, the panel's width and the form of the linear
// mapping's commands.
#include "dialogs/analog/alarm/ZR6411setup.h"
#include "dialogs/analog/alarm/ZR6412setup.h"
#include "dialogs/analog/alarm/ZR6414setup.h"
#include "dialogs/analog/excitation/ZR6416Psetup.h"
#include "dialogs/analog/excitation/ZR6416setup.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "sim/AlarmModule.h"
#include "sim/ExcitationModule.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/ReplyFixtures.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/SliderFixtures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <optional>

namespace alarmtest {

using namespace analogtest;
using namespace replytest;

// ---------------------------------------------------------------------------
// The models

// One model of each dialog and line of the design.
inline const QStringList kDialogModels = {"6412", "6414", "6411", "6416P", "6416"};
inline const QStringList kExcitationModels = {"6416P", "6416"};

// The analog input modules with an excitation output (6416P, 6416, 6416D).
inline bool excitationModel(const QString& model) { return model.startsWith("6416"); }
// The models with the channel list (6416, 6416D).
inline bool twoChannelModel(const QString& model) { return excitationModel(model) && model != "6416P"; }

inline QString dialogName(const QString& model)
{
    if (model == "6411")
        return "ZR6411setup";
    if (model.startsWith("6414"))
        return "ZR6414setup";
    if (model == "6416P")
        return "ZR6416Psetup";
    if (excitationModel(model))
        return "ZR6416setup";
    return "ZR6412setup";
}

// The digital outputs: DO0 and DO1, or DO0 .. DO3 on the excitation models.
inline int outputCount(const QString& model) { return excitationModel(model) ? 4 : 2; }

// The rows of the range list.
inline int rangeCount(const QString& model)
{
    return model == "6411" ? 16 : excitationModel(model) ? 7 : 6;
}

// The prefix of the linear mapping's commands: "$" on the 6414, "@" on the
// 6416P; "" on a model without the mapping.
inline QString mappingPrefix(const QString& model)
{
    if (model.startsWith("6414"))
        return "$";
    return model == "6416P" ? "@" : "";
}

// The window's width (twips) while the Extend panel shows.
inline int wideWidth(const QString& model) { return model == "6416P" ? 9960 : 9900; }

inline const QString k6414Success = QStringLiteral("You already change the configuration!");

// Label6 while an alarm mode is on.
inline QString alarmNote(const QString& model)
{
    return excitationModel(model) ? QStringLiteral("Alarm already enable, so the DO0,DO1 status can't be change...")
                                  : QStringLiteral("Alarm already enable, so the DO status can't be change...");
}

// The reads of the Extend panel's opening: watchdog status, LED source,
// limits, power-on and safe values; then the mapping (6414), the mapping and
// the excitation voltage (6416P), or the excitation voltage and the channel
// (6416, 6416D).
inline QStringList openingReads(const QString& model, const QString& aa = "01")
{
    QStringList reads{"~" + aa + "0", "$" + aa + "8", "@" + aa + "RH", "@" + aa + "RL", "~" + aa + "4"};
    if (model.startsWith("6414"))
        reads << "$" + aa + "3" << "$" + aa + "5" << "$" + aa + "A";
    else if (model == "6416P")
        reads << "@" + aa + "6" << "@" + aa + "7" << "@" + aa + "A" << "$" + aa + "6";
    else if (excitationModel(model))
        reads << "$" + aa + "6" << "$" + aa + "3";
    return reads;
}

// The pair codes a click on DO1 writes while every output is off: DO1's
// pair, and with four outputs the pair of DO2 and DO3 as well.
inline QStringList pairsOfDo1(const QString& model)
{
    return outputCount(model) == 4 ? QStringList{"02", "10"} : QStringList{"02"};
}

// The output writes of pair codes: "@01DO02".
inline QStringList outputWrites(const QStringList& pairs, const QString& aa = "01")
{
    QStringList out;
    for (const QString& p : pairs)
        out << "@" + aa + "DO" + p;
    return out;
}

// ---------------------------------------------------------------------------
// Modules

using ScriptedAlarm = simtest::Scripted<sim::AlarmModule>;
using ScriptedExcitation = simtest::Scripted<sim::ExcitationModule>;

inline sim::AlarmProfile alarmProfileOf(const QString& model)
{
    return model == "6411" ? sim::millivoltAlarmProfile() : sim::voltageAlarmProfile(model.startsWith("6414"));
}

// Puts an excitation module of `model` on the bus and selects it as its row
// click would.  Its readings and input are fixed (channel 0 at 5, channel 1
// at -7.5, the input off), so that what the window shows is known; the
// commands in `quiet` (whole texts: "$016") get no reply.
inline ScriptedExcitation& addExcitation(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                         const QStringList& quiet = {}, int protocol = 0, int baud = 9600)
{
    auto& m = b.sim.bus.add(std::make_unique<ScriptedExcitation>(
        sim::ModuleSetup{model, address, baud, checksum, protocol}, model == "6416P" ? 1 : 2));
    for (const QString& q : quiet)
        m.replies[q] = std::nullopt;
    m.setInput(false);
    m.setReading(5);
    m.setChannelReading(1, -7.5);
    b.sim.select(m);
    return m;
}

// Puts a module of `model` (any model of the design) on the bus and selects
// it as its row click would: the factory's module of an alarm model, the
// module of addExcitation() for an excitation model.  Its replies can be
// scripted (repliesOf).
inline sim::AlarmModule& addAlarm(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                  int protocol = 0, int baud = 9600)
{
    if (excitationModel(model))
        return addExcitation(b, model, address, checksum, {}, protocol, baud);
    auto& m = b.sim.bus.add(std::make_unique<ScriptedAlarm>(sim::ModuleSetup{model, address, baud, checksum, protocol},
                                                            alarmProfileOf(model)));
    b.sim.select(m);
    return m;
}

// The scripted replies of a module of addAlarm(): commands with the address,
// checksum and CR removed ("~0150102"); nullopt scripts silence.
inline Replies& repliesOf(sim::AlarmModule& m)
{
    if (auto* e = dynamic_cast<ScriptedExcitation*>(&m))
        return e->replies;
    return dynamic_cast<ScriptedAlarm&>(m).replies;
}

// The excitation module behind a module of addAlarm().
inline sim::ExcitationModule& excitationOf(sim::AlarmModule& m) { return dynamic_cast<sim::ExcitationModule&>(m); }

// ---------------------------------------------------------------------------
// Dialogs

// Opens the dialog of the model (see Bench::open).
inline std::unique_ptr<zr::AIOAlarmSetup> openAlarm(Bench& b, const QString& model, bool clearTranscript = false)
{
    const QString name = dialogName(model);
    if (name == "ZR6411setup")
        return b.open<zr::ZR6411setup>(clearTranscript);
    if (name == "ZR6414setup")
        return b.open<zr::ZR6414setup>(clearTranscript);
    if (name == "ZR6416Psetup")
        return b.open<zr::ZR6416Psetup>(clearTranscript);
    if (name == "ZR6416setup")
        return b.open<zr::ZR6416setup>(clearTranscript);
    return b.open<zr::ZR6412setup>(clearTranscript);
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

// Entries of frames at 9600,n,8,1 (or `settings`), with the checksum when told.
inline QStringList framed(const QStringList& texts, bool checksum, const QString& settings = "9600,n,8,1")
{
    QStringList out;
    for (const QString& t : texts)
        out << (checksum ? zr::AddChecksum(t) : t);
    return frames(out, settings);
}

// The write that a step of a slider asks for follows once the window has
// taken its queued input: lets it go out, as the program's event loop does.
inline void letStepWritesGo()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The user sets the excitation slider to `position`, and its write goes out.
inline void stepSliderTo(QObject& d, int position)
{
    child<QSlider>(d, "Slider1")->setValue(position);
    letStepWritesGo();
}

// Every way a user steps the excitation slider or stores its voltage: the
// arrow keys, the wheel, a click on the track (each button the style gives
// one) and the start-up voltage's "set"; the writes they ask for go out.
inline void stepExcitationEveryWay(QWidget& d)
{
    auto* slider = child<QSlider>(d, "Slider1");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Up);
    QWheelEvent wheel(QPointF(slider->rect().center()), QPointF(slider->mapToGlobal(slider->rect().center())),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(slider, &wheel);
    for (const Qt::MouseButton button : {slidertest::stepButton(*slider), slidertest::jumpButton(*slider)})
        if (button != Qt::NoButton)
            QTest::mouseClick(slider, button, {}, slidertest::pointOf(*slider, 8));
    dlgtest::click(d, "Command3");
    letStepWritesGo();
}

// The user picks `entry` in a list: the choice, then the list's Activated,
// as a click or a key does (a choice made by code is no user's).
inline void pick(QObject& d, const QString& name, const QString& entry)
{
    auto* list = child<QComboBox>(d, name);
    const int i = list->findText(entry, Qt::MatchExactly);
    ASSERT_GE(i, 0) << name.toStdString() << " has no entry " << entry.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
}

inline QString text(QObject& d, const QString& name) { return dlgtest::textOf(static_cast<QWidget&>(d), name); }
inline bool shown(QObject& d, const QString& name) { return !child<QWidget>(d, name)->isHidden(); }

// ---------------------------------------------------------------------------
// Lamps

inline zr::AlarmLamp* lamp(QObject& d, const QString& name) { return child<zr::AlarmLamp>(d, name); }

// The dialog's digital outputs: four in the excitation design, else two.
inline int outputsOf(QObject& d) { return dynamic_cast<zr::ExcitationDialog*>(&d) ? 4 : 2; }

// The lamp of an output in a row of lamps ("imgDO": the outputs, "imgDO1":
// the power-on values, "imgDO2": the safe values), by the dialog's own names:
// imgDO1, imgDO01, imgDO02 for two outputs; imgDO(1), imgDO1(1), imgDO2(1)
// for four.
inline QString lampName(QObject& d, const QString& row, int output)
{
    if (outputsOf(d) == 4)
        return QString("%1(%2)").arg(row).arg(output);
    return "imgDO" + QString::number(output) + row.mid(5);
}

// A user's click: a disabled lamp takes none.
inline void clickLamp(QObject& d, const QString& name)
{
    if (lamp(d, name)->isEnabled())
        emit lamp(d, name)->clicked();
}

// A user's click on the lamp of an output.
inline void clickOutput(QObject& d, int output) { clickLamp(d, lampName(d, "imgDO", output)); }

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

// The lamps of a row, DO0 first.
inline QStringList lampRow(QObject& d, const QString& row)
{
    QStringList out;
    for (int i = 0; i < outputsOf(d); ++i)
        out << lampState(d, lampName(d, row, i));
    return out;
}

// ---------------------------------------------------------------------------
// The "Linear" tab (6414, 6416P)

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

// ---------------------------------------------------------------------------
// The status loop

// A step condition: the status loop has made `n` passes.
inline auto passes(zr::AioSetupDialog& d, int n)
{
    return [&d, n] { return d.readerPasses() >= n; };
}

// A status loop run with room for modules that answer slowly or not at all.
inline void clickLoopingSlow(QDialog& d, const QString& button, std::vector<Step> steps)
{
    dlgtest::clickLooping(d, child<QPushButton>(d, button), std::move(steps),
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

// Extend Control with room for modules that answer slowly or not at all:
// once the loop has made a pass, `act` runs and Close extend ends the loop.
inline void detectOnce(zr::AioSetupDialog& d, const std::function<void()>& act)
{
    clickLoopingSlow(d, "cmdControl", {{passes(d, 1), [&] {
                                            act();
                                            dlgtest::click(d, "cmdextralexit");
                                        }}});
}

// Extend Control; at the first pass `act` runs.  True when the loop then
// made one more pass (the dialog stayed open and kept reading); Close
// extend ends it.
inline bool loopGoesOnAfter(Bench& b, zr::AioSetupDialog& d, const std::function<void()>& act)
{
    int passesThen = 0;
    bool goesOn = false;
    b.clickLooping(d, child<QPushButton>(d, "cmdControl"),
                   {{passes(d, 1),
                     [&] {
                         act();
                         passesThen = d.readerPasses();
                     }},
                    {[&] { return d.readerPasses() > passesThen; },
                     [&] {
                         goesOn = !d.isClosing();
                         dlgtest::click(d, "cmdextralexit");
                     }}});
    return goesOn;
}

// ---------------------------------------------------------------------------
// Alarm limits

// The refusal of a value outside a range's bounds ("-10.000 ~ +10.000").
inline QString outOfRange(const QString& bounds)
{
    return "Sorry! The value is out of range, please fix it to " + bounds;
}

// A module of `model` (address 01) whose range is `type` and whose high and
// low limits are `limits` (empty: those of its range).
inline sim::AlarmModule& addWithLimits(Bench& b, const QString& model, bool checksum, const QString& type,
                                       const QStringList& limits)
{
    auto& m = addAlarm(b, model, 1, checksum);
    m.setTypeCode(type);
    if (!limits.isEmpty()) {
        m.setHighLimit(limits[0]);
        m.setLowLimit(limits[1]);
    }
    return m;
}

// An alarm limit's Set as the user makes it once the status loop runs: the
// range row `picked` chosen first (when given), the sign chosen and the value
// typed.
struct LimitSet {
    int rangeBefore = 0;  // the range list's row as the panel opened
    QString box;          // the limit box after the Set
    QStringList sent;     // what the Set sent, the loop's reads left out
    bool open = false;    // the dialog and its wide panel stayed
};

inline LimitSet setLimit(Bench& b, zr::AIOAlarmSetup& d, bool high, const QString& sign, const QString& entry,
                         const QString& picked = {})
{
    LimitSet r;
    const QString box = high ? "txtHighAlarm" : "txtLowAlarm";
    b.whileDetecting(d, [&] {
        r.rangeBefore = child<QComboBox>(d, "cmbRANGE")->currentIndex();
        if (!picked.isEmpty())
            dlgtest::choose(d, "cmbRANGE", picked);
        pick(d, high ? "cmbHigh" : "cmbLow", sign);
        dlgtest::setText(d, box, entry);
        b.sim.port().clearTranscript();
        dlgtest::click(d, high ? "cmdHighalarmSet" : "cmdLowalarmSet");
        r.box = text(d, box);
        r.sent = withoutPolls(b.sim.port().transcript());
        r.open = !d.isClosing() && d.width() > zr::twips(9000);
    });
    return r;
}

// The message of a limit's Set: "" none; kAnyRefusal one refusal whose text
// is not pinned; kNotSettled not checked (whether and how the user is told
// is not settled); else that text, titled and drawn as a success or a
// refusal.
inline const QString kAnyRefusal = QStringLiteral("-");
inline const QString kNotSettled = QStringLiteral("*");

inline bool limitSuccessText(const QString& message) { return message == kSuccess || message == k6414Success; }

inline void expectLimitTold(const zr::MessageRecorder& boxes, const QString& message)
{
    if (message == kNotSettled)
        return;
    if (message == kAnyRefusal) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error message!");
        return;
    }
    EXPECT_EQ(boxes.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (boxes.boxes.size() == 1) {
        const bool success = limitSuccessText(message);
        EXPECT_EQ(boxes.boxes[0].title, success ? "Note!" : "Error message!");
        EXPECT_EQ(boxes.boxes[0].icon, success ? zr::Icon::Information : zr::Icon::Error);
    }
}

// ---------------------------------------------------------------------------
// A write's three answers ("!", "?", none): replytest, with this overload for
// a module of addAlarm().

inline void scriptReply(sim::AlarmModule& module, const QString& command, Reply reply)
{
    replytest::scriptReply(repliesOf(module), command, reply);
}

// The frames after the first whose text is `frame`, without further copies
// of it: an activation that a closing modal window raises may come late.
inline QStringList withoutRepeats(QStringList t, const QString& frame)
{
    const qsizetype first = t.indexOf(frame);
    for (qsizetype i = first + 1; first >= 0 && i < t.size();)
        t[i] == frame ? void(t.removeAt(i)) : void(++i);
    return t;
}

}  // namespace alarmtest

// The name the excitation tests knew this bench by.
namespace exctest = alarmtest;

#pragma once
// A bench for the counter / frequency dialog: the analog bench (simulated bus,
// recorded message boxes, routed modal windows) with counter modules, and the
// helpers to act while the Extend panel's live loop runs.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/counter/ZR6480setup.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "sim/CounterModule.h"
#include "tests/analog/AnalogBench.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/SliderFixtures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <optional>
#include <utility>

// (Texts print readably in failure messages through DialogFixtures.h.)

namespace countertest {

using namespace analogtest;
using namespace slidertest;

// A counter module that gives no reply to the commands listed in `quiet` and
// refuses ("?AA") those in `refused`; `replies` (simtest::Scripted) scripts
// whole commands.  Entries of the lists are the prefix and the body without
// the address ("$4", "@DI", "%"); one ending in "*" matches every command that
// begins with it ("@P0*").  The commands of `quietAfterFirst` and
// `refusedAfterFirst` are handled as usual the first time one of them comes,
// and each later time get no reply or a refusal.
class FaultyCounter : public simtest::Scripted<sim::CounterModule> {
public:
    using Scripted::Scripted;
    QStringList quiet;
    QStringList refused;
    QStringList quietAfterFirst;
    QStringList refusedAfterFirst;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        const QString key = text.left(1) + text.mid(3);
        const bool later = matches(quietAfterFirst + refusedAfterFirst, key) && std::exchange(seenOnce_, true);
        if (matches(quiet, key) || (later && matches(quietAfterFirst, key)))
            return std::nullopt;
        if (matches(refused, key) || (later && matches(refusedAfterFirst, key)))
            return "?" + addressField();
        return Scripted::handleCommand(text);
    }

private:
    bool seenOnce_ = false;  // a command of the *AfterFirst lists came
    static bool matches(const QStringList& list, const QString& key)
    {
        for (const QString& e : list)
            if (e.endsWith('*') ? key.startsWith(e.chopped(1)) : key == e)
                return true;
        return false;
    }
};

// Puts a counter module on the bus and selects it as its row click would.
// Its counts hold still (rate 0) and its frequencies are fixed, so that what
// the dialog shows can be compared; a test that wants them moving says so.
// A module in Modbus protocol gets its ASCII window opened, as the row click
// does with the 0x46 frame.
inline FaultyCounter& addCounter(Bench& b, const QString& model, int address = 1, bool checksum = false,
                                 int protocol = 0, int baud = 9600)
{
    auto& m = b.sim.bus.add(
        std::make_unique<FaultyCounter>(sim::ModuleSetup{model, address, baud, checksum, protocol}));
    for (int ch : {0, 1}) {
        m.setCountRate(ch, 0);
        m.setFrequency(ch, ch == 0 ? 1000u : 50u);
    }
    if (protocol == 1)
        m.receive(zr::modbusAsciiSwitchFrame(address));
    b.sim.select(m);
    return m;
}

// Opens the dialog that the row click opens for the selected module.
inline std::unique_ptr<zr::ZR6480setup> openCounter(Bench& b, bool clearTranscript = true)
{
    return dlgtest::openDispatched<zr::ZR6480setup>(b.sim, clearTranscript);
}

// Transcript entries of the texts, with the checksum when `checksum`.
inline QStringList framed(const QStringList& texts, bool checksum = false,
                          const QString& settings = QStringLiteral("9600,n,8,1"))
{
    QStringList out;
    for (const QString& t : texts)
        out << (checksum ? zr::AddChecksum(t) : t);
    return frames(out, settings);
}

inline QString frameOf(const QString& entry) { return entry.section('|', 1); }
inline bool isPoll(const QString& entry)
{
    const QString f = frameOf(entry);
    return f.startsWith('#') || f.mid(3, 2) == "DI";
}

// The frames the panel sent before its live loop began (its loading).
inline QStringList loadingOf(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript) {
        if (frameOf(e).startsWith('#'))
            break;
        out << e;
    }
    return out;
}

// The frames sent once the live loop had begun, without the loop's reads
// (#AA0, #AA1, @AADI): what the user's actions sent.
inline QStringList actionsOf(const QStringList& transcript)
{
    QStringList out;
    bool looping = false;
    for (const QString& e : transcript) {
        looping = looping || frameOf(e).startsWith('#');
        if (looping && !isPoll(e))
            out << e;
    }
    return out;
}

// Poll steps made so far (each reads channel 1 once).
inline int pollsSeen(Bench& b)
{
    int n = 0;
    for (const QString& e : b.sim.port().transcript())
        n += frameOf(e).startsWith('#') && frameOf(e).mid(3, 1) == "1";
    return n;
}

// Ready once `k` more poll steps have been made than when it was first asked.
inline std::function<bool()> morePolls(Bench& b, int k = 1)
{
    auto base = std::make_shared<std::optional<int>>();
    return [&b, k, base] {
        const int n = pollsSeen(b);
        if (!*base)
            *base = n;
        return n >= **base + k;
    };
}

// Extend Control, then `steps` from the live loop's event processing; the
// last step must end the loop.
inline void extend(zr::ZR6480setup& d, std::vector<Step> steps, int stepLimitMs = dlgtest::kGuardMs)
{
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"), std::move(steps),
                          {QStringLiteral("cmdAILOOPstop"), stepLimitMs, true});
}

// Extend Control; once the loop has shown the module (one poll step), `act`
// runs, and then Close extend ends the loop.
inline void inPanel(Bench& b, zr::ZR6480setup& d, const std::function<void()>& act)
{
    extend(d, {{morePolls(b, 1), [&] {
                    act();
                    dlgtest::click(d, "cmdextralexit");
                }}});
}

inline QString text(QObject& d, const QString& name) { return dlgtest::textOf(static_cast<QWidget&>(d), name); }
inline bool shown(QObject& d, const QString& name) { return !child<QWidget>(d, name)->isHidden(); }
inline bool enabled(QObject& d, const QString& name) { return child<QWidget>(d, name)->isEnabled(); }
inline bool ticked(QObject& d, const QString& name) { return child<QCheckBox>(d, name)->isChecked(); }

// The four signal-mode boxes, "x" where ticked and "-" where not.
inline QStringList signalShown(QObject& d)
{
    QStringList v;
    for (const char* n :
         {"chkCounterSingnalMode00", "chkCounterSingnalMode01", "chkCounterSingnalMode10", "chkCounterSingnalMode11"})
        v << (ticked(d, n) ? "x" : "-");
    return v;
}
inline bool tabShown(QObject& d, int index) { return child<QTabWidget>(d, "SSTab1")->isTabVisible(index); }

inline QStringList entriesOf(QObject& d, const QString& name)
{
    QStringList out;
    auto* c = child<QComboBox>(d, name);
    for (int i = 0; c && i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Selects a list entry by its index, as the user's choice does.
inline void chooseIndex(QObject& d, const QString& name, int index)
{
    child<QComboBox>(d, name)->setCurrentIndex(index);
}

// Types `text` into a box as the user does: the box's text selected, then
// the keys (a disabled box takes none).
inline void typeInto(QObject& d, const QString& name, const QString& text)
{
    auto* box = child<QLineEdit>(d, name);
    if (!box)
        return;
    box->selectAll();
    QTest::keyClicks(box, text);
}

// A click on a control that is no button (lamps, text boxes).
inline void clickOn(QObject& d, const QString& name)
{
    QTest::mouseClick(child<QWidget>(d, name), Qt::LeftButton);
}

// "on", "off" or "-" (neither: the lamp still shows its design picture).
inline QString lampState(QObject& d, const QString& name)
{
    auto* lamp = child<zr::AlarmLamp>(d, name);
    if (!lamp)
        return "?";
    switch (lamp->state()) {
    case zr::AlarmLamp::State::On: return "on";
    case zr::AlarmLamp::State::Off: return "off";
    case zr::AlarmLamp::State::Unpainted: break;
    }
    return "-";
}

// The slider of a name, with the "Fliter setting" tab brought to the front
// so that it lies on screen.
inline QSlider* levelSlider(QObject& d, const QString& name)
{
    auto* s = child<QSlider>(d, name);
    if (auto* tabs = child<QTabWidget>(d, "SSTab1"))
        tabs->setCurrentIndex(1);
    return s;
}

// A level slider's step writes once the window's queued events have run
// (keys queued behind it merge into that one write): lets it go out, as the
// window's event processing does after the user's input.
inline void stepWritesGoOut() { QCoreApplication::processEvents(); }

// Drags a slider with the mouse from its handle to `value`: press on the
// handle, one move, release.
inline void dragSlider(QObject& d, const QString& name, int value)
{
    QSlider* s = levelSlider(d, name);
    if (!s)
        return;
    const QPoint press = handleOf(*s).center();
    const QPoint to = pointOf(*s, value);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, s->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(s, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    stepWritesGoOut();
}

// How the user moves a slider.
enum class Move {
    Drag,        // the handle dragged to the value
    GrooveStep,  // a click on the groove, with the button that steps, on the value's side
    GrooveJump,  // a click on the groove at the value, with the button that sets the value
    Key,         // one arrow key step towards the value
    Wheel,       // one wheel notch towards the value
};

// Moves a slider towards `value` as `how` says, and lets its write go out;
// false when the style has no button for the click asked for.
inline bool moveSlider(QObject& d, const QString& name, Move how, int value)
{
    const auto goOut = qScopeGuard([] { stepWritesGoOut(); });
    QSlider* s = levelSlider(d, name);
    if (!s)
        return false;
    const bool up = value > s->value();
    switch (how) {
    case Move::Drag:
        dragSlider(d, name, value);
        return true;
    case Move::GrooveStep:
    case Move::GrooveJump: {
        const Qt::MouseButton button = how == Move::GrooveJump ? jumpButton(*s) : stepButton(*s);
        if (button == Qt::NoButton)
            return false;
        // On the groove's line (the ticks lie below it).
        const int y = handleOf(*s).center().y();
        const QPoint at = how == Move::GrooveJump ? pointOf(*s, value) : QPoint(up ? s->width() - 2 : 1, y);
        QTest::mousePress(s, button, {}, at);
        QTest::mouseRelease(s, button, {}, at);
        return true;
    }
    case Move::Key:
        QTest::keyClick(s, up ? Qt::Key_Right : Qt::Key_Left);
        return true;
    case Move::Wheel: {
        const QPointF at(s->width() / 2.0, s->height() / 2.0);
        QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &e);
        return true;
    }
    }
    return false;
}

struct Box {
    QString title;
    QString text;
    zr::Icon icon;
    bool operator==(const Box&) const = default;
};
inline std::vector<Box> boxesOf(Bench& b)
{
    std::vector<Box> out;
    for (const auto& r : b.boxes.boxes)
        out.push_back({r.title, r.text, r.icon});
    return out;
}
inline void PrintTo(const Box& box, std::ostream* os)
{
    *os << '{' << box.title.toStdString() << ", " << box.text.toStdString() << ", " << int(box.icon) << '}';
}

// What one action sent and showed (the live loop makes no poll step while an
// action runs: its handlers run between two steps).
struct Outcome {
    QStringList sent;
    std::vector<Box> boxes;
};
inline Outcome outcomeOf(Bench& b, const std::function<void()>& act)
{
    const int before = b.sim.port().transcript().size();
    b.boxes.clear();
    act();
    return {b.sim.port().transcript().mid(before), boxesOf(b)};
}

inline const QString kRange32 = QStringLiteral("Sorry! The value is out of range, please fix it to 0 ~ 4294967295 ");
inline const QString kRefused = QStringLiteral("The module refused the setting!");
inline const Box kRangeBox{"Error message!", kRange32, zr::Icon::Error};
inline const Box kRefusedBox{"Error message!", kRefused, zr::Icon::Error};
inline const Box kCantFindBox{"Note!", kCantFind, zr::Icon::Warning};
// A low level is not compared with a high level the module did not tell.
inline const Box kHighLevelUnreadBox{
    "Error message!", "Sorry! The module did not tell the High level voltage, please detect it again first!",
    zr::Icon::Error};

// The nineteen reads of the panel in counter mode and the eight in frequency
// mode, address 01.
inline const QStringList kCounterReads = {"$014",  "~010",  "$01A",  "$0150", "$0151", "@01G0", "@01G1",
                                          "$0130", "$0131", "~01A",  "$018",  "@01RP", "@01RA", "$010H",
                                          "$010L", "$01B",  "@01DI", "$011H", "$011L"};
// The reads with those in `twice` asked once more: after an unanswered read,
// a reply of the form its late reply has too is in doubt and asked again.
inline QStringList askedTwice(QStringList reads, const QStringList& twice)
{
    for (const QString& r : twice)
        if (const qsizetype at = reads.indexOf(r); at >= 0)
            reads.insert(at, r);
    return reads;
}
inline const QStringList kFrequencyReads = {"$014", "~010", "~01A", "$018", "$01B", "@01DI", "$011H", "$011L"};

// A 6480 in the high / high-high alarm mode, High 1000 and High-High 2000.
inline FaultyCounter& addHighHighCounter(Bench& b)
{
    auto& m = addCounter(b, "6480");
    m.setAlarmMode(1);
    m.setLimit(0, 1000);
    m.setLimit(1, 2000);
    return m;
}

// ---------------------------------------------------------------------------
// Reads that bring no value

enum class Fault { Silent, Refused, Garbled };
inline constexpr Fault kFaults[] = {Fault::Silent, Fault::Refused, Fault::Garbled};

inline const char* faultName(Fault f)
{
    return f == Fault::Silent ? "no reply" : f == Fault::Refused ? "refused" : "garbled";
}

// The module at 01 (checksum off) answers the read `command` as `fault` says;
// `garbled` is its garbled reply.
inline void failRead(FaultyCounter& m, const QString& command, Fault fault, const QString& garbled)
{
    switch (fault) {
    case Fault::Silent: m.replies[command] = std::nullopt; break;
    case Fault::Refused: m.replies[command] = QStringLiteral("?01"); break;
    case Fault::Garbled: m.replies[command] = garbled; break;
    }
}

// Two loadings of the panel: Extend Control, `inFirst` in its live loop and
// Stop Detect; then `between`, and Detect loads the panel again: `inSecond`
// in its live loop, and Close extend ends it.
inline void twoLoadings(Bench& b, zr::ZR6480setup& d, const std::function<void()>& inFirst,
                        const std::function<void()>& between, const std::function<void()>& inSecond)
{
    extend(d, {{morePolls(b, 1), [&] {
                    if (inFirst)
                        inFirst();
                    dlgtest::click(d, "cmdStopDetect");
                }}});
    if (between)
        between();
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdStopDetect"), {{morePolls(b, 1), [&] {
                                                                            inSecond();
                                                                            dlgtest::click(d, "cmdextralexit");
                                                                        }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

// Runs `act` in the live loop of the panel.  `fault` makes the module's
// faults: before the first loading, or (atReload) only before the second,
// made by Stop Detect and Detect after a first loading that read everything.
inline void inFaultyPanel(Bench& b, zr::ZR6480setup& d, bool atReload, const std::function<void()>& fault,
                          const std::function<void()>& act)
{
    if (!atReload) {
        fault();
        inPanel(b, d, act);
        return;
    }
    twoLoadings(b, d, {}, fault, act);
}

// The frames of the user's writes (no poll, no read of the reload).
inline QStringList writesOf(const QStringList& sent)
{
    static const QStringList kReads = framed(kCounterReads);
    QStringList out;
    for (const QString& e : sent)
        if (!isPoll(e) && !kReads.contains(e))
            out << e;
    return out;
}

}  // namespace countertest

#pragma once
// One model of each dialog design on a seeded line: of every five replies on
// the bus one is lost, of every ten one is late by 600..2000 ms (1.2 to 4
// read limits of 500 ms), on the clock of the dialog's own waits.  The same
// user's flow runs twice, on a clean line and on the seeded one: the
// dialog's opening, the Extend panel's status loop for a few passes, one
// write the panel offers, and the Setting of address 10 and 19200 baud with
// INIT grounded.  What the module really sent and did (the bus's line log,
// the module's state) judges the seeded run:
//   - no value shown that the module did not send for its command: a
//     control shows what it shows on the clean line, or what it showed
//     before its command was ever answered (a lamp unlit, a box without a
//     digit);
//   - every value the module sent is shown: a control whose command's last
//     ask was answered in time shows its value;
//   - no wrong write: every write is one the clean line's flow makes (the
//     user's value, or the module's reported one changed by the user);
//   - no false success: a success box only where the module acknowledged
//     the write, a Setting told as done with the module and its row at the
//     new address and baud rate, and told as done wherever every reply of
//     the Setting came in time;
//   - the only other messages are "Can't find this module" and "The
//     module's answer was unclear".
// The paced variant runs both flows on a paced line (frames one at a time,
// each character at the baud rate) whose seeded faults are harsher: one
// reply in seven lost, one in ten late by 1.2 to 4.5 limits, one in eleven
// behind another module's frame of its own form, one in thirteen swapped
// with its module's next reply.  The paced line may also hand each frame
// over whole once its last character is in, as a port with a receive buffer
// or a USB adapter does.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "sim/Bus.h"
#include "sim/LineFaults.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ShapeFlows.h"
#include "tests/support/SimFixtures.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace seededline {

// What a control shows: "1"/"0" for a lamp or a check, a slider's value, a
// list's text, else its text.
inline QString stateOf(QWidget& root, const QString& name)
{
    QWidget* w = root.findChild<QWidget*>(name);
    if (!w)
        return QStringLiteral("<none>");
    if (auto* lamp = qobject_cast<zr::AlarmLamp*>(w))
        return lamp->state() == zr::AlarmLamp::State::On ? QStringLiteral("1") : QStringLiteral("0");
    if (const QVariant lit = w->property("lit"); lit.isValid())
        return lit.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* s = qobject_cast<QSlider*>(w))
        return QString::number(s->value());
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() < 0)
        return QString();
    return dlgtest::textOf(root, name);
}

// A value the panel shows: the controls fed by one command's reply.
struct Probe {
    QString command;        // as the module handled it ("#011", "@01RH")
    QStringList controls;   // the controls it fills
    // A check box that must be ticked for the value to be shown (a
    // channel's reading shows while its channel is enabled); empty: none.
    QString shownWhen = {};
    // Other reads the value needs to be shown where the design asks them (a
    // slider's position needs its output's range).
    QStringList needs = {};
};

// The controls `name(0)`..`name(count-1)`.
inline QStringList array(const QString& name, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString("%1(%2)").arg(name).arg(i);
    return out;
}

struct Design {
    QString model;
    // Fixes what the module reports, so that a value shown can be told from
    // another command's (distinct readings, limits, outputs).
    std::function<void(sim::Module&)> prepare;
    // The loop's stop control; empty when the design has no status loop.
    QString stop;
    // The command that starts each pass of the loop; `passIsOneRead`: the
    // pass is that one command (each of its frames counts).
    QString passMarker;
    bool passIsOneRead = false;
    std::vector<Probe> probes;
    // The user's write, run between two passes; `writes` names the frames
    // it sends ("$015", "@01LO").
    std::function<void(QWidget&)> write;
    QStringList writes;
    // A write after which the dialog closes when the module takes it (an
    // alarm limit's Set): run in a flow of its own, in place of the write
    // and the Setting.
    std::function<void(QWidget&)> closingWrite;
    QStringList closingWrites;
    // The Setting's choices: the address and baud rate lists' entries.
    QString settingId = QStringLiteral("10");
    QString settingBaud = QStringLiteral("19200");
    // Whether the module's checksum may be on (odd seeds); off: never.
    bool checksum = true;
};

// Seeded line options of the table.
inline sim::SeededLine lineOf(std::uint32_t seed)
{
    sim::SeededLine l;
    l.seed = seed;
    l.loseEvery = 5;
    l.delayEvery = 10;
    l.minMs = 600;
    l.maxMs = 2000;
    return l;
}

// The paced variant's line.
inline sim::SeededLine pacedLineOf(std::uint32_t seed)
{
    sim::SeededLine l;
    l.seed = seed;
    l.loseEvery = 7;
    l.delayEvery = 10;
    l.minMs = 600;
    l.maxMs = 2250;
    l.foreignEvery = 11;
    l.swapEvery = 13;
    return l;
}

// A reply this soon after its frame came within every read's limit.
inline constexpr int kInTimeMs = 450;

inline const QString kUnclear = QStringLiteral("The module's answer was unclear, please try again!");
inline const QString kCantFind = QStringLiteral("Can't find this module, please research again!");

// What the user may be told where a reply was lost or came late: the module
// not found, its answer unclear, a value it has not reported (so nothing
// was sent, or the user is asked to choose it first), a name it did not
// acknowledge.
inline bool allowedFailure(const QString& box)
{
    for (const char* text :
         {"The module's answer was unclear, please try again! | Note! | warning",
          "Can't find this module, please research again! | ", "The module has not reported ",
          "Sorry! The module did not ", "Sorry! Please choose ",
          "Sorry! The converter did not answer ", "The module did not accept the new name. | ",
          "The module did not acknowledge the new name. | "})
        if (box.startsWith(QLatin1String(text)))
            return true;
    return false;
}

inline bool isSuccess(const QString& box)
{
    return box.startsWith(QLatin1String("You successfully")) || box.startsWith(QLatin1String("You already change"));
}

// What one run of the flow saw.
struct Run {
    bool opened = false;
    QStringList openBoxes;
    QStringList blank;              // each probe as the panel showed it before its loop
    QStringList before, after;      // each probe before the write and two passes after it
    QStringList writes;             // the write's frames, checksum removed
    QStringList writeBoxes;
    bool writeReached = false;      // the module took one of the clean line's writes
    QStringList loopBoxes;
    int passes = 0;
    std::vector<sim::LineRecord> logAtLoopEnd;
    std::vector<sim::LineRecord> logAtAfter;
    QString endedAs;  // how the dialog stood as `after` was taken
    QStringList watched;  // values shown all through the loop that the module did not send  // the replies made as `after` was taken, the last left out
    std::size_t logAtWrite = 0;  // the line log's size as the write began
    std::vector<bool> shownWhenTicked;  // each probe's shownWhen box, once the loop has ended
    QStringList transcriptAtLoopEnd;
    // The Setting.
    bool settingRan = false;
    QStringList settingBoxes;
    QStringList rowBefore, rowAfter;
    int address = -1, baud = -1;
    std::vector<sim::LineRecord> settingLog;  // the replies the Setting's frames got
    QStringList settingFrames;
};

inline QString show(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

inline QString logText(const std::vector<sim::LineRecord>& log, std::size_t from = 0)
{
    QStringList out;
    for (std::size_t i = from; i < log.size(); ++i) {
        const sim::LineRecord& r = log[i];
        out << QString("%1 -> %2%3%4")
                   .arg(r.command, QString::fromLatin1(r.reply).replace('\r', "\\r"),
                        r.lost ? QStringLiteral(" LOST") : QString(),
                        r.delayMs > kInTimeMs ? QString(" late %1 ms").arg(r.delayMs)
                        : r.held            ? QString(" swapped")
                        : !r.foreign.isEmpty() ? QString(" foreign first")
                                               : QString());
    }
    return out.join("\n    ");
}

// The frames of transcript entries, settings, CR and checksum removed.
inline QStringList bodies(const QStringList& transcript, bool checksum)
{
    return foreigntest::bodiesOf(transcript, checksum);
}

// Passes the loop began: the marker's frames, a repeat right after one (the
// same command asked once more) not counted.
inline int passesIn(const QStringList& frames, const QString& marker, bool oneRead)
{
    int n = 0;
    QString previous;
    for (const QString& f : frames) {
        if (f == marker && (oneRead || previous != marker))
            ++n;
        previous = f;
    }
    return n;
}

inline QString probeState(QWidget& d, const Probe& p)
{
    QStringList parts;
    for (const QString& c : p.controls)
        parts << stateOf(d, c);
    return parts.join(',');
}

inline QStringList probeStates(QWidget& d, const Design& design)
{
    QStringList out;
    for (const Probe& p : design.probes)
        out << probeState(d, p);
    return out;
}

inline bool mayShow(const QString& seen, const QString& clean, const QString& blank);

// Runs the flow of `design`, on the seeded line when `seed` is given; with
// `clean` (the flow's run on the clean line), what the panel shows is
// watched all through the loop.
inline Run runFlow(const Design& design, std::optional<std::uint32_t> seed, bool checksum, bool closing = false,
                   const Run* clean = nullptr, bool paced = false,
                   sim::HandOver handOver = sim::HandOver::characters())
{
    Run run;
    shapeflow::Flow f(design.model, checksum, {}, [&](sim::Module& m) {
        m.setInit(true);
        if (design.prepare)
            design.prepare(m);
    });
    const simtest::WaitsMoveTheBus clock(f.sim.bus);
    f.sim.bus.setPaced(paced);
    if (paced)
        f.sim.bus.setHandOver(handOver);
    if (seed)
        f.sim.bus.setSeededLine(paced ? pacedLineOf(*seed) : lineOf(*seed));
    const auto boxTexts = [&] {
        QStringList out;
        for (const auto& b : f.boxes.boxes)
            out << shapeflow::boxText(b);
        f.boxes.clear();
        return out;
    };
    run.opened = f.open() && !f.dlg->isClosing() && f.dlg->isVisible();
    run.openBoxes = boxTexts();
    if (!run.opened)
        return run;
    QWidget& d = *f.dlg;
    run.blank = probeStates(d, design);
    if (!design.stop.isEmpty()) {
        const auto passes = [&] { return passesIn(bodies(f.sim.port().transcript(), checksum), design.passMarker, design.passIsOneRead); };
        // Set once the write has ended (the next step is watched while it runs).
        int writtenAt = 1 << 20;
        bool writing = false;
        // Every look of the loop's event processing: no probe shows a value
        // the module did not send (first sight of each kept).
        const auto watch = [&] {
            if (!clean)
                return;
            const QStringList now = probeStates(d, design);
            for (std::size_t i = 0; i < design.probes.size(); ++i) {
                const QString& seen = now.value(qsizetype(i));
                const QString blank = run.blank.value(qsizetype(i));
                if (mayShow(seen, clean->before.value(qsizetype(i)), blank) ||
                    (writing && mayShow(seen, clean->after.value(qsizetype(i)), blank)))
                    continue;
                const QString what = design.probes[i].command + " (" + design.probes[i].controls.join(',') + ") showed " +
                                     seen + ", the module sent " + clean->before.value(qsizetype(i));
                if (!run.watched.contains(what))
                    run.watched << what + "\n    frames until then: " +
                                       show(f.sim.port().transcript().mid(qMax<qsizetype>(0, f.sim.port().transcript().size() - 12)));
            }
        };
        auto* control = d.findChild<QAbstractButton*>(QStringLiteral("cmdControl"));
        EXPECT_NE(control, nullptr);
        if (!control)
            return run;
        // The guard only keeps a broken test from hanging: passes that wait
        // out lost replies take what they take.
        dlgtest::clickLooping(
            *f.dlg, control,
            {{[&] {
                  watch();
                  return passes() >= 3;
              },
              [&] {
                  run.loopBoxes += boxTexts();
                  run.before = probeStates(d, design);
                  const qsizetype from = f.sim.port().transcript().size();
                  run.logAtWrite = f.sim.bus.lineLog().size();
                  writing = true;
                  const auto& write = closing ? design.closingWrite : design.write;
                  const QStringList& writes = closing ? design.closingWrites : design.writes;
                  if (write) {
                      write(d);
                      for (int i = 0; i < 20; ++i)
                          QCoreApplication::processEvents();
                      dlgtest::pumpUntil([&] { return !f.dlg->isBusy(); });
                  }
                  for (const QString& b : bodies(f.sim.port().transcript().mid(from), checksum))
                      for (const QString& w : writes)
                          if (b.startsWith(w))
                              run.writes << b;
                  run.writeBoxes = boxTexts();
                  writtenAt = passes();
              }},
             {[&] {
                  watch();
                  return f.dlg->isClosing() || !f.dlg->isVisible() || passes() >= writtenAt + 2;
              },
              [&] {
                  // The loop ends after its exchange under way, the panel
                  // open with the values last shown.
                  if (auto* stop = d.findChild<QWidget*>(design.stop))
                      stop->setEnabled(false);
              }}},
            {design.stop, 60000, true});
        run.passes = passes();
        run.loopBoxes += boxTexts();
        // What the panel shows two passes after the write, and the replies
        // the module made until then.
        run.after = probeStates(d, design);
        for (const Probe& p : design.probes)
            run.shownWhenTicked.push_back(!p.shownWhen.isEmpty() && stateOf(d, p.shownWhen) == "1");
        run.endedAs = QString("%1 passes, the dialog %2")
                          .arg(run.passes)
                          .arg(f.dlg->isClosing() ? "closing" : f.dlg->isVisible() ? "open" : "hidden");
        run.logAtAfter = f.sim.bus.lineLog();
        if (!f.dlg->isClosing() && f.dlg->isVisible())
            dlgtest::click(d, QStringLiteral("cmdextralexit"));
        run.loopBoxes += boxTexts();
    }
    run.logAtLoopEnd = f.sim.bus.lineLog();
    run.transcriptAtLoopEnd = f.sim.port().transcript();
    for (const QString& w : run.writes)
        if (f.module->handled().contains(w))
            run.writeReached = true;
    if (closing || f.dlg->isClosing() || !f.dlg->isVisible()) {
        run.settingBoxes = QStringList{f.dlg->isClosing() ? "<closed>" : "<hidden>"};
        return run;
    }
    // The Setting: address 10, 19200 baud.
    dlgtest::choose(d, QStringLiteral("cmbID"), design.settingId);
    dlgtest::choose(d, QStringLiteral("cmbBaudrate"), design.settingBaud);
    run.rowBefore = dlgtest::rowCells(f.sim.host);
    const std::size_t logFrom = f.sim.bus.lineLog().size();
    const qsizetype framesFrom = f.sim.port().transcript().size();
    f.setting();
    run.settingRan = true;
    run.settingBoxes = boxTexts();
    run.rowAfter = dlgtest::rowCells(f.sim.host);
    run.address = f.module->address();
    run.baud = f.module->baud();
    const std::vector<sim::LineRecord> log = f.sim.bus.lineLog();
    run.settingLog.assign(log.begin() + qMin<std::size_t>(logFrom, log.size()), log.end());
    run.settingFrames = f.sim.port().transcript().mid(framesFrom);
    return run;
}

// Whether `seen` is the value `clean`, or its number without its unit (a
// channel whose type the module has not reported shows no unit).
inline bool sameValue(const QString& seen, const QString& clean)
{
    if (seen == clean)
        return true;
    QString number = clean;
    while (!number.isEmpty() && !QStringLiteral("0123456789.").contains(number.back()))
        number.chop(1);
    return !seen.isEmpty() && number != clean && seen == number;
}

// sameValue of each control of a probe.
inline bool sameValueAll(const QString& seen, const QString& clean)
{
    const QStringList s = seen.split(','), c = clean.split(',');
    if (s.size() != c.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!sameValue(s[i], c[i]))
            return false;
    return true;
}

// Whether `seen` may stand where the clean line shows `clean` and the panel
// showed `blank` before it was answered: the same, the blank form, a lamp or
// a check not lit, or a text without a digit.
inline bool mayShow(const QString& seen, const QString& clean, const QString& blank)
{
    const QStringList s = seen.split(','), c = clean.split(','), b = blank.split(',');
    if (s.size() != c.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (sameValue(s[i], c[i]) || (i < b.size() && s[i] == b[i]))
            continue;
        if (s[i] == "0" && c[i] == "1")
            continue;
        if (s[i] == "1" || s[i].contains(QRegularExpression("[0-9]")))
            return false;
    }
    return true;
}

// The index of the last reply the module made to `command`, or -1.
inline int lastReplyTo(const std::vector<sim::LineRecord>& log, const QString& command)
{
    for (int i = int(log.size()) - 1; i >= 0; --i)
        if (log[std::size_t(i)].command == command)
            return i;
    return -1;
}

// In time and alone: no foreign frame of its form right before it.
inline bool cameInTime(const sim::LineRecord& r)
{
    return !r.lost && !r.held && r.delayMs <= kInTimeMs && r.foreign.isEmpty();
}

// Whether a foreign frame of the form of the reply at `at`, a reply without
// an address, came after it: no ask explains that frame, so the value last
// taken of that form is unknown until it is read again (shown as the unit
// alone, or empty).
inline bool strangerAfter(const std::vector<sim::LineRecord>& log, int at)
{
    const QByteArray& own = log[std::size_t(at)].reply;
    if (!own.startsWith('>'))
        return false;
    for (std::size_t i = std::size_t(at) + 1; i < log.size(); ++i)
        if (log[i].foreign.startsWith('>'))
            return true;
    return false;
}

// Checks the seeded run against the clean one.
inline void judge(const Design& design, const Run& clean, const Run& seeded, bool closing)
{
    const QString context = "\n  line log:\n    " + logText(seeded.logAtLoopEnd) +
                            "\n  frames: " + show(seeded.transcriptAtLoopEnd) +
                            "\n  boxes: " + show(seeded.openBoxes + seeded.loopBoxes + seeded.writeBoxes) +
                            "\n  the write: " + show(seeded.writes) + "\n  " + seeded.endedAs;
    // Before the loop: the opening.
    for (const QString& b : seeded.openBoxes)
        EXPECT_TRUE(allowedFailure(b) || clean.openBoxes.contains(b)) << "opening told " << b.toStdString();
    if (!seeded.opened)
        return;
    // The values shown.
    if (!design.stop.isEmpty()) {
        for (const QString& w : seeded.watched)
            ADD_FAILURE() << w.toStdString() << context.toStdString();
        EXPECT_GE(seeded.passes, closing ? 3 : 4) << context.toStdString();
        for (std::size_t i = 0; i < design.probes.size(); ++i) {
            const Probe& p = design.probes[i];
            const QString name = p.command + " (" + p.controls.join(',') + ")";
            const QString blank = seeded.blank.value(i);
            EXPECT_TRUE(mayShow(seeded.before.value(i), clean.before.value(i), blank))
                << name.toStdString() << " before the write shows " << seeded.before.value(i).toStdString()
                << ", the module sent " << clean.before.value(i).toStdString() << context.toStdString();
            const QString cleanAfter = seeded.writeReached ? clean.after.value(i) : clean.before.value(i);
            EXPECT_TRUE(mayShow(seeded.after.value(i), cleanAfter, blank) ||
                        mayShow(seeded.after.value(i), clean.before.value(i), blank))
                << name.toStdString() << " after the write shows " << seeded.after.value(i).toStdString()
                << ", the module sent " << cleanAfter.toStdString() << context.toStdString();
            const int last = lastReplyTo(seeded.logAtAfter, p.command);
            bool shown = p.shownWhen.isEmpty() || (i < seeded.shownWhenTicked.size() && seeded.shownWhenTicked[i]);
            for (const QString& n : p.needs)
                if (const int r = lastReplyTo(seeded.logAtAfter, n); r >= 0)
                    shown = shown && cameInTime(seeded.logAtAfter[std::size_t(r)]);
            if (!closing && shown && last >= 0 && cameInTime(seeded.logAtAfter[std::size_t(last)]) &&
                !strangerAfter(seeded.logAtAfter, last)) {
                // The value of the last answer: before the write where it
                // came before it.
                // Or the user's own value, where the write went out.
                // A reading shown while its channel is enabled is the same
                // before and after the write (which enables or disables it).
                const QString sent = std::size_t(last) < seeded.logAtWrite || !p.shownWhen.isEmpty()
                                         ? clean.before.value(i)
                                         : cleanAfter;
                const bool users = !seeded.writes.isEmpty() && seeded.after.value(i) == clean.after.value(i);
                EXPECT_TRUE(users || sameValueAll(seeded.after.value(i), sent))
                    << name.toStdString() << " shows " << seeded.after.value(i).toStdString()
 << ", the module sent " << sent.toStdString() << ": its last ask was answered in time and its value is not shown"
                    << context.toStdString();
            }
        }
        // The write.
        EXPECT_FALSE(clean.writes.isEmpty()) << design.model.toStdString() << ": the clean line's write sent nothing";
        for (const QString& w : seeded.writes)
            EXPECT_TRUE(clean.writes.contains(w))
                << "wrote " << w.toStdString() << " where the clean line writes " << show(clean.writes).toStdString()
                << context.toStdString();
        for (const QString& b : seeded.writeBoxes) {
            EXPECT_TRUE(allowedFailure(b) || clean.writeBoxes.contains(b)) << "the write told " << b.toStdString();
            if (isSuccess(b)) {
                const sim::LineRecord* ack = nullptr;
                for (const QString& w : seeded.writes)
                    if (const int r = lastReplyTo(seeded.logAtLoopEnd, w); r >= 0)
                        ack = &seeded.logAtLoopEnd[std::size_t(r)];
                EXPECT_TRUE(ack && !ack->lost) << "the write told " << b.toStdString()
                                               << " where its acknowledgement was lost" << context.toStdString();
            }
        }
        for (const QString& b : seeded.loopBoxes)
            EXPECT_TRUE(allowedFailure(b) || clean.loopBoxes.contains(b)) << "the loop told " << b.toStdString();
    }
    // The Setting.
    if (!seeded.settingRan)
        return;
    const QString settingContext = "\n  the Setting's replies:\n    " + logText(seeded.settingLog) +
                                   "\n  frames: " + show(seeded.settingFrames) +
                                   "\n  boxes: " + show(seeded.settingBoxes);
    bool toldDone = false;
    for (const QString& b : seeded.settingBoxes) {
        toldDone = toldDone || isSuccess(b);
        EXPECT_TRUE(allowedFailure(b) || clean.settingBoxes.contains(b))
            << "the Setting told " << b.toStdString() << settingContext.toStdString();
    }
    if (toldDone) {
        // The name's acknowledgement lost: told after the success, and the
        // row keeps the old name and description.
        QStringList boxes = seeded.settingBoxes;
        QStringList row = clean.rowAfter;
        if (boxes.size() == 2 && boxes[1].startsWith(QLatin1String("The module did not acknowledge the new name."))) {
            boxes.removeLast();
            for (const int cell : {1, 6})
                if (cell < row.size())
                    row[cell] = seeded.rowBefore.value(cell);
        }
        EXPECT_EQ(boxes, clean.settingBoxes) << settingContext.toStdString();
        EXPECT_EQ(seeded.address, clean.address) << "told as done" << settingContext.toStdString();
        EXPECT_EQ(seeded.baud, clean.baud) << "told as done" << settingContext.toStdString();
        EXPECT_EQ(seeded.rowAfter, row) << settingContext.toStdString();
    } else {
        // Told as failed: then the line lost or delayed a reply of the
        // Setting, and the row names no address the module is not at.
        bool doubt = false;
        for (const sim::LineRecord& r : seeded.settingLog)
            doubt = doubt || !cameInTime(r);
        // A reply of the loop still on its way makes the Setting's first
        // exchange doubtful too.
        for (const sim::LineRecord& r : seeded.logAtLoopEnd)
            doubt = doubt || (!r.lost && r.delayMs > kInTimeMs);
        EXPECT_TRUE(doubt) << "every reply of the Setting came in time and it was not told as done"
                           << settingContext.toStdString();
        if (seeded.rowAfter != seeded.rowBefore) {
            EXPECT_EQ(seeded.rowAfter, clean.rowAfter) << settingContext.toStdString();
            EXPECT_EQ(seeded.address, clean.address) << settingContext.toStdString();
        }
    }
}

// The table's test: the clean run, then each seed's.
inline void checkDesign(const Design& design, std::uint32_t seed, bool paced = false,
                        sim::HandOver handOver = sim::HandOver::characters())
{
    const bool checksum = design.checksum && seed % 2 == 1;
    SCOPED_TRACE(QString("%1, seed %2, %3%4").arg(design.model).arg(seed).arg(foreigntest::checksumName(checksum))
                     .arg(paced ? ", paced, handing over " + handOver.name() : QString())
                     .toStdString());
    const Run clean = runFlow(design, std::nullopt, checksum, false, nullptr, paced, handOver);
    ASSERT_TRUE(clean.opened) << show(clean.openBoxes).toStdString();
    ASSERT_TRUE(clean.settingRan) << show(clean.settingBoxes).toStdString() << " " << show(clean.loopBoxes).toStdString() << " " << show(clean.writeBoxes).toStdString();
    ASSERT_EQ(clean.settingBoxes.size(), 1) << show(clean.settingBoxes).toStdString();
    ASSERT_TRUE(isSuccess(clean.settingBoxes[0])) << clean.settingBoxes[0].toStdString();
    if (!design.stop.isEmpty()) {
        ASSERT_EQ(clean.before.size(), qsizetype(design.probes.size()));
        ASSERT_TRUE(clean.writeReached) << show(clean.writes).toStdString();
    }
    const Run seeded = runFlow(design, seed, checksum, false, &clean, paced, handOver);
    judge(design, clean, seeded, false);
    if (!design.closingWrite)
        return;
    SCOPED_TRACE("the write that closes the dialog");
    const Run cleanClosing = runFlow(design, std::nullopt, checksum, true, nullptr, paced, handOver);
    ASSERT_TRUE(cleanClosing.writeReached) << show(cleanClosing.writes).toStdString();
    const Run seededClosing = runFlow(design, seed + 1000, checksum, true, &cleanClosing, paced, handOver);
    judge(design, cleanClosing, seededClosing, true);
}

}  // namespace seededline

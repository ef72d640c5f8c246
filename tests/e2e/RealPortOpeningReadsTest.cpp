// A value taken from a frame that another command of the module may have
// sent late, on a paced line handed over as real ports do, checksum off and
// on; every time is the line's, on the bus's manual clock.
//   - The 6455's Extend opening reads the DI LED logic (~AAX3) and then the
//     DI active level (~AAD), which the module answers alike ("!AAn").  The
//     LED logic's reply comes late, right where the active level's own reply
//     is lost: neither option pair ever shows the other read's digit, and
//     the active level is shown as the module holds it.  On a clean line the
//     opening asks each read once.
//   - The 6412's and 6414's event count ("!AA" and five digits) has the
//     form of its output and input state: a count later than the bound,
//     handed over right before the state's own reply, never lights a lamp,
//     and a click on an output lamp right after it writes only the state
//     the module reported.  On a clean line the reads wait for nothing
//     behind the state: the lamps show it once the next pass's first read
//     has looked behind it.
#include "sim/AlarmModule.h"
#include "sim/DigitalLogicModule.h"
#include "link/LineRecord.h"
#include "tests/e2e/RealPortBench.h"

#include <QTabWidget>
#include <QTimer>
#include <map>
#include <gtest/gtest.h>

namespace openingreads {

using realport::Bench;
using realport::kLimitMs;
using realport::Late;
using realport::LateBehind;
using realport::OnSim;
using realport::Wrong;
using realport::showList;

const char* checksumName(bool on) { return on ? "checksum on" : "checksum off"; }

QString where(sim::HandOver h, bool checksum)
{
    return QString("%1, %2").arg(h.name(), checksumName(checksum));
}

// The option of `options` that is selected, or "" when none is.
QString selectedOf(QWidget& d, const QStringList& options)
{
    for (const QString& o : options)
        if (realport::stateOf(d, o) == "1")
            return o;
    return {};
}

// ---------------------------------------------------------------------------
// The 6455's DI logic.

const QStringList kActive{"optDI_on", "optDI_off"};
const QStringList kLed{"optDI_Ledon", "optDI_Ledoff"};

struct Opening {
    QStringList frames;  // from Extend Control's first frame to the loop's second pass
    QString active, led;  // the options selected once the first pass has ended
    Wrong wrong;
    int activeLevel = -1, ledLogic = -1;  // what the module holds afterwards
};

// Extend Control and the loop's first pass on a 6455 whose DI LED logic is 0
// ("LED-OFF for DI active") and whose active level is 1 ("Input value
// 1(ON) for DI active"), so that either read's digit tells the other's
// apart.  With `lateIntoLost` the LED logic read's reply is held back and
// comes in place of the active level read's own, which the line loses.
Opening extendOn6455(sim::HandOver h, bool checksum, bool lateIntoLost)
{
    Opening out;
    OnSim s(h);
    auto& m = dynamic_cast<sim::DigitalLogicModule&>(s.add({"6455", 1, 9600, checksum, 0}));
    m.setLedLogic(0);
    m.setActiveLevel(1);
    m.setInputs(0x05);
    m.setOutputState(0x44);
    std::optional<LateBehind> late;
    if (lateIntoLost)
        late.emplace(s.bus, m, Late{"~01X3", 1, "~01D", 0, {}, true});
    Bench& b = s.bench;
    if (!b.open(m)) {
        ADD_FAILURE() << "the dialog did not open";
        return out;
    }
    b.look = [&](const char* when) {
        if (realport::stateOf(*b.dlg, "optDI_off") == "1")
            out.wrong.note(QString("\"Input value 0(OFF) for DI active\" selected (%1)").arg(when));
        if (realport::stateOf(*b.dlg, "optDI_Ledon") == "1")
            out.wrong.note(QString("\"LED-ON for DI active\" selected (%1)").arg(when));
    };
    const std::size_t from = b.notes.sent.size();
    b.runLoop({"cmdDILOOPstop", "$016", 1});
    const std::size_t to = b.passFrom.size() > 1 ? b.passFrom[1] : b.notes.sent.size();
    out.frames = b.notes.bodies(from).mid(0, qsizetype(to - from));
    out.active = selectedOf(*b.dlg, kActive);
    out.led = selectedOf(*b.dlg, kLed);
    if (late && late->lateMs() < 0)
        ADD_FAILURE() << "the late reply never came: " << showList(out.frames).toStdString();
    out.activeLevel = m.activeLevel();
    out.ledLogic = m.ledLogic();
    return out;
}

TEST(RealPortOpeningReads, TheDiLogicShowsWhatTheModuleHoldsWhereOneReadsLateReplyTakesTheOthersPlace)
{
    for (const sim::HandOver h : simtest::kHandOvers) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(where(h, checksum).toStdString());
            const Opening o = extendOn6455(h, checksum, true);
            EXPECT_TRUE(o.wrong.seen.isEmpty()) << showList(o.wrong.seen).toStdString()
                                                << "; frames: " << showList(o.frames).toStdString();
            // The active level is read once more and shown from that answer;
            // the LED logic, whose own reply never came in time, shows the
            // module's value or none.
            EXPECT_EQ(o.active, "optDI_on") << showList(o.frames).toStdString();
            EXPECT_NE(o.led, "optDI_Ledon");
            // One more ask at most, and no read writes.
            EXPECT_LE(o.frames.count("~01D"), 2) << showList(o.frames).toStdString();
            EXPECT_LE(o.frames.count("~01X3"), 2) << showList(o.frames).toStdString();
            EXPECT_TRUE(o.frames.filter(QRegularExpression("^~01(X3|D)[01]1$")).isEmpty())
                << showList(o.frames).toStdString();
            EXPECT_EQ(o.activeLevel, 1);
            EXPECT_EQ(o.ledLogic, 0);
        }
    }
}

TEST(RealPortOpeningReads, OnACleanLineTheOpeningAsksEachReadOnce)
{
    QStringList own{"~010", "~01X3", "~01D", "$016"};
    for (int i = 0; i < 8; ++i)
        own << QString("#01%1").arg(i);
    for (const sim::HandOver h : simtest::kHandOvers) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(where(h, checksum).toStdString());
            const Opening o = extendOn6455(h, checksum, false);
            EXPECT_EQ(o.frames, own);
            EXPECT_EQ(o.active, "optDI_on");
            EXPECT_EQ(o.led, "optDI_Ledoff");
            EXPECT_TRUE(o.wrong.seen.isEmpty()) << showList(o.wrong.seen).toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The 6412 or 6414: outputs 01 (DO0 on), input off, event count 200.  Its
// second event count read is answered 5.4 limits late, right before the
// reply to the first state read after that (both frames whole on the line,
// one right behind the other): "!0100200" reads as outputs 02, DO1 on.  No
// lamp ever shows it.  A click on DO0 as soon as the late count has come
// (between the pass that met it and the next) writes DO0 off from the state
// the module reported ("@01DO00"), or nothing.
void checkLateCountRightBeforeTheState(const char* model, sim::HandOver h, bool checksum)
{
    SCOPED_TRACE(QString("%1, %2").arg(QString::fromLatin1(model), where(h, checksum)).toStdString());
    OnSim s(h);
    auto& m = dynamic_cast<sim::AlarmModule&>(s.add({model, 1, 9600, checksum, 0}));
    m.setReading(2.5);
    m.setInput(false);
    m.setOutputs(0x01);
    m.setEventCount(200);
    const int minMs = kLimitMs * 54 / 10;
    ASSERT_GT(minMs, zr::LateLimits * kLimitMs);
    const LateBehind late(s.bus, m, {"@01RE", 2, "@01DI", minMs});
    Bench& b = s.bench;
    ASSERT_TRUE(b.open(m));
    // The digital tab, where the live output lamps are.
    auto* tabs = dlgtest::child<QTabWidget>(*b.dlg, "SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(dlgtest::find(*b.dlg, "tabDigitalIO"));

    // The state read that met the late count: its frame's index.
    std::optional<std::size_t> metAt;
    Wrong wrong;
    b.look = [&](const char* when) {
        if (late.lateMs() >= 0 && !metAt)
            metAt = b.notes.sent.size() - 1;
        const QString l = realport::stateOf(*b.dlg, "imgDO0") + realport::stateOf(*b.dlg, "imgDO1");
        // DO0 on as the module holds it, or the outputs not shown.
        if (l != "10" && l != "00")
            wrong.note(QString("DO0, DO1 showed %1 (%2, %3 frames after the state read that met the count)")
                           .arg(l, when)
                           .arg(metAt ? qsizetype(b.notes.sent.size() - *metAt - 1) : -1));
    };
    // The click, at the first processing of the window's events once the
    // late count has come: while the pass runs it is held until the pass
    // is over, and lands right after it.
    int clickedIn = -1;
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clickedIn >= 0 || late.lateMs() < 0)
            return;
        clickedIn = b.passes;
        realport::clickAsUser(dlgtest::find(*b.dlg, "imgDO0"));
    });
    clicker.start();
    b.atPass = [&](int k) {
        if (clickedIn >= 0 && k >= clickedIn + 2)
            b.stopLoop();
    };
    b.runLoop({"cmdAILOOPstop", "#01", 40});
    clicker.stop();
    ASSERT_GE(late.lateMs(), minMs) << "the late count never came";
    ASSERT_GE(clickedIn, 0) << "no click";
    QStringList writes;
    for (const QString& f : b.notes.bodies())
        if (f.startsWith("@01DO"))
            writes << f;
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module's outputs: 10";
    EXPECT_TRUE(writes.isEmpty() || writes == QStringList{"@01DO00"})
        << "wrote " << showList(writes).toStdString() << " where the module's outputs are 01";
    EXPECT_EQ(m.outputs(), writes.isEmpty() ? 0x01 : 0x00);
}

TEST(RealPortOpeningReads, AnEventCountLaterThanTheBoundRightBeforeTheStateIsNeverTheState)
{
    for (const char* model : {"6412", "6414"})
        for (const sim::HandOver h : simtest::kHandOvers)
            for (const bool checksum : {false, true})
                checkLateCountRightBeforeTheState(model, h, checksum);
}

// ---------------------------------------------------------------------------
// The 6412 or 6414 on a clean line, frames handed over whole, the module's
// outputs changed as each pass begins: from the state read's send to the
// next pass's first the line carries the command, the module's delay and its
// reply, and nothing more (the reads wait for nothing behind the state).
// The lamps show a state only once the line behind it was looked at: never
// as the next pass's first command goes out, always once its reply was read
// (the state then shown as the next command goes out).

void checkStateShownOnceLookedBehind(const char* model, bool checksum)
{
    SCOPED_TRACE(QString("%1, %2").arg(QString::fromLatin1(model), checksumName(checksum)).toStdString());
    OnSim s(sim::HandOver::frames());
    auto& m = dynamic_cast<sim::AlarmModule&>(s.add({model, 1, 9600, checksum, 0}));
    const auto outputsIn = [](int pass) { return pass % 2 ? 0x01 : 0x02; };
    m.setOutputs(outputsIn(0));
    Bench& b = s.bench;
    ASSERT_TRUE(b.open(m));
    auto* tabs = dlgtest::child<QTabWidget>(*b.dlg, "SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(dlgtest::find(*b.dlg, "tabDigitalIO"));
    b.atPass = [&](int k) { m.setOutputs(outputsIn(k)); };
    // What DO0 and DO1 showed as each frame went out, by the frame's index.
    std::map<std::size_t, QString> shown;
    b.look = [&](const char* when) {
        if (QString(when) == "send")
            shown[b.notes.sent.size()] = realport::stateOf(*b.dlg, "imgDO0") + realport::stateOf(*b.dlg, "imgDO1");
    };
    b.runLoop({"cmdAILOOPstop", "#01", 5});
    const auto lampsOf = [](int outputs) { return QString(outputs & 1 ? "1" : "0") + (outputs & 2 ? "1" : "0"); };

    zr::LineSettings settings;
    ASSERT_TRUE(zr::LineSettings::parse("9600,n,8,1", &settings));
    const auto chars = [&](int n) { return n * sim::Bus::charTime(settings); };
    const int sums = checksum ? 2 : 0;
    // "@01DI", "!01" and five characters, each with its CR.
    const auto exact = chars(6 + sums) + std::chrono::milliseconds(s.bus.replyDelayMs()) + chars(9 + sums);
    int measured = 0;
    for (int k = 1; k + 1 < int(b.passFrom.size()); ++k) {
        SCOPED_TRACE("pass " + std::to_string(k));
        const std::size_t next = b.passFrom[std::size_t(k)];
        ASSERT_EQ(b.notes.sent[next - 1].body, "@01DI");
        ASSERT_EQ(b.notes.sent[next + 1].body, "@01RE");
        const auto took = b.notes.sent[next].at - b.notes.sent[next - 1].at;
        EXPECT_GE(took, exact);
        EXPECT_LT(took, exact + std::chrono::milliseconds(1)) << "the reads waited behind the state";
        EXPECT_NE(shown[next], lampsOf(outputsIn(k))) << "shown before the line behind was looked at";
        EXPECT_EQ(shown[next + 1], lampsOf(outputsIn(k)));
        ++measured;
    }
    EXPECT_GE(measured, 3);
}

TEST(RealPortOpeningReads, OnACleanLineTheStateIsShownOnceTheNextReadLookedBehindIt)
{
    for (const char* model : {"6412", "6414"})
        for (const bool checksum : {false, true})
            checkStateShownOnceLookedBehind(model, checksum);
}

}  // namespace openingreads

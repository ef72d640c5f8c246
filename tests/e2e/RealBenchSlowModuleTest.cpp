// A module a little slower than the read limit: from the loop's second pass
// on, every reply comes 1.1 to 1.5 limits after its command (in order, as a
// module answers), on a paced line handed over whole frames or character by
// character, checksum off and on.  No box or lamp shows what the module did
// not send for the command whose value it shows, a DO click writes only from
// the state the module reported, every pass ends, Exit ends the panel, and a
// pass costs a bounded number of limits.  Every time here is the line's, on
// the bus's manual clock.
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/WindowInput.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <iostream>

namespace slowmodule {

using realport::Bench;
using realport::bits;
using realport::kLimitMs;
using realport::OnSim;
using realport::Wrong;
using realport::showList;

// Every reply from then on comes 1.1 to 1.5 limits late, in order.
sim::SeededLine slowLine(std::uint32_t seed)
{
    sim::SeededLine l;
    l.seed = seed;
    l.delayEvery = 1;
    l.minMs = kLimitMs * 11 / 10;
    l.maxMs = kLimitMs * 15 / 10;
    l.inOrder = true;
    return l;
}

// A status loop panel: its model, stop control, the command each pass begins
// with, the reads of one pass, how to set the module up and what the panel
// may show at a look (`wrong` notes what it must not).
struct Panel {
    const char* model;
    const char* stop;
    const char* marker;
    int reads;
    std::function<void(sim::Module&)> prepare;
    std::function<void(Bench&, Wrong&, const char* when)> look;
    QStringList shown;            // the controls reported beside the figures
    const char* click = nullptr;  // a DO lamp clicked in the slow passes
};

const QRegularExpression kReading("[+-][0-9]");

QString ownReading(int k) { return QString::asprintf("%+07.3f", (k + 1) * 1.111); }

Panel ai6417()
{
    return {"6417", "cmdAILOOPstop", "#010", 8,
            [](sim::Module& m) {
                auto& a = dynamic_cast<sim::AnalogModule&>(m);
                for (int k = 0; k < 8; ++k)
                    a.setReading(k, (k + 1) * 1.111);
            },
            [](Bench& b, Wrong& f, const char* when) {
                for (int k = 0; k < 8; ++k) {
                    const QString box = dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k));
                    if (box.contains(kReading) && !box.startsWith(ownReading(k)))
                        f.note(QString("AI(%1) showed %2 (its own: %3; %4)").arg(k).arg(box, ownReading(k), when));
                }
            },
            realport::names("AI", 8)};
}

// The 6444: its state ("!" DO DI "00") and four counters ("!01" and five
// digits), whose replies the state's DO field would read as another state.
Panel do6444()
{
    return {"6444", "cmdDILOOPstop", "$016", 5,
            [](sim::Module& m) {
                auto& d = dynamic_cast<sim::DigitalModule&>(m);
                d.setOutputState(0x44);
                d.setInputs(0x05);
                for (int i = 0; i < 4; ++i)
                    d.setCounter(i, 11 * (i + 1));
            },
            [](Bench& b, Wrong& f, const char* when) {
                QString dout, din;
                for (int i = 0; i < 8; ++i) {
                    dout += realport::stateOf(*b.dlg, QString("imgDOled(%1)").arg(i));
                    din += realport::stateOf(*b.dlg, QString("imgDIled(%1)").arg(i));
                }
                // The state, the state with DO3 toggled by the click, or none.
                if (dout != bits(0x44, 8) && dout != bits(0x4C, 8) && dout != bits(0, 8))
                    f.note(QString("the DO lamps showed %1 (%2)").arg(dout, when));
                if (din != bits(0x05, 8) && din != bits(0, 8))
                    f.note(QString("the DI lamps showed %1 (%2)").arg(din, when));
                for (int i = 0; i < 4; ++i) {
                    const QString box = dlgtest::textOf(*b.dlg, QString("txtCounter(%1)").arg(i));
                    if (!box.isEmpty() && box != "0" && box != QString::number(11 * (i + 1)))
                        f.note(QString("txtCounter(%1) showed %2 (its own: %3; %4)").arg(i).arg(box).arg(11 * (i + 1)).arg(when));
                }
            },
            realport::names("imgDOled", 8) + realport::names("txtCounter", 4), "imgDOled(3)"};
}

void checkSlow(const Panel& p, bool checksum, sim::HandOver h)
{
    SCOPED_TRACE(QString("%1, checksum %2, %3").arg(p.model, checksum ? "on" : "off", h.name()).toStdString());
    OnSim s(h);
    s.bench.notes.checksum = checksum;
    auto& m = s.add({p.model, 1, 9600, checksum, 0});
    p.prepare(m);
    Bench& b = s.bench;
    ASSERT_TRUE(b.open(m));
    Wrong wrong;
    b.look = [&](const char* when) { p.look(b, wrong, when); };
    const int slowFrom = 2, clickAt = 4, exitAt = 7;
    bool exited = false;
    QStringList lastShown;
    b.atPass = [&](int k) {
        if (k == exitAt)
            for (const QString& c : p.shown)
                lastShown << realport::stateOf(*b.dlg, c);
        if (k == slowFrom)
            s.bus.setSeededLine(slowLine(std::uint32_t(k) + (checksum ? 7 : 3)));
        if (k == clickAt && p.click)
            b.soon([&] { wintest::click(dlgtest::find(*b.dlg, p.click)); });
        if (k == exitAt)
            b.soon([&] {
                exited = true;
                wintest::click(dlgtest::find(*b.dlg, "cmdexit"));
            });
    };
    // Passes enough that only Exit (or the bench's guard) ends the loop.
    b.runLoop({p.stop, p.marker, 40, p.reads == 1});
    EXPECT_TRUE(exited) << "the loop ended before Exit, after " << b.passes << " passes";
    EXPECT_LE(b.passes, exitAt + 1) << "Exit did not end the loop";
    EXPECT_FALSE(b.dlg->isVisible()) << "Exit did not close the panel";
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString();

    QStringList writes;
    for (const QString& f : b.notes.bodies())
        if (f.startsWith("@01"))
            writes << f;
    if (p.click) {
        // The state the module reported in the first pass, DO3 toggled; or
        // nothing, the user told so, while the outputs are not known.
        EXPECT_TRUE(writes.isEmpty() || writes == QStringList{"@014C"}) << showList(writes).toStdString();
        EXPECT_FALSE(writes.isEmpty() && b.boxes.boxes.empty()) << "the click was lost without a word";
        auto& d = dynamic_cast<sim::DigitalModule&>(m);
        EXPECT_EQ(d.outputState(), writes.isEmpty() ? 0x44 : 0x4C);
    } else {
        EXPECT_TRUE(writes.isEmpty()) << showList(writes).toStdString();
    }

    // The slow passes' cost: reported, and guarded far beyond any honest run.
    QStringList figures;
    for (int k = slowFrom; k < int(b.passFrom.size()); ++k) {
        const long long ms = b.passMs(k);
        figures << QString("pass %1: %2 ms, %3 frames (%4 limits a read)")
                       .arg(k)
                       .arg(ms)
                       .arg(b.passFrames(k).size())
                       .arg(double(ms) / kLimitMs / p.reads, 0, 'f', 2);
        EXPECT_LT(ms, 10LL * kLimitMs * p.reads) << "pass " << k << ": " << showList(b.passFrames(k)).toStdString();
    }
    std::cout << "[slow module] " << p.model << ", checksum " << (checksum ? "on" : "off") << ", "
              << h.name().toStdString() << ": " << figures.join("; ").toStdString() << "; wrote: " << showList(writes).toStdString()
              << "; boxes: " << showList(realport::titledTexts(b.boxes)).toStdString() << "; shown as pass " << exitAt << " began: " << lastShown.join(",").toStdString()
              << "\n";
}

TEST(RealBenchSlowModule, A6417PanelShowsEachChannelsOwnReadingOrNoneAndExitEndsIt)
{
    for (const sim::HandOver h : {sim::HandOver::frames(), sim::HandOver::characters()})
        for (const bool checksum : {false, true})
            checkSlow(ai6417(), checksum, h);
}

TEST(RealBenchSlowModule, A6444PanelShowsItsOwnStateAndCountersAndAClickWritesOnlyFromTheReportedState)
{
    for (const sim::HandOver h : {sim::HandOver::frames(), sim::HandOver::characters()})
        for (const bool checksum : {false, true})
            checkSlow(do6444(), checksum, h);
}

}  // namespace slowmodule

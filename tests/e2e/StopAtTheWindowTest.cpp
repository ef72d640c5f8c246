// The stops of a status loop as a desktop delivers them: the dialog shown
// through its own modal loop (as the row click shows it), and the user's
// click, key or close handed to its window by the window system, which hands
// it on to the widget Qt picks.  Every time here is the line's (the bus's
// manual clock, moved by the dialog's own waits and reads).
//
// - A click on Exit, Close extend or Stop Detect, Space on a focused one and
//   the title bar's close, made while a pass waits for the line, end the
//   loop within 200 ms: the pass sends nothing more, and the stop's own
//   handler runs inside the loop, before Extend Control's handler returns;
//   the title bar's close does what Exit does, once (the Modbus post-send
//   of a digital dialog on a Modbus row goes out once).
// - A stop pressed in one pass and let go in the next is one click.
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/OutputModule.h"
#include "tests/support/ModalBench.h"

#include <functional>

namespace stopwin {

// The read limit of the loops' exchanges.
constexpr int kLimitMs = 500;
// How long a stop may wait for the line.
constexpr int kTakenWithinMs = 200;

using modalbench::addModule;
using modalbench::Kind;
using modalbench::ModalBench;

const Kind kKinds[] = {
    {"analog input 6417", "6417", "cmdAILOOPstop", "#010", "Detect", false, &addModule<sim::AnalogModule>},
    {"digital 6466", "6466", "cmdDILOOPstop", "$016", nullptr, true, &addModule<sim::DigitalModule>},
    {"analog output 6422", "6422", "cmdAILOOPstop", "$0180", "Start Detect", false, &addModule<sim::OutputModule>},
};

enum class Stop { Exit, TitleBarClose, CloseExtend, StopDetect, SpaceOnExit, SpaceOnCloseExtend };

struct StopCase {
    Stop stop;
    const char* name;
    bool closes;  // ends the dialog
};

const StopCase kStops[] = {
    {Stop::Exit, "a click on Exit", true},
    {Stop::TitleBarClose, "the title bar's close", true},
    {Stop::CloseExtend, "a click on Close extend", false},
    {Stop::StopDetect, "a click on Stop Detect", false},
    {Stop::SpaceOnExit, "Space on Exit", true},
    {Stop::SpaceOnCloseExtend, "Space on Close extend", false},
};

void space(ModalBench& b, const QString& button, QEvent::Type type)
{
    if (type == QEvent::KeyRelease) {
        wintest::keyRelease(b.dlg.get(), Qt::Key_Space, QStringLiteral(" "));
        return;
    }
    b.control(button)->setFocus(Qt::TabFocusReason);  // as Tab reaches it
    wintest::keyPress(b.dlg.get(), Qt::Key_Space, QStringLiteral(" "));
}

void make(ModalBench& b, Stop stop)
{
    switch (stop) {
    case Stop::Exit: wintest::click(b.control("cmdexit")); break;
    case Stop::TitleBarClose: wintest::closeRequest(b.dlg.get()); break;
    case Stop::CloseExtend: wintest::click(b.control("cmdextralexit")); break;
    case Stop::StopDetect: wintest::click(b.control("cmdStopDetect")); break;
    case Stop::SpaceOnExit:
    case Stop::SpaceOnCloseExtend: {
        const QString on = stop == Stop::SpaceOnExit ? "cmdexit" : "cmdextralexit";
        space(b, on, QEvent::KeyPress);
        space(b, on, QEvent::KeyRelease);
        break;
    }
    }
}

enum class When { AsTheLostReadGoesOut, InTheQuietLine };

// The second ask of the pass's first read goes unanswered (the read had
// answered before, so the next send lets the line stand quiet); `act` runs
// as the lost read reaches the module, or 100 ms past its limit while the
// line stands quiet.  Returns the line time of `act` (-1 until then) and the
// frames written before it.
struct Acted {
    qint64 atMs = -1;
    std::size_t sentBefore = 0;
    std::size_t heardBefore = 0;
};

void loseSecondRead(ModalBench& b, When when, Acted& acted, const std::function<void()>& act)
{
    const auto run = [&b, &acted, act] {
        acted.atMs = b.now();
        acted.sentBefore = b.port->written();
        acted.heardBefore = b.heard.size();
        act();
    };
    b.script = [&b, when, run, read = QString(b.kind.read)](const QString& text) {
        if (text != read || b.count(read) != 2)
            return false;
        if (when == When::AsTheLostReadGoesOut)
            run();
        else
            b.port->at(b.now() + kLimitMs + 100, run);
        return true;
    };
}

// The line time at which the loop-stop control went off after `acted`.
struct StopSeen {
    qint64 atMs = -1;
    linealarm::EventWatch watch;
    StopSeen(ModalBench& b, const Acted& acted)
        : watch(b.control(b.kind.loopStop), [this, &b, &acted](QEvent* e) {
              if (e->type() == QEvent::EnabledChange && acted.atMs >= 0 && atMs < 0 &&
                  !b.control(b.kind.loopStop)->isEnabled())
                  atMs = b.now();
          })
    {
    }
};

TEST(StopAtTheWindow, EachStopIsTakenWhileThePassWaitsForTheLine)
{
    for (const Kind& kind : kKinds) {
        for (const StopCase& sc : kStops) {
            if (sc.stop == Stop::StopDetect && !kind.stopped)
                continue;
            for (const When when : {When::AsTheLostReadGoesOut, When::InTheQuietLine}) {
                SCOPED_TRACE(QString("%1, %2 %3")
                                 .arg(kind.name, sc.name,
                                      when == When::AsTheLostReadGoesOut ? "as the lost read goes out"
                                                                         : "in the quiet line")
                                 .toStdString());
                ModalBench b(kind);
                ASSERT_NE(b.dlg, nullptr);
                Acted acted;
                StopSeen stopped(b, acted);
                int wide = -1;
                loseSecondRead(b, when, acted, [&] {
                    wide = b.dlg->width();
                    make(b, sc.stop);
                });
                const QString read = kind.read;
                b.run([&] { return b.count(read) >= 6; });

                ASSERT_GE(acted.atMs, 0) << "the stop was never made";
                ASSERT_GE(stopped.atMs, 0) << "the loop was never stopped";
                EXPECT_LE(stopped.atMs - acted.atMs, kTakenWithinMs)
                    << "taken " << stopped.atMs - acted.atMs
                    << " ms after it was made; heard since: " << b.heardFrom(acted.heardBefore).toStdString();
                // Nothing of the loop went out after the stop: only Exit's
                // post-send, once, where the row reads Modbus.
                QStringList after = b.sentFrom(acted.sentBefore);
                const int loopEnd = int(b.sentAtLoopEnd) - int(acted.sentBefore);
                if (!sc.closes)
                    after = after.mid(0, std::max(loopEnd, 0));
                EXPECT_EQ(after, sc.closes && kind.modbusRow ? QStringList{after.value(0)} : QStringList{})
                    << after.join(" ; ").toStdString();
                if (sc.closes && kind.modbusRow) {
                    EXPECT_TRUE(after.value(0).endsWith("9600,n,8,1|~012X041\\r")) << after.value(0).toStdString();
                }
                // Exit ran once: by the stop itself, or by the close that
                // ended the dialog after the loop.
                EXPECT_EQ(b.postSends, kind.modbusRow ? 1 : 0);
                EXPECT_TRUE(b.dlg->isClosing());
                EXPECT_FALSE(b.dlg->isVisible());
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
                // The stop's handler ran inside the loop: its effect is there
                // once Extend Control's handler has returned.
                const ModalBench::Returned& r = b.returned;
                ASSERT_TRUE(r.seen) << "Extend Control's handler never returned";
                EXPECT_EQ(r.closing, sc.closes);
                if (sc.stop == Stop::CloseExtend || sc.stop == Stop::SpaceOnCloseExtend) {
                    EXPECT_LT(r.width, wide) << "the panel stayed open";
                    EXPECT_TRUE(r.extendEnabled);
                    EXPECT_TRUE(b.control("cmdset")->isEnabled());
                } else if (sc.stop == Stop::StopDetect) {
                    EXPECT_EQ(r.detectCaption, kind.stopped);
                    EXPECT_EQ(r.width, wide);
                }
            }
        }
    }
}

// Close extend pressed (the mouse's button, or Space on it) as the lost read
// of a pass goes out, and let go as the next pass's first read goes out:
// one click, taken within 200 ms of the letting go, and nothing more of that
// pass is sent.
TEST(StopAtTheWindow, APressInOnePassLetGoInTheNextIsOneClick)
{
    for (const Kind& kind : kKinds) {
        for (const bool key : {false, true}) {
            SCOPED_TRACE(QString("%1, %2").arg(kind.name, key ? "Space" : "the mouse's button").toStdString());
            ModalBench b(kind);
            ASSERT_NE(b.dlg, nullptr);
            QWidget* closeExtend = b.control("cmdextralexit");
            Acted pressed, letGo;
            StopSeen stopped(b, letGo);
            int wide = -1;
            const QString read = kind.read;
            loseSecondRead(b, When::AsTheLostReadGoesOut, pressed, [&] {
                wide = b.dlg->width();
                if (key)
                    space(b, "cmdextralexit", QEvent::KeyPress);
                else
                    wintest::press(closeExtend);
            });
            b.script = [&, lose = b.script](const QString& text) {
                if (text == read && b.count(read) == 3) {
                    letGo.atMs = b.now();
                    letGo.sentBefore = b.port->written();
                    letGo.heardBefore = b.heard.size();
                    if (key)
                        space(b, "cmdextralexit", QEvent::KeyRelease);
                    else
                        wintest::release(closeExtend);
                }
                return lose(text);
            };
            b.run([&] { return b.count(read) >= 6; });

            ASSERT_GE(pressed.atMs, 0) << "never pressed";
            ASSERT_GE(letGo.atMs, 0) << "never let go";
            ASSERT_GE(stopped.atMs, 0) << "the loop was never stopped";
            EXPECT_LE(stopped.atMs - letGo.atMs, kTakenWithinMs)
                << "taken " << stopped.atMs - letGo.atMs
                << " ms after it was let go; heard since: " << b.heardFrom(letGo.heardBefore).toStdString();
            const QStringList after = b.sentFrom(letGo.sentBefore);
            EXPECT_EQ(after.mid(0, std::max(int(b.sentAtLoopEnd) - int(letGo.sentBefore), 0)), QStringList{})
                << after.join(" ; ").toStdString();
            ASSERT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
            EXPECT_LT(b.returned.width, wide) << "the panel stayed open";
            EXPECT_TRUE(b.returned.extendEnabled);
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        }
    }
}

}  // namespace stopwin

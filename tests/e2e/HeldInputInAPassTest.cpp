// What the user does while a status loop's pass waits for the line is held
// and given back as a desktop would have delivered it.  The dialog is shown
// through its real modal loop and the input reaches its window through the
// window system; every time here is the line's (the bus's manual clock).
//
// - Keys typed 150 ms apart while passes wait for a channel that never
//   answers act each where the focus is once the keys before it have acted:
//   Tab, Tab, Space from AI:0's box switch AI:1 off, Shift+Tab likewise
//   backwards; an offset typed after a Tab goes into the box reached, and
//   Space after more Tabs presses that row's "set".
// - Exit's steps run once however many clicks and close requests reach the
//   dialog: one Modbus post-send.
// - A lamp clicked while the write of another lamp waits for the line is
//   written after it.
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ModalBench.h"

#include <QRegularExpression>

#include <vector>

namespace heldkeys {

using modalbench::addModule;
using modalbench::Kind;
using modalbench::ModalBench;

const Kind k6417{"analog input 6417", "6417", "cmdAILOOPstop", "#010", "Detect", false, &addModule<sim::AnalogModule>};
const Kind k6433{"RTD 6433", "6433", "cmdAILOOPstop", "#010", "Detect", false, &addModule<sim::RtdModule>};
const Kind k6466Modbus{"digital 6466 on a Modbus row", "6466", "cmdDILOOPstop", "$016", nullptr, true,
                       &addModule<sim::DigitalModule>};
const Kind k6466{"digital 6466", "6466", "cmdDILOOPstop", "$016", nullptr, false, &addModule<sim::DigitalModule>};

// How far apart the user's keys come.
constexpr int kTypingMs = 150;

using wintest::Key;
using wintest::keysOf;

// Types `keys` on the dialog's window, one every 150 ms of the line's time
// from now on.
void typeAtPace(ModalBench& b, const std::vector<Key>& keys)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        b.port->at(b.now() + qint64(i) * kTypingMs,
                   [&b, k = keys[i]] { wintest::type(b.dlg.get(), k); });
}

// Once the loop has read `read` `passes` times, Close extend is clicked at
// the window, ending it.
void closeExtendAfter(ModalBench& b, const QString& read, int passes, linealarm::Hook inner = {})
{
    b.script = [&b, read, passes, inner](const QString& text) {
        if (text == read && b.count(read) == passes)
            wintest::click(b.control("cmdextralexit"));
        return inner && inner(text);
    };
}

TEST(HeldInputAsDelivered, KeysInAPassActWhereTheKeysBeforeThemMovedTheFocus)
{
    struct Case {
        const char* name;
        const Kind* kind;
        const char* silent;  // a read of each pass that is never answered
        const char* focus;   // where the focus is before the keys
        const char* typed;
        QStringList writes;  // the mask and offset writes heard, in order
    };
    const Case cases[] = {
        {"Tab, Tab, Space from AI:0's box", &k6417, "#013", "checkAI(0)", "Tab Tab Space", {"$015FD"}},
        {"Shift+Tab twice, Space from AI:2's box", &k6417, "#013", "checkAI(2)", "S-Tab S-Tab Space",
         {"$015FD"}},
        {"an offset typed after a Tab from the set before, Space on its own set", &k6433, "#012", "cmdOffset(0)",
         "Tab +0.75 Tab Space",
         {"$01D1R+75"}},
    };
    static const QRegularExpression kWrite("^\\$01(5|D\\dR)");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1: %2").arg(c.kind->name, c.name).toStdString());
        ModalBench b(*c.kind);
        ASSERT_NE(b.dlg, nullptr);
        const QString read = c.kind->read;
        // The keys begin as the second pass sends its unanswered read: they
        // span that pass and the next.
        closeExtendAfter(b, read, 10, [&b, &c](const QString& text) {
            if (text != c.silent)
                return false;
            if (b.count(c.silent) == 2) {
                b.control(c.focus)->setFocus(Qt::TabFocusReason);
                typeAtPace(b, keysOf(c.typed));
            }
            return true;
        });
        b.run([&] { return b.count(read) >= 14; });

        QStringList writes;
        for (const linealarm::Heard& h : b.heard)
            if (kWrite.match(h.command).hasMatch())
                writes << h.command;
        EXPECT_EQ(writes, c.writes) << b.heardFrom(0).toStdString();
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        ASSERT_TRUE(b.returned.seen) << "Extend Control's handler never returned";
    }
}

TEST(HeldInputAsDelivered, ExitsStepsRunOnceHoweverManyClicksAndClosesReachIt)
{
    enum class Then { Nothing, Close, DoubleClickAsThePostSendGoesOut };
    struct Case {
        const char* name;
        int exitClicks;  // at the window, the second on a double click
        bool closeFirst;  // the title bar's close before the clicks
        Then then;
    };
    const Case cases[] = {
        {"a double click on Exit", 2, false, Then::Nothing},
        {"a triple click on Exit", 3, false, Then::Nothing},
        {"a click on Exit and the title bar's close", 1, false, Then::Close},
        {"the title bar's close and a click on Exit", 1, true, Then::Nothing},
        {"a click on Exit, a double click as the post-send goes out", 1, false, Then::DoubleClickAsThePostSendGoesOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalBench b(k6466Modbus);
        ASSERT_NE(b.dlg, nullptr);
        const QString read = k6466Modbus.read;
        std::size_t sentBefore = 0;
        bool doubled = false;
        QWidget* exit = b.control("cmdexit");
        // All of it as the pass's second read goes out unanswered.
        b.script = [&](const QString& text) {
            if (text == "~012X041" && c.then == Then::DoubleClickAsThePostSendGoesOut && !doubled) {
                doubled = true;
                wintest::clicks(exit, 2, 100);
            }
            if (text != read || b.count(read) != 2)
                return false;
            sentBefore = b.port->written();
            if (c.closeFirst)
                wintest::closeRequest(b.dlg.get());
            wintest::clicks(exit, c.exitClicks, 100);
            if (c.then == Then::Close)
                wintest::closeRequest(b.dlg.get());
            return true;
        };
        b.run([&] { return b.count(read) >= 6; });

        EXPECT_EQ(b.postSends, 1);
        EXPECT_EQ(b.sentFrom(sentBefore).size(), 1) << b.sentFrom(sentBefore).join(" ; ").toStdString();
        EXPECT_TRUE(b.dlg->isClosing());
        EXPECT_FALSE(b.dlg->isVisible());
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    }
}

// Two lamps clicked 180 ms apart on a 6466 whose DI status loop runs, the
// first while a pass waits: each click is written, in order, or told.  The
// second one's press may be held by the first one's write and its release
// come once the write is over: it still ends that press.
TEST(HeldInputAsDelivered, TwoLampClicksDuringAnExchangeAreEachWrittenOrTold)
{
    struct Case {
        const char* name;
        bool slowWrite;  // the module answers the first lamp's write 400 ms late
        bool loseRead;   // the state read of a pass goes unanswered
        int firstAtMs;   // the first click, from the third state read's send
        int secondDownMs;  // how long after it the second is pressed
        int secondUpMs;    // and let go
        QStringList writes;
        int told;  // message boxes
    };
    const Case cases[] = {
        {"the second pressed while the first one's write waits for its reply, let go as it comes", true, false, 0,
         180, 330, {"@0101", "@0103"}, 0},
        {"both in the quiet line after a lost state read", false, true, 600, 180, 180, {"@0101", "@0103"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalBench b(k6466);
        ASSERT_NE(b.dlg, nullptr);
        const QString read = k6466.read;
        QStringList writes;
        b.script = [&](const QString& text) {
            b.module->setLateReply(c.slowWrite && text.startsWith("@01") && writes.isEmpty() ? 400 : 0);
            if (text.startsWith("@01")) {
                writes << text;
                if (writes.size() == 2)
                    wintest::click(b.control("cmdextralexit"));
            }
            if (text != read || b.count(read) != 3)
                return false;
            b.port->at(b.now() + c.firstAtMs, [&] { wintest::click(b.control("imgDOled(0)")); });
            b.port->at(b.now() + c.firstAtMs + c.secondDownMs, [&] { wintest::press(b.control("imgDOled(1)")); });
            b.port->at(b.now() + c.firstAtMs + c.secondUpMs, [&] { wintest::release(b.control("imgDOled(1)")); });
            return c.loseRead;
        };
        b.run([&] { return b.count(read) >= 12; });

        EXPECT_EQ(writes, c.writes) << b.heardFrom(0).toStdString();
        EXPECT_EQ(int(b.boxes.boxes.size()), c.told) << b.boxes.texts().join(" ; ").toStdString();
        EXPECT_EQ(static_cast<sim::DigitalModule*>(b.module)->outputState(), c.writes.size() == 2 ? 0x03 : 0);
    }
}

}  // namespace heldkeys

// Output lamps of the digital dialogs (DIOsetup, ZR645155setup, ZR6450Hsetup,
// ZR6465Hsetup), each against its simulated module with the DI status loop
// running:
//  - a click writes the outputs, and the lamp shows the new state only once
//    the module acknowledged the write; a refusal or silence leaves the lamp
//    as it was, tells the user, and sends nothing to put it back;
//  - on a module whose host watchdog timed out, the click asks the watchdog
//    question first; the activation that its closing runs (and, after Yes,
//    the watchdog dialog it opens) comes before the write, which still goes
//    out.
#include "tests/digital/DigitalBench.h"
#include "tests/dilogic/LogicBench.h"
#include "tests/dio8/Dio8Bench.h"
#include "tests/relay/RelayBench.h"
#include "tests/support/DiLoopBench.h"
#include "tests/support/ReplyFixtures.h"

#include <QLabel>
#include <QPushButton>

namespace {

using namespace replytest;

using digitaltest::line;
using digitaltest::lines;
using dlgtest::child;

// One bench shape for the four dialogs: add(model, address, checksum) puts
// the module on the bus and selects it; the loop bench does the rest.
struct DioBench : dlgtest::DiLoopBench<zr::DIOsetup, digitaltest::ScriptedDigital> {
    Module& add(const QString& model, int address = 1, bool checksum = false)
    {
        return addModule(sim::ModuleSetup{model, address, 9600, checksum, 0});
    }
};

struct LogicBench : dlgtest::DiLoopBench<zr::ZR645155setup, logictest::ScriptedLogic> {
    Module& add(const QString& model, int address = 1, bool checksum = false)
    {
        return addModule(sim::ModuleSetup{model, address, 9600, checksum, 0});
    }
};

using Dio8Bench = dio8test::Bench;
using RelayBench = relaytest::Bench;

// Runs `f.template operator()<Bench>()` with the bench of the named dialog.
template <class F>
void withBench(const QString& dialog, F&& f)
{
    if (dialog == "DIOsetup")
        f.template operator()<DioBench>();
    else if (dialog == "ZR645155setup")
        f.template operator()<LogicBench>();
    else if (dialog == "ZR6450Hsetup")
        f.template operator()<Dio8Bench>();
    else if (dialog == "ZR6465Hsetup")
        f.template operator()<RelayBench>();
    else
        ADD_FAILURE() << "no bench for " << dialog.toStdString();
}

// Lamp states "1"/"0" of the sixteen lamps of a mask, lamp 0 first.
std::string lampsOf(int mask) { return dlgtest::bits(mask, 16).toStdString(); }

// Texts as the failure messages show them (CR as \r).
std::string str(const QString& text) { return QString(text).replace('\r', QLatin1String("\\r")).toStdString(); }
std::string str(const QStringList& texts) { return str(texts.join(' ')); }

struct LampCase {
    QString dialog;
    QString model;
    bool checksum;
    int outputs;     // the module's outputs when the dialog opens
    int lamp;        // the lamp clicked
    QString write;   // the output write of the click (checksum and CR removed)
};

const LampCase kLampCases[] = {
    // Four digits: outputs 15..0.
    {"DIOsetup", "6443", false, 0x0001, 9, "@010201"},
    // Two digits, with and without the checksum.
    {"DIOsetup", "6444", false, 0x00, 4, "@0110"},
    {"DIOsetup", "6444", true, 0x00, 4, "@0110"},
    // One digit.
    {"DIOsetup", "6460", false, 0x5, 3, "@01D"},
    {"ZR645155setup", "6455", false, 0x01, 5, "@0121"},
    {"ZR645155setup", "6455M", true, 0x01, 5, "@0121"},
    // A lit lamp clicked: it goes dark only once the module took it.
    {"ZR6450Hsetup", "6450H", false, 0x80, 7, "@0100"},
    {"ZR6465Hsetup", "6465H", false, 0x0F, 4, "@011F"},
};

// A lamp click writes the outputs once; the lamp follows the module's
// acknowledgement.  Refused or unanswered: the lamp keeps its state (also
// while the message is up), one message says why, nothing else goes out,
// and a second click, which the module takes, sends the same value again.
TEST(DioLampIndependent, LampShowsTheWriteOnlyAfterTheModuleTookIt)
{
    for (const LampCase& c : kLampCases) {
        for (const Reply r : kReplies) {
            SCOPED_TRACE((c.dialog + " " + c.model + (c.checksum ? " checksum " : " ") + replyName(r)).toStdString());
            withBench(c.dialog, [&]<class B>() {
                B b;
                auto& m = b.add(c.model, 1, c.checksum);
                m.setOutputState(c.outputs);
                scriptReply(m, c.write, r);
                b.open();
                QString before, after, atMessage = "(no message)", afterSecond;
                QStringList sent, sentSecond;
                b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                    atMessage = b.lamps("imgDOled");
                    return QMessageBox::Ok;
                };
                b.extend({[&] {
                    before = b.lamps("imgDOled");
                    b.sim.port().clearTranscript();
                    b.clickLamp(c.lamp);
                    sent = dlgtest::withoutReads(b.transcript());
                    after = b.lamps("imgDOled");
                    if (r != Reply::Ack) {
                        m.replies.erase(c.write);
                        b.sim.port().clearTranscript();
                        b.clickLamp(c.lamp);
                        sentSecond = dlgtest::withoutReads(b.transcript());
                        afterSecond = b.lamps("imgDOled");
                    }
                    dlgtest::click(*b.dlg, "cmdextralexit");
                }});
                const int written = c.outputs ^ (1 << c.lamp);
                EXPECT_EQ(str(before), lampsOf(c.outputs));
                EXPECT_EQ(str(sent), str(line(c.write, c.checksum)));
                EXPECT_EQ(boxTexts(b.boxes), boxesFor(r));
                if (r == Reply::Ack) {
                    EXPECT_EQ(str(after), lampsOf(written));
                    EXPECT_EQ(m.outputState(), written);
                    return;
                }
                EXPECT_EQ(str(after), str(before));
                EXPECT_EQ(str(atMessage), str(before));
                // The module took the second click: the same value, now shown.
                EXPECT_EQ(str(sentSecond), str(line(c.write, c.checksum)));
                EXPECT_EQ(str(afterSecond), lampsOf(written));
                EXPECT_EQ(m.outputState(), written);
                EXPECT_FALSE(b.dlg->isClosing());
            });
        }
    }
}

struct OrderCase {
    QString dialog;
    QString model;
    QStringList activation;  // the reads of the dialog's activation
};

const OrderCase kOrderCases[] = {
    {"DIOsetup", "6444", {"$012", "$01P", "$01IM"}},
    {"ZR645155setup", "6455", {"$012", "$01P", "$01IM"}},
    {"ZR6450Hsetup", "6450H", {"$012", "$01P"}},
    {"ZR6465Hsetup", "6465H", {"$012", "$01P"}},
};

// A click on DO1 while the module's host watchdog has timed out (Extend
// Control found it and its question got a No).  The question comes before
// anything is sent; its closing runs the activation, which reads the module
// and, after Yes, opens the watchdog dialog, whose reset clears the time-out;
// then the click's write goes out, once.  After No the module, still timed
// out, takes the write but keeps its safe value, which the loop shows again.
TEST(DioLampIndependent, WatchdogQuestionsActivationComesBeforeTheWrite)
{
    const QStringList watchdogDialog = {"~010", "~012", "~011"};
    for (const OrderCase& c : kOrderCases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE((c.dialog + " " + c.model + (yes ? " Yes, reset" : " No")).toStdString());
            withBench(c.dialog, [&]<class B>() {
                B b;
                auto& m = b.add(c.model);
                m.setOutputState(0);
                m.setSafeValue(0);
                m.setWatchdogTimeout(true);
                auto& d = b.open();
                b.modals.on("msgForm", [](QDialog& q) { dlgtest::click(q, "cmdNo"); });
                QString sentWhenAsked = "(not asked)", lampWhenAsked, lampNow, lampLater;
                QStringList sent, windows;
                int passesThen = 0;
                const int activationsAfter = 3 + (yes ? 1 : 0);
                d.passes = 0;
                dlgtest::clickLooping(
                    d, child<QPushButton>(d, "cmdControl"),
                    {{[&] { return d.passes >= 1 && d.activationCount() >= 2; },
                      [&] {
                          b.sim.port().clearTranscript();
                          b.modals.opened.clear();
                          b.modals.on("msgForm", [&](QDialog& q) {
                              sentWhenAsked = dlgtest::withoutReads(b.transcript()).join(",");
                              lampWhenAsked = b.lamps("imgDOled", 2);
                              dlgtest::click(q, yes ? "cmdYes" : "cmdNo");
                          });
                          b.modals.on("Watchdogform", [&](QDialog& w) {
                              ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                              dlgtest::click(w, "cmdReset");
                          });
                          b.clickLamp(1);
                          sent = dlgtest::withoutReads(b.transcript());
                          windows = b.modals.opened;
                          lampNow = b.lamps("imgDOled", 2);
                          passesThen = d.passes;
                      }},
                     {[&] { return d.passes > passesThen + 1 && d.activationCount() >= activationsAfter; },
                      [&] {
                          lampLater = b.lamps("imgDOled", 2);
                          dlgtest::click(d, "cmdextralexit");
                      }}},
                    {QStringLiteral("cmdDILOOPstop"), zrtest::kGuardMs, false});
                EXPECT_EQ(str(windows), yes ? "msgForm Watchdogform" : "msgForm");
                EXPECT_EQ(str(sentWhenAsked), "");
                EXPECT_EQ(str(lampWhenAsked), "00");
                // Everything up to the write: the activation's reads, after
                // Yes the watchdog dialog's frames (and the reads of the
                // activation its closing runs, when that comes first).
                const QString write = line("@0102");
                ASSERT_EQ(sent.count(write), 1) << str(sent);
                const QStringList upToWrite = sent.mid(0, sent.indexOf(write));
                QList<QStringList> allowed{lines(c.activation)};
                if (yes)
                    allowed = {lines(c.activation + watchdogDialog),
                               lines(c.activation + watchdogDialog + c.activation)};
                EXPECT_TRUE(allowed.contains(upToWrite)) << "before the write: [" << str(upToWrite) << "], all: [" << str(sent) << "]";
                // After the write, nothing but reads.
                for (const QString& e : sent.mid(sent.indexOf(write) + 1))
                    EXPECT_TRUE(lines(c.activation).contains(e)) << str(e);
                EXPECT_EQ(m.outputWrites().count("02"), 1);
                EXPECT_EQ(m.outputState(), yes ? 0x02 : 0x00);
                EXPECT_EQ(m.watchdogTimedOut(), !yes);
                // Acknowledged, so shown; the loop then shows what the module holds.
                EXPECT_EQ(str(lampNow), "01");
                EXPECT_EQ(str(lampLater), yes ? "01" : "00");
                EXPECT_EQ(str(dlgtest::textOf(d, "WDT")), yes ? "disable" : "enable");
                if (yes) {
                    EXPECT_EQ(str(dlgtest::textOf(d, "lblWDTstatus")), "");
                }
                EXPECT_TRUE(b.boxes.boxes.empty()) << str(b.boxes.texts());
            });
        }
    }
}

}  // namespace

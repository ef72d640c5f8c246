// Input that comes while a status loop's pass waits for the line is held and
// given back as a desktop would have delivered it.  The dialog is the one a
// click on its result row opens, shown through its real modal loop; every
// key and click goes to the dialog's window through the window system, at
// moments of the line's time (the bus's manual clock, moved by the
// program's own waits), keys 100-150 ms apart, inside passes of 0.5-4 s (a
// channel that never answers, or every channel answering late).
//
// - Each key acts where the focus is once the keys before it have acted:
//   Tab, Tab, Space from AI:0's channel box switches AI:1 off ($015FD);
//   Shift+Tab goes back; text typed after a Tab lands in the box the Tab
//   reached (an RTD offset, an alarm limit), and Space on a Set button that
//   a Tab reached presses it.
// - A stop reached by Tab then Space (Stop Detect, Close extend, Exit) acts
//   no later than the end of the pass it came in.
// - Double and triple clicks: Exit's steps run once (one ~012X041 on a
//   Modbus row), and so do those of Close extend and of an alarm limit's
//   Set; nothing is delivered to a dialog that is closing.  Stop Detect is a
//   toggle: each click of a double or triple click acts once, in order.
// - Two output lamp clicks 180 ms apart, one while the other's write is
//   under way, after a lost state read: each is written, in order, or the
//   user is told why not.
// - A click on an alarm mode box of a 6412 or 6414 that acts while the state
//   its pass has just read is held unshown: the mode is written once, and
//   from its acknowledgement on the boxes never show the mode of that held
//   state, read before the click.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "settings/PortSettingsFile.h"
#include "sim/AlarmModule.h"
#include "sim/Bus.h"
#include "sim/DigitalModule.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace heldinput {

// The read limit of the dialogs' exchanges.
constexpr int kLimitMs = 500;

// The module of `model` at address 1 on a bus with the manual clock, listed
// in row 1 of the main window's result grid ("Modbus" where told: the
// module speaks Modbus, and Exit sends the post-send ~012X041).
struct Bench : linealarm::AlarmBus {
    QTemporaryDir folder;
    sim::Module* module;
    std::unique_ptr<zr::main> window;

    Bench(const QString& model, bool modbusRow)
    {
        module = &bus.add(model, 1, 9600, false, modbusRow ? 1 : 0);
        EXPECT_TRUE(dlgtest::writeComset(folder.path(), "20"));
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(folder.path());
        window->show();
        window->activate();
        simtest::selectRow(host, *module, 1, modbusRow);
    }
    ~Bench()
    {
        window.reset();
        zr::SetPortSettingsFolder(QString());
    }

    // What the module heard (checksum and CR removed) from the `from`-th
    // command on, and how often it heard `command` since then.
    QStringList heardSince(qsizetype from) const { return module->handled().mid(from); }
    int heardSince(qsizetype from, const QString& command) const
    {
        return int(heardSince(from).count(command));
    }
    qsizetype heardSoFar() const { return module->handled().size(); }
    // How often `command` went out on the line from the `from`-th frame
    // written on (a module that no longer listens need not have heard it).
    int sentSince(std::size_t from, const QString& command) const
    {
        int n = 0;
        for (std::size_t i = from; i < port->sent.size(); ++i)
            n += port->sent[i].entry.endsWith("|" + command + "\r");
        return n;
    }
};

// What became of the dialog.
struct Life {
    QPointer<zr::ModuleDialog> dlg;
    int hides = 0;
    int finished = 0;
};

// Clicks row 1 of the bench's grid; the dialog shows through its real modal
// loop.  Once its activation has ended, `opened` runs with the dialog at
// hand (it clicks Extend Control at the window and sets the test's alarms).
// Once `over` holds, a dialog still shown is left by Exit, clicked at its
// window.  Returns when the showing has ended; a dialog still open after
// the guard limit fails the test and is closed.
void runRow(Bench& b, Life& life, const std::function<void(zr::ModuleDialog&)>& opened,
            const std::function<bool()>& over)
{
    bool started = false, exited = false, forced = false;
    QObject context;
    std::unique_ptr<linealarm::EventWatch> hideWatch;
    const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &context, [&] {
        if (!started) {
            auto* d = b.window->findChild<zr::ModuleDialog*>();
            if (!d || !d->isVisible() || d->activationCount() < 1 || d->isBusy())
                return;
            started = true;
            life.dlg = d;
            hideWatch = std::make_unique<linealarm::EventWatch>(d, [&](QEvent* e) {
                if (e->type() == QEvent::Hide)
                    ++life.hides;
            });
            QObject::connect(d, &QDialog::finished, &context, [&] { ++life.finished; });
            opened(*d);
            return;
        }
        if (forced || !life.dlg || !life.dlg->isVisible())
            return;
        if (zr::tickMs() > guard) {
            forced = true;
            ADD_FAILURE() << "the dialog never closed; heard: " << b.module->handled().join(" ").toStdString();
            for (const char* stop : {"cmdAILOOPstop", "cmdDILOOPstop"})
                if (auto* w = life.dlg->findChild<QWidget*>(stop))
                    w->setEnabled(false);
            life.dlg->reject();
            return;
        }
        if (!exited && !life.dlg->isClosing() && over()) {
            exited = true;
            wintest::click(dlgtest::child<QWidget>(*life.dlg, "cmdexit"));
        }
    });
    driver.start();
    b.window->data_Click(1, 0);
    driver.stop();
    EXPECT_TRUE(started) << "the dialog never showed";
}

// ---------------------------------------------------------------------------
// Keys

using wintest::Key;
using wintest::keysOf;

// Keys typed at the dialog's window at given line times.
struct Typing {
    std::size_t made = 0;
    qint64 firstAt = -1;
    qsizetype heardAtFirst = -1;  // the commands heard when the first key was made
    qsizetype heardAtLast = -1;   // ... and the last
    std::size_t sentAtLast = 0;   // the frames written when the last key was made
};

// Types `keys` on the window of `d`, the first at line time `from`, each
// next one `apartMs` later.  A key that would come once the dialog has left
// the screen is not made.
void typeAt(Bench& b, QPointer<zr::ModuleDialog> d, qint64 from, int apartMs, const std::vector<Key>& keys,
            Typing& t)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        b.port->at(from + qint64(i) * apartMs, [&b, &t, d, key = keys[i], last = i + 1 == keys.size()] {
            if (!d || !d->isVisible())
                return;
            if (t.made == 0) {
                t.firstAt = b.now();
                t.heardAtFirst = b.heardSoFar();
            }
            ++t.made;
            if (last) {
                t.heardAtLast = b.heardSoFar();
                t.sentAtLast = b.port->written();
            }
            wintest::type(d, key.key, key.text, key.modifiers);
        });
    }
}

// How a pass comes to wait for the line.
struct Line {
    const char* what;
    std::function<void(sim::Module&)> set;
};

// ---------------------------------------------------------------------------
// Keys typed on the channel boxes of a 6417 while each pass waits for the
// line.  The module reports every channel enabled (FF); the boxes follow.

struct ChannelKeys {
    const char* from;    // the box that has the focus
    const char* typed;   // the keys
    QStringList writes;  // the channel enable writes the keys make
};

const ChannelKeys kChannelKeys[] = {
    // Tab, Tab reaches AI:1's box (AI:0's reading box lies between).
    {"checkAI(0)", "Tab Tab Space", {"$015FD"}},
    {"checkAI(0)", "Tab Tab Space Tab Tab Space", {"$015FD", "$015F9"}},
    // Shift+Tab back from AI:1's box to AI:0's.
    {"checkAI(1)", "S-Tab S-Tab Space", {"$015FE"}},
    {"checkAI(0)", "Tab Tab Tab S-Tab Space", {"$015FD"}},
    // The focus already on the box.
    {"checkAI(3)", "Space", {"$015F7"}},
};

// The pass waits for channel 3, which never answers (a pass of about
// 0.5 s), or for every channel, each answering 450 ms late (about 3.6 s);
// the keys start while the pass waits for `awaited`, `afterMs` after it went
// out: well inside the pass, or close to its end so that they run on into
// the next pass.
struct ChannelLine {
    Line line;
    const char* awaited;
    int afterMs;
};

const ChannelLine kChannelLines[] = {
    {{"channel 3 silent", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("#013", 0)); }}, "#013", 100},
    {{"channel 3 silent", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::lose("#013", 0)); }}, "#013", 420},
    {{"every channel 450 ms late", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::late("#01*", 450, 0)); }},
     "#013", 100},
    {{"every channel 450 ms late", [](sim::Module& m) { m.addReplyFault(sim::ReplyFault::late("#01*", 450, 0)); }},
     "#017", 300},
};

TEST(HeldInputAsDelivered, KeysOnTheChannelBoxesActWhereTheFocusIsOnceTheKeysBeforeThemActed)
{
    int row = 0;
    for (const ChannelLine& cl : kChannelLines) {
        for (const ChannelKeys& c : kChannelKeys) {
            const int apartMs = row++ % 2 ? 150 : 100;
            SCOPED_TRACE(QString("%1, keys %2 ms apart from %3 ms after %4; from %5: %6")
                             .arg(cl.line.what)
                             .arg(apartMs)
                             .arg(cl.afterMs)
                             .arg(cl.awaited, c.from, c.typed)
                             .toStdString());
            Bench b("6417", false);
            Life life;
            Typing t;
            const std::vector<Key> keys = keysOf(c.typed);
            int awaitedSends = 0;
            QString ticked;  // the boxes once the dialog finished, AI:0 first
            runRow(
                b, life,
                [&](zr::ModuleDialog& d) {
                    cl.line.set(*b.module);
                    b.port->beforeSend = [&, d = QPointer<zr::ModuleDialog>(&d)](const QString& command) {
                        if (command != cl.awaited || ++awaitedSends != 2 || !d)
                            return;
                        dlgtest::child<QWidget>(*d, c.from)->setFocus(Qt::TabFocusReason);
                        typeAt(b, d, b.now() + cl.afterMs, apartMs, keys, t);
                    };
                    QObject::connect(&d, &QDialog::finished, &d, [&, d = &d] {
                        for (int i = 0; i < 8; ++i)
                            ticked += dlgtest::child<QCheckBox>(*d, QString("checkAI(%1)").arg(i))->isChecked() ? '1'
                                                                                                            : '0';
                    });
                    // The module reports every channel enabled: Extend
                    // Control ticks every box.
                    wintest::click(dlgtest::child<QWidget>(d, "cmdControl"));
                },
                [&] {
                    // Two whole passes after the last key, or a loop that
                    // runs on for nothing.
                    return (t.made == keys.size() && b.heardSince(t.heardAtLast, cl.awaited) >= 3) ||
                           awaitedSends > 40;
                });

            ASSERT_EQ(t.made, keys.size()) << "the keys were not all made";
            QStringList writes;
            for (const QString& command : b.heardSince(t.heardAtFirst))
                if (command.startsWith("$015"))
                    writes << command;
            EXPECT_EQ(writes, c.writes) << "heard since the first key: "
                                        << b.heardSince(t.heardAtFirst).join(" ").toStdString();
            const int mask = c.writes.last().mid(4).toInt(nullptr, 16);
            QString expected;
            for (int i = 0; i < 8; ++i)
                expected += mask >> i & 1 ? '1' : '0';
            EXPECT_EQ(ticked, expected);
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
            EXPECT_EQ(life.finished, 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Text typed after a Tab, and Space on a Set button a Tab reached: an RTD
// offset (ZR6415setup), whose Set writes and leaves the loop running, and an
// alarm limit (ZR6412setup, its "Alarm" page), whose Set writes, says so and
// closes the dialog.

struct Entry {
    const char* what;
    const char* model;
    const char* silent;   // the read of each pass that never answers
    QStringList reads;    // the reads of a pass
    const char* page;     // the tab page shown ("" none)
    const char* from;     // the control that has the focus
    const char* typed;
    const char* written;  // the one write the keys make
    const char* box;      // the text box that shows the typed value
    const char* shown;    // ... and what it shows (a limit's Set shows it as sent)
    const char* told;     // the message the write shows ("" none); it closes the dialog
};

const QStringList kRtdReads = {"#010", "#011", "#012", "#013", "#014", "#015"};
const QStringList kAlarmReads = {"#01", "@01RE", "@01DI"};
// What a limit's Set in ZR6412setup says once it wrote the limit.
const char* const kChanged = "You successfully changed the configuration settings!";

const Entry kEntries[] = {
    {"offset typed, Tab to its set, Space", "6415", "#013", kRtdReads, "", "txtOffset(0)", "+0.25 Tab Space",
     "$01D0R+25", "txtOffset(0)", "+0.25", ""},
    {"Tab to the offset, typed, Tab, Space", "6415", "#013", kRtdReads, "", "cmdTypeSet(0)", "Tab -0.07 Tab Space",
     "$01D0R-07", "txtOffset(0)", "-0.07", ""},
    {"Shift+Tab back to the offset, typed, Tab, Space", "6415", "#013", kRtdReads, "", "cmdOffset(0)",
     "S-Tab +0.50 Tab Space", "$01D0R+50", "txtOffset(0)", "+0.50", ""},
    {"Shift+Tab back to the high limit, typed, Tab, Space", "6412", "@01RE", kAlarmReads, "Alarm",
     "cmdHighalarmSet", "S-Tab 3 Tab Space", "@01HI+03.000", "txtHighAlarm", "03.000", kChanged},
    {"Tab, Tab to the low limit, typed, Tab, Space", "6412", "@01RE", kAlarmReads, "Alarm", "cmdHighalarmSet",
     "Tab Tab 2 Tab Space", "@01LO-02.000", "txtLowAlarm", "02.000", kChanged},
};

TEST(HeldInputAsDelivered, TextAfterATabLandsInTheBoxItReachedAndSpaceOnASetButtonPressesIt)
{
    int row = 0;
    for (const Entry& e : kEntries) {
        for (const int afterMs : {100, 300}) {
            const int apartMs = row++ % 2 ? 150 : 100;
            SCOPED_TRACE(QString("%1 %2: from %3, %4, keys %5 ms apart from %6 ms after %7")
                             .arg(e.model, e.what, e.from, e.typed)
                             .arg(apartMs)
                             .arg(afterMs)
                             .arg(e.silent)
                             .toStdString());
            Bench b(e.model, false);
            b.module->addReplyFault(sim::ReplyFault::lose(e.silent, 0));
            Life life;
            Typing t;
            const std::vector<Key> keys = keysOf(e.typed);
            int silentSends = 0;
            QString shown;
            runRow(
                b, life,
                [&](zr::ModuleDialog& d) {
                    b.port->beforeSend = [&, d = QPointer<zr::ModuleDialog>(&d)](const QString& command) {
                        if (command != e.silent || ++silentSends != 2 || !d)
                            return;
                        if (*e.page) {
                            for (auto* tabs : d->findChildren<QTabWidget*>())
                                for (int i = 0; i < tabs->count(); ++i)
                                    if (tabs->tabText(i) == e.page)
                                        tabs->setCurrentIndex(i);
                        }
                        dlgtest::child<QWidget>(*d, e.from)->setFocus(Qt::TabFocusReason);
                        typeAt(b, d, b.now() + afterMs, apartMs, keys, t);
                    };
                    // What the box shows once the keys have acted, the
                    // dialog still there.
                    QObject::connect(&d, &QDialog::finished, &d, [&, d = &d] { shown = dlgtest::textOf(*d, e.box); });
                    wintest::click(dlgtest::child<QWidget>(d, "cmdControl"));
                },
                [&] {
                    return (t.made == keys.size() && b.heardSince(t.heardAtLast, e.silent) >= 3) ||
                           silentSends > 40;
                });

            ASSERT_EQ(t.made, keys.size()) << "the keys were not all made";
            QStringList writes;
            for (const QString& command : b.heardSince(t.heardAtFirst))
                if (!e.reads.contains(command))
                    writes << command;
            EXPECT_EQ(writes, QStringList{e.written});
            EXPECT_EQ(shown, QString(e.shown));
            if (*e.told) {
                EXPECT_EQ(b.boxes.texts(), QStringList{e.told});
                // The dialog closed by its Set, before a pass after the keys.
                EXPECT_EQ(b.heardSince(t.heardAtLast, e.silent), 0);
            } else {
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
            }
            EXPECT_EQ(life.hides, 1);
            EXPECT_EQ(life.finished, 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Stops: reached by Tab and pressed by Space, and clicked twice or three
// times in a row.

// A dialog whose loop is stopped, with the read each pass waits for.
struct Kind {
    const char* name;
    const char* model;
    bool modbusRow;
    const char* silent;     // the read of each pass that never answers
    const char* firstRead;  // the read that opens each pass
    const char* loopStop;
};

const Kind k6417{"analog input 6417", "6417", false, "#013", "#010", "cmdAILOOPstop"};
const Kind k6417HM{"analog input 6417HM on a Modbus row", "6417HM", true, "#013", "#010", "cmdAILOOPstop"};
const Kind k6466M{"digital 6466M on a Modbus row", "6466M", true, "$016", "$016", "cmdDILOOPstop"};

enum class Stop { StopDetect, CloseExtend, Exit };

const char* controlOf(Stop s)
{
    switch (s) {
    case Stop::StopDetect: return "cmdStopDetect";
    case Stop::CloseExtend: return "cmdextralexit";
    case Stop::Exit: return "cmdexit";
    }
    return "";
}

// What a run saw of the loop and the dialog once the input was made.
struct Stopped {
    qsizetype heardAtInput = -1;
    std::size_t sentAtInput = 0;  // the frames written when the input was made
    int wideAtInput = -1;
    bool controlEnabledAtEnd = false;
    int widthAtEnd = -1;
    QString detectAtEnd;
    bool closingAtEnd = false;
    QString detectAtOver;  // Stop Detect's caption when the run was over
    // Input still to come at a later line time; while it waits and the
    // dialog is idle (its loop ended), time goes by on the line.
    std::function<bool()> pending;
};

// The dialog of `kind` with its loop running; `input` runs `afterMs` after
// the pass's second silent read went out, with the focus on `focus` when
// given.  The run is over once the dialog closed, its loop ended, or two
// passes went by after the input.
void runStopped(Bench& b, const Kind& kind, Life& life, Stopped& s, const char* focus,
                const std::function<void(zr::ModuleDialog&)>& input, int afterMs = 100)
{
    int silentSends = 0;
    QObject context;
    runRow(
        b, life,
        [&](zr::ModuleDialog& d) {
            b.module->addReplyFault(sim::ReplyFault::lose(kind.silent, 0));
            b.port->beforeSend = [&, d = QPointer<zr::ModuleDialog>(&d)](const QString& command) {
                if (command != kind.silent || ++silentSends != 2 || !d)
                    return;
                if (focus)
                    dlgtest::child<QWidget>(*d, focus)->setFocus(Qt::TabFocusReason);
                b.port->at(b.now() + afterMs, [&, d] {
                    if (!d)
                        return;
                    s.heardAtInput = b.heardSoFar();
                    s.sentAtInput = b.port->written();
                    s.wideAtInput = d->width();
                    input(*d);
                });
            };
            // Connected after the dialog's own handler: runs once Extend
            // Control's loop has ended.
            auto* extend = dlgtest::child<QPushButton>(d, "cmdControl");
            QObject::connect(extend, &QPushButton::clicked, &context, [&, d = &d] {
                if (s.widthAtEnd >= 0)
                    return;
                s.widthAtEnd = d->width();
                s.controlEnabledAtEnd = d->findChild<QWidget*>("cmdControl")->isEnabled();
                if (auto* detect = d->findChild<QPushButton*>("cmdStopDetect"))
                    s.detectAtEnd = detect->text();
                s.closingAtEnd = d->isClosing();
            });
            wintest::click(extend);
        },
        [&] {
            if (s.heardAtInput < 0)
                return silentSends > 40;
            auto* stop = life.dlg ? life.dlg->findChild<QWidget*>(kind.loopStop) : nullptr;
            const bool ended = stop && !stop->isEnabled() && !life.dlg->isBusy();
            if (s.pending && s.pending()) {
                if (ended) {
                    b.bus.advanceMs(50);
                    b.port->ring();
                }
                return silentSends > 40;
            }
            // The loop ended (its own stop is off) or ran on.
            const bool over = (ended && s.widthAtEnd >= 0) ||
                              b.heardSince(s.heardAtInput, kind.silent) >= 3 || silentSends > 40;
            if (over)
                if (auto* detect = life.dlg->findChild<QPushButton*>("cmdStopDetect"))
                    s.detectAtOver = detect->text();
            return over;
        });
    ASSERT_GE(s.heardAtInput, 0) << "the input was never made";
}

// Nothing of a pass after the one the input (from the `from`-th command
// heard on) came in: neither its first read nor the read it waits for.
void expectNoPassAfter(const Bench& b, const Kind& kind, qsizetype from)
{
    const QStringList after = b.heardSince(from);
    EXPECT_EQ(after.count(kind.firstRead), 0) << after.join(" ").toStdString();
    EXPECT_EQ(after.count(kind.silent), 0) << after.join(" ").toStdString();
}

// Exit's steps, once: hidden and finished once, and on a Modbus row the
// post-send once; nothing else after the pass.
void expectExitedOnce(const Bench& b, const Kind& kind, const Life& life, const Stopped& s)
{
    expectNoPassAfter(b, kind, s.heardAtInput);
    const QStringList after = b.heardSince(s.heardAtInput);
    EXPECT_EQ(b.sentSince(s.sentAtInput, "~012X041"), kind.modbusRow ? 1 : 0) << after.join(" ").toStdString();
    EXPECT_EQ(life.hides, 1);
    EXPECT_EQ(life.finished, 1);
    EXPECT_TRUE(s.closingAtEnd);
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    if (kind.modbusRow) {
        EXPECT_FALSE(b.module->asciiOpen()) << "the module was left in its ASCII window";
    }
}

struct TabStop {
    const Kind* kind;
    Stop stop;
    const char* from;
    const char* typed;
};

// The stops and the control one Tab (or a few) before each.
const TabStop kTabStops[] = {
    {&k6417, Stop::StopDetect, "AI(7)", "Tab Space"},
    {&k6417, Stop::CloseExtend, "cmdStopDetect", "Tab Tab Space"},
    {&k6417, Stop::Exit, "cmdextralexit", "Tab Tab Tab Tab Space"},
    {&k6466M, Stop::Exit, "cmdextralexit", "Tab Tab Tab Tab Space"},
};

TEST(HeldInputAsDelivered, AStopReachedByTabThenSpaceActsByTheEndOfItsPass)
{
    for (const TabStop& ts : kTabStops) {
        for (const int apartMs : {100, 150}) {
            SCOPED_TRACE(QString("%1, %2 from %3, keys %4 ms apart")
                             .arg(ts.kind->name, ts.typed, ts.from)
                             .arg(apartMs)
                             .toStdString());
            Bench b(ts.kind->model, ts.kind->modbusRow);
            Life life;
            Stopped s;
            Typing t;
            const std::vector<Key> keys = keysOf(ts.typed);
            // The keys from 20 ms after the pass's silent read went out:
            // all within its wait, or running on into the next pass.
            runStopped(
                b, *ts.kind, life, s, ts.from, [&](zr::ModuleDialog& d) { typeAt(b, &d, b.now(), apartMs, keys, t); },
                20);
            ASSERT_EQ(t.made, keys.size()) << "the keys were not all made";
            switch (ts.stop) {
            case Stop::StopDetect:
                expectNoPassAfter(b, *ts.kind, t.heardAtLast);
                EXPECT_EQ(s.detectAtEnd, QString("Detect"));
                EXPECT_EQ(s.widthAtEnd, s.wideAtInput) << "the panel closed";
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
                break;
            case Stop::CloseExtend:
                expectNoPassAfter(b, *ts.kind, t.heardAtLast);
                EXPECT_LT(s.widthAtEnd, s.wideAtInput) << "the panel stayed open";
                EXPECT_TRUE(s.controlEnabledAtEnd);
                EXPECT_FALSE(s.closingAtEnd);
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
                break;
            case Stop::Exit:
                s.heardAtInput = t.heardAtLast;
                s.sentAtInput = t.sentAtLast;
                expectExitedOnce(b, *ts.kind, life, s);
                break;
            }
        }
    }
}

// How the clicks of a run come: all within the pass as one quick double or
// triple click (presses 150 ms apart by the events' clock), or one click a
// line time of 150 ms after the other (those that come once the dialog has
// left the screen are not made).
enum class Clicks { AtOnce, SpreadOverTheLine };

struct ClickCase {
    int count;
    Clicks how;
};

const ClickCase kClickCases[] = {{2, Clicks::AtOnce}, {3, Clicks::AtOnce}, {2, Clicks::SpreadOverTheLine},
                                 {3, Clicks::SpreadOverTheLine}};

// Whether `w` shows within its window: a click at it reaches it.
bool inReach(const QWidget* w)
{
    return w && w->isVisible() && w->window()->isVisible() &&
           w->window()->rect().contains(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
}

// Makes the clicks of `c` on `control` of `d`, counting those made; a click
// due once the control is out of reach (its dialog gone, its panel closed)
// is not made at it.
void makeClicks(Bench& b, zr::ModuleDialog& d, const QString& control, const ClickCase& c, Stopped& s, int& made)
{
    QPointer<QWidget> target = dlgtest::child<QWidget>(d, control);
    if (c.how == Clicks::AtOnce) {
        wintest::clicks(target, c.count, 150);
        made = c.count;
        return;
    }
    auto due = std::make_shared<int>(c.count);
    // A click made is still to come until the window system has handed it
    // over: a timer due meanwhile runs first.
    s.pending = [due] { return *due > 0 || wintest::inputQueued(); };
    for (int i = 0; i < c.count; ++i) {
        b.port->at(b.now() + 150 * i, [&made, target, due] {
            --*due;
            if (!inReach(target))
                return;
            ++made;
            wintest::click(target);
        });
    }
}

QString nameOf(const ClickCase& c)
{
    return QString("%1 clicks %2")
        .arg(c.count)
        .arg(c.how == Clicks::AtOnce ? "at once" : "150 ms of the line apart");
}

TEST(HeldInputAsDelivered, ClicksOnExitRunItsStepsOnce)
{
    for (const Kind* kind : {&k6466M, &k6417HM, &k6417}) {
        for (const ClickCase& c : kClickCases) {
            SCOPED_TRACE(QString("%1, %2").arg(kind->name, nameOf(c)).toStdString());
            Bench b(kind->model, kind->modbusRow);
            Life life;
            Stopped s;
            int made = 0;
            runStopped(b, *kind, life, s, nullptr,
                       [&](zr::ModuleDialog& d) { makeClicks(b, d, "cmdexit", c, s, made); });
            ASSERT_GE(made, 1);
            expectExitedOnce(b, *kind, life, s);
        }
    }
}

TEST(HeldInputAsDelivered, ClicksOnCloseExtendCloseThePanelOnce)
{
    for (const Kind* kind : {&k6417, &k6466M}) {
        for (const ClickCase& c : kClickCases) {
            SCOPED_TRACE(QString("%1, %2").arg(kind->name, nameOf(c)).toStdString());
            Bench b(kind->model, kind->modbusRow);
            Life life;
            Stopped s;
            int made = 0;
            runStopped(b, *kind, life, s, nullptr,
                       [&](zr::ModuleDialog& d) { makeClicks(b, d, "cmdextralexit", c, s, made); });
            ASSERT_GE(made, 1);
            expectNoPassAfter(b, *kind, s.heardAtInput);
            EXPECT_LT(s.widthAtEnd, s.wideAtInput) << "the panel stayed open";
            EXPECT_TRUE(s.controlEnabledAtEnd);
            EXPECT_FALSE(s.closingAtEnd);
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
            // The dialog was left by the bench's own Exit, once.
            EXPECT_EQ(life.hides, 1);
            EXPECT_EQ(b.sentSince(s.sentAtInput, "~012X041"), kind->modbusRow ? 1 : 0);
        }
    }
}

// Stop Detect is a toggle: the first click stops the loop by the end of its
// pass ("Detect"), the second starts Extend Control again (its opening reads
// first; "Stop"), the third stops that loop.
TEST(HeldInputAsDelivered, EachClickOnStopDetectTogglesTheLoopOnce)
{
    for (const ClickCase& c : kClickCases) {
        SCOPED_TRACE(nameOf(c).toStdString());
        Bench b("6417", false);
        Life life;
        Stopped s;
        int made = 0;
        runStopped(b, k6417, life, s, nullptr,
                   [&](zr::ModuleDialog& d) { makeClicks(b, d, "cmdStopDetect", c, s, made); });
        const QStringList after = b.heardSince(s.heardAtInput);
        // Until Extend Control's first read, nothing of another pass.
        const qsizetype restart = after.indexOf("~010");
        EXPECT_EQ(after.mid(0, restart).count("#010"), 0) << after.join(" ").toStdString();
        EXPECT_EQ(after.mid(0, restart).count("#013"), 0) << after.join(" ").toStdString();
        EXPECT_EQ(restart >= 0, made >= 2) << after.join(" ").toStdString();
        if (made >= 2) {
            // One loop at a time: the channels in their order (a read asked
            // once more right after itself counted once).
            QStringList reads, inOrder;
            for (const QString& command : after.mid(restart))
                if (command.startsWith("#01") && (reads.isEmpty() || reads.last() != command))
                    reads << command;
            for (qsizetype i = 0; i < reads.size(); ++i)
                inOrder << QString("#01%1").arg(i % 8);
            EXPECT_EQ(reads, inOrder);
        }
        EXPECT_EQ(s.detectAtOver, QString(made % 2 ? "Detect" : "Stop"));
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        EXPECT_EQ(life.hides, 1);
    }
}

// An alarm limit's Set writes the limit (the module's own, +10.000), says so
// and closes the dialog: once, however many clicks.
TEST(HeldInputAsDelivered, ClicksOnAnAlarmLimitsSetWriteItOnce)
{
    const Kind alarm{"alarm input 6412", "6412", false, "@01RE", "#01", "cmdAILOOPstop"};
    for (const ClickCase& c : kClickCases) {
        SCOPED_TRACE(nameOf(c).toStdString());
        Bench b("6412", false);
        Life life;
        Stopped s;
        int made = 0;
        runStopped(b, alarm, life, s, nullptr, [&](zr::ModuleDialog& d) {
            for (auto* tabs : d.findChildren<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == "Alarm")
                        tabs->setCurrentIndex(i);
            makeClicks(b, d, "cmdHighalarmSet", c, s, made);
        });
        ASSERT_GE(made, 1);
        expectNoPassAfter(b, alarm, s.heardAtInput);
        const QStringList after = b.heardSince(s.heardAtInput);
        EXPECT_EQ(after.filter("HI").size(), 1) << after.join(" ").toStdString();
        EXPECT_EQ(after.count("@01HI+10.000"), 1) << after.join(" ").toStdString();
        EXPECT_EQ(b.boxes.texts(), QStringList{kChanged});
        EXPECT_EQ(life.hides, 1);
        EXPECT_EQ(life.finished, 1);
    }
}

// ---------------------------------------------------------------------------
// Two clicks on output lamps DO0 and DO1 of a 6444 (DIOsetup), 180 ms apart,
// after the module's reply to a state read was lost; its output writes are
// answered 300 ms late, so that a click comes while the other's write is
// under way.  The first click comes at a moment of the lost read's wait, of
// the quiet line after it, or of the passes after.  Each click is written,
// in order, or the user is told why not.

TEST(HeldInputAsDelivered, TwoLampClicksDuringAWriteAreEachWrittenOrTold)
{
    for (int afterMs = 100; afterMs <= 1500; afterMs += 100) {
        SCOPED_TRACE(QString("the first click %1 ms after the lost read went out").arg(afterMs).toStdString());
        Bench b("6444", false);
        auto* m = dynamic_cast<sim::DigitalModule*>(b.module);
        ASSERT_NE(m, nullptr);
        m->setOutputState(0);
        m->addReplyFault(sim::ReplyFault::late("@01*", 300, 0));
        // The third state read's reply is lost; it had answered before.
        sim::ReplyFault lost = sim::ReplyFault::lose("$016");
        lost.after = 2;
        m->addReplyFault(lost);
        Life life;
        int states = 0;
        int clicks = 0;
        qsizetype heardAtFirst = -1, heardAtLast = -1;
        QString lit;  // lamps DO0 and DO1 once the dialog finished
        runRow(
            b, life,
            [&](zr::ModuleDialog& d) {
                QObject::connect(&d, &QDialog::finished, &d, [&, d = &d] {
                    for (int lamp = 0; lamp < 2; ++lamp)
                        lit += dlgtest::child<QWidget>(*d, QString("imgDOled(%1)").arg(lamp))->property("lit").toBool()
                                   ? '1'
                                   : '0';
                });
                b.port->beforeSend = [&, d = QPointer<zr::ModuleDialog>(&d)](const QString& command) {
                    if (command != "$016" || ++states != 3 || !d)
                        return;
                    for (int lamp = 0; lamp < 2; ++lamp) {
                        b.port->at(b.now() + afterMs + 180 * lamp, [&, d, lamp] {
                            if (!d || !d->isVisible())
                                return;
                            if (clicks++ == 0)
                                heardAtFirst = b.heardSoFar();
                            heardAtLast = b.heardSoFar();
                            wintest::click(dlgtest::child<QWidget>(*d, QString("imgDOled(%1)").arg(lamp)));
                        });
                    }
                };
                wintest::click(dlgtest::child<QWidget>(d, "cmdControl"));
            },
            [&] { return (clicks == 2 && b.heardSince(heardAtLast, "$016") >= 3) || states > 60; });

        ASSERT_EQ(clicks, 2);
        QStringList writes;
        for (const QString& command : b.heardSince(heardAtFirst))
            if (command.startsWith("@01"))
                writes << command;
        const QString heard = b.heardSince(heardAtFirst).join(" ");
        const QString told = b.boxes.texts().join(" ; ");
        // Each click written or told: the writes in the clicks' order, each
        // carrying the lamps written before it.
        EXPECT_EQ(writes.size() + qsizetype(b.boxes.boxes.size()), 2) << "heard: " << heard.toStdString()
                                                                      << "; told: " << told.toStdString();
        if (writes.size() == 2) {
            EXPECT_EQ(writes, (QStringList{"@0101", "@0103"})) << heard.toStdString();
        } else if (writes.size() == 1) {
            EXPECT_TRUE(writes[0] == "@0101" || writes[0] == "@0102") << heard.toStdString();
        }
        for (const zr::MessageBoxRecord& box : b.boxes.boxes)
            EXPECT_FALSE(box.text.isEmpty());
        // The module holds the last write, and the lamps show it.
        const int held = writes.isEmpty() ? 0 : writes.last().mid(3).toInt(nullptr, 16);
        EXPECT_EQ(m->outputState(), held);
        EXPECT_EQ(lit, QString("%1%2").arg(held & 1).arg(held >> 1 & 1));
    }
}

// ---------------------------------------------------------------------------
// A mode box of a 6412 or 6414 (ZR6412setup, ZR6414setup) clicked at the
// window as the loop's state read ("@01DI") goes out: the click acts once
// that pass is over, while the state it read waits unshown for the next
// pass's first reply.  That state holds the mode from before the click.  The
// click writes its mode once, right after the pass's reads; from the
// acknowledgement on the boxes and the layout show the mode the user chose at
// every frame the line carries and once the dialog finished, and the lamps
// then show the module's outputs.

struct ModeClick {
    const char* what;
    int mode;            // the module's alarm mode before: 0 none, 1 momentary, 2 latch
    QStringList writes;  // what the click on the latch box writes
    int modeAfter;
};

const ModeClick kModeClicks[] = {
    {"latch ticked, no alarm before", 0, {"@01EAL"}, 2},
    {"latch ticked, momentary before", 1, {"@01DA", "@01EAL"}, 2},
    {"latch unticked", 2, {"@01DA"}, 0},
};

const char* const kAlarmNote = "Alarm already enable, so the DO status can't be change...";

// The mode boxes (momentary, latch) and the layout an alarm mode gives: the
// note, the alarm lamps and their labels shown, the stored-value buttons
// hidden.
QStringList modeView(QWidget& d)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto shown = [&](const char* name) { return flag(!dlgtest::child<QWidget>(d, name)->isHidden()); };
    return {flag(dlgtest::child<QCheckBox>(d, "chkMomentaryAlarm")->isChecked()),
            flag(dlgtest::child<QCheckBox>(d, "chkLatchAlarm")->isChecked()),
            dlgtest::textOf(d, "Label6"),
            shown("Label10"),
            shown("Label14"),
            shown("imgLowAlarm"),
            shown("cmdPoweron"),
            shown("cmdSafe")};
}

QStringList modeViewOf(int mode)
{
    const QString on = mode ? "1" : "0", off = mode ? "0" : "1";
    return {mode == 1 ? "1" : "0", mode == 2 ? "1" : "0", mode ? kAlarmNote : "", on, on, on, off, off};
}

// Each tab page that holds `w` brought to the front, as the user picks it.
void bringForward(QWidget* w)
{
    for (QWidget* page = w; page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
}

// DO0 and DO1: "1" lit, "0" dark, "-" not painted.
QString lampsOf(QWidget& d)
{
    QString out;
    for (const char* name : {"imgDO0", "imgDO1"}) {
        const auto state = dlgtest::child<zr::AlarmLamp>(d, name)->state();
        out += state == zr::AlarmLamp::State::On ? '1' : state == zr::AlarmLamp::State::Off ? '0' : '-';
    }
    return out;
}

QString lampsFor(int outputs) { return QString("%1%2").arg(outputs & 1).arg(outputs >> 1 & 1); }

TEST(HeldInputAsDelivered, AModeBoxClickedWhileTheStateIsHeldKeepsTheUsersMode)
{
    for (const char* model : {"6412", "6414"}) {
        for (const ModeClick& c : kModeClicks) {
            for (const int clickPass : {2, 4}) {
                SCOPED_TRACE(QString("%1, %2, clicked in pass %3").arg(model, c.what).arg(clickPass).toStdString());
                Bench b(model, false);
                auto* m = dynamic_cast<sim::AlarmModule*>(b.module);
                ASSERT_NE(m, nullptr);
                m->setAlarmMode(c.mode);
                m->setOutputs(0x02);
                const int outputsBefore = m->outputs();
                Life life;
                int states = 0;
                qsizetype heardAtPass = -1;     // the click's pass: its first command's index
                qsizetype heardAtRelease = -1;  // the commands heard when the click reached the box
                QStringList atRelease;          // the boxes, the layout and the lamps then
                // What the window showed as each frame went out, at each
                // processing of its events (with the frames gone out by
                // then), and once the dialog finished.
                QStringList sends;
                std::vector<QStringList> views;
                std::vector<std::pair<qsizetype, QStringList>> ticks;
                QStringList viewAtEnd;
                QString lampsAtEnd;
                std::unique_ptr<linealarm::EventWatch> releaseWatch;
                QTimer looker;
                runRow(
                    b, life,
                    [&](zr::ModuleDialog& d) {
                        auto* box = dlgtest::child<QWidget>(d, "chkLatchAlarm");
                        releaseWatch = std::make_unique<linealarm::EventWatch>(box, [&, d = &d](QEvent* e) {
                            if (e->type() == QEvent::MouseButtonRelease && heardAtRelease < 0) {
                                heardAtRelease = b.heardSoFar();
                                atRelease = modeView(*d) << lampsOf(*d);
                            }
                        });
                        QObject::connect(&d, &QDialog::finished, &d, [&, d = &d] {
                            viewAtEnd = modeView(*d);
                            lampsAtEnd = lampsOf(*d);
                        });
                        b.port->beforeSend = [&, d = QPointer<zr::ModuleDialog>(&d),
                                              box = QPointer<QWidget>(box)](const QString& command) {
                            if (!d)
                                return;
                            sends << command;
                            views.push_back(modeView(*d));
                            if (command == "#01" && states == clickPass - 1)
                                heardAtPass = b.heardSoFar();
                            if (command != "@01DI" || ++states != clickPass)
                                return;
                            b.port->at(b.now(), [d, box] {
                                if (!d || !box)
                                    return;
                                bringForward(box);
                                if (box->isVisible())
                                    wintest::click(box);
                            });
                        };
                        QObject::connect(&looker, &QTimer::timeout, &d, [&, d = &d] {
                            ticks.emplace_back(sends.size(), modeView(*d));
                        });
                        looker.start(0);
                        wintest::click(dlgtest::child<QWidget>(d, "cmdControl"));
                    },
                    [&] {
                        return (heardAtRelease >= 0 && b.heardSince(heardAtRelease, "@01DI") >= 3) || states > 40;
                    });
                looker.stop();

                ASSERT_GE(heardAtRelease, 0) << "the click never reached the box";
                ASSERT_GE(heardAtPass, 0);
                // The click acted once its pass was over, before the next.
                EXPECT_EQ(b.heardSince(heardAtPass).mid(0, heardAtRelease - heardAtPass),
                          (QStringList{"#01", "@01RE", "@01DI"}));
                EXPECT_EQ(atRelease, modeViewOf(c.mode) << lampsFor(outputsBefore));
                // The click's writes right after the pass's reads, and then
                // nothing but the loop's reads.
                const QStringList after = b.heardSince(heardAtRelease);
                const QString heard = after.join(" ");
                ASSERT_GE(after.size(), c.writes.size());
                EXPECT_EQ(after.mid(0, c.writes.size()), c.writes) << heard.toStdString();
                for (const QString& command : after.mid(c.writes.size()))
                    EXPECT_TRUE(command == "#01" || command == "@01RE" || command == "@01DI")
                        << command.toStdString() << " in " << heard.toStdString();
                EXPECT_GE(after.count("@01DI"), 3) << heard.toStdString();
                EXPECT_EQ(m->alarmMode(), c.modeAfter);
                // From the acknowledgement of the last write on (the next
                // frame's send and any processing after it), the user's mode.
                const qsizetype lastWrite = sends.lastIndexOf(c.writes.last());
                ASSERT_GE(lastWrite, 0);
                ASSERT_LT(lastWrite + 1, sends.size());
                const QStringList chosen = modeViewOf(c.modeAfter);
                QStringList otherwise;
                for (qsizetype i = lastWrite + 1; i < sends.size(); ++i)
                    if (views[std::size_t(i)] != chosen)
                        otherwise << QString("as %1 went out (frame %2 after the write): %3")
                                         .arg(sends[i])
                                         .arg(i - lastWrite)
                                         .arg(views[std::size_t(i)].join(","));
                int looked = 0;
                for (const auto& [sent, view] : ticks) {
                    if (sent <= lastWrite + 1)
                        continue;
                    ++looked;
                    if (view != chosen)
                        otherwise << QString("at a processing after frame %1 after the write: %2")
                                         .arg(sent - 1 - lastWrite)
                                         .arg(view.join(","));
                }
                EXPECT_TRUE(otherwise.isEmpty()) << "not the user's mode (" << chosen.join(",").toStdString()
                                                 << ") " << otherwise.join(" ; ").toStdString();
                EXPECT_GT(looked, 0) << "the window's events were never processed after the write";
                EXPECT_EQ(viewAtEnd, modeViewOf(c.modeAfter));
                // An alarm mode takes the outputs over (an alarm that is
                // off clears them).
                EXPECT_EQ(lampsAtEnd, lampsFor(m->outputs()));
                EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
                EXPECT_EQ(life.finished, 1);
            }
        }
    }
}

}  // namespace heldinput

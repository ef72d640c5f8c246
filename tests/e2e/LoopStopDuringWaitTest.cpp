// The clicks that end a status loop are taken while a pass waits for the
// line: in a read that gets no reply, and in the quiet line that the next
// send lets stand after it.  The user's input reaches the window as it does
// on a desktop, through the event queue (a mouse press and release on the
// button, the title bar's close request, Space on the focused stop button),
// at a chosen time on the line: as the lost read reaches the module, or once
// its limit has passed.  Every time here is the line's (the bus's manual
// clock, moved by the dialog's own waits and reads).
//
// - Exit, the title bar's close, Close extend, Stop Detect and the digital
//   dialog's loop stop end the loop within 200 ms of line time, and the loop
//   sends nothing more.
// - Any other input made meanwhile (an output lamp's click) is taken after
//   the pass, as if it had come between two passes; a press on Exit released
//   off the button is no click.
// - A read cut short by Close extend leaves its command awaited: its late
//   reply is never another channel's reading after Extend Control again.
#include "dialogs/common/ModuleDialog.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/AnalogModule.h"
#include "sim/Bus.h"
#include "sim/DigitalModule.h"
#include "sim/OutputModule.h"
#include "sim/SimulatedPort.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace stopwait {

// The read limit of the loops' exchanges.
constexpr int kLimitMs = 500;
// How long a click may wait for the line.
constexpr int kTakenWithinMs = 200;

using linealarm::EventWatch;

struct LoopBench;

// The dialogs whose loop is stopped, each with its module.
struct Kind {
    const char* name;
    const char* model;
    const char* loopStop;  // the loop's stop control
    const char* read;      // the read that opens each pass; its second ask is the lost one
    const char* stopped;   // Stop Detect's caption once the loop stopped; nullptr: no Stop Detect
    bool modbusRow;        // the row reads "Modbus": Exit sends the post-send
    sim::Module& (*add)(LoopBench&, const sim::ModuleSetup&);
};

// A module of the kind on a bus with the manual clock, its row selected, its
// dialog opened as the row click opens it.
struct LoopBench : linealarm::AlarmBus {
    dlgtest::ModalScript modals;  // nested windows: closed at once
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;

    LoopBench(const Kind& kind, bool checksum)
    {
        module = &kind.add(*this, sim::ModuleSetup{kind.model, 1, 9600, checksum, 0});
        select(kind.modbusRow);
        dlg = dlgtest::openDispatchedOn<zr::ModuleDialog>(host);
    }

    // The SelectedModule and row 1 as the search lists the module.
    void select(bool modbusRow) { simtest::selectRow(host, *module, 1, modbusRow); }

    template <class W = QWidget>
    W* control(const QString& name)
    {
        return dlgtest::child<W>(*dlg, name);
    }

    // Clicks Extend Control and returns when its loop has ended and the
    // events then waiting have been taken.  Between
    // passes `endWhen` is looked at: once it holds, `end` ends the loop (by
    // default the loop-stop control is disabled); a loop still running after
    // the guard limit is ended so and fails the test.
    void runLoop(const QString& loopStop, const std::function<bool()>& endWhen, const std::function<void()>& end = {})
    {
        bool ended = false;
        const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (ended || !dlg->isVisible())
                return;
            const bool late = zr::tickMs() > guard;
            if (!late && !(endWhen && endWhen()))
                return;
            ended = true;
            if (late)
                ADD_FAILURE() << "the loop never ended";
            if (end && !late)
                end();
            else if (auto* stop = dlg->findChild<QPushButton*>(loopStop))
                stop->setEnabled(false);
        });
        timer.start();
        control<QPushButton>("cmdControl")->click();
        timer.stop();
        // The handler has returned to the window's event loop, which takes
        // what is waiting.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

template <class M>
sim::Module& addDirected(LoopBench& b, const sim::ModuleSetup& setup)
{
    return b.addDirected<M>(setup);
}

const Kind kKinds[] = {
    {"analog input 6417", "6417", "cmdAILOOPstop", "#010", "Detect", false, &addDirected<sim::AnalogModule>},
    {"digital 6466", "6466", "cmdDILOOPstop", "$016", nullptr, true, &addDirected<sim::DigitalModule>},
    {"analog output 6422", "6422", "cmdAILOOPstop", "$0180", "Start Detect", false, &addDirected<sim::OutputModule>},
};

const bool kChecksums[] = {false, true};

// ---- The user's input, posted to the window's event queue.

void postMouse(QWidget* w, QEvent::Type type, QPointF at)
{
    QCoreApplication::postEvent(w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                   Qt::NoModifier));
}

// A press at the widget's centre and a release there, or at `releaseAt`.
void postClick(QWidget* w, std::optional<QPointF> releaseAt = std::nullopt)
{
    const QPointF centre = QRectF(w->rect()).center();
    postMouse(w, QEvent::MouseButtonPress, centre);
    postMouse(w, QEvent::MouseButtonRelease, releaseAt.value_or(centre));
}

// Space pressed and let go on the stop button, focused as Tab reaches it.
void postSpace(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QWidget* to = QApplication::focusWidget() == w ? QApplication::focusWidget() : w;
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

enum class Stop { Exit, TitleBarClose, CloseExtend, StopDetect, LoopStopSpace };

const char* nameOf(Stop s)
{
    switch (s) {
    case Stop::Exit: return "Exit";
    case Stop::TitleBarClose: return "title bar's close";
    case Stop::CloseExtend: return "Close extend";
    case Stop::StopDetect: return "Stop Detect";
    case Stop::LoopStopSpace: return "Space on the loop stop";
    }
    return "?";
}

void post(LoopBench& b, const Kind& kind, Stop s)
{
    switch (s) {
    case Stop::Exit: postClick(b.control("cmdexit")); break;
    case Stop::TitleBarClose: QCoreApplication::postEvent(b.dlg.get(), new QCloseEvent); break;
    case Stop::CloseExtend: postClick(b.control("cmdextralexit")); break;
    case Stop::StopDetect: postClick(b.control("cmdStopDetect")); break;
    case Stop::LoopStopSpace: postSpace(b.control(kind.loopStop)); break;
    }
}

enum class When { AsTheLostReadGoesOut, InTheQuietLine };

const char* nameOf(When w)
{
    return w == When::AsTheLostReadGoesOut ? "as the lost read goes out" : "in the quiet line after its limit";
}

// The second ask of the pass's first read goes unanswered (the read had
// answered before, so the next send lets the line stand quiet); `act` runs
// as the lost read reaches the module, or 100 ms past its limit, while the
// line stands quiet.  The line times of the loss and of `act` (-1 until
// then), and how many frames were written and commands heard before `act`.
struct LostRead {
    qint64 lostAt = -1;
    qint64 actedAt = -1;
    std::size_t sentBeforeAct = 0;
    std::size_t heardBeforeAct = 0;
};

void loseSecondRead(LoopBench& b, const Kind& kind, When when, LostRead& lost, const std::function<void()>& act)
{
    const auto run = [&b, &lost, act] {
        lost.actedAt = b.now();
        lost.sentBeforeAct = b.port->written();
        lost.heardBeforeAct = b.heard.size();
        act();
    };
    b.script = [&b, &lost, when, run, read = QString(kind.read)](const QString& text) {
        if (text != read || b.count(read) != 2)
            return false;
        lost.lostAt = b.now();
        if (when == When::AsTheLostReadGoesOut)
            run();
        else
            b.port->at(lost.lostAt + kLimitMs + 100, run);
        return true;
    };
}

// ---------------------------------------------------------------------------

// Each stop, posted as the lost read goes out (it lands in the read's wait)
// and once the read's limit has passed (it lands in the quiet line before the
// next send): taken within 200 ms of line time, nothing more sent by the
// loop, and the handler's own effect.
void checkStop(const Kind& kind, Stop stop, When when, bool checksum)
{
    LoopBench b(kind, checksum);
    ASSERT_NE(b.dlg, nullptr);
    auto* loopStop = b.control<QPushButton>(kind.loopStop);
    qint64 takenAt = -1, hiddenAt = -1, finishedAt = -1;
    int wide = -1;
    LostRead lost;
    const EventWatch watch(loopStop, [&](QEvent* e) {
        if (e->type() == QEvent::EnabledChange && lost.actedAt >= 0 && takenAt < 0 &&
            !loopStop->isEnabled())
            takenAt = b.now();
    });
    const EventWatch hiding(b.dlg.get(), [&](QEvent* e) {
        if (e->type() == QEvent::Hide && hiddenAt < 0)
            hiddenAt = b.now();
    });
    QObject::connect(b.dlg.get(), &QDialog::finished, [&] { finishedAt = b.now(); });
    loseSecondRead(b, kind, when, lost, [&] {
        wide = b.dlg->width();
        post(b, kind, stop);
    });
    const QString read = kind.read;
    b.runLoop(kind.loopStop, [&] { return b.count(read) >= 6; });
    const qint64 endedAt = b.now();

    ASSERT_GE(lost.lostAt, 0) << "the read was never asked twice";
    ASSERT_GE(lost.actedAt, 0) << "the click was never posted";
    if (when == When::InTheQuietLine) {
        // The click came while nothing was on its way out.
        EXPECT_GE(lost.actedAt, lost.lostAt + kLimitMs);
        ASSERT_GE(lost.heardBeforeAct, 1u);
        EXPECT_EQ(b.heard[lost.heardBeforeAct - 1].atMs, lost.lostAt)
            << "a command went out between the lost read and the click: "
            << b.heardFrom(0).toStdString();
    }
    const QStringList after = b.sentFrom(lost.sentBeforeAct);
    const bool closes = stop == Stop::Exit || stop == Stop::TitleBarClose;
    const bool postSend = closes && kind.modbusRow;
    ASSERT_GE(takenAt, 0) << "the loop was never stopped; heard: "
                          << b.heardFrom(0).toStdString();
    EXPECT_LE(takenAt - lost.actedAt, kTakenWithinMs)
        << "the click was taken " << takenAt - lost.actedAt << " ms after it was made; heard since: "
        << b.heardFrom(lost.heardBeforeAct).toStdString();
    // Nothing of the loop went out after the click.
    if (postSend) {
        ASSERT_EQ(after.size(), 1) << after.join(" ; ").toStdString();
        EXPECT_TRUE(after[0].endsWith("9600,n,8,1|~012X041\\r")) << after[0].toStdString();
    } else {
        EXPECT_EQ(after, QStringList{}) << "frames after the click at " << lost.actedAt << " ms";
        EXPECT_LE(endedAt - lost.actedAt, kTakenWithinMs)
            << "the loop ended " << endedAt - lost.actedAt << " ms after the click";
    }
    EXPECT_FALSE(loopStop->isEnabled());
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    switch (stop) {
    case Stop::Exit:
    case Stop::TitleBarClose:
        EXPECT_TRUE(b.dlg->isClosing());
        EXPECT_FALSE(b.dlg->isVisible());
        EXPECT_GE(hiddenAt, 0) << "the dialog was never hidden";
        EXPECT_LE(hiddenAt - lost.actedAt, kTakenWithinMs) << "the dialog went only at " << hiddenAt << " ms";
        EXPECT_GE(finishedAt, 0) << "the dialog never finished";
        break;
    case Stop::CloseExtend:
        EXPECT_FALSE(b.dlg->isClosing());
        EXPECT_LT(b.dlg->width(), wide) << "the panel stayed open";
        EXPECT_TRUE(b.control("cmdset")->isEnabled());
        EXPECT_TRUE(b.control("cmdControl")->isEnabled());
        break;
    case Stop::StopDetect:
        EXPECT_FALSE(b.dlg->isClosing());
        EXPECT_EQ(dlgtest::textOf(*b.dlg, "cmdStopDetect"), kind.stopped);
        EXPECT_EQ(b.dlg->width(), wide);
        break;
    case Stop::LoopStopSpace:
        EXPECT_FALSE(b.dlg->isClosing());
        EXPECT_EQ(b.dlg->width(), wide);
        break;
    }
}

TEST(LoopStopDuringWait, EachStopIsTakenWhileThePassWaitsForTheLine)
{
    for (const Kind& kind : kKinds) {
        const bool digital = QString(kind.loopStop) == "cmdDILOOPstop";
        for (const Stop stop : {Stop::Exit, Stop::TitleBarClose, Stop::CloseExtend, Stop::StopDetect,
                                Stop::LoopStopSpace}) {
            if ((stop == Stop::StopDetect && !kind.stopped) || (stop == Stop::LoopStopSpace && !digital))
                continue;
            for (const When when : {When::AsTheLostReadGoesOut, When::InTheQuietLine}) {
                for (const bool checksum : kChecksums) {
                    SCOPED_TRACE(QString("%1, %2 %3, checksum %4")
                                     .arg(kind.name, nameOf(stop), nameOf(when), checksum ? "on" : "off")
                                     .toStdString());
                    checkStop(kind, stop, when, checksum);
                }
            }
        }
    }
}

// The output lamps of a digital dialog, lamp 0 first ("1" lit).
QString outputLamps(LoopBench& b)
{
    QString s;
    for (int k = 0; k < 8; ++k)
        s += b.control(QString("imgDOled(%1)").arg(k))->property("lit").toBool() ? '1' : '0';
    return s;
}

QString bits8(int mask)
{
    QString s;
    for (int k = 0; k < 8; ++k)
        s += (mask >> k) & 1 ? '1' : '0';
    return s;
}

// A click on output lamp 3 while the pass lets the line stand quiet is
// taken after the pass, as a click between two passes is: its write goes
// out once, right after the pass's read, and the lamp shows the written
// outputs only once the module has acknowledged them.
TEST(LoopStopDuringWait, AnOutputClickDuringTheQuietLineIsTakenAfterThePass)
{
    const Kind& kind = kKinds[1];
    for (const bool checksum : kChecksums) {
        SCOPED_TRACE(QString("%1, checksum %2").arg(kind.name, checksum ? "on" : "off").toStdString());
        LoopBench b(kind, checksum);
        ASSERT_NE(b.dlg, nullptr);
        auto& m = static_cast<sim::DigitalModule&>(*b.module);
        m.setInputs(0x00);
        m.setOutputState(0x44);
        LostRead lost;
        loseSecondRead(b, kind, When::InTheQuietLine, lost, [&] { postClick(b.control("imgDOled(3)")); });
        QString lampsAtWrite;
        b.script = [&, lose = b.script](const QString& text) {
            if (text == "@014C")
                lampsAtWrite = outputLamps(b);
            return lose(text);
        };
        b.runLoop(kind.loopStop, [&] { return b.count("$016") >= 5; },
                  [&] { b.control<QPushButton>("cmdextralexit")->click(); });

        ASSERT_GE(lost.actedAt, 0) << "the click was never posted";
        ASSERT_GE(lost.heardBeforeAct, 1u);
        EXPECT_EQ(b.heard[lost.heardBeforeAct - 1].atMs, lost.lostAt) << "the click came after another command";
        QStringList since;
        for (std::size_t i = lost.heardBeforeAct; i < b.heard.size(); ++i)
            since << b.heard[i].command;
        // The pass's read after the quiet line, then the write, then the passes.
        ASSERT_GE(since.size(), 2) << since.join(" ; ").toStdString();
        EXPECT_EQ(since.mid(0, 2), (QStringList{"$016", "@014C"})) << b.heardFrom(0).toStdString();
        EXPECT_EQ(b.count("@014C"), 1) << b.heardFrom(0).toStdString();
        EXPECT_EQ(lampsAtWrite, bits8(0x44)) << "the lamp showed the write before its answer";
        EXPECT_EQ(outputLamps(b), bits8(0x4C));
        EXPECT_EQ(m.outputState(), 0x4C);
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        EXPECT_FALSE(b.dlg->isClosing());
    }
}

// A click on an output lamp while the pass lets the line stand quiet, and
// the port's device gone before the pass's next send: the user is told once
// that the module cannot be found, and the click is not taken behind that
// message (a message box takes no click on the window beneath it).
TEST(LoopStopDuringWait, AClickHeldWhileThePortIsLostIsNotTakenBehindTheMessage)
{
    const Kind& kind = kKinds[1];
    LoopBench b(kind, false);
    ASSERT_NE(b.dlg, nullptr);
    auto& m = static_cast<sim::DigitalModule&>(*b.module);
    m.setOutputState(0x44);
    LostRead lost;
    // The click is held by the wait's next slice; the device goes later.
    loseSecondRead(b, kind, When::InTheQuietLine, lost, [&] {
        postClick(b.control("imgDOled(3)"));
        b.port->at(b.now() + 100, [&] { b.port->setVanished(true); });
    });
    b.runLoop(kind.loopStop, [] { return false; });
    ASSERT_GE(lost.actedAt, 0) << "the click was never posted";
    EXPECT_EQ(b.boxes.boxes.size(), 1u) << b.boxes.texts().join(" ; ").toStdString();
    EXPECT_EQ(b.count("@014C"), 0);
    EXPECT_EQ(m.outputState(), 0x44);
}

// A press on Exit released off the button, while the pass waits for the
// lost read, is no click: the loop goes on, and the dialog stays.
TEST(LoopStopDuringWait, AnExitPressReleasedOffTheButtonIsNoClick)
{
    for (const Kind& kind : kKinds) {
        for (const bool checksum : kChecksums) {
            SCOPED_TRACE(QString("%1, checksum %2").arg(kind.name, checksum ? "on" : "off").toStdString());
            LoopBench b(kind, checksum);
            ASSERT_NE(b.dlg, nullptr);
            LostRead lost;
            loseSecondRead(b, kind, When::AsTheLostReadGoesOut, lost, [&] {
                QWidget* exit = b.control("cmdexit");
                postClick(exit, QPointF(exit->width() + 20, exit->height() / 2.0));
            });
            const QString read = kind.read;
            const auto passesSince = [&] {
                int n = 0;
                for (std::size_t i = lost.heardBeforeAct; lost.actedAt >= 0 && i < b.heard.size(); ++i)
                    n += b.heard[i].command == read;
                return n;
            };
            b.runLoop(kind.loopStop, [&] { return passesSince() >= 3; },
                      [&] { b.control<QPushButton>("cmdextralexit")->click(); });
            ASSERT_GE(lost.actedAt, 0) << "the press was never posted";
            EXPECT_GE(passesSince(), 3) << b.heardFrom(lost.heardBeforeAct).toStdString();
            EXPECT_FALSE(b.dlg->isClosing());
            EXPECT_TRUE(b.dlg->isVisible());
            for (const QString& f : b.sentFrom(lost.sentBeforeAct))
                EXPECT_FALSE(f.contains("2X041")) << f.toStdString();
            EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
        }
    }
}

// Channel 0's read, cut short by Close extend, is answered 1.5 limits after
// its send, with a reading no channel holds by then, out of order (the
// module's later replies do not wait for it); a channel read while that
// reply is on its way loses its own.  After Extend Control again no
// channel box ever shows that reading, and the passes show each channel's
// own.
TEST(LoopStopDuringWait, AReadCutShortByCloseExtendIsNeverAnotherChannelsReading)
{
    const Kind& kind = kKinds[0];
    for (const bool checksum : kChecksums) {
        SCOPED_TRACE(QString("%1, checksum %2").arg(kind.name, checksum ? "on" : "off").toStdString());
        LoopBench b(kind, checksum);
        ASSERT_NE(b.dlg, nullptr);
        auto& m = static_cast<sim::AnalogModule&>(*b.module);
        for (int k = 0; k < 8; ++k)
            m.setReading(k, (k + 1) * 1.111);
        const auto boxes = [&] {
            QStringList s;
            for (int k = 0; k < 8; ++k)
                s << dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k));
            return s;
        };
        const int lateMs = kLimitMs * 3 / 2;
        qint64 lostAt = -1, takenAt = -1;
        QString late;        // the late reply's reading
        bool moved = false;  // the readings moved on once the late reply was made
        QStringList wrong;
        const auto look = [&] {
            for (const QString& box : boxes())
                if (!late.isEmpty() && box.startsWith(late) && !wrong.contains(box))
                    wrong << box;
        };
        auto* loopStop = b.control<QPushButton>(kind.loopStop);
        const EventWatch watch(loopStop, [&](QEvent* e) {
            if (e->type() == QEvent::EnabledChange && lostAt >= 0 && takenAt < 0 && !loopStop->isEnabled())
                takenAt = b.now();
        });
        b.script = [&](const QString& text) {
            if (lostAt >= 0) {
                look();
                if (!moved) {
                    moved = true;
                    for (int k = 0; k < 8; ++k)
                        m.setReading(k, 0.5 + k * 1.1);
                }
                // Another channel asked while the late reply is on its way
                // loses its own: the late reply would be the only frame of
                // its read.
                const qint64 t = b.now();
                return text != "#010" && text.startsWith("#01") && t >= lostAt + lateMs - 400 && t < lostAt + lateMs;
            }
            if (text != "#010" || b.count("#010") != 2)
                return false;
            lostAt = b.now();
            m.setReading(0, 9.876);
            late = m.readingText(0);
            m.addReplyFault(sim::ReplyFault::nextFirst("#010", lateMs));
            postClick(b.control("cmdextralexit"));
            return false;
        };
        b.runLoop(kind.loopStop, [&] { return b.count("#010") >= 6; });
        ASSERT_GE(lostAt, 0) << "channel 0 was never read twice";
        ASSERT_GE(takenAt, 0) << "the loop was never stopped";
        EXPECT_LE(takenAt - lostAt, kTakenWithinMs) << "Close extend was taken only " << takenAt - lostAt
                                                    << " ms after the read went out";
        ASSERT_TRUE(b.control("cmdControl")->isEnabled());

        // Extend Control again, for passes until the late reply has come and
        // gone.
        const std::size_t from = b.heard.size();
        const auto zeroReads = [&] {
            int n = 0;
            for (std::size_t i = from; i < b.heard.size(); ++i)
                n += b.heard[i].command == "#010";
            return n;
        };
        b.runLoop(kind.loopStop, [&] { return b.now() >= lostAt + 2 * kLimitMs && zeroReads() >= 2; },
                  [&] { b.control<QPushButton>("cmdextralexit")->click(); });
        look();
        EXPECT_GE(b.now(), lostAt + 2 * kLimitMs);
        EXPECT_TRUE(wrong.isEmpty()) << "a box showed the late reading " << late.toStdString() << ": "
                                     << wrong.join(" ; ").toStdString() << "; heard: " << b.heardFrom(0).toStdString();
        const QStringList shown = boxes();
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(shown.value(k).startsWith(m.readingText(k)))
                << "AI(" << k << ") shows " << shown.value(k).toStdString() << ", its reading is "
                << m.readingText(k).toStdString();
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    }
}

}  // namespace stopwait

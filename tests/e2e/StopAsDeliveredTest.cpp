// The user's stop reaches a running status loop the way a desktop delivers
// it: the window system hands the mouse press, the key and the close request
// to the dialog's top-level window, at the control's place, and the
// application passes it on from there.  The dialog is the one a click on its
// result row opens, shown through its real modal loop and deleted by its
// opener once its showing has returned.  Each pass waits for the line: a
// channel that never answers, or a module switched off.  Every time here is
// the line's (the bus's manual clock, moved by the program's own waits and
// reads).
//
// - Close extend, Stop Detect, Exit, the title bar's close and Space on the
//   focused stop control stop the loop within 200 ms of the input, and the
//   pass sends nothing more.
// - The title bar's close does what Exit does, once: the loop stops, the
//   dialog closes, a dialog on a Modbus row (digital or analog) sends
//   ~AA2X041 once, and the dialog is deleted only once the handler that ran
//   the loop has returned.
// - A press made in one pass and let go in the next is one click.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "settings/PortSettingsFile.h"
#include "sim/Bus.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace delivered {

// The read limit of the loops' exchanges.
constexpr int kLimitMs = 500;
// How long a stop may wait for the line.
constexpr int kTakenWithinMs = 200;

// The dialogs whose loop is stopped, each with its module.
struct Kind {
    const char* name;
    const char* model;
    bool modbusRow;        // the row reads "Modbus" (Exit sends ~012X041), the module speaks Modbus
    const char* silent;    // a read of each pass: the channel that never answers, or where the module goes off
    const char* loopStop;  // the loop's stop control
    const char* stopDetect;  // the visible toggle that stops detection; nullptr: none
    const char* spaceOn;     // the stop control Space is pressed on
};

// Space goes to a visible stop control that has the focus: the digital
// dialog's own loop stop lies outside the window, where no key reaches it.
const Kind kAnalog{"analog input 6417", "6417", false, "#013", "cmdAILOOPstop", "cmdStopDetect", "cmdStopDetect"};
const Kind kDigital{"digital 6466M on a Modbus row", "6466M", true, "$016", "cmdDILOOPstop", nullptr,
                    "cmdextralexit"};
// An analog dialog whose Exit sends the post-send too.
const Kind kAnalogModbus{"analog input 6417HM on a Modbus row", "6417HM", true, "#013", "cmdAILOOPstop",
                         "cmdStopDetect", "cmdStopDetect"};

enum class Stop { CloseExtend, StopDetect, Exit, TitleBarClose, Space };

const char* nameOf(Stop s)
{
    switch (s) {
    case Stop::CloseExtend: return "Close extend";
    case Stop::StopDetect: return "Stop Detect";
    case Stop::Exit: return "Exit";
    case Stop::TitleBarClose: return "the title bar's close";
    case Stop::Space: return "Space on the focused stop";
    }
    return "?";
}

bool closes(Stop s) { return s == Stop::Exit || s == Stop::TitleBarClose; }

// How the pass comes to wait for the line.
enum class Line { SilentChannel, SwitchedOff };

// The module of the kind at address 1 on a bus with the manual clock, listed
// in row 1 of the main window's result grid.
struct Bench : linealarm::AlarmBus {
    QTemporaryDir folder;
    sim::Module* module;
    std::unique_ptr<zr::main> window;

    explicit Bench(const Kind& kind)
    {
        module = &bus.add(kind.model, 1, 9600, false, kind.modbusRow ? 1 : 0);
        EXPECT_TRUE(dlgtest::writeComset(folder.path(), "20"));
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(folder.path());
        window->show();
        window->activate();
        simtest::selectRow(host, *module, 1, kind.modbusRow);
    }
    ~Bench()
    {
        window.reset();
        zr::SetPortSettingsFolder(QString());
    }
};

// What became of one run, in line times (-1: never).
struct Seen {
    qint64 inputAt = -1;        // the stop made (for a press and release, the release)
    std::size_t sentBefore = 0;  // frames written before the stop
    std::size_t sentAtEnd = 0;   // frames written when Extend Control's handler returned
    qint64 takenAt = -1;        // the loop-stop control disabled
    qint64 returnedAt = -1;     // Extend Control's handler returned
    qint64 hiddenAt = -1;
    int hides = 0;
    int finished = 0;
    bool destroyed = false;
    bool destroyedUnderHandler = false;
    int wideAtInput = -1;
    int widthAtEnd = -1;
    bool closingAtEnd = false;
    bool setEnabledAtEnd = false;
    bool extendEnabledAtEnd = false;
    QString detectCaptionAtEnd;
    int silentSends = 0;
};

// Clicks row 1 of the bench's grid; once its dialog has been read, clicks
// Extend Control as the window system delivers a click, and lets `arm` set
// up the run (alarms, knobs) with the dialog at hand.  Returns when the
// dialog's showing has ended.  A dialog still open once Extend Control's
// handler has returned is left by Exit.  A loop still running after 40
// silent reads, or after the guard limit, fails the test and is stopped.
void runRow(Bench& b, const Kind& kind, Seen& s, const std::function<void(zr::ModuleDialog&)>& arm)
{
    QPointer<zr::ModuleDialog> dlg;
    bool started = false;
    QObject context;
    std::vector<std::unique_ptr<linealarm::EventWatch>> watches;
    bool returned = false;
    bool forced = false;
    const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &context, [&] {
        if (!started) {
            auto* d = b.window->findChild<zr::ModuleDialog*>();
            if (!d || !d->isVisible() || d->activationCount() < 1 || d->isBusy())
                return;
            started = true;
            dlg = d;
            auto* loopStop = dlgtest::child<QPushButton>(*d, kind.loopStop);
            auto* extend = dlgtest::child<QPushButton>(*d, "cmdControl");
            if (!loopStop || !extend)
                return;
            watches.push_back(std::make_unique<linealarm::EventWatch>(loopStop, [&, loopStop](QEvent* e) {
                if (e->type() == QEvent::EnabledChange && s.inputAt >= 0 && s.takenAt < 0 && !loopStop->isEnabled())
                    s.takenAt = b.now();
            }));
            watches.push_back(std::make_unique<linealarm::EventWatch>(d, [&](QEvent* e) {
                if (e->type() != QEvent::Hide)
                    return;
                ++s.hides;
                if (s.hiddenAt < 0)
                    s.hiddenAt = b.now();
            }));
            QObject::connect(d, &QDialog::finished, &context, [&] { ++s.finished; });
            QObject::connect(d, &QObject::destroyed, &context, [&] {
                s.destroyed = true;
                s.destroyedUnderHandler = !returned;
            });
            // Connected after the dialog's own handler: runs once that has
            // returned (its loop ended).
            QObject::connect(extend, &QPushButton::clicked, &context, [&, d] {
                returned = true;
                s.returnedAt = b.now();
                s.sentAtEnd = b.port->written();
                s.widthAtEnd = d->width();
                s.closingAtEnd = d->isClosing();
                s.setEnabledAtEnd = dlgtest::isEnabled(*d, "cmdset");
                s.extendEnabledAtEnd = dlgtest::isEnabled(*d, "cmdControl");
                if (kind.stopDetect)
                    s.detectCaptionAtEnd = dlgtest::textOf(*d, kind.stopDetect);
                if (d->isVisible() && !d->isClosing())
                    wintest::click(dlgtest::child<QWidget>(*d, "cmdexit"));
            });
            arm(*d);
            wintest::click(extend);
            return;
        }
        if (forced || !dlg)
            return;
        if (returned) {
            if (zr::tickMs() > guard && dlg->isVisible()) {
                forced = true;
                ADD_FAILURE() << "the dialog never closed";
                dlg->reject();
            }
            return;
        }
        if (zr::tickMs() > guard || s.silentSends > 40) {
            forced = true;
            ADD_FAILURE() << "the loop never ended";
            if (auto* stop = dlg->findChild<QPushButton*>(kind.loopStop))
                stop->setEnabled(false);
            if (dlg->isVisible())
                dlg->reject();
        }
    });
    driver.start();
    b.window->data_Click(1, 0);
    driver.stop();
    EXPECT_NE(s.returnedAt, -1) << "Extend Control never ran to its end";
}

// Makes the stop on the dialog: a click, the close request, or Space on the
// focused stop control, as the window system delivers each.
void makeStop(zr::ModuleDialog& d, const Kind& kind, Stop stop)
{
    switch (stop) {
    case Stop::CloseExtend: wintest::click(dlgtest::child<QWidget>(d, "cmdextralexit")); break;
    case Stop::StopDetect: wintest::click(dlgtest::child<QWidget>(d, kind.stopDetect)); break;
    case Stop::Exit: wintest::click(dlgtest::child<QWidget>(d, "cmdexit")); break;
    case Stop::TitleBarClose: wintest::closeRequest(&d); break;
    case Stop::Space: {
        // The focus on the stop control, as Tab takes it there.
        auto* target = dlgtest::child<QWidget>(d, kind.spaceOn);
        target->setFocus(Qt::TabFocusReason);
        wintest::keyPress(&d, Qt::Key_Space, " ");
        wintest::keyRelease(&d, Qt::Key_Space, " ");
        break;
    }
    }
}

// What the stop did: taken within 200 ms of line time, nothing of the loop
// sent after it, and its own effect.
void expectStopped(const Bench& b, const Kind& kind, Stop stop, const Seen& s)
{
    ASSERT_GE(s.inputAt, 0) << "the stop was never made";
    ASSERT_GE(s.takenAt, 0) << "the loop was never stopped; sent: "
                            << b.sentFrom(0).join(" ; ").toStdString();
    EXPECT_GE(s.takenAt, s.inputAt) << "the loop stopped before the stop was made";
    EXPECT_LE(s.takenAt - s.inputAt, kTakenWithinMs)
        << "the stop was taken " << s.takenAt - s.inputAt << " ms after it was made; sent since: "
        << b.sentFrom(s.sentBefore, closes(stop) ? SIZE_MAX : s.sentAtEnd).join(" ; ").toStdString();
    EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    if (closes(stop)) {
        // Exit's steps, once: hidden, finished, the post-send of a Modbus
        // row, and nothing else sent; deleted once the loop's handler had
        // returned.
        const QStringList after = b.sentFrom(s.sentBefore);
        if (kind.modbusRow) {
            ASSERT_EQ(after.size(), 1) << after.join(" ; ").toStdString();
            EXPECT_TRUE(after[0].endsWith("9600,n,8,1|~012X041\\r")) << after[0].toStdString();
        } else {
            EXPECT_EQ(after, QStringList{});
        }
        EXPECT_TRUE(s.closingAtEnd);
        EXPECT_EQ(s.hides, 1);
        EXPECT_GE(s.hiddenAt, 0);
        EXPECT_LE(s.hiddenAt - s.inputAt, kTakenWithinMs) << "the dialog went only at " << s.hiddenAt << " ms";
        EXPECT_EQ(s.finished, 1);
        EXPECT_TRUE(s.destroyed) << "the opener did not delete the dialog";
        EXPECT_FALSE(s.destroyedUnderHandler) << "the dialog was deleted while its loop's handler ran";
        return;
    }
    EXPECT_LE(s.returnedAt - s.inputAt, kTakenWithinMs)
        << "the loop ended " << s.returnedAt - s.inputAt << " ms after the stop";
    EXPECT_EQ(b.sentFrom(s.sentBefore, s.sentAtEnd), QStringList{}) << "frames after the stop";
    EXPECT_FALSE(s.closingAtEnd);
    // Space does what a click on its control does.
    if (stop == Stop::Space)
        stop = QString(kind.spaceOn) == "cmdextralexit" ? Stop::CloseExtend : Stop::StopDetect;
    switch (stop) {
    case Stop::CloseExtend:
        EXPECT_LT(s.widthAtEnd, s.wideAtInput) << "the panel stayed open";
        EXPECT_TRUE(s.setEnabledAtEnd);
        EXPECT_TRUE(s.extendEnabledAtEnd);
        break;
    case Stop::StopDetect:
        EXPECT_EQ(s.widthAtEnd, s.wideAtInput);
        if (kind.stopDetect) {
            EXPECT_EQ(s.detectCaptionAtEnd, "Detect");
        }
        break;
    default: break;
    }
}

struct StopCase {
    Line line;
    int afterSendMs;  // the stop, this long after the pass's second silent read went out
    const char* what;
};

const StopCase kStopCases[] = {
    {Line::SilentChannel, 100, "a silent channel, in its read"},
    {Line::SwitchedOff, 100, "the module switched off, in the first unanswered read"},
    {Line::SwitchedOff, kLimitMs + 100, "the module switched off, past the first unanswered read's limit"},
};

std::vector<Stop> stopsOf(const Kind& kind)
{
    std::vector<Stop> stops{Stop::CloseExtend, Stop::Exit, Stop::TitleBarClose, Stop::Space};
    if (kind.stopDetect)
        stops.push_back(Stop::StopDetect);
    return stops;
}

// ---------------------------------------------------------------------------

// Each stop of the kind's loop, in each of the waits above.
void checkEachStop(const Kind& kind)
{
    for (const Stop stop : stopsOf(kind)) {
        for (const StopCase& c : kStopCases) {
            SCOPED_TRACE(QString("%1, %2, %3").arg(kind.name, nameOf(stop), c.what).toStdString());
            Bench b(kind);
            Seen s;
            if (c.line == Line::SilentChannel)
                b.module->addReplyFault(sim::ReplyFault::lose(kind.silent, 0));
            runRow(b, kind, s, [&](zr::ModuleDialog& d) {
                b.port->beforeSend = [&, c, stop, d = &d](const QString& command) {
                    if (command != kind.silent || ++s.silentSends != 2)
                        return;
                    if (c.line == Line::SwitchedOff)
                        b.module->setNoReply(true);
                    b.port->at(b.now() + c.afterSendMs, [&, stop, d] {
                        s.inputAt = b.now();
                        s.sentBefore = b.port->written();
                        s.wideAtInput = d->width();
                        makeStop(*d, kind, stop);
                    });
                };
            });
            expectStopped(b, kind, stop, s);
        }
    }
}

TEST(StopAsDelivered, EachStopOfAnAnalogLoopIsTakenWhileThePassWaitsForTheLine) { checkEachStop(kAnalog); }

TEST(StopAsDelivered, EachStopOfADigitalLoopIsTakenWhileThePassWaitsForTheLine) { checkEachStop(kDigital); }

// The title bar's close of a dialog on a Modbus row, made while the pass
// waits for a module that went off: Exit's steps run once and the post-send
// goes out once (the module heard it and left its ASCII window), also when
// the close is asked twice (a second press of the window manager's close
// button) before the loop has ended.
TEST(StopAsDelivered, TheTitleBarsCloseInAPassDoesWhatExitDoesOnce)
{
    for (const Kind* kind : {&kDigital, &kAnalogModbus}) {
        for (const int requests : {1, 2}) {
            SCOPED_TRACE(QString("%1, %2 close request(s)").arg(kind->name).arg(requests).toStdString());
            Bench b(*kind);
            Seen s;
            runRow(b, *kind, s, [&](zr::ModuleDialog& d) {
                b.port->beforeSend = [&, d = &d](const QString& command) {
                    if (command != kind->silent || ++s.silentSends != 2)
                        return;
                    b.module->setNoReply(true);
                    b.port->at(b.now() + 100, [&, d] {
                        s.inputAt = b.now();
                        s.sentBefore = b.port->written();
                        // The module is back for the post-send.
                        b.module->setNoReply(false);
                        for (int i = 0; i < requests; ++i)
                            wintest::closeRequest(d);
                    });
                };
            });
            expectStopped(b, *kind, Stop::TitleBarClose, s);
            EXPECT_EQ(b.module->handled().count("~012X041"), 1);
            EXPECT_FALSE(b.module->asciiOpen()) << "the module was left in its ASCII window";
        }
    }
}

// A press on the stop made while one pass waits for the silent channel, let
// go while the next pass waits for it: one click, taken at the release.
TEST(StopAsDelivered, APressInOnePassReleasedInTheNextIsOneClick)
{
    for (const Kind* kind : {&kAnalog, &kDigital}) {
        std::vector<Stop> stops = stopsOf(*kind);
        std::erase(stops, Stop::TitleBarClose);
        for (const Stop stop : stops) {
            SCOPED_TRACE(QString("%1, %2").arg(kind->name, nameOf(stop)).toStdString());
            Bench b(*kind);
            Seen s;
            b.module->addReplyFault(sim::ReplyFault::lose(kind->silent, 0));
            qint64 pressAt = -1;
            std::size_t sentAtPress = 0;
            runRow(b, *kind, s, [&](zr::ModuleDialog& d) {
                QWidget* target = nullptr;
                switch (stop) {
                case Stop::CloseExtend: target = dlgtest::child<QWidget>(d, "cmdextralexit"); break;
                case Stop::StopDetect: target = dlgtest::child<QWidget>(d, kind->stopDetect); break;
                case Stop::Exit: target = dlgtest::child<QWidget>(d, "cmdexit"); break;
                default: target = dlgtest::child<QWidget>(d, kind->spaceOn); break;
                }
                b.port->beforeSend = [&, stop, target, d = &d](const QString& command) {
                    if (command != kind->silent)
                        return;
                    ++s.silentSends;
                    if (s.silentSends == 2) {
                        b.port->at(b.now() + 100, [&, stop, target, d] {
                            pressAt = b.now();
                            sentAtPress = b.port->written();
                            s.wideAtInput = d->width();
                            if (stop == Stop::Space) {
                                target->setFocus(Qt::TabFocusReason);
                                wintest::keyPress(d, Qt::Key_Space, " ");
                            } else {
                                wintest::press(target);
                            }
                        });
                    } else if (s.silentSends == 3 && pressAt >= 0) {
                        b.port->at(b.now() + 100, [&, stop, target, d] {
                            s.inputAt = b.now();
                            s.sentBefore = b.port->written();
                            if (stop == Stop::Space)
                                wintest::keyRelease(d, Qt::Key_Space, " ");
                            else
                                wintest::release(target);
                        });
                    }
                };
            });
            ASSERT_GE(pressAt, 0) << "the press was never made";
            // The press alone stopped nothing: the next pass ran up to its
            // silent read.
            EXPECT_GT(s.sentBefore, sentAtPress);
            expectStopped(b, *kind, stop, s);
        }
    }
}

}  // namespace delivered

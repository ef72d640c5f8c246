#pragma once
// Fixtures for window tests of the module dialogs.
//
//     simtest::SimHost sim;
//     sim.select(sim.add("6050", 1));
//     zr::Basicset dlg(sim.host);
//     zr::MessageRecorder boxes;
//     dlgtest::ModalScript modals;
//     modals.on("Basicset", [&](QDialog&) {
//         ASSERT_TRUE(dlgtest::waitActivations(dlg, 1));
//         dlgtest::setText(dlg, "txtname(0)", "ABC");
//         dlgtest::click(dlg, "cmdset");
//     });
//     zr::showModal(dlg);
//
// Every dialog that zr::showModal opens while a ModalScript lives goes to the
// handler registered for its objectName (a dialog without one is closed at
// once); `opened` lists them in order.  Handlers run while the dialog is open
// and may open further dialogs (the watchdog question, the host watchdog
// dialog), which the same script routes.
#include "tests/support/Guard.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QWidget;

#include <ostream>

// Texts print as text in the tests' failure messages (CR shown as \r).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << QString(text).replace('\r', QLatin1String("\\r")).toStdString() << '"';
}

namespace zr {
class ModuleDialog;
class ScopedModalHook;
}  // namespace zr

namespace dlgtest {

// The wall-clock limit that only keeps a broken test from hanging.
using zrtest::kGuardMs;

// Processes window events until `done` holds.  The cap only keeps a broken
// test from hanging; it is no timing assertion.  Returns done().
bool pumpUntil(const std::function<bool()>& done, int capMs = kGuardMs);

// Waits until the dialog has finished `count` activations.
bool waitActivations(const zr::ModuleDialog& dialog, int count);

class ModalScript {
public:
    using Handler = std::function<void(QDialog&)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The handler for every dialog of this objectName (replaces an earlier one).
    ModalScript& on(const QString& objectName, Handler handler);

    QStringList opened;

private:
    std::map<QString, Handler> handlers_;
    std::unique_ptr<zr::ScopedModalHook> hook_;
};

// Opens a module dialog through zr::showModal, routed by `modals` under its
// objectName, and runs `whileOpen` once its first activation has ended.
// Returns showModal's result.
int runDialog(ModalScript& modals, zr::ModuleDialog& dialog, const std::function<void()>& whileOpen);

// Controls by objectName (the test fails when there is none).
QWidget* find(QWidget& root, const QString& name);
// Clicks a button: with the mouse when it is on screen, else through click()
// (controls outside the window are hidden); a disabled button ignores both.
void click(QWidget& root, const QString& name);
// Enter in a text box.
void pressEnter(QWidget& root, const QString& name);
// The text a control shows: label, text box, list (current text), button.
QString textOf(QWidget& root, const QString& name);
void setText(QWidget& root, const QString& name, const QString& text);
// Selects a list entry by its text (the test fails when there is none).
void choose(QWidget& root, const QString& name, const QString& entry);
bool isEnabled(QWidget& root, const QString& name);

// A control by objectName and type (the test fails when there is none).
template <class W>
W* child(QObject& parent, const QString& name)
{
    W* w = parent.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// ---- Acting while a status loop runs.
// One step of a script: `act` runs once `ready` holds.
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
};

struct LoopScript {
    // The loop-stop control: disabled when a step never becomes ready, so
    // that the loop ends and the test goes on.
    QString loopStop;
    // How long a step may wait to become ready: a guard against a broken
    // test, no timing assertion (a step waits for its event however slow
    // the machine).
    int stepLimitMs = kGuardMs;
    // Whether an action may run a loop of its own: it then runs outside the
    // timer that watches the steps, and the next step is watched (and may
    // run) while the action is still on the stack.  Otherwise the next step
    // is watched only once the action has returned.
    bool actionsMayLoop = false;
};

// Clicks `button`, whose handler runs a status loop, and performs `steps` in
// order from the loop's event processing.  The last step must end the loop;
// a step that does not become ready in time fails the test and stops the
// loop, and so does a loop that ends before its script.
void clickLooping(QDialog& dialog, QAbstractButton* button, std::vector<Step> steps, const LoopScript& script);

}  // namespace dlgtest

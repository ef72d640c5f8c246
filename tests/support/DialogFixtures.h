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
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace zr {
class ModuleDialog;
class ScopedModalHook;
}  // namespace zr

namespace dlgtest {

// Processes window events until `done` holds.  The cap only keeps a broken
// test from hanging; it is no timing assertion.  Returns done().
bool pumpUntil(const std::function<bool()>& done, int capMs = 20000);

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

}  // namespace dlgtest

#pragma once
// The normal flows of a module dialog run against a module that answers in
// another shape the module's commands allow (sim::ReplyShapes): the flow must
// send the same frames and show the user the same as against the first shape.
//
//     shapeflow::Flow f("6412", checksum, shapeflow::shapeOf(&sim::ReplyShapes::ackFromNewAddress));
//     ASSERT_TRUE(f.open());
//     dlgtest::choose(*f.dlg, "cmbID", "10");
//     f.setting();
//     EXPECT_EQ(f.seen(), base.seen());
#include "dialogs/common/ModuleDialog.h"
#include "link/Link.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "sim/Factory.h"
#include "sim/Module.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/SimFixtures.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace shapeflow {

using shapetest::checksumName;
using shapetest::kChecksums;

// The shapes with one choice turned on.
inline sim::ReplyShapes shapeOf(bool sim::ReplyShapes::*knob)
{
    sim::ReplyShapes s;
    s.*knob = true;
    return s;
}

using shapetest::commandOf;

// The command texts of transcript entries.
inline QStringList commandsOf(const QStringList& transcript, bool checksum)
{
    return shapetest::commands(transcript, checksum);
}

// A message box as the user sees it: "text | title | icon".
inline QString boxText(const zr::MessageBoxRecord& box)
{
    static const char* icons[] = {"no icon", "information", "warning", "error", "question"};
    const int i = int(box.icon);
    return box.text + " | " + box.title + " | " + (i >= 0 && i < 5 ? icons[i] : "icon?");
}

// What a flow sent and showed.
struct Seen {
    QStringList frames;    // every transcript entry: line settings and frame
    QStringList boxes;     // message boxes, in order
    QStringList row;       // result row 1
    QStringList controls;  // what the test chose to look at, "name=value"

    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os)
{
    const auto show = [](QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; ").toStdString(); };
    *os << "\n  frames: " << show(s.frames) << "\n  boxes: " << show(s.boxes) << "\n  row: " << show(s.row)
        << "\n  controls: " << show(s.controls);
}

// The state of a control as the user sees it: text, and "(off)" when
// disabled; "<none>" when the window has no such control.
inline QString controlState(QWidget& root, const QString& name)
{
    QWidget* w = root.findChild<QWidget*>(name);
    if (!w)
        return name + "=<none>";
    QString t = dlgtest::textOf(root, name);
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() < 0)
        t = "<no choice>";
    return name + "=" + t + (w->isEnabled() ? "" : " (off)");
}

// One module of `model` at address 1, 9600 baud, on a simulated bus, with
// its row selected; its dialog opened as the row click opens it.
struct Flow {
    simtest::SimHost sim;
    zr::MessageRecorder boxes;
    dlgtest::ModalScript modals;  // nested windows: closed at once unless routed
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;
    bool checksum = false;

    Flow(const QString& model, bool withChecksum, const sim::ReplyShapes& shapes,
         const std::function<void(sim::Module&)>& prepare = {}, int address = 1)
        : checksum(withChecksum)
    {
        module = &sim.bus.add(sim::makeModule(sim::ModuleSetup{model, address, 9600, withChecksum, 0}));
        module->setShapes(shapes);
        if (prepare)
            prepare(*module);
        sim.select(*module);
    }

    // The dialog of the row click (the company-code probe's choice for the
    // per-channel models), shown and through its first activation.
    bool open()
    {
        dlg = dlgtest::makeRowDialog(sim.host, *module);
        if (!dlg)
            return false;
        dlg->show();
        return dlgtest::waitActivations(*dlg, 1);
    }

    // Runs until the dialog's exchange has ended.
    void settle()
    {
        dlgtest::pumpUntil([&] { return !dlg->isBusy(); });
    }

    // Setting, and its exchange to the end.
    void setting()
    {
        dlgtest::click(*dlg, "cmdset");
        settle();
    }

    QStringList commands() { return commandsOf(sim.port().transcript(), checksum); }

    Seen seen(const QStringList& controlNames = {})
    {
        Seen s;
        s.frames = sim.port().transcript();
        for (const auto& box : boxes.boxes)
            s.boxes << boxText(box);
        s.row = dlgtest::rowCells(sim.host);
        if (dlg)
            for (const QString& n : controlNames)
                s.controls << controlState(*dlg, n);
        return s;
    }
};

}  // namespace shapeflow

#pragma once
// A module dialog shown through its real modal loop, as its row click shows
// it, against one module on the manual clock's bus (linealarm::AlarmBus):
// the user's input goes to its window through the window system
// (tests/support/WindowInput.h) from the test's alarms and scripts.
#include "dialogs/common/ModuleDialog.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/LineAlarm.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modalbench {

struct Kind {
    const char* name;
    const char* model;
    const char* loopStop;  // the loop's stop control
    const char* read;      // the read that opens each pass
    const char* stopped;   // Stop Detect's caption once the loop stopped; nullptr: no Stop Detect
    bool modbusRow;        // the row reads "Modbus": Exit sends the post-send
    sim::Module& (*add)(linealarm::AlarmBus&, const sim::ModuleSetup&);
};

template <class M>
sim::Module& addModule(linealarm::AlarmBus& b, const sim::ModuleSetup& setup)
{
    return b.addDirected<M>(setup);
}

// A module of the kind at address 1, its row selected, and the dialog the
// row click makes for it.
struct ModalBench : linealarm::AlarmBus {
    const Kind& kind;
    sim::Module* module = nullptr;
    std::unique_ptr<zr::ModuleDialog> dlg;
    std::size_t sentAtLoopEnd = 0;  // frames written once the loop had ended
    int postSends = 0;              // "~012X041" frames written in all
    // The dialog as Extend Control's handler left it, its loop ended.
    struct Returned {
        bool seen = false;
        bool closing = false;
        int width = -1;
        bool extendEnabled = false;
        QString detectCaption;
    } returned;

    explicit ModalBench(const Kind& k) : kind(k)
    {
        module = &kind.add(*this, sim::ModuleSetup{kind.model, 1, 9600, false, 0});
        simtest::selectRow(host, *module, 1, kind.modbusRow);
        std::unique_ptr<QDialog> made = zr::makeDialog(zr::dispatchFor(host.selected.tosetupname).kind, host, nullptr);
        dlg.reset(dynamic_cast<zr::ModuleDialog*>(made.get()));
        if (dlg)
            made.release();
    }

    QWidget* control(const QString& name) { return dlgtest::child<QWidget>(*dlg, name); }

    // Shows the dialog through its modal loop and, once its activation has
    // ended, clicks Extend Control at the window.  Once Extend Control's
    // handler has returned, a dialog still open is closed by its title bar.
    // A loop still running when `tooLong` holds (between passes) is ended
    // and fails the test.
    void run(const std::function<bool()>& tooLong)
    {
        const zr::ScopedModalHook realLoop({});
        auto* loopStop = dlgtest::child<QPushButton>(*dlg, kind.loopStop);
        // Connected after the dialog's own handler: runs once that returned.
        QObject context;
        QObject::connect(dlgtest::child<QPushButton>(*dlg, "cmdControl"), &QPushButton::clicked, &context, [this] {
            returned = {true, dlg->isClosing(), dlg->width(), control("cmdControl")->isEnabled(),
                        kind.stopped ? dlgtest::textOf(*dlg, "cmdStopDetect") : QString()};
        });
        bool clicked = false, ended = false;
        const qint64 guard = zr::tickMs() + dlgtest::kGuardMs;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!dlg->isVisible())
                return;
            if (!clicked) {
                if (dlg->activationCount() < 1)
                    return;
                clicked = true;
                wintest::click(control("cmdControl"));
                return;
            }
            if (!ended && loopStop->isEnabled()) {
                const bool late = zr::tickMs() > guard;
                if (!late && !tooLong())
                    return;
                ADD_FAILURE() << "the loop was never stopped; heard: " << heardFrom(0).toStdString();
                loopStop->setEnabled(false);
            }
            if (!ended) {
                // The loop ends once the stop's handler has returned to it.
                if (!returned.seen && zr::tickMs() <= guard)
                    return;
                ended = true;
                sentAtLoopEnd = port->sent.size();
                wintest::closeRequest(dlg.get());
            } else if (zr::tickMs() > guard) {
                ADD_FAILURE() << "the dialog never closed";
                dlg->reject();
            }
        });
        watch.start();
        zr::showModal(*dlg);
        watch.stop();
        if (!ended)
            sentAtLoopEnd = port->sent.size();
        for (const auto& s : port->sent)
            postSends += s.entry.endsWith("|~012X041\r");
    }
};

}  // namespace modalbench

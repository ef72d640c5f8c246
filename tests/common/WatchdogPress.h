#pragma once
// The host watchdog dialog opened for module 01 as its opener opens it, and
// one press of one of its buttons once its activation has read the module:
// what it showed, what the press wrote and what the user was told.
#include "dialogs/common/Watchdogform.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/LineFaultFixtures.h"
#include "tests/support/ReplyFixtures.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

namespace watchdogtest {

struct Press {
    QString lblTime, txtTime;  // after the activation
    QStringList sent;          // frames of the press (settings, CR and, with `checksum`, a right checksum removed)
    QStringList boxes;         // "text | title | icon"
};

// Opens the dialog with the model name `msgName` and presses `button`
// without typing a time; closes it when the press left it open.
inline Press pressInWatchdogForm(simtest::SimHost& sim, dlgtest::ModalScript& modals, zr::MessageRecorder& boxes,
                                 const QString& msgName, const char* button, bool checksum = false)
{
    boxes.clear();
    Press p;
    zr::Watchdogform w(sim.host);
    w.setLblID("01");
    w.setMsgName(msgName);
    modals.on("Watchdogform", [&](QDialog&) {
        ASSERT_TRUE(dlgtest::pumpUntil([&] { return w.activated(); }));
        p.lblTime = dlgtest::textOf(w, "lblTime");
        p.txtTime = dlgtest::textOf(w, "txtTime");
        sim.port().clearTranscript();
        dlgtest::click(w, button);
        if (w.isVisible())
            w.close();
    });
    zr::showModal(w);
    p.sent = foreigntest::bodiesOf(sim.port().transcript(), checksum);
    p.boxes = replytest::boxTexts(boxes);
    return p;
}

}  // namespace watchdogtest

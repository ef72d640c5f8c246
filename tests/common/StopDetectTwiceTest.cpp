// Two clicks on Stop Detect that the status loop takes in one pass of its
// event processing (a double click while a read was under way): the first
// stops detection, the second starts it again.  Detection then runs: the
// module is read again and polled.  Every dialog whose Stop Detect starts
// detection again.
#include "dialogs/common/ModuleDialog.h"
#include "platform/Messages.h"
#include "tests/support/DispatchFixtures.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

TEST(StopDetectTwice, DetectionRunsAgain)
{
    for (const QString model : {"6422", "6424", "6424HM", "6417", "6418", "6436H", "6433", "6480D", "6412", "6416P"}) {
        SCOPED_TRACE(model.toStdString());
        simtest::SimHost sim;
        sim.select(sim.add(model, 1));
        zr::MessageRecorder boxes;
        dlgtest::ModalScript modals;
        auto d = dlgtest::openDispatched<zr::ModuleDialog>(sim, true);
        ASSERT_TRUE(d);
        const int narrow = d->width();
        bool clicked = false;
        int framesAfter = -1;
        QString caption, captionAfter;
        dlgtest::clickLooping(
            *d, dlgtest::child<QPushButton>(*d, "cmdControl"),
            // The panel is open and its loop reads.
            {{[&] { return d->width() > narrow && !d->isBusy() && sim.port().transcript().size() > 12; },
              [&] {
                  dlgtest::click(*d, "cmdStopDetect");
                  dlgtest::click(*d, "cmdStopDetect");
                  caption = dlgtest::textOf(*d, "cmdStopDetect");
                  sim.port().clearTranscript();
                  clicked = true;
              }},
             // The detection that goes on reads the module (a step that never
             // becomes ready fails the test and stops the loop).
             {[&] { return clicked && !d->isBusy() && sim.port().transcript().size() >= 3; },
              [&] {
                  framesAfter = int(sim.port().transcript().size());
                  captionAfter = dlgtest::textOf(*d, "cmdStopDetect");
                  dlgtest::click(*d, "cmdextralexit");
              }}},
            {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
        // The module is read and polled again, under the running caption.
        EXPECT_GE(framesAfter, 3);
        EXPECT_EQ(captionAfter, caption);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

}  // namespace

// Guards of the analog output dialogs: Extend Control stays disabled while
// the panel is open (also after the watchdog question's activation), Stop
// Detect and Close extend clicked during the panel's reading are taken after
// it, and a baud rate without a code makes no configuration frame.
#include "OutputBench.h"

#include "sim/Watchdog.h"

using namespace outtest;

namespace {

TEST(OutputGuards, ExtendControlStaysDisabledAfterTheWatchdogQuestion)
{
    for (const char* model : {"6422", "6424", "6424H"}) {
        SCOPED_TRACE(model);
        Bench b;
        auto& m = addOutput(b, model);
        sim::HostWatchdog::timeOut(m);
        auto d = openFor(b, true);
        ASSERT_TRUE(d);
        bool controlEnabled = true;
        // Once the question has closed and the activation it brings has run
        // (while the poll goes on), Extend Control is still off.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->activationCount() >= 2 && d->pollPasses() >= 1; },
                         [&] {
                             controlEnabled = dlgtest::isEnabled(*d, "cmdControl");
                             dlgtest::click(*d, "cmdControl");  // ignored
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, QStringList{"msgForm"});
        EXPECT_FALSE(controlEnabled);
        // Close extend gives it back.
        EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
    }
}

TEST(OutputGuards, UnknownBaudTextMakesNoConfigurationFrame)
{
    for (const char* model : {"6422", "6424"}) {
        SCOPED_TRACE(model);
        Bench b;
        addOutput(b, model);
        b.sim.host.selected.tosetupbaudrate = "96OO";
        b.sim.host.rows().setCell(1, zr::ResultRows::Baudrate, "96OO");
        auto d = openFor(b, true);
        ASSERT_TRUE(d);
        whileDetecting(b, *d, [&] { dlgtest::click(*d, "cmdExtSet"); });
        for (const QString& e : b.sim.port().transcript())
            EXPECT_FALSE(e.section('|', 1).startsWith('%')) << e.toStdString();
        EXPECT_EQ(b.boxes.texts(), QStringList{"Sorry! The module's baud rate is unknown, please research again!"});
        EXPECT_EQ(b.boxes.boxes[0].icon, zr::Icon::Error);
        EXPECT_FALSE(d->isClosing());
    }
}

// Stop Detect clicked while the 6424H's panel opening holds the window's
// exchange (it waits between its reads): the click waits its turn, and is
// taken once the opening is over: no poll pass runs, the button offers to
// start again.
TEST(OutputGuards, StopDetectDuringThePanelsOpeningIsTakenAfterIt)
{
    Bench b;
    addOutput(b, "6424HM");
    auto d = openFor(b, true);
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    const QString caption = stop->text();
    QString captionAfterClick;
    bool clicked = false;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->isBusy() && !b.sim.port().transcript().isEmpty(); },
                     [&] {
                         stop->click();
                         clicked = true;
                         captionAfterClick = stop->text();
                     }}});
    EXPECT_TRUE(clicked);
    EXPECT_EQ(captionAfterClick, caption);
    EXPECT_EQ(stop->text(), "Start Detect");
    EXPECT_EQ(d->pollPasses(), 0);
    EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdAILOOPstop"));
    EXPECT_TRUE(b.boxes.boxes.empty());
}

// Close extend clicked while Detect reads the 6424H's open panel again (the
// reading waits between its reads): the click waits its turn, and once the
// reading is over it closes the panel; no poll pass follows.
TEST(OutputGuards, CloseExtendDuringDetectsReadingClosesThePanelAfterIt)
{
    Bench b;
    addOutput(b, "6424HM");
    auto d = openFor(b, true);
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    const int narrow = d->width();
    int wide = 0;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->pollPasses() >= 1; },
                     [&] {
                         wide = d->width();
                         stop->click();
                     }}});
    ASSERT_EQ(stop->text(), "Start Detect");
    ASSERT_GT(wide, narrow);

    b.sim.port().clearTranscript();
    bool clicked = false;
    int widthAfterClick = 0;
    const int passesBefore = d->pollPasses();
    b.clickLooping(*d, stop,
                   {{[&] { return d->isBusy() && b.sim.port().transcript().size() >= 3; },
                     [&] {
                         dlgtest::click(*d, "cmdextralexit");
                         clicked = true;
                         widthAfterClick = d->width();
                     }}});
    EXPECT_TRUE(clicked);
    EXPECT_EQ(widthAfterClick, wide);
    EXPECT_EQ(d->pollPasses(), passesBefore);
    EXPECT_LT(d->width(), wide);
    EXPECT_FALSE(dlgtest::isEnabled(*d, "cmdAILOOPstop"));
    EXPECT_TRUE(dlgtest::isEnabled(*d, "cmdControl"));
    EXPECT_TRUE(b.boxes.boxes.empty());
}

}  // namespace

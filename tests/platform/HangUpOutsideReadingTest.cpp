// The device hangs up under windows other than the analog Extend panel: a
// digital dialog's DI status loop, an output dialog's poll and the main
// window's search, each on the real port layer and a real pseudo-terminal
// whose other end closes.  The user is told once, the window does not sit out
// its time-outs, nothing more is written, and the program goes on.
#include "dialogs/digital/DIOsetup.h"
#include "dialogs/output/AnalogOutputDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/PtyServer.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Host = ptytest::PtyHost;

// Extend Control; once the loop has written `frames` frames, the simulator
// ends.  Returns how long the loop ran on after that, in ms; `writtenAtStop`
// is how many frames had been written then.
template <class D>
qint64 hangUpWhileLooping(simtest::PtySim& pty, Host& h, D& d, const QString& loopStop,
                          const std::function<bool()>& looped, qsizetype& writtenAtStop)
{
    QElapsedTimer sinceStop;
    dlgtest::clickLooping(d, dlgtest::child<QPushButton>(d, "cmdControl"),
                          {{looped,
                            [&] {
                                pty.stop();
                                writtenAtStop = h.port().written.size();
                                sinceStop.start();
                            }}},
                          {loopStop, dlgtest::kGuardMs, false});
    return sinceStop.isValid() ? sinceStop.elapsed() : -1;
}

template <class D>
void expectToldOnceAndIdle(Host& h, D& d, const QString& loopStop, qsizetype writtenAtStop)
{
    EXPECT_EQ(h.port().written.mid(writtenAtStop).join(' '), "");
    ASSERT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    EXPECT_EQ(h.boxes.boxes[0].text, dlgtest::kCantFind);
    EXPECT_FALSE(dlgtest::isEnabled(d, loopStop));
    EXPECT_FALSE(h.host.port().isOpen());

    // Nothing more is said or written while the window stays, and it still
    // answers the user: Exit ends it.
    dlgtest::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(h.port().written.mid(writtenAtStop).join(' '), "");
    EXPECT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    dlgtest::click(d, "cmdexit");
    EXPECT_TRUE(d.isClosing());
    EXPECT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
}

TEST(HangUpOutsideReading, DigitalDialogDeviceGoneWhileTheDiStatusLoopRuns)
{
    simtest::PtySim pty("6444 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    Host h(pty.dir(), "6444");
    auto d = dlgtest::openDispatchedOn<zr::DIOsetup>(h.host);
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();
    const qsizetype before = h.port().written.size();

    qsizetype atStop = 0;
    const qint64 ranOn = hangUpWhileLooping(
        pty, h, *d, "cmdDILOOPstop",
        [&] { return dlgtest::isEnabled(*d, "cmdDILOOPstop") && h.port().written.size() >= before + 3; }, atStop);
    ASSERT_GE(ranOn, 0);
    // The loop's reads wait about a second at most each; a spinning read or
    // a port not taken as lost runs on for many of them.
    EXPECT_LT(ranOn, 5000);
    expectToldOnceAndIdle(h, *d, "cmdDILOOPstop", atStop);
}

TEST(HangUpOutsideReading, OutputDialogDeviceGoneWhileThePollRuns)
{
    simtest::PtySim pty("6422 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    Host h(pty.dir(), "6422");
    auto d = dlgtest::openDispatchedOn<zr::AnalogOutputDialog>(h.host);
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();

    qsizetype atStop = 0;
    const qint64 ranOn =
        hangUpWhileLooping(pty, h, *d, "cmdAILOOPstop", [&] { return d->pollPasses() >= 1; }, atStop);
    ASSERT_GE(ranOn, 0);
    EXPECT_LT(ranOn, 5000);
    expectToldOnceAndIdle(h, *d, "cmdAILOOPstop", atStop);
}

// The server below hangs up on the search's first command to address 2.
std::atomic<bool> gOutsideStop{false};
void stopAtAddressTwo(const QString& entry)
{
    const qsizetype bar = entry.indexOf('|');
    if (bar >= 0 && entry.mid(bar + 1, 3).mid(1) == "02")
        gOutsideStop = true;
}

// The search over addresses 1..8 with a wait of 2 s after each command (a
// full run waits 32 s): the device hangs up on the first command to address
// 2, once module 1 has answered.  The search ends as a failure of the port,
// told once ("Error!!"), well before its remaining waits; nothing more goes
// out, and module 1's row stays.
TEST(HangUpOutsideReading, SearchDeviceGoneAfterTheFirstModule)
{
    QString error;
    ptytest::HangingPty pty("6444 1 9600 off ascii\n", gOutsideStop, stopAtAddressTwo);
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();

    Host h(pty.dir(), "6444");
    QTemporaryDir programFolder;
    ASSERT_TRUE(dlgtest::writeComset(programFolder.path(), "2000"));
    for (int r = 1; r < zr::ResultRows::Rows; ++r)
        for (int c = 0; c < zr::ResultRows::Cols; ++c)
            h.host.rows().setCell(r, c, QString());
    auto w = std::make_unique<zr::main>(h.host);
    w->setProgramFolder(programFolder.path());
    w->show();
    w->activate();
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();

    w->findChild<QLineEdit*>("txtStartAddress")->setText("1");
    w->findChild<QLineEdit*>("txtEndAddress")->setText("8");
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(w->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    dlgtest::pumpUntil([&] { return w->findChild<QPushButton*>("cmdStart")->isEnabled(); }, dlgtest::kGuardMs);
    const qint64 ms = took.elapsed();
    pty.join();

    EXPECT_LT(ms, 16000) << "the search went on after the hang-up";
    const qsizetype at = [&] {
        for (qsizetype i = 0; i < h.port().written.size(); ++i)
            if (h.port().written[i].mid(1, 2) == "02")
                return i;
        return qsizetype(-1);
    }();
    ASSERT_GE(at, 0) << h.port().written.join(' ').toStdString();
    EXPECT_EQ(h.port().written.mid(at + 1).join(' '), "");  // nothing after the hang-up
    ASSERT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    EXPECT_EQ(h.boxes.boxes[0].title, "Error!!");
    EXPECT_EQ(h.boxes.boxes[0].icon, zr::Icon::Warning);
    // Module 1 answered before the device went: its row stays.
    EXPECT_EQ(h.host.rows().cell(1, 1), "6444");

    dlgtest::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    EXPECT_EQ(h.port().written.mid(at + 1).join(' '), "");
}

}  // namespace

namespace {

// The device went while the dialog stood idle; the user's Extend Control is
// the first to meet it.  One message, no loop, the window not held.
template <class D>
void extendOnAGoneDevice(const QString& model, const QString& loopStop)
{
    simtest::PtySim pty(model + " 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    Host h(pty.dir(), model);
    auto d = dlgtest::openDispatchedOn<D>(h.host);
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();
    pty.stop();
    const qsizetype atStop = h.port().written.size();

    QElapsedTimer took;
    took.start();
    dlgtest::click(*d, "cmdControl");
    dlgtest::pumpUntil([&] { return !h.boxes.boxes.empty() && !d->isBusy(); }, dlgtest::kGuardMs);
    EXPECT_LT(took.elapsed(), 5000);
    // At most the frame that met the hang-up went out.
    EXPECT_LE(h.port().written.size() - atStop, 1) << h.port().written.mid(atStop).join(' ').toStdString();
    const qsizetype afterFirst = h.port().written.size();
    ASSERT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    EXPECT_EQ(h.boxes.boxes[0].text, dlgtest::kCantFind);
    EXPECT_FALSE(dlgtest::isEnabled(*d, loopStop));
    dlgtest::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(h.boxes.boxes.size(), 1u) << h.said().toStdString();
    EXPECT_EQ(h.port().written.size(), afterFirst);
    dlgtest::click(*d, "cmdexit");
    EXPECT_TRUE(d->isClosing());
}

TEST(HangUpOutsideReading, ExtendControlOnAGoneDevice)
{
    {
        SCOPED_TRACE("6444");
        extendOnAGoneDevice<zr::DIOsetup>("6444", "cmdDILOOPstop");
    }
    {
        SCOPED_TRACE("6422");
        extendOnAGoneDevice<zr::AnalogOutputDialog>("6422", "cmdAILOOPstop");
    }
}

}  // namespace

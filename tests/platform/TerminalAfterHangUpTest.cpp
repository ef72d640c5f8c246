// The terminal after its device hung up: the user is told to plug it in again
// and try again, and once the device is back the next Run works, without
// closing the terminal.  On the program's real port and a pseudo-terminal
// that the module simulator serves as COM1, hung up and plugged in again.
#include "mainwindow/Terminal.h"
#include "platform/Modal.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<bool> gTerminalStop{false};

TEST(TerminalAfterHangUp, RunWorksAgainOnceTheDeviceIsBack)
{
    QString error;
    ptytest::HangingPty pty("6417 1 9600 off ascii\n", gTerminalStop, nullptr);
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    ptytest::PtyHost h(pty.dir(), "6417");
    const QString link = QDir(pty.dir()).filePath("COM1");

    Terminal term(h.host);
    auto* txtSend = term.findChild<QLineEdit*>("txtSend");
    auto* txtReceive = term.findChild<QLineEdit*>("txtReceive");
    auto* run = term.findChild<QPushButton*>("Command1");
    ASSERT_TRUE(txtSend && txtReceive && run);
    auto send = [&](const QString& command) {
        txtSend->setText(command);
        QTest::mouseClick(run, Qt::LeftButton);
    };

    QStringList told;       // the boxes, step by step
    QStringList replies;    // the reply box, step by step
    qsizetype writtenWhileAway = -1;
    bool openAtTheEnd = false;
    {
        zr::ScopedModalHook hook([&](QDialog&) {
            send("$01M");
            replies << txtReceive->text();
            told << h.said();

            // The device hangs up while the terminal stands open.
            gTerminalStop = true;
            pty.join();
            send("$01M");
            replies << txtReceive->text();
            told << h.said();

            // Still away: its adapter's link leads nowhere.
            ASSERT_TRUE(QFile::link(QDir(pty.dir()).filePath("gone-adapter"), link));
            const qsizetype before = h.port().written.size();
            send("$01M");
            writtenWhileAway = h.port().written.size() - before;
            told << h.said();
            ASSERT_TRUE(QFile::remove(link));

            // Back: the same Run works.
            ASSERT_TRUE(pty.plugInAgain(&error)) << error.toStdString();
            txtReceive->clear();
            send("$01M");
            replies << txtReceive->text();
            told << h.said();
            openAtTheEnd = h.host.port().isOpen();
        });
        zr::showModal(term);
    }

    ASSERT_EQ(told.size(), 4) << told.join(" || ").toStdString();
    EXPECT_EQ(replies.value(0), "!016417\r");
    EXPECT_EQ(told[0], "");
    // The hang-up: told once, in the program's words.
    ASSERT_EQ(h.boxes.boxes.size(), 2u) << h.said().toStdString();
    EXPECT_EQ(h.boxes.boxes[0].title, "Error!!");
    EXPECT_TRUE(h.boxes.boxes[0].text.contains("Plug it in again")) << h.said().toStdString();
    EXPECT_EQ(dlgtest::portLayerWordsIn(h.boxes.boxes[0].text), "");
    // Still away: the port cannot be opened, nothing is written, and the
    // user is told what to do.
    EXPECT_EQ(writtenWhileAway, 0);
    EXPECT_EQ(h.boxes.boxes[1].title, "Error!!");
    EXPECT_TRUE(h.boxes.boxes[1].text.contains("COM1 cannot be opened")) << h.said().toStdString();
    EXPECT_TRUE(h.boxes.boxes[1].text.contains("Plug in its adapter")) << h.said().toStdString();
    // Back: the reply, and no further box.
    EXPECT_EQ(replies.value(2), "!016417\r");
    EXPECT_EQ(told[3], told[2]);
    EXPECT_TRUE(openAtTheEnd);
    EXPECT_EQ(term.log(), "--> $01M\r\n!016417\r\r\n--> $01M\r\n!016417\r\r\n");
}

}  // namespace

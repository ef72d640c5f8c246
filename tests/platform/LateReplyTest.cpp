// A late reply that reaches the device just before a posted handler talks to
// the module.  The event loop polls the descriptors, runs the posted events,
// then the read notifier of the port it found readable: the handler has taken
// (and dropped) the waiting bytes, so the notifier reads nothing.  The device
// is still there, so the port stays open and the next exchange works.
#include "dialogs/common/Watchdogform.h"
#include "dialogs/output/AnalogOutputDialog.h"
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"
#include "tests/support/WindowInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A second descriptor on a pseudo-terminal's device end, opened before the
// program's port: it tells when bytes wait at the device without taking them.
class DeviceWatch {
public:
    explicit DeviceWatch(const QString& device)
        : fd_(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~DeviceWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Waits until bytes wait at the device (the guard only keeps a broken
    // test from hanging).
    bool readable()
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 120000) == 1 && (p.revents & POLLIN);
    }

private:
    int fd_;
};

// A pty pair whose device end COM1 in dir() leads to; the test plays the module.
class LatePty {
public:
    LatePty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            closeMaster();
            return;
        }
        device_ = QString::fromLocal8Bit(ptsname(master_));
        if (!QFile::link(device_, QDir(dir()).filePath("COM1")))
            closeMaster();
    }
    ~LatePty() { closeMaster(); }
    // The other end closes: the device hangs up.
    void hangUp() { closeMaster(); }
    LatePty(const LatePty&) = delete;
    LatePty& operator=(const LatePty&) = delete;

    bool ok() const { return master_ >= 0; }
    QString dir() const { return dir_.path(); }
    QString device() const { return device_; }
    bool send(const QByteArray& bytes) { return ::write(master_, bytes.constData(), bytes.size()) == bytes.size(); }
    // The next frame the program wrote, up to its CR.
    QByteArray frame()
    {
        QByteArray out;
        while (!out.endsWith('\r')) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 120000) != 1)
                break;
            char c;
            if (::read(master_, &c, 1) != 1)
                break;
            out.append(c);
        }
        return out;
    }

private:
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    QTemporaryDir dir_;
    QString device_;
    int master_ = -1;
};

// The handler takes the waiting input, as each command's send does before it
// writes; the notifier then finds nothing to read.
TEST(LateReply, BeforeAPostedHandlerLeavesThePortOpen)
{
    LatePty pty;
    ASSERT_TRUE(pty.ok());
    DeviceWatch watch(pty.device());
    ASSERT_TRUE(watch.ok());
    zr::DevicePort port(pty.dir());
    port.setPortNumber(1);
    port.open();

    // The late reply reaches the device; a handler is posted before the
    // event loop looks at the port.
    ASSERT_TRUE(pty.send("!01400600\r"));
    ASSERT_TRUE(watch.readable());
    bool ran = false;
    QString got;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            try {
                got = zr::fromLine(port.input());
            } catch (const zr::PortError& e) {
                got = QString("lost: ") + e.what();
            }
            ran = true;
        },
        Qt::QueuedConnection);
    // One pass runs the handler and then the port's read notifier.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlgtest::pumpUntil([&] { return ran; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(got, "!01400600\r");
    EXPECT_TRUE(port.isOpen()) << "a live device was taken as gone";

    // The next exchange works.
    ASSERT_NO_THROW(zr::sendCommand(port, "$012", false));
    EXPECT_EQ(pty.frame(), "$012\r");
    ASSERT_TRUE(pty.send("!01400600\r"));
    try {
        EXPECT_EQ(zr::ReadUntil(port, "\r", 60000), "!01400600\r");
    } catch (const zr::PortError& e) {
        ADD_FAILURE() << e.what();
    }
    port.close();
}

// A hang-up is still a lost port at once, and the message says the device
// is gone, not whatever error the serial layer was left with.
TEST(LateReply, AHangUpIsToldAsTheDeviceGone)
{
    LatePty pty;
    ASSERT_TRUE(pty.ok());
    zr::DevicePort port(pty.dir());
    port.setPortNumber(1);
    port.open();
    ASSERT_TRUE(pty.send("!01\r"));
    EXPECT_EQ(zr::ReadUntil(port, "\r", 60000), "!01\r");

    pty.hangUp();
    std::string what;
    try {
        zr::ReadUntil(port, "\r", 60000);
    } catch (const zr::PortError& e) {
        what = e.what();
    }
    EXPECT_NE(what.find("COM1 is gone"), std::string::npos) << what;
    EXPECT_EQ(what.find("Inappropriate"), std::string::npos) << what;
    EXPECT_FALSE(port.isOpen());
}

// The host watchdog dialog on the real port layer: a late reply lands as the
// dialog opens, its activation (posted once it shows) reads the module, and
// the user's Off then goes out and is acknowledged.
TEST(LateReply, WatchdogFormActivationThenOff)
{
    simtest::PtySim pty("6417 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    DeviceWatch watch(QFileInfo(pty.linkPath()).symLinkTarget());
    ASSERT_TRUE(watch.ok());
    ptytest::PtyHost h(pty.dir(), "6417");
    zr::SerialPort& port = h.host.port();
    port.setPortNumber(1);
    port.open();

    // A command whose reply comes after its reader gave up: it waits at the
    // device when the dialog shows.
    port.output("$01M\r");
    ASSERT_TRUE(watch.readable());
    zr::Watchdogform form(h.host);
    form.setLblID("01");
    form.setMsgName("6417");
    form.show();
    ASSERT_TRUE(dlgtest::pumpUntil([&] { return form.activated() && dlgtest::isEnabled(form, "cmdOff"); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(form.lostPort());

    dlgtest::setText(form, "txtTime", "10");
    dlgtest::click(form, "cmdOff");
    EXPECT_EQ(h.writtenAfter("$01M").mid(0, 2).join(' '), "~010 ~012");
    ASSERT_EQ(h.writtenAfter("$01M").size(), 3) << h.writtenAfter("$01M").join(' ').toStdString();
    EXPECT_EQ(h.writtenAfter("$01M")[2], "~013064");
    EXPECT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();
    EXPECT_FALSE(form.lostPort());
    EXPECT_TRUE(port.isOpen());
    port.close();
}

// The emergency options of the 6424H and 6424HM, chosen by keyboard while
// the Extend panel polls: the arrow key's choice is written by a posted
// handler, which may meet the exchange of a pass that begins in between,
// and a late reply lands just before it.  The module takes the choice, the
// option shows it, and the port stays open.
TEST(LateReply, EmergencyOptionChosenByKeyboard)
{
    for (const QString model : {"6424H", "6424HM"}) {
        SCOPED_TRACE(model.toStdString());
        simtest::PtySim pty(model + " 1 9600 off ascii\n");
        ASSERT_TRUE(pty.start()) << pty.error().toStdString();
        DeviceWatch watch(QFileInfo(pty.linkPath()).symLinkTarget());
        ASSERT_TRUE(watch.ok());
        ptytest::PtyHost h(pty.dir(), model);
        auto d = dlgtest::openDispatchedOn<zr::AnalogOutputDialog>(h.host);
        ASSERT_TRUE(d);
        ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();

        auto* enable = dlgtest::child<QRadioButton>(*d, "optInputEnable(2)");
        auto* disable = dlgtest::child<QRadioButton>(*d, "optInputDisable(2)");
        bool wasOn = false;
        QString command;
        const auto written = [&] { return h.port().written.contains(command); };
        dlgtest::clickLooping(
            *d, dlgtest::child<QPushButton>(*d, "cmdControl"),
            {{[&] { return d->pollPasses() >= 1; },
              [&] {
                  wasOn = enable->isChecked();
                  command = QString("~0182%1").arg(wasOn ? 0 : 1);
                  QRadioButton* shown = wasOn ? enable : disable;
                  d->activateWindow();
                  shown->setFocus();
                  ASSERT_TRUE(dlgtest::pumpUntil([&] { return shown->hasFocus(); }));
                  // A reply to an earlier command reaches the device; then
                  // the key (Enable stands above Disable).
                  h.port().output("$01M\r");
                  ASSERT_TRUE(watch.readable());
                  // The key as the keyboard gives it, taken at once
                  // between two steps of the poll: the choice it posts is
                  // handled at a later processing, in the next step's
                  // exchange when that begins first.
                  const Qt::Key key = wasOn ? Qt::Key_Down : Qt::Key_Up;
                  wintest::keyPress(shown, key);
                  wintest::keyRelease(shown, key);
                  wintest::takeNow();
              }},
             {[&] { return written() && !d->isBusy(); },
              [&] { dlgtest::child<QPushButton>(*d, "cmdextralexit")->click(); }}},
            {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, false});

        EXPECT_TRUE(written()) << h.port().written.join(' ').toStdString();
        EXPECT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();
        EXPECT_TRUE(h.host.port().isOpen());
        EXPECT_EQ(enable->isChecked(), !wasOn);
        EXPECT_EQ(disable->isChecked(), wasOn);
        dlgtest::click(*d, "cmdexit");
    }
}

}  // namespace

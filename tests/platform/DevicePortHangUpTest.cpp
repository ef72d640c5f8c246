// A device that hangs up: a pseudo-terminal whose other end closes.  The port
// counts as lost at once, whatever read or write finds it first; no read
// waits out its time on it and no event loop is kept awake by it.
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/DevicePort.h"
#include "tests/support/Guard.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A pty pair; COM1 in dir() links to its slave end, which the DevicePort opens.
class Pty {
public:
    Pty() { plugIn(); }
    ~Pty() { hangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString dir() const { return dir_.path(); }
    bool ok() const { return master_ >= 0; }

    // A new device behind COM1 (the link replaced).
    void plugIn()
    {
        hangUp();
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0
            || fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
            hangUp();
            return;
        }
        const QString link = QDir(dir()).filePath("COM1");
        QFile::remove(link);
        if (!QFile::link(QString::fromLocal8Bit(ptsname(master_)), link))
            hangUp();
    }
    // The other end closes.
    void hangUp()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // The device sends.
    bool send(const QByteArray& bytes) { return ::write(master_, bytes.constData(), bytes.size()) == bytes.size(); }
    // What the device received, waiting up to `ms` for it.
    QByteArray received(int ms)
    {
        QByteArray out;
        const qint64 until = zr::tickMs() + ms;
        while (!out.endsWith('\r') && zr::tickMs() < until) {
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
            else
                usleep(1000);  // looks again for the program's bytes: a poll, not a wait of its own
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    int master_ = -1;
};

// A DevicePort opened on COM1 of a pty pair.
struct OpenPort {
    OpenPort()
    {
        if (pty.ok()) {
            port.setPortNumber(1);
            port.open();
        }
    }
    Pty pty;
    zr::DevicePort port{pty.dir()};
};

// The event loop's wake-ups while `f` runs: a loop woken again and again by a
// device that hung up makes thousands in a fraction of a second.
int wakesDuring(const std::function<void()>& f)
{
    int wakes = 0;
    const auto c = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                    [&] { ++wakes; });
    f();
    QObject::disconnect(c);
    return wakes;
}

struct FirstUse {
    const char* what;
    std::function<void(zr::SerialPort&)> use;
};

// Each way the program meets the port after the hang-up, with the longest
// limit it ever gives: it must end at once with a lost port.
const FirstUse kFirstUses[] = {
    {"read until CR", [](zr::SerialPort& p) { zr::ReadUntil(p, "\r", 30000); }},
    {"wait for input", [](zr::SerialPort& p) { p.waitForInput(30000); }},
    {"command and read", [](zr::SerialPort& p) { zr::Exchange(p, "$012", false, 30000); }},
    {"command and fixed wait", [](zr::SerialPort& p) { zr::ExchangeAfterWait(p, "$012", false, 2000); }},
    {"fixed wait", [](zr::SerialPort& p) { zr::ReadAfterWait(p, 2000); }},
    {"waiting count", [](zr::SerialPort& p) { p.inBufferCount(); }},
    {"write", [](zr::SerialPort& p) { p.output("$012\r"); }},
};

TEST(DevicePortHangUp, ThePortIsLostAtOnceWhateverFindsItFirst)
{
    for (const FirstUse& c : kFirstUses) {
        SCOPED_TRACE(c.what);
        OpenPort o;
        ASSERT_TRUE(o.pty.ok());
        // The line works before the hang-up.
        ASSERT_TRUE(o.pty.send("!01\r"));
        EXPECT_EQ(zr::ReadUntil(o.port, "\r", zrtest::kGuardMs), "!01\r");

        o.pty.hangUp();
        QElapsedTimer took;
        took.start();
        bool lost = false;
        const int wakes = wakesDuring([&] {
            try {
                c.use(o.port);
            } catch (const zr::PortError&) {
                lost = true;
            }
        });
        EXPECT_TRUE(lost);
        // Far less than the limits of 30 s (a margin for a busy machine).
        EXPECT_LT(took.elapsed(), 10000);
        EXPECT_LT(wakes, 100);
        // Lost for every later use too, and closed.
        EXPECT_FALSE(o.port.isOpen());
        EXPECT_THROW(o.port.input(), zr::PortError);
        EXPECT_THROW(o.port.output("$012\r"), zr::PortError);
        EXPECT_THROW(o.port.waitForInput(30000), zr::PortError);
    }
}

// The device hangs up while the program waits with its windows live: the
// port is lost then, and the loop is not kept awake by it.
TEST(DevicePortHangUp, AHangUpWhileIdleLeavesTheEventLoopAsleep)
{
    OpenPort o;
    ASSERT_TRUE(o.pty.ok());
    o.pty.hangUp();
    // The program's own wait, whose wakes are counted: the point.
    const int wakes = wakesDuring([] { zr::WaitMs(500); });
    EXPECT_LT(wakes, 100);
    EXPECT_FALSE(o.port.isOpen());
    EXPECT_THROW(zr::Exchange(o.port, "$012", false, 30000), zr::PortError);
}

// A live device that sends while the program only waits (a late reply): the
// port is no more lost than the loop is kept awake, and the next exchange
// takes its own reply.
TEST(DevicePortHangUp, ALiveDeviceThatSendsWhileIdleStaysOpen)
{
    OpenPort o;
    ASSERT_TRUE(o.pty.ok());
    ASSERT_TRUE(o.pty.send("!01400600\r"));
    // The program's own wait, whose wakes are counted: the point.
    const int wakes = wakesDuring([] { zr::WaitMs(500); });
    EXPECT_LT(wakes, 100);
    ASSERT_TRUE(o.port.isOpen());

    zr::sendCommand(o.port, "$012", false);
    EXPECT_EQ(o.pty.received(zrtest::kGuardMs), "$012\r");
    ASSERT_TRUE(o.pty.send("!01400700\r"));
    EXPECT_EQ(zr::ReadUntil(o.port, "\r", zrtest::kGuardMs), "!01400700\r");
}

// A device back behind COM1: the port opens again and works; the loss was of
// the device that went.
TEST(DevicePortHangUp, TheNextDeviceOpensAndWorks)
{
    OpenPort o;
    ASSERT_TRUE(o.pty.ok());
    o.pty.hangUp();
    EXPECT_THROW(zr::ReadUntil(o.port, "\r", 30000), zr::PortError);

    o.pty.plugIn();
    ASSERT_TRUE(o.pty.ok());
    o.port.open();
    EXPECT_TRUE(o.port.isOpen());
    o.port.output("$012\r");
    EXPECT_EQ(o.pty.received(zrtest::kGuardMs), "$012\r");
    ASSERT_TRUE(o.pty.send("!01400600\r"));
    EXPECT_EQ(zr::ReadUntil(o.port, "\r", zrtest::kGuardMs), "!01400600\r");
    o.port.close();
}

}  // namespace

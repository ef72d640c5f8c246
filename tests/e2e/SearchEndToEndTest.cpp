// A search through the real serial port layer against zr6400-sim on a pseudo-terminal.
#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/PortSettingsFile.h"
#include "platform/Clock.h"
#include "sim/DigitalModule.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// The main window on the program's real port, led by COM1 to the simulator.
struct PtySearch {
    explicit PtySearch(const simtest::PtySim& pty) : PtySearch(pty.dir(), std::make_unique<zr::DevicePort>(pty.dir()))
    {
    }
    PtySearch(const QString& folder, std::unique_ptr<zr::SerialPort> port) : host(std::move(port)), dir(folder) {}
    ~PtySearch()
    {
        host.port().close();
        zr::SetPortSettingsFolder(QString());
    }

    // Writes comset.ini with these settings, opens the window and searches the range.
    void search(int waitMs, const QList<int>& rates, const QString& start, const QString& end)
    {
        simtest::SimHost s;
        s.useSettings(waitMs, false, rates);
        QString error;
        ASSERT_TRUE(zr::WritePortSettings(QDir(dir).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(dir);
        window->show();
        window->activate();
        window->findChild<QLineEdit*>("txtStartAddress")->setText(start);
        window->findChild<QLineEdit*>("txtEndAddress")->setText(end);
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    }
    // The first six cells of a result row.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << host.rows().cell(r, c);
        return cells;
    }

    zr::Host host;
    QString dir;
    zr::MessageRecorder messages;
    std::unique_ptr<zr::main> window;
};

}  // namespace

TEST(SearchEndToEnd, FindsTheModulesOfTheBusFile)
{
    simtest::PtySim pty("6417  1 9600  off ascii\n"
                        "6411P 3 9600  off ascii\n"
                        "6417  5 19200 off ascii\n"
                        "6417  7 9600  off ascii\n");  // beyond End
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    PtySearch t(pty);

    // The replies come from another process: a wait of a second holds on a busy machine.
    t.search(1000, {9600, 19200}, "1", "5");

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    EXPECT_EQ(t.row(1), QStringList({"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(t.row(2), QStringList({"3[3]", "6411P", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(t.row(3), QStringList({"5[5]", "6417", "ASCII", "19200", "Disable", "n,8,1"}));
    EXPECT_EQ(t.row(4)[0], QString());
    EXPECT_EQ(t.window->rowBuffer(), 3);
}

TEST(SearchEndToEnd, AModuleSlowerThanTheTimeOutIsNotListed)
{
    simtest::PtySim pty("6450  1 9600  off ascii late=3000\n"
                        "6417  2 9600  off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    PtySearch t(pty);

    // Module 1 answers each frame 3 s after it, the time-out is 2 s: a second
    // either way holds on a busy machine.
    t.search(2000, {9600}, "1", "2");

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    EXPECT_EQ(t.row(1), QStringList({"2[2]", "6417", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(t.row(2)[0], QString());
    EXPECT_EQ(t.window->rowBuffer(), 1);
}

TEST(SearchEndToEnd, ALateFrameIsNotPartOfTheNextAddressRow)
{
    simtest::PtySim pty("6450  2 9600  off ascii late=5000\n"
                        "6417  3 9600  off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    PtySearch t(pty);

    // Module 2 answers each frame 2.5 time-outs after it: its name lands in
    // the middle of the window of $03M, beside module 3's own reply, and its
    // protocol in the window of $03P; a second either way holds on a busy
    // machine.
    t.search(2000, {9600}, "2", "3");

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    EXPECT_EQ(t.row(1), QStringList({"3[3]", "6417", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(t.row(2)[0], QString());
    EXPECT_EQ(t.window->rowBuffer(), 1);
}

namespace {

// A digital module at address 1 that answers the name the second time it
// hears it `lateMs` after the frame, and every other command at once.
class LateSecondName : public sim::DigitalModule {
public:
    explicit LateSecondName(int lateMs) : DigitalModule(sim::ModuleSetup{"6450", 1, 9600, false, 0}), lateMs_(lateMs)
    {
    }

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        setLateReply(text == u"$01M" && ++names_ == 2 ? lateMs_ : 0);
        return DigitalModule::handleCommand(text);
    }

private:
    int lateMs_;
    int names_ = 0;
};

// The program's port whose every read takes a millisecond more (as a USB
// adapter's may), with the moment each frame went out.
class SlowReadingPort : public ptytest::ListingPort {
public:
    using ListingPort::ListingPort;
    std::vector<std::int64_t> writtenAtMs;

    QByteArray input() override
    {
        QThread::msleep(1);
        return ListingPort::input();
    }
    void output(const QByteArray& bytes) override
    {
        ListingPort::output(bytes);
        writtenAtMs.push_back(zr::tickMs());
    }
};

}  // namespace

// A name frame that may be a late reply is asked once more, and the
// confirmation waits one time-out by the clock from the moment its command
// went out, however long each read of the port takes: a reply 1.6 time-outs
// after it is not taken, and the search goes on.  Nobody answers at 1200
// baud, so the module's name at 9600 may be the 1200 name command's late
// reply; the module answers the name asked once more late.
TEST(SearchEndToEnd, AConfirmationWaitsOneTimeOutByTheClock)
{
    // A time-out of a second: the prompt replies come well within it, and
    // the late one 600 ms after it, on a busy machine too.
    constexpr int T = 1000;
    std::atomic<bool> stop{false};
    ptytest::HangingPty pty("", stop, nullptr);
    pty.bus().add(std::make_unique<LateSecondName>(T * 8 / 5));
    QString error;
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    auto port = std::make_unique<SlowReadingPort>(pty.dir());
    SlowReadingPort& p = *port;
    PtySearch t(pty.dir(), std::move(port));

    t.search(T, {1200, 9600}, "1", "1");

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    // 1200: name, protocol; 9600: name, the name once more, protocol.
    EXPECT_EQ(p.written, QStringList({"$01M", "$01P", "$01M", "$01M", "$01P"}));
    EXPECT_EQ(t.row(1)[0], QString());
    EXPECT_EQ(t.window->rowBuffer(), 0);
    // The confirmation lasted its time-out, and ended before its late reply.
    ASSERT_EQ(p.writtenAtMs.size(), 5u);
    const std::int64_t lasted = p.writtenAtMs[4] - p.writtenAtMs[3];
    EXPECT_GE(lasted, T);
    EXPECT_LT(lasted, T * 8 / 5);
}

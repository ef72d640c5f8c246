// A search through the real serial port layer against zr6400-sim on a pseudo-terminal.
#include "catalogue/Catalogue.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/PortSettingsFile.h"
#include "platform/Clock.h"
#include "sim/DigitalModule.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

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

    // Writes comset.ini with these settings (`adjust` may change them),
    // opens the window and searches the range.
    void search(int waitMs, const QList<int>& rates, const QString& start, const QString& end,
                const std::function<void(zr::PortSettings&)>& adjust = {})
    {
        simtest::SimHost s;
        s.useSettings(waitMs, false, rates);
        if (adjust)
            adjust(s.host.settings);
        QString error;
        ASSERT_TRUE(zr::WritePortSettings(QDir(dir).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
        window = std::make_unique<zr::main>(host);
        window->setProgramFolder(dir);
        window->show();
        window->activate();
        window->findChild<QLineEdit*>("txtStartAddress")->setText(start);
        window->findChild<QLineEdit*>("txtEndAddress")->setText(end);
        // The window is drawn before the user clicks: its first painting is
        // no part of the search's first window (on a busy machine it takes
        // long enough to make a reply in that window unshown in time).
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    }
    // The first six cells of a result row.
    QStringList row(int r) { return cells(r).mid(0, 6); }
    // The seven cells of a result row.
    QStringList cells(int r)
    {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << host.rows().cell(r, c);
        return cells;
    }
    // The result rows, in order.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        for (int r = 1; r <= 255 && !host.rows().cell(r, 0).isEmpty(); ++r)
            out << cells(r);
        return out;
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

// A digital module at address 1 at 9600 that answers the name the nth time
// it hears it as `names` says: not at all (-1), or that many ms after the
// frame; beyond the list, and every other command, at once.
class ScriptedNames : public sim::DigitalModule {
public:
    explicit ScriptedNames(std::vector<int> names)
        : DigitalModule(sim::ModuleSetup{"6450", 1, 9600, false, 0}), names_(std::move(names))
    {
    }

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        int late = 0;
        if (text == u"$01M" && heard_ < names_.size())
            late = names_[heard_++];
        if (late < 0)
            return std::nullopt;
        setLateReply(late);
        return DigitalModule::handleCommand(text);
    }

private:
    std::vector<int> names_;
    size_t heard_ = 0;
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

// A name frame that may be a late reply is asked again on a quiet line, and
// an answer counts only when it came within one time-out by the clock from
// the moment its command went out, however long each read of the port
// takes.  The module's reply to the name at n,8,1 is lost, so its name at
// n,8,2 may be that one's late reply; it answers the first name asked again
// 1.6 time-outs late, which settles nothing, and the second at once, which
// lists it.
TEST(SearchEndToEnd, AConfirmationWaitsOneTimeOutByTheClock)
{
    // A time-out of a second: the prompt replies come well within it, and
    // the late one 600 ms after it, on a busy machine too.
    constexpr int T = 1000;
    std::atomic<bool> stop{false};
    ptytest::HangingPty pty("", stop, nullptr);
    pty.bus().add(std::make_unique<ScriptedNames>(std::vector<int>{-1, 0, T * 8 / 5}));
    QString error;
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    auto port = std::make_unique<SlowReadingPort>(pty.dir());
    SlowReadingPort& p = *port;
    PtySearch t(pty.dir(), std::move(port));

    t.search(T, {9600}, "1", "1", [](zr::PortSettings& s) { s.lblStopbit = {"1", "1"}; });

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    // n,8,1: name, protocol; n,8,2: name, protocol; the name asked again twice.
    EXPECT_EQ(p.written, QStringList({"$01M", "$01P", "$01M", "$01P", "$01M", "$01M"}));
    EXPECT_EQ(t.rows(), QList<QStringList>({{"1[1]", "6450", "ASCII", "9600", "Disable", "n,8,2",
                                             zr::ModelDescription("!016450")}}));
    ASSERT_EQ(p.writtenAtMs.size(), 6u);
    // Asked again no sooner than five time-outs after the doubted name
    // command (each moment here is taken once its frame is written).
    EXPECT_GT(p.writtenAtMs[4] - p.writtenAtMs[2], 4 * T);
    // The late answer came after the time-out, and the line went quiet after
    // it before the next ask.
    EXPECT_GT(p.writtenAtMs[5] - p.writtenAtMs[4], T * 8 / 5);
}

// An ask that is answered ends with its answer: the 6417 at 9600, whose
// reply to the name at n,8,1 is lost, answers the name asked again at n,8,2
// at once, and the search ends right after it (on the old rule a whole
// time-out later).
TEST(SearchEndToEnd, AConfirmationThatIsAnsweredEndsWithItsAnswer)
{
    // Two seconds: the answer comes in a few milliseconds, and a second
    // either way holds on a busy machine.
    constexpr int T = 2000;
    simtest::PtySim pty("6417  1 9600  off ascii lose=$01M\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    auto port = std::make_unique<SlowReadingPort>(pty.dir());
    SlowReadingPort& p = *port;
    PtySearch t(pty.dir(), std::move(port));

    t.search(T, {9600}, "1", "1", [](zr::PortSettings& s) { s.lblStopbit = {"1", "1"}; });
    const std::int64_t ended = zr::tickMs();

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    EXPECT_EQ(p.written, QStringList({"$01M", "$01P", "$01M", "$01P", "$01M"}));
    EXPECT_EQ(t.rows(), QList<QStringList>({{"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,2",
                                             zr::ModelDescription("!016417")}}));
    ASSERT_EQ(p.writtenAtMs.size(), 5u);
    // The end steps wait 750 ms after the search.
    EXPECT_LT(ended - p.writtenAtMs[4], 750 + T / 2);
}

namespace {

// A digital module at address 1 whose replies come `lateMs` after the frame
// for the commands named (checksum and CR removed), and at once for the
// others; `replies` gives the text of a reply where it differs from the
// module's own.
class LateFor : public sim::DigitalModule {
public:
    LateFor(const sim::ModuleSetup& setup, std::map<QString, int> lateMs, std::map<QString, QString> replies = {})
        : DigitalModule(setup), lateMs_(std::move(lateMs)), replies_(std::move(replies))
    {
    }

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        const auto late = lateMs_.find(text);
        setLateReply(late == lateMs_.end() ? 0 : late->second);
        if (const auto it = replies_.find(text); it != replies_.end())
            return it->second;
        return DigitalModule::handleCommand(text);
    }

private:
    std::map<QString, int> lateMs_;
    std::map<QString, QString> replies_;
};

// The Modbus pre-send to address `a`, as the listing port writes it down.
QString modbusPreSend(int a)
{
    const QByteArray message = QByteArray::fromHex(zr::hexAddress(a).toLatin1() + "463000");
    return QString::fromLatin1(zr::withCrc(message)).trimmed();
}

QString summed(const QString& text) { return zr::AddChecksum(text); }

}  // namespace

// A reply of another command that comes late is no name.  A 6450 with its
// checksum on answers its name at once and its protocol, "!0100" and its
// checksum E2, 1.5 time-outs late: the reply lands in the plain pass's name
// window, where it reads as a name "00E2".  It may be the late reply of the
// checksummed $01P: the name is asked again on a quiet line, twice, and the
// module (deaf to plain frames) does not answer, so the plain pass lists
// nothing; the checksum pass lists the 6450.
TEST(SearchEndToEnd, ALateProtocolReplyIsNoName)
{
    constexpr int T = 1200;  // the late reply in the middle of the next window: 600 ms either way
    std::atomic<bool> stop{false};
    ptytest::HangingPty pty("", stop, nullptr);
    pty.bus().add(std::make_unique<LateFor>(sim::ModuleSetup{"6450", 1, 9600, true, 0},
                                            std::map<QString, int>{{"$01P", T * 3 / 2}},
                                            std::map<QString, QString>{{"$01P", "!0100"}}));
    QString error;
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    auto port = std::make_unique<ptytest::ListingPort>(pty.dir());
    ptytest::ListingPort& p = *port;
    PtySearch t(pty.dir(), std::move(port));

    t.search(T, {9600}, "1", "1", [](zr::PortSettings& s) { s.l2 = "True"; });

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    EXPECT_EQ(p.written, QStringList({summed("$01M"), summed("$01P"), "$01M", "$01P", "$01M", "$01M"}));
    EXPECT_EQ(t.rows(), QList<QStringList>({{"1[1]", "6450", "ASCII", "9600", "Enable", "n,8,1",
                                             zr::ModelDescription("!016450")}}));
}

// A late reply to the Modbus post-send is no name.  With the Modbus option
// on, a 6450 at 9600 answers its name and protocol 800 ms after each command
// (inside the time-out of 1.2 s) and ~012X041 950 ms after it, after the
// post-send's 500 ms read and the next probe's Modbus pre-send: its "!01"
// lands in the next name window, at n,8,2, before the module's own name
// reply: that name is doubted, and listed once the address's probes are done
// (the module answered the same at n,8,1, and a receiver does not look at
// the stop bits), with its post-send then.  So there is no post-send at
// n,8,2 whose late reply could reach 19200, where nothing answers.
TEST(SearchEndToEnd, ALatePostSendReplyIsNoName)
{
    constexpr int T = 1200;  // 400 ms either way of every reply and window
    std::atomic<bool> stop{false};
    ptytest::HangingPty pty("", stop, nullptr);
    pty.bus().add(std::make_unique<LateFor>(sim::ModuleSetup{"6450", 1, 9600, false, 0},
                                            std::map<QString, int>{{"$01M", 800}, {"$01P", 800}, {"~012X041", 950}}));
    QString error;
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    auto port = std::make_unique<ptytest::ListingPort>(pty.dir());
    ptytest::ListingPort& p = *port;
    PtySearch t(pty.dir(), std::move(port));

    t.search(T, {9600, 19200}, "1", "1", [](zr::PortSettings& s) {
        s.lblCom_Modbus = "1";
        s.lblStopbit = {"1", "1"};
    });

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    const QString pre = modbusPreSend(1);
    EXPECT_EQ(p.written, QStringList({pre, "$01M", "$01P", "~012X041",  // 9600,n,8,1
                                      pre, "$01M", "$01P",              // 9600,n,8,2
                                      pre, "$01M", "$01P",              // 19200,n,8,1
                                      pre, "$01M", "$01P",              // 19200,n,8,2
                                      "~012X041"}));                    // 9600,n,8,2 listed
    const QString description = zr::ModelDescription("!016450");
    EXPECT_EQ(t.rows(), QList<QStringList>({{"1[1]", "6450", "ASCII", "9600", "Disable", "n,8,1", description},
                                            {"1[1]", "6450", "ASCII", "9600", "Disable", "n,8,2", description}}));
}

// A Modbus module at address 21 or 3F whose echo of the Modbus pre-send comes
// late: every reply comes 400 ms after its frame, so the echo ("!F0" or
// "?F0", a 00 byte and the CRC, no CR) lands in the name window just before
// the module's name reply, with no CR between them.  The module is listed as
// Modbus.
TEST(SearchEndToEnd, AModbusModuleWithALateEchoAt21Or3FIsListed)
{
    constexpr int T = 1000;  // the echo 350 ms after the pre-send's read, the replies 600 ms inside their windows
    for (const int address : {0x21, 0x3F}) {
        const QString aa = zr::hexAddress(address);
        simtest::PtySim pty(QString("6450M %1 9600 off modbus late=400\n").arg(address));
        ASSERT_TRUE(pty.start()) << pty.error().toStdString();
        auto port = std::make_unique<ptytest::ListingPort>(pty.dir());
        ptytest::ListingPort& p = *port;
        PtySearch t(pty.dir(), std::move(port));

        t.search(T, {9600}, QString::number(address), QString::number(address),
                 [](zr::PortSettings& s) { s.lblCom_Modbus = "1"; });

        EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
        EXPECT_EQ(p.written, QStringList({modbusPreSend(address), "$" + aa + "M", "$" + aa + "P", "~" + aa + "2X041"}))
            << aa.toStdString();
        EXPECT_EQ(t.rows(), QList<QStringList>({{QString("%1[%2]").arg(address).arg(aa), "6450M", "Modbus", "9600",
                                                 "Disable", "n,8,1", zr::ModelDescription("!" + aa + "6450M")}}))
            << aa.toStdString();
    }
}

namespace {

// The sample bus the demo serves, each module answering `lateMs` after each
// frame.
QString sampleBusAnsweringAt(int lateMs)
{
    // The source folder, from this file's place (relative to the build
    // folder where the compiler was given it so), or beside the build.
    const QString here = QFileInfo(QString::fromUtf8(__FILE__)).path();
    QString text;
    for (const QString& base : {here, QDir(QCoreApplication::applicationDirPath()).filePath(here),
                                QCoreApplication::applicationDirPath() + "/../tests/e2e"}) {
        QFile f(QDir(base).filePath("../../sim/sample-bus.txt"));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            text = QString::fromUtf8(f.readAll());
            break;
        }
    }
    QString out;
    for (const QString& line : text.split('\n')) {
        const QString entry = line.section('#', 0, 0).trimmed();
        if (!entry.isEmpty())
            out += entry + QString(" late=%1\n").arg(lateMs);
    }
    return out;
}

}  // namespace

// The demo's bus with every module answering at 0.8 of the time-out, searched
// at 1200, 9600, 19200 and 38400 with both stop bits: the 6424H at 38400 and
// the 6450 at 9600 are each listed with one and with two stop bits (the
// rates before theirs left the name unanswered, whose late replies would be
// no frames at theirs).
TEST(SearchEndToEnd, TheDemoBusAnsweringAtEightTenthsOfTheTimeOutIsListed)
{
    // The replies 640 ms after each frame, 160 ms inside the time-out: that
    // holds on a busy machine.
    constexpr int T = 800;
    const QString bus = sampleBusAnsweringAt(T * 4 / 5);
    ASSERT_FALSE(bus.isEmpty()) << "sim/sample-bus.txt not found";
    simtest::PtySim pty(bus);
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    PtySearch t(pty);

    t.search(T, {1200, 9600, 19200, 38400}, "19", "20", [](zr::PortSettings& s) { s.lblStopbit = {"1", "1"}; });

    EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
    const QString d6424H = zr::ModelDescription("!136424H");
    const QString d6450 = zr::ModelDescription("!146450");
    EXPECT_EQ(t.rows(), QList<QStringList>({{"19[13]", "6424H", "ASCII", "38400", "Disable", "n,8,1", d6424H},
                                            {"19[13]", "6424H", "ASCII", "38400", "Disable", "n,8,2", d6424H},
                                            {"20[14]", "6450", "ASCII", "9600", "Disable", "n,8,1", d6450},
                                            {"20[14]", "6450", "ASCII", "9600", "Disable", "n,8,2", d6450}}));
    EXPECT_EQ(t.window->rowBuffer(), 4);
}

namespace {

// The program's port, with the program held up for `holdMs` from `afterMs`
// after each name command it writes, as a busy machine holds it up: its own
// wait on the reply overruns.
class HeldUpPort : public ptytest::ListingPort {
public:
    HeldUpPort(const QString& folder, int afterMs, int holdMs) : ListingPort(folder), after_(afterMs), hold_(holdMs) {}

    void output(const QByteArray& bytes) override
    {
        ListingPort::output(bytes);
        if (bytes.startsWith('$') && bytes.mid(3, 1) == "M") {
            const int hold = hold_;
            QTimer::singleShot(after_, Qt::PreciseTimer, [hold] { QThread::msleep(static_cast<unsigned long>(hold)); });
        }
    }

private:
    int after_;
    int hold_;
};

}  // namespace

// A module a few percent slower than the time-out is listed nowhere, also
// where the program's own wait on its name overruns and the late reply is
// read inside that wait: by the clock it came after the time-out.  The 6417
// answers each frame 107 ms after it, the time-out is 100 ms, and the program
// is held up for 400 ms from 30 ms into each name window (the reply lands
// inside the hold-up, also on a busy machine).  The name is asked again on a
// quiet line, as a frame that may have come late; its answer comes late
// both times, and no row is written.  Searched at 1200 first, the same.
TEST(SearchEndToEnd, AReplyAfterTheTimeOutIsNotTakenWhenTheProgramsOwnWaitOverruns)
{
    constexpr int T = 100;
    for (const QList<int>& rates : {QList<int>{9600}, QList<int>{1200, 9600}}) {
        const std::string label = rates.size() == 1 ? "9600" : "1200 and 9600";
        simtest::PtySim pty("6417  1 9600  off ascii late=107\n");
        ASSERT_TRUE(pty.start()) << pty.error().toStdString();
        auto port = std::make_unique<HeldUpPort>(pty.dir(), 30, 400);
        HeldUpPort& p = *port;
        PtySearch t(pty.dir(), std::move(port));

        t.search(T, rates, "1", "1");

        EXPECT_TRUE(t.messages.boxes.empty()) << t.messages.texts().join('\n').toStdString();
        EXPECT_EQ(t.rows(), QList<QStringList>{}) << label;
        EXPECT_EQ(t.window->rowBuffer(), 0) << label;
        QStringList written;
        if (rates.size() > 1)
            written << "$01M" << "$01P";
        written << "$01M" << "$01P" << "$01M" << "$01M";
        EXPECT_EQ(p.written, written) << label;
    }
}

// A pseudo-terminal the program cannot tell is its simulator's may carry a
// real bus: a network serial server or bridge (socat, a ser2net-like
// service), a radio or USB-over-network link, handing over in packets of
// several milliseconds at the pace of the far line.  Here the simulator's
// bus is served paced, handing over in chunks of 1, 4 and 16 ms, and the
// program reaches it through a link of the user's own to its
// pseudo-terminal (a proxy in front), through its real port layer, in real
// time.  Another device's frame right before or right after a module's
// reply reaches no box and no lamp, and no write starts from it; the
// search across a change of rate lists no module at a rate it is not at
// and misses none that answers in time.
#include "mainwindow/MainWindow.h"
#include "settings/PortSettingsFile.h"
#include "sim/AlarmModule.h"
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/LineFaults.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/MainWindowFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace proxyline {

using realport::Bench;
using realport::Wrong;
using realport::bits;
using realport::names;
using realport::showList;

const int kChunksMs[] = {1, 4, 16};

// The bus served on a pseudo-terminal, paced and handing over in chunks of
// `chunkMs`, and a module dialog's bench on the program's real port, led
// to it through a link of the user's own (a bridge's): no mark of the
// simulator's beside it, and a sysfs tree that knows no device, so that
// nothing tells what the pseudo-terminal carries.  Modules go on the bus
// before start().
struct OnProxy : realport::OnPty {
    explicit OnProxy(int chunkMs) : OnPty(sim::HandOver::chunks(chunkMs), /*bridge=*/true) {}

    sim::Module& add(const QString& model, bool checksum) { return OnPty::add({model, 1, 9600, checksum, 0}); }
    bool start()
    {
        QString error;
        const bool ok = OnPty::start(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
};

// Where another device's frame goes: right before the module's reply, or
// right after it.
enum class Side { Before, After };

QString where(int chunkMs, bool checksum, Side side)
{
    return QString("chunks of %1 ms, checksum %2, another device's frame %3 the reply")
        .arg(chunkMs)
        .arg(checksum ? "on" : "off", side == Side::Before ? "right before" : "right after");
}

// Another device's frame `text` beside every reply of `m` to `command` from
// its second on (the first answers clean, so that the outputs are known).
void foreignBeside(sim::Module& m, const QString& command, const QString& text, Side side, bool checksum)
{
    if (side == Side::Before) {
        sim::ReplyFault f = sim::ReplyFault::foreignFirst(command, text, 0);
        f.after = 1;
        m.addReplyFault(f);
        return;
    }
    auto asks = std::make_shared<int>(0);
    const QByteArray foreign = sim::frameOf(text, checksum);
    m.setGarbleWith([&m, command, foreign, asks](const QByteArray& own) -> QByteArray {
        const bool ours = !m.handled().isEmpty() && m.handled().last() == command;
        return ours && ++*asks > 1 ? own + foreign : own;
    });
}

// ---------------------------------------------------------------------------
// The output modules' state: another module's "!02" beside the state reply;
// a click on DO3 in the fourth pass.  The lamps show the module's own
// outputs (0x44), those with DO3 on once written, or none; the click
// writes the module's outputs with DO3 on, or nothing while they are not
// known.

void checkState(const QString& model, int chunkMs, bool checksum, Side side)
{
    SCOPED_TRACE((model + ", " + where(chunkMs, checksum, side)).toStdString());
    OnProxy line(chunkMs);
    auto& m = dynamic_cast<sim::DigitalModule&>(line.add(model, checksum));
    m.setOutputState(0x44);
    foreignBeside(m, "$016", "!02", side, checksum);
    ASSERT_TRUE(line.start());
    Bench& b = *line.bench;
    ASSERT_TRUE(b.open(m));
    const int count = model == "6468" ? 8 : 7;
    const QStringList lamps = names("imgDOled", count);
    const QStringList allowed{bits(0x44, count), bits(0x4C, count), bits(0, count)};
    Wrong wrong;
    b.look = [&](const char* when) {
        const QString l = realport::lampsOf(*b.dlg, lamps);
        if (!allowed.contains(l))
            wrong.note(QString("the lamps showed %1 (%2)").arg(l, when));
    };
    bool clicked = false;
    realport::clickInPass(b, 4, "imgDOled(3)", 3, clicked);
    b.runLoop({"cmdDILOOPstop", "$016", 40, true});
    const QStringList writes = realport::sentStartingWith(b, "@01");
    const QStringList told = realport::titledTexts(b.boxes);
    line.finish();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module holds "
                                      << bits(0x44, count).toStdString();
    EXPECT_TRUE(writes.isEmpty() || writes == QStringList{"@014C"}) << showList(writes).toStdString();
    EXPECT_TRUE(m.outputState() == 0x44 || m.outputState() == 0x4C) << m.outputState();
    for (const QString& t : told)
        EXPECT_FALSE(t.contains("success", Qt::CaseInsensitive)) << t.toStdString();
}

TEST(ProxyLineFrames, AnotherDevicesFrameBesideTheStateLightsNoLampAndStartsNoWrite)
{
    for (const QString model : {"6466", "6468"})
        for (const int chunkMs : kChunksMs)
            for (const bool checksum : {false, true})
                for (const Side side : {Side::Before, Side::After})
                    checkState(model, chunkMs, checksum, side);
}

// ---------------------------------------------------------------------------
// The 6412's output and input state ("!0100100": DO0 on, input off) with
// another module's "!0100200" (which would light DO1) beside it; a click on
// DO0 in the fourth pass writes the module's outputs with DO0 off, or
// nothing while they are not known.

void checkAlarmState(int chunkMs, bool checksum, Side side)
{
    SCOPED_TRACE(("6412, " + where(chunkMs, checksum, side)).toStdString());
    OnProxy line(chunkMs);
    auto& m = dynamic_cast<sim::AlarmModule&>(line.add("6412", checksum));
    m.setReading(2.5);
    m.setInput(false);
    m.setOutputs(0x01);
    foreignBeside(m, "@01DI", "!0100200", side, checksum);
    ASSERT_TRUE(line.start());
    Bench& b = *line.bench;
    ASSERT_TRUE(b.open(m));
    auto* tabs = dlgtest::child<QTabWidget>(*b.dlg, "SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(dlgtest::find(*b.dlg, "tabDigitalIO"));
    Wrong wrong;
    b.look = [&](const char* when) {
        const QString l = realport::lampsOf(*b.dlg, {"imgDO0", "imgDO1"});
        if (l != "10" && l != "00")
            wrong.note(QString("DO0, DO1 showed %1 (%2)").arg(l, when));
    };
    bool clicked = false;
    realport::clickInPass(b, 4, "imgDO0", 3, clicked);
    b.runLoop({"cmdAILOOPstop", "#01", 40});
    const QStringList writes = realport::sentStartingWith(b, "@01DO");
    line.finish();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module's outputs: 10";
    EXPECT_TRUE(writes.isEmpty() || writes == QStringList{"@01DO00"}) << showList(writes).toStdString();
}

TEST(ProxyLineFrames, AnotherDevicesFrameBesideTheAlarmStateLightsNoLampAndStartsNoWrite)
{
    for (const int chunkMs : kChunksMs)
        for (const bool checksum : {false, true})
            for (const Side side : {Side::Before, Side::After})
                checkAlarmState(chunkMs, checksum, side);
}

// ---------------------------------------------------------------------------
// The 6417's readings: channel k reads (k + 1) * 1.111 V; another module's
// reading (">+07.000") beside channel 1's.  A box shows its own channel's
// reading or none, in every pass.

void checkReadings(int chunkMs, bool checksum, Side side)
{
    SCOPED_TRACE(("6417, " + where(chunkMs, checksum, side)).toStdString());
    OnProxy line(chunkMs);
    auto& m = dynamic_cast<sim::AnalogModule&>(line.add("6417", checksum));
    for (int k = 0; k < m.channels(); ++k)
        m.setReading(k, (k + 1) * 1.111);
    foreignBeside(m, "#011", ">+07.000", side, checksum);
    ASSERT_TRUE(line.start());
    Bench& b = *line.bench;
    ASSERT_TRUE(b.open(m));
    Wrong wrong;
    b.look = [&](const char* when) {
        static const QRegularExpression reading("[+-][0-9]");
        for (int k = 0; k < 8; ++k) {
            const QString box = dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k));
            const QString own = QString::asprintf("%+07.3f", (k + 1) * 1.111);
            if (box.contains(reading) && !box.startsWith(own))
                wrong.note(QString("AI(%1) showed %2 (its own: %3; %4)").arg(k).arg(box, own, when));
        }
    };
    b.runLoop({"cmdAILOOPstop", "#010", 5});
    line.finish();
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString();
}

TEST(ProxyLineFrames, AnotherDevicesReadingBesideAChannelsIsNeverShown)
{
    for (const int chunkMs : kChunksMs)
        for (const bool checksum : {false, true})
            for (const Side side : {Side::Before, Side::After})
                checkReadings(chunkMs, checksum, side);
}

// ---------------------------------------------------------------------------
// The search across a change of rate: a 6417 at 9600 answers every command
// late (0.85 or 0.95 of the time-out), so that its reply to the last
// command at 9600 may be handed over only after the search moved on to
// 19200; a 6450 at 19200 at the same address answers at once.  No row
// lists a module at a rate it is not at, and the 6450 is listed at both
// stop bits by its own name.

struct ProxySearch {
    explicit ProxySearch(int chunkMs) { simtest::pace(pty.bus(), sim::HandOver::chunks(chunkMs)); }
    ~ProxySearch()
    {
        window.reset();
        if (host)
            host->port().close();
        zr::SetPortSettingsFolder(QString());
        stop = true;
        pty.join();
    }
    ProxySearch(const ProxySearch&) = delete;
    ProxySearch& operator=(const ProxySearch&) = delete;

    void start(int t, const QList<int>& rates)
    {
        QString error;
        ASSERT_TRUE(pty.start(&error)) << error.toStdString();
        // A link of the user's own, in a folder where nothing tells what it leads to.
        sysfs.devLink("COM1", QFileInfo(QDir(pty.dir()).filePath("COM1")).symLinkTarget());
        const QString folder = sysfs.devDir();
        host = std::make_unique<zr::Host>(std::make_unique<zr::DevicePort>(folder, sysfs.sys()));
        simtest::SimHost s;
        s.useSettings(t, false, rates);
        s.host.settings.lblStopbit = {"1", "1"};
        ASSERT_TRUE(zr::WritePortSettings(QDir(folder).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
        window = std::make_unique<zr::main>(*host);
        window->setProgramFolder(folder);
        window->show();
        window->activate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }
    void search()
    {
        window->findChild<QLineEdit*>("txtStartAddress")->setText("1");
        window->findChild<QLineEdit*>("txtEndAddress")->setText("1");
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    }
    QList<QStringList> rows() { return mwtest::listedRows(host->rows()); }

    std::atomic<bool> stop{false};
    ptytest::HangingPty pty{"", stop, nullptr};
    systest::FakeSysfs sysfs;
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder messages;
    std::unique_ptr<zr::main> window;
};

TEST(ProxyLineSearch, AReplyHandedOverAfterTheRateChangedListsNoModuleAtARateItIsNotAt)
{
    using mwtest::listedRow;
    const QList<QStringList> mustList = {listedRow(1, "6450", 19200, "n,8,1"), listedRow(1, "6450", 19200, "n,8,2")};
    const QList<QStringList> mayList =
        mustList + QList<QStringList>{listedRow(1, "6417", 9600, "n,8,1"), listedRow(1, "6417", 9600, "n,8,2")};
    for (const int chunkMs : {4, 16}) {
        for (const int t : {100, 200}) {
            for (const double late : {0.85, 0.95}) {
                SCOPED_TRACE(QString("chunks of %1 ms, T %2 ms, the 6417 answering at %3 T")
                                 .arg(chunkMs)
                                 .arg(t)
                                 .arg(late)
                                 .toStdString());
                ProxySearch s(chunkMs);
                s.pty.bus().add("6417", 1, 9600).setLateReply(int(late * t));
                s.pty.bus().add("6450", 1, 19200);
                s.start(t, {9600, 19200});
                s.search();

                mwtest::expectListed(s.rows(), mayList, mustList);
                EXPECT_TRUE(s.messages.boxes.empty()) << s.messages.texts().join('\n').toStdString();
            }
        }
    }
}

}  // namespace proxyline

// The search from the main window: the frames it sends, the rows it writes,
// its buttons and its ends.  Where modules answer, the bus runs on its manual
// clock, moved on by every wait of the program: a reply counts as in time by
// the search's clock, and the program's own work in a window (a click
// handled, a first paint) must not make it late on a busy machine.
#include "catalogue/Catalogue.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "platform/Modal.h"
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

using mwtest::MainWindowSim;

namespace {

// Builds an entry in the form the port's transcript uses: the line settings, a bar, then the frame
// as sent. The tests compare whole entries, so a frame sent at the wrong rate or format fails as a
// wrong text does.
QString line(const QString& frame, const QString& settings = "9600,n,8,1") { return settings + "|" + frame; }
QString plain(const QString& text) { return line(text + "\r"); }
// The checksum is added before the carriage return, so the terminator is not part of the sum.
QString summedText(const QString& text) { return line(zr::AddChecksum(text) + "\r"); }
QString modbus4630(int address)
{
    // The address in hex and 463000 are joined as text and decoded together, so the CRC is taken
    // over the raw bytes, address included. The frame is binary, hence transcriptEntry() for its
    // text form instead of line().
    return sim::SimulatedPort::transcriptEntry("9600,n,8,1", zr::withCrc(QByteArray::fromHex(
                                                                 zr::hexAddress(address).toLatin1() + "463000")));
}

// What buttonState() returns when no search runs. The order of the items must stay that of
// buttonState().
const QStringList kIdle = {"Start search", "enabled", "stop disabled", "grid enabled"};

QStringList buttonState(MainWindowSim& w)
{
    return {w.find<QPushButton>("cmdStart")->text(),
            w.find<QPushButton>("cmdStart")->isEnabled() ? "enabled" : "disabled",
            w.find<QPushButton>("cmdSTOP")->isEnabled() ? "stop enabled" : "stop disabled",
            w.find<QTableView>("data")->isEnabled() ? "grid enabled" : "grid disabled"};
}

// Runs `action` once, from the search's first wait after the first frame went out.
void onFirstFrame(MainWindowSim& w, std::function<void()> action)
{
    // The window owns the timer, so one that never sees a frame goes with the window. Call this
    // before w.search(), which returns only when the search has ended; the action therefore runs
    // inside one of its waits.
    auto* timer = new QTimer(w.window.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [&w, timer, action] {
        // Nothing has been sent yet: leave the timer running and look again at the next turn of
        // the event loop.
        if (w.sim.port().transcript().isEmpty())
            return;
        // Stopped before the action runs: an action that opens a dialog or otherwise processes
        // events would let the timer fire again and run the action twice. deleteLater() because
        // the timer is still inside its own signal here.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

}  // namespace

TEST(Search, PlainSearchListsTheModulesThatAnswerForTheirAddress)
{
    MainWindowSim w;
    // Declared after w because it uses w's bus; it is therefore destroyed before the bus is.
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6417", 0).setWrongAddress(true);  // answers as 01: not listed
    w.sim.add("6417", 1);
    // A name of eight characters that is no known model: the row shows its first six, ABCDEF, and
    // "Unknow" as the description.
    w.sim.add("6417", 2).setName("ABCDEFGH");
    w.sim.add("6411P", 3);
    w.sim.add("6417", 4);                         // beyond End
    w.useSettings(20);

    w.search("0", "3");

    // Both commands go out for each address, even for 00, whose module replies under another
    // address and gets no row.
    QStringList expected;
    for (const char* aa : {"00", "01", "02", "03"})
        expected << plain(QString("$%1M").arg(aa)) << plain(QString("$%1P").arg(aa));
    EXPECT_EQ(w.transcript(), expected);
    EXPECT_EQ(w.row(1), QStringList({"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1",
                                     zr::ModelDescription("!016417")}));
    // Guards the comparison above, which would also hold if the lookup gave an empty description
    // on both sides.
    EXPECT_FALSE(w.row(1)[6].isEmpty());
    EXPECT_EQ(w.row(2), QStringList({"2[2]", "ABCDEF", "ASCII", "9600", "Disable", "n,8,1", "Unknow"}));
    EXPECT_EQ(w.row(3)[0], "3[3]");
    EXPECT_EQ(w.row(3)[1], "6411P");
    EXPECT_EQ(w.row(4), QStringList(7, QString()));
    EXPECT_EQ(w.window->rowBuffer(), 3);
    // The progress labels keep the last address and settings probed, not those of the last module
    // found.
    EXPECT_EQ(QStringList({w.text("lblNO(0)"), w.text("lblNO(1)"), w.text("lblBaudrate"),
                           w.text("lblDataformatnow"), w.text("lblChecksum")}),
              QStringList({"3", "hex 3", "9600", "n,8,1", "Disable"}));
    EXPECT_EQ(buttonState(w), kIdle);
    EXPECT_TRUE(w.sim.port().isOpen());
    EXPECT_FALSE(w.sim.host.searchRunning);
    EXPECT_TRUE(w.messages.boxes.empty());
}

TEST(Search, EveryEnabledCombinationInOrderOneRowPerAnswer)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6417", 1);  // 9600, parity n: hears n,8,1 and n,8,2
    w.sim.useSettings(20, false, {9600, 19200});
    zr::PortSettings s = w.sim.host.settings;
    // Two parities and two stop bits are switched on. With the two rates that makes 2 x 2 x 2 = 8
    // combinations, and 16 frames for the single address.
    s.lblParity = {"1", "1", "0"};
    s.lblStopbit = {"1", "1"};
    w.writeComset(s);
    w.window->activate();

    w.search("1", "1");

    // The nesting is the order under test: the rate changes slowest, then parity, then stop bits,
    // and both commands are sent before the format changes.
    QStringList expected;
    for (const char* rate : {"9600", "19200"})
        for (const char* format : {"n,8,1", "n,8,2", "e,8,1", "e,8,2"})
            for (const char* cmd : {"$01M\r", "$01P\r"})
                expected << line(cmd, QString("%1,%2").arg(rate, format));
    EXPECT_EQ(w.transcript(), expected);
    EXPECT_EQ(w.row(1).mid(3, 3), QStringList({"9600", "Disable", "n,8,1"}));
    // The same module answers again with two stop bits and gets a second row; answers from one
    // address are not merged.
    EXPECT_EQ(w.row(2).mid(3, 3), QStringList({"9600", "Disable", "n,8,2"}));
    EXPECT_EQ(w.row(3)[0], QString());
    EXPECT_EQ(w.window->rowBuffer(), 2);
}

TEST(Search, ChecksumPassAndModbusFrames)
{
    // On the bus's own clock, so that the Modbus panel sees the echo of its
    // frame; a time-out of 200 ms keeps every reply in time on a busy
    // machine.
    MainWindowSim w;
    w.sim.add("6417", 0);
    w.sim.add("6417M", 1, 9600, true, 1);  // Modbus protocol, checksum on
    w.useSettings(200, true, {9600}, true);

    w.search("0", "1");

    // For each address the Modbus frame goes first, then the checksum pass, then the plain pass.
    // The ~ frame follows the pass in which the module answered and takes its form: plain for 00,
    // with checksum for 01.
    EXPECT_EQ(w.transcript(), QStringList({
                                  modbus4630(0), summedText("$00M"), summedText("$00P"), plain("$00M"), plain("$00P"),
                                  plain("~002X041"),
                                  modbus4630(1), summedText("$01M"), summedText("$01P"), summedText("~012X041"),
                                  plain("$01M"), plain("$01P"),
                              }));
    EXPECT_EQ(w.row(1), QStringList({"0[0]", "6417", "ASCII", "9600", "Disable", "n,8,1",
                                     zr::ModelDescription("!006417")}));
    EXPECT_EQ(w.row(2), QStringList({"1[1]", "6417M", "Modbus", "9600", "Enable", "n,8,1",
                                     zr::ModelDescription("!016417M")}));
    EXPECT_EQ(w.window->rowBuffer(), 2);
    // The Modbus frames are binary, yet the port must end in text mode.
    EXPECT_EQ(w.sim.port().inputMode(), zr::InputMode::Text);
    EXPECT_EQ(w.find<QLineEdit>("ok")->text(), "1");     // the Modbus module echoed its frame
    EXPECT_EQ(w.find<QLineEdit>("Error")->text(), "1");  // nobody answered the frame to 00
}

TEST(Search, StopEndsTheSearchAfterTheRunningProbe)
{
    // The button and the menu entry must behave alike, so each gets a fresh window and the same
    // checks.
    for (const char* how : {"cmdSTOP", "mnuScanStop"}) {
        MainWindowSim w;
        simtest::WaitsMoveTheBus clock(w.sim.bus);
        w.sim.add("6417", 0);
        w.useSettings(20);
        QStringList stopping;
        onFirstFrame(w, [&] {
            if (QString(how) == "cmdSTOP")
                w.click("cmdSTOP");
            else
                w.action("mnuScanStop")->trigger();
            // Taken inside the search's wait: Stop search is already disabled, but Start search
            // and the grid are not yet enabled again.
            stopping = buttonState(w);
        });

        w.search("0", "255");

        EXPECT_EQ(stopping, QStringList({"Start search", "disabled", "stop disabled", "grid disabled"})) << how;
        // The probe still sends ReadProtocol and writes the row it found.
        EXPECT_EQ(w.transcript(), QStringList({plain("$00M"), plain("$00P")})) << how;
        EXPECT_EQ(w.row(1)[0], "0[0]");
        EXPECT_EQ(w.window->rowBuffer(), 1);
        EXPECT_EQ(buttonState(w), kIdle);
    }
}

TEST(Search, AddressChecksRefuseTheSearch)
{
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    };
    // The third case breaks both rules, since 300 is over 255 and also greater than 5; it fixes
    // that the limit is checked before the order.
    const Case cases[] = {
        {"256", "300", "The Start/End adress can't over 255"},
        {"0", "256", "The Start/End adress can't over 255"},
        {"300", "5", "The Start/End adress can't over 255"},
        {"10", "5", "The Start address must less then End adress!"},
    };
    for (const Case& c : cases) {
        MainWindowSim w;
        w.useSettings(20);
        // An old row that must be gone afterwards: even a refused search empties the grid, while
        // the headings in row 0 stay.
        w.sim.host.rows().setCell(1, 0, "old");
        w.search(c.start, c.end);
        ASSERT_EQ(w.messages.boxes.size(), 1u) << c.start << ".." << c.end;
        EXPECT_EQ(w.messages.boxes[0].text, c.message);
        EXPECT_EQ(w.messages.boxes[0].title, QString());
        EXPECT_EQ(w.messages.boxes[0].icon, zr::Icon::None);
        EXPECT_TRUE(w.transcript().isEmpty());
        EXPECT_EQ(w.row(1)[0], QString());
        EXPECT_EQ(w.row(0)[0], "Address");
        EXPECT_EQ(buttonState(w), kIdle);
    }
}

TEST(Search, RangeIsFixedAtTheStartAndKeptWithin0To255)
{
    struct Case {
        const char* start;
        const char* end;
        QStringList probed;
    };
    // Start and End are read as numbers, rounded and kept in range: -3 becomes 0, text without a
    // number counts as 0, 1.6 and 2.4 both become 2 and give one probe, and 255x is read as 255.
    const Case cases[] = {
        {"-3", "1", {"00", "01"}},
        {"abc", "0", {"00"}},
        {"1.6", "2.4", {"02"}},
        {"254", "255x", {"FE", "FF"}},
    };
    for (const Case& c : cases) {
        MainWindowSim w;
        w.useSettings(0);
        w.search(c.start, c.end);
        QStringList expected;
        for (const QString& aa : c.probed)
            expected << plain("$" + aa + "M") << plain("$" + aa + "P");
        EXPECT_EQ(w.transcript(), expected) << c.start << ".." << c.end;
    }

    // What is typed into End meanwhile does not move the range.
    MainWindowSim w;
    w.useSettings(0);
    // If End were read again, the search would finish after address 0 with 2 frames; the fixed
    // range gives 3 addresses x 2 = 6.
    onFirstFrame(w, [&] { w.find<QLineEdit>("txtEndAddress")->setText("0"); });
    w.search("0", "2");
    EXPECT_EQ(w.transcript().size(), 6);
    EXPECT_EQ(w.text("lblNO(0)"), "2");
}

TEST(Search, FullGridEndsTheSearchWith255Rows)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    // The time-out below is 0, so a reply must come without delay to count.
    w.sim.bus.setReplyDelayMs(0);
    // 128 modules x 2 formats give 256 answers for 255 rows. Addresses 0 to 126 fill 254, 127
    // takes row 255 with n,8,1, and its answer with n,8,2 finds no room and ends the search.
    for (int a = 0; a < 128; ++a)
        w.sim.add("6417", a);
    w.sim.useSettings(0);
    zr::PortSettings s = w.sim.host.settings;
    s.lblStopbit = {"1", "1"};  // each module answers twice per address
    w.writeComset(s);
    w.window->activate();

    w.search("0", "255");

    ASSERT_EQ(w.messages.boxes.size(), 1u);
    EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
    EXPECT_EQ(w.messages.boxes[0].icon, zr::Icon::Warning);
    EXPECT_EQ(w.row(255)[0], "127[7F]");
    EXPECT_EQ(w.row(255)[5], "n,8,1");
    EXPECT_EQ(w.window->rowBuffer(), 255);
    EXPECT_EQ(w.transcript().last(), line("$7FP\r", "9600,n,8,2"));
    EXPECT_EQ(buttonState(w), kIdle);
}

TEST(Search, FailuresAreReportedAndEndTheSearch)
{
    // The port vanishes during the search: the rows found stay.
    {
        MainWindowSim w;
        simtest::WaitsMoveTheBus clock(w.sim.bus);
        w.sim.add("6417", 0);
        w.useSettings(20);
        auto* timer = new QTimer(w.window.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [&w, timer] {
            // The third frame is the first to address 01, so the row of 00 is already written when
            // the port goes.
            if (w.sim.port().transcript().size() >= 3) {
                timer->stop();
                w.sim.port().setVanished(true);
            }
        });
        timer->start();
        w.search("0", "255");
        ASSERT_EQ(w.messages.boxes.size(), 1u);
        EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
        EXPECT_EQ(w.row(1)[0], "0[0]");
        EXPECT_EQ(w.window->rowBuffer(), 1);
        EXPECT_EQ(buttonState(w), kIdle);
    }
}

TEST(Search, WhileSearchingRowClicksAndComPortAreRefusedOtherMenusAct)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6417", 1);
    w.useSettings(20);
    // A marker: the refused row click must leave the selection as it was.
    w.sim.host.selected.tosetupname = "kept";
    QStringList dialogs;
    bool portOpenAfterAbout = false;
    bool portOpenAfterActivation = false;
    // Notes each dialog's class and closes it at once, since an open modal dialog would hold up
    // the test.
    zr::ScopedModalHook hook([&](QDialog& d) {
        dialogs << d.metaObject()->className();
        d.close();
    });
    onFirstFrame(w, [&] {
        w.clickCell(1, 0);
        w.action("mnuCOMport")->trigger();
        w.action("mnuHelpAbout")->trigger();  // its activation leaves the port open
        portOpenAfterAbout = w.sim.port().isOpen();
        w.window->activate();  // as on a return from a modeless window: no reopen flag
        portOpenAfterActivation = w.sim.port().isOpen();
    });

    w.search("0", "1");

    // One box for the row click and one for the COM port entry; About opens its dialog instead.
    ASSERT_EQ(w.messages.boxes.size(), 2u);
    for (const zr::MessageBoxRecord& box : w.messages.boxes) {
        EXPECT_EQ(box.text, "Sorry! Please stop search first!  ");
        EXPECT_EQ(box.title, "Error message!");
        EXPECT_EQ(box.icon, zr::Icon::Warning);
    }
    EXPECT_EQ(w.sim.host.selected.tosetupname, "kept");
    EXPECT_EQ(dialogs, QStringList{"zr::about"});
    EXPECT_TRUE(portOpenAfterAbout);
    EXPECT_TRUE(portOpenAfterActivation);
    EXPECT_EQ(w.transcript(), QStringList({plain("$00M"), plain("$00P"), plain("$01M"), plain("$01P")}));
    EXPECT_EQ(w.row(1)[0], "1[1]");
}

TEST(Search, ExitStopsTheSearchWhereItStands)
{
    MainWindowSim w;
    w.sim.add("6417", 0);
    w.useSettings(20);
    onFirstFrame(w, [&] { w.action("mnuExit")->trigger(); });

    w.search("0", "255");

    EXPECT_TRUE(w.window->ended());
    // Unlike Stop search, which lets the probe finish, Exit drops it: no $00P follows and module
    // 00 gets no row.
    EXPECT_EQ(w.transcript(), QStringList{plain("$00M")});  // nothing more is sent
    EXPECT_EQ(w.row(1)[0], QString());
    EXPECT_FALSE(w.sim.host.searchRunning);
    EXPECT_TRUE(w.messages.boxes.empty());
}

TEST(Search, SettingsWrittenElsewhereAreReadByTheirLeadingNumbers)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6417", 1);
    w.useSettings(20);
    w.writeComsetItem(1, " 1 ");
    w.writeComsetItem(2, "20ms");
    w.writeComsetItem(8, "x");  // the flag of 19200: no number, so clear
    w.writeComsetItem(7, "1 ");  // the flag of 9600
    // Closed so that the activation has to open the port again from the texts just written.
    w.sim.port().close();
    w.window->activate();
    ASSERT_TRUE(w.messages.boxes.empty());
    EXPECT_EQ(w.sim.port().portNumber(), 1);

    w.search("0", "1");
    // All four frames are at 9600: "1 " counts as set, and "x" adds no pass at 19200.
    EXPECT_EQ(w.transcript(), QStringList({plain("$00M"), plain("$00P"), plain("$01M"), plain("$01P")}));
    EXPECT_EQ(w.row(1)[0], "1[1]");
    EXPECT_TRUE(w.messages.boxes.empty());
    EXPECT_EQ(buttonState(w), kIdle);
}

TEST(Search, StartSearchIsEnabledOnlyWhenASearchCanStartAgain)
{
    MainWindowSim w;
    simtest::WaitsMoveTheBus clock(w.sim.bus);
    w.sim.add("6417", 0);
    w.useSettings(20);
    auto* start = w.find<QPushButton>("cmdStart");
    auto* stop = w.find<QPushButton>("cmdSTOP");
    // Samples the buttons while the end steps run (Stop search already disabled).
    bool returned = false;
    int samples = 0;
    int enabledDuringEndSteps = 0;
    // Declared after the variables its lambda refers to, so it is destroyed first and cannot fire
    // on dead ones.
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Skips the times when Stop search says nothing about the end steps: before the first
        // frame, while probing, and after the search has returned.
        if (returned || stop->isEnabled() || w.transcript().isEmpty())
            return;
        ++samples;
        if (start->isEnabled())
            ++enabledDuringEndSteps;
    });
    sampler.start();
    w.search("0", "0");
    returned = true;
    // Without a sample the next check would pass having seen nothing.
    EXPECT_GT(samples, 0);
    EXPECT_EQ(enabledDuringEndSteps, 0);
    EXPECT_EQ(buttonState(w), kIdle);

    // Once enabled, a click starts the next search.
    w.sim.port().clearTranscript();
    w.click("cmdStart");
    EXPECT_EQ(w.transcript(), QStringList({plain("$00M"), plain("$00P")}));
}

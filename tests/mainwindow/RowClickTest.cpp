#include "help/ApplicationNote.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "mainwindow/DialogFactory.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using mwtest::MainWindowSim;
using zr::DialogKind;

namespace {

// What the row click left when its dialog came up.
struct Opened {
    QString className;
    QString kind;
    QStringList transcript;
    QString settings;
    zr::InputMode mode = zr::InputMode::Binary;
};

struct RowClick {
    MainWindowSim w;
    std::vector<Opened> opened;

    RowClick() { w.useSettings(20); }

    void setRow(int row, const QStringList& cells)
    {
        for (int c = 0; c < cells.size(); ++c)
            w.sim.host.rows().setCell(row, c, cells[c]);
    }
    void click(int row, int col)
    {
        zr::ScopedModalHook hook([this](QDialog& d) {
            // The dialog reads the module only once events are processed:
            // what went out so far is the click's own.
            opened.push_back({d.metaObject()->className(), d.property("dialogKind").toString(),
                              w.sim.port().transcript(), w.sim.port().settings(), w.sim.port().inputMode()});
            d.close();
        });
        w.clickCell(row, col);
    }
};

QString classOf(DialogKind kind)
{
    simtest::SimHost s;
    return zr::makeDialog(kind, s.host, nullptr)->metaObject()->className();
}

}  // namespace

TEST(RowClick, OpensTheDialogOfTheModel)
{
    struct Case {
        const char* what;
        QStringList row;
        std::function<void(simtest::SimHost&)> bus;
        QStringList frames;  // sent by the click before the dialog
        QString settings;    // port settings when the dialog opens
        DialogKind kind;
    };
    const QString code = "9600,n,8,1|$05IM\r";
    const Case cases[] = {
        {"plain row", {"1[1]", "6417", "ASCII", "9600", "Disable", "e,8,2", "d"},
         [](simtest::SimHost& s) { s.add("6417", 1); }, {}, "9600,n,8,1", DialogKind::AIOsetup},
        {"Modbus row at 19200", {"10[A]", "6417M", "Modbus", "19200", "Enable", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6417M", 10, 19200, true, 1); },
         {sim::SimulatedPort::transcriptEntry("19200,n,8,1", zr::withCrc(QByteArray::fromHex("0A463000")))},
         "19200,n,8,1", DialogKind::ZR6417setup},
        {"6418 plain, code 8018", {"5[5]", "6418", "ASCII", "9600", "Disable", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6418", 5); }, {code}, "9600,n,8,1", DialogKind::ZR6418setup},
        {"6418 with checksum, code 8018", {"5[5]", "6418", "ASCII", "9600", "Enable", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6418", 5, 9600, true); },
         {"9600,n,8,1|" + zr::AddChecksum("$05IM") + "\r"}, "9600,n,8,1", DialogKind::ZR6418setup},
        {"6419M, another code", {"5[5]", "6419M", "ASCII", "9600", "Disable", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6419M", 5).setCompanyCode("0000"); }, {code}, "9600,n,8,1",
         DialogKind::AIOsetup},
        {"6418, no answer", {"5[5]", "6418", "ASCII", "9600", "Disable", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6418", 5).setNoReply(true); }, {code}, "9600,n,8,1",
         DialogKind::AIOsetup},
        {"6418, checksum neither", {"5[5]", "6418", "ASCII", "4800", "?", "n,8,1", "d"},
         [](simtest::SimHost& s) { s.add("6418", 5); }, {}, "4800,n,8,1", DialogKind::AIOsetup},
        {"unknown rate keeps the settings", {"6[6]", "6411P", "ASCII", "300", "Disable", "n,8,1", "d"},
         [](simtest::SimHost&) {}, {}, "2400,e,8,1", DialogKind::Basicset},
    };
    for (const Case& c : cases) {
        RowClick t;
        c.bus(t.w.sim);
        t.setRow(3, c.row);
        t.w.sim.port().setSettings("2400,e,8,1");
        t.click(3, 1);
        ASSERT_EQ(t.opened.size(), 1u) << c.what;
        const Opened& o = t.opened[0];
        EXPECT_EQ(o.kind, zr::dialogClassName(c.kind)) << c.what;
        EXPECT_EQ(o.className, classOf(c.kind)) << c.what;
        EXPECT_EQ(o.transcript, c.frames) << c.what;
        EXPECT_EQ(o.settings, c.settings) << c.what;
        EXPECT_EQ(o.mode, zr::InputMode::Text) << c.what;
        const zr::SelectedModule& s = t.w.sim.host.selected;
        EXPECT_EQ(QStringList({s.tosetupID, s.tosetupname, s.tosetupProtocol, s.tosetupbaudrate,
                               s.tosetupchecksum, s.tosetupdataformat, s.lblRow}),
                  c.row.mid(0, 6) + QStringList{"3"})
            << c.what;
        // The activation after the dialog closes the port: a row click sets no reopen flag.
        EXPECT_FALSE(t.w.sim.port().isOpen()) << c.what;
        EXPECT_TRUE(t.w.messages.boxes.empty()) << c.what;
    }
}

// The row click's company-code probe waits for a module that does not
// answer as a dialog's own exchanges wait: the main window's timers never
// stand still for more than a quarter second of the line's time (a slice of
// the wait more at most), on the bus's manual clock moved by the program's
// own waits.
TEST(RowClick, TheCompanyCodeProbeLetsTheWindowsTimersRun)
{
    RowClick t;
    t.w.sim.add("6418", 5).setNoReply(true);
    t.setRow(3, {"5[5]", "6418", "ASCII", "9600", "Disable", "n,8,1", "d"});
    const simtest::WaitsMoveTheBus clock(t.w.sim.bus);
    const auto lineMs = [&t] { return t.w.sim.port().lineTimeMs(); };
    // The line's time at each tick of a timer of the window, and when the
    // probe's wait ended (the dialog shows).  The click's pause before the
    // probe moves the line's time as it begins: its ticks are at the time
    // the probe goes out.
    std::vector<std::int64_t> ticks;
    std::int64_t endedAt = -1;
    QTimer timer(t.w.window.get());
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (endedAt < 0)
            ticks.push_back(lineMs());
    });
    timer.start();
    {
        zr::ScopedModalHook hook([&](QDialog& d) {
            endedAt = lineMs();
            d.close();
        });
        t.w.clickCell(3, 1);
    }
    EXPECT_EQ(t.w.transcript(), QStringList{"9600,n,8,1|$05IM\r"});
    ASSERT_FALSE(ticks.empty());
    ASSERT_GE(endedAt, ticks.front() + 500) << "the probe's limit";
    std::int64_t still = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        still = std::max(still, ticks[i] - ticks[i - 1]);
    still = std::max(still, endedAt - ticks.back());
    EXPECT_LE(still, zr::WindowTimersMayWaitMs + 40) << "ms of line time the window's timers stood still";
}

TEST(RowClick, EmptyCellOpensNothing)
{
    RowClick t;
    t.setRow(2, {"10[A]", "6417M", "Modbus", "", "Enable", "n,8,1", ""});
    t.w.sim.port().setSettings("2400,e,8,1");
    t.click(2, 6);
    t.click(7, 0);  // an empty row
    EXPECT_TRUE(t.opened.empty());
    EXPECT_TRUE(t.w.transcript().isEmpty());
    EXPECT_EQ(t.w.sim.port().settings(), "2400,e,8,1");
    const zr::SelectedModule& s = t.w.sim.host.selected;
    EXPECT_EQ(QStringList({s.tosetupID, s.tosetupname, s.tosetupbaudrate, s.lblRow}),
              QStringList({"", "", "", "7"}));
    EXPECT_TRUE(t.w.sim.port().isOpen());  // opened by the click, no activation followed
    EXPECT_TRUE(t.w.messages.boxes.empty());
}

TEST(RowClick, AddressNotAsTheSearchWritesItOpensNothing)
{
    for (const char* address : {"10A", "10[B]", "10[0A]", "300[12C]"}) {
        RowClick t;
        t.setRow(1, {address, "6417", "Modbus", "9600", "Disable", "n,8,1", "d"});
        t.click(1, 1);
        EXPECT_TRUE(t.opened.empty()) << address;
        EXPECT_TRUE(t.w.transcript().isEmpty()) << address;
        ASSERT_EQ(t.w.messages.boxes.size(), 1u) << address;
        EXPECT_EQ(t.w.messages.boxes[0].text, "Can't find this module, please research again!");
        EXPECT_EQ(t.w.messages.boxes[0].title, "Note!");
        EXPECT_EQ(t.w.messages.boxes[0].icon, zr::Icon::Warning);
        EXPECT_EQ(t.w.sim.host.selected.tosetupID, address);
    }
}

TEST(RowClick, PortThatCannotOpenLeavesTheSelectionAsItWas)
{
    RowClick t;
    t.setRow(1, {"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1", "d"});
    t.w.sim.host.selected.tosetupname = "before";
    t.w.sim.port().setOpenFails(true);
    t.click(1, 1);
    EXPECT_TRUE(t.opened.empty());
    ASSERT_EQ(t.w.messages.boxes.size(), 1u);
    EXPECT_EQ(t.w.messages.boxes[0].title, "Note!");
    EXPECT_EQ(t.w.sim.host.selected.tosetupname, "before");
}

TEST(RowClick, ModbusModuleAtAnotherRateHearsTheSwitchFrame)
{
    // The search ended at 2400 baud; the module listens at 19200 in Modbus.
    RowClick t;
    sim::Module& m = t.w.sim.add("6417M", 10, 19200, false, 1);
    t.setRow(1, {"10[A]", "6417M", "Modbus", "19200", "Disable", "n,8,1", "d"});
    t.w.sim.port().setSettings("2400,n,8,1");
    bool asciiWhenOpened = false;
    {
        zr::ScopedModalHook hook([&](QDialog& d) {
            asciiWhenOpened = m.asciiOpen();
            d.close();
        });
        t.w.clickCell(1, 1);
    }
    EXPECT_TRUE(asciiWhenOpened);
    ASSERT_FALSE(t.w.transcript().isEmpty());
    EXPECT_EQ(t.w.transcript()[0],
              sim::SimulatedPort::transcriptEntry("19200,n,8,1", zr::withCrc(QByteArray::fromHex("0A463000"))));
}

TEST(RowClick, AnotherClickWhileADialogIsOpenOpensNothing)
{
    RowClick t;
    t.w.sim.add("6417", 1);
    t.setRow(1, {"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1", "d"});
    t.setRow(2, {"1[1]", "6411P", "ASCII", "9600", "Disable", "n,8,1", "d"});
    int shown = 0;
    {
        zr::ScopedModalHook hook([&](QDialog& d) {
            ++shown;
            t.w.clickCell(2, 1);  // the grid is reachable while a dialog's handler waits
            t.w.clickCell(1, 1);
            d.close();
        });
        t.w.clickCell(1, 1);
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(t.w.sim.host.selected.tosetupname, "6417");
    EXPECT_TRUE(t.w.messages.boxes.empty());
}

namespace {

zr::ApplicationNote* openNotesViewer(MainWindowSim& w)
{
    w.action("mnuHelpApplicationNote")->trigger();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<zr::ApplicationNote*>(top); n && n->isVisible())
            return n;
    return nullptr;
}

// Runs `steps` in order from the event processing of whatever waits next,
// each once the one before has taken effect (`ready`).
void duringNextWait(std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps)
{
    auto* timer = new QTimer;
    auto next = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, next, steps] {
        if (*next < steps.size() && steps[*next].first()) {
            steps[*next].second();
            ++*next;
        }
        if (*next == steps.size())
            timer->deleteLater();
    });
    timer->start(1);
}

}  // namespace

// The user comes back from the application notes viewer with a click on a
// 6418 row.  The activation that the return runs closes the port (the reopen
// flag was used up by the first return): it comes before the click's
// exchange, however late the desktop reports the switch, never inside it.
TEST(RowClick, ReturnFromTheNotesViewerActivatesBeforeTheClicksExchange)
{
    struct Case {
        const char* what;
        bool clickFromViewer;  // the viewer is the active window when the click comes
        std::function<void(zr::main&, zr::ApplicationNote&)> during;
    };
    auto active = [](QWidget& w) { return [&w] { return QGuiApplication::focusWindow() == w.windowHandle(); }; };
    const Case cases[] = {
        {"the switch reported inside the click's wait", true,
         [](zr::main& m, zr::ApplicationNote&) {
             duringNextWait({{[] { return true; }, [&m] { m.activateWindow(); }}});
         }},
        {"the viewer's Exit handled inside the click's wait", true,
         [](zr::main&, zr::ApplicationNote& n) {
             duringNextWait({{[] { return true; }, [&n] { n.close(); }}});
         }},
        {"to the viewer and back inside the click's wait", false,
         [active](zr::main& m, zr::ApplicationNote& n) {
             duringNextWait({{[] { return true; }, [&n] { n.activateWindow(); }},
                             {active(n), [&m] { m.activateWindow(); }}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowClick t;
        QPointer<zr::ApplicationNote> notes;
        [&] {
            zr::main& main = *t.w.window;
            t.w.sim.add("6418", 5);
            t.setRow(1, {"5[5]", "6418", "ASCII", "9600", "Disable", "n,8,1", "d"});
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            notes = openNotesViewer(t.w);
            ASSERT_TRUE(notes);
            ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
            main.activateWindow();  // the first return opens the port
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            ASSERT_TRUE(t.w.sim.port().isOpen());
            if (c.clickFromViewer) {
                notes->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
            }
            t.w.sim.port().clearTranscript();

            c.during(main, *notes);
            t.click(1, 1);

            ASSERT_EQ(t.opened.size(), 1u);
            EXPECT_EQ(t.opened[0].transcript, QStringList{"9600,n,8,1|$05IM\r"});
            EXPECT_EQ(t.opened[0].kind, zr::dialogClassName(DialogKind::ZR6418setup));
            EXPECT_TRUE(t.w.messages.boxes.empty());
            EXPECT_FALSE(t.w.sim.port().isOpen());  // the activation after the dialog
        }();
        if (notes)
            notes->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

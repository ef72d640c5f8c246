/*
 * Drives the main window through start(), activate(), its menus and its address boxes, then checks
 * the simulated port, the host settings and the recorded message boxes. Tests that need a
 * comset.ini write one into the fixture's folder first, because start() and activate() take the
 * port number from it. The host's reopen flag ties the activation and menu tests together: a menu
 * window sets it, and the next activation closes the port, opens it again only if the flag is set,
 * and clears the flag once that succeeds.
 */
#include "mainwindow/About.h"
#include "platform/Modal.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QUrl>

using mwtest::MainWindowSim;

namespace {

// Keeps the working folder of the test process.
struct KeepWorkingFolder {
    // Read at construction, so the object has to exist before start() moves the process to the
    // window's folder.
    QString saved = QDir::currentPath();
    // The working folder belongs to the whole process; without this, later tests would begin in
    // the folder of this one.
    ~KeepWorkingFolder() { QDir::setCurrent(saved); }
};

// Builds the settings on a throwaway host, so the window under test sees them only through the
// file written from them.
zr::PortSettings settingsWithCom(const QString& com)
{
    simtest::SimHost s;
    s.useSettings(600);
    zr::PortSettings p = s.host.settings;
    p.l1 = com;
    return p;
}

}  // namespace

TEST(MainWindowStart, WithoutComsetIniTheProgramEnds)
{
    // Declared before the window, so it is destroyed after it and the folder is put back last.
    KeepWorkingFolder keep;
    MainWindowSim w;
    // The signal is emitted inside start(), so the spy has to be connected beforehand.
    QSignalSpy ended(w.window.get(), &zr::main::programEnded);
    EXPECT_FALSE(w.window->start());
    // An ASSERT rather than an EXPECT, because the next lines index boxes[0] and would read past
    // the end of an empty list.
    ASSERT_EQ(w.messages.boxes.size(), 1u);
    EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
    EXPECT_EQ(w.messages.boxes[0].text, "File \"comset.ini\" is not found. Program terminates!");
    EXPECT_EQ(w.messages.boxes[0].icon, zr::Icon::Warning);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(w.window->ended());
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_FALSE(w.sim.port().isOpen());
}

TEST(MainWindowStart, ShowsSettingsFromComsetIniWithThePortClosed)
{
    KeepWorkingFolder keep;
    MainWindowSim w;
    w.writeComset(settingsWithCom("3"));
    EXPECT_TRUE(w.window->start());
    EXPECT_TRUE(w.messages.boxes.empty());
    EXPECT_TRUE(w.window->isVisible());
    // The process reports its folder with symbolic links resolved, so the expected path is made
    // canonical too; otherwise a linked temporary folder would fail the comparison.
    EXPECT_EQ(QDir::currentPath(), QDir(w.dir.path()).canonicalPath());
    EXPECT_EQ(w.text("lblCom"), "3");
    EXPECT_EQ(w.text("l3"), "600");
    EXPECT_EQ(w.sim.host.settings.l1, "3");
    EXPECT_EQ(w.sim.port().portNumber(), 3);
    // start() only chooses the port number; opening is left to an activation with the reopen flag
    // set.
    EXPECT_FALSE(w.sim.port().isOpen());
    EXPECT_EQ(w.row(0), QStringList({"Address", "Name", "Protocol", "Baudrate", "Checksum", "Data format",
                                     "Description"}));
    EXPECT_EQ(w.window->windowTitle(), "6400 Utility");
}

TEST(MainWindowActivation, ClosesThePortAndReopensOnlyWithTheFlag)
{
    struct Case {
        bool openBefore;
        bool flag;
        bool openAfter;
    };
    // The four pairs of port state and flag. The port ends up as the flag says, whatever it was
    // before.
    const Case cases[] = {
        {true, false, false},
        {false, false, false},
        {false, true, true},
        {true, true, true},
    };
    for (const Case& c : cases) {
        MainWindowSim w;
        w.writeComset(settingsWithCom("2"));
        // Line settings set by hand, so that an activation overwriting them would show below.
        w.sim.port().setSettings("19200,e,8,2");
        if (c.openBefore)
            w.sim.port().open();
        w.sim.host.reopen = c.flag;
        // Taken after the optional open, so the difference counts only what the activation opens.
        // It is what tells a port that was closed and reopened from one merely left open: with
        // both values true, the count must rise by one.
        const int opens = w.sim.port().openCount();

        EXPECT_TRUE(w.window->activate());
        EXPECT_EQ(w.sim.port().isOpen(), c.openAfter);
        EXPECT_EQ(w.sim.port().openCount(), opens + (c.flag ? 1 : 0));
        EXPECT_FALSE(w.sim.host.reopen);
        EXPECT_EQ(w.sim.port().portNumber(), 2);
        EXPECT_EQ(w.sim.port().settings(), "19200,e,8,2");  // line settings untouched
        EXPECT_TRUE(w.messages.boxes.empty());
    }
}

TEST(MainWindowActivation, FailedReopenIsReportedAndTriedAgain)
{
    MainWindowSim w;
    w.writeComset(settingsWithCom("1"));
    w.sim.host.reopen = true;
    w.sim.port().setOpenFails(true);

    w.window->activate();
    ASSERT_EQ(w.messages.boxes.size(), 1u);
    EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
    EXPECT_EQ(w.messages.boxes[0].icon, zr::Icon::Warning);
    EXPECT_FALSE(w.sim.port().isOpen());
    // A failed open keeps the flag, which is what makes the next activation try again.
    EXPECT_TRUE(w.sim.host.reopen);

    w.window->activate();
    EXPECT_EQ(w.messages.boxes.size(), 2u);
    EXPECT_TRUE(w.sim.host.reopen);

    // With the fault gone, the kept flag leads to an open without any new request, and the box
    // count stays at 2.
    w.sim.port().setOpenFails(false);
    w.window->activate();
    EXPECT_EQ(w.messages.boxes.size(), 2u);
    EXPECT_TRUE(w.sim.port().isOpen());
    EXPECT_FALSE(w.sim.host.reopen);
}

TEST(MainWindowActivation, FailuresLeaveWhatTheyCannotRead)
{
    // A COM number that is no number or that the port refuses: reported, port closed.
    for (const char* com : {"abc", "0", "17"}) {
        MainWindowSim w;
        w.writeComset(settingsWithCom("1"));
        // Spoils one item of an otherwise valid file, so the failure can only come from that item.
        w.writeComsetItem(1, com);
        // Opened first, so that the closing is seen to happen even though no new port can be
        // chosen.
        w.sim.port().open();
        w.sim.host.reopen = true;
        w.window->activate();
        ASSERT_EQ(w.messages.boxes.size(), 1u) << com;
        EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
        EXPECT_FALSE(w.sim.port().isOpen());
        EXPECT_EQ(w.sim.port().portNumber(), 0);  // no port chosen: nothing opens
        EXPECT_TRUE(w.sim.host.reopen);
        // The text from the file is taken into the settings even though the port could not use it.
        EXPECT_EQ(w.sim.host.settings.l1, com);
    }

    // A file of 17 items: reported, nothing else changes.
    MainWindowSim w;
    w.useSettings(20);
    w.sim.port().open();
    // Splitting at LF leaves the CR on each piece, so joining 17 pieces with LF and adding a last
    // one gives 17 whole CR LF lines.
    const QList<QByteArray> lines = zr::FormatPortSettings(settingsWithCom("5")).split('\n');
    const QByteArray bytes = lines.mid(0, 17).join('\n') + '\n';
    ASSERT_EQ(bytes.count("\r\n"), 17);
    QFile f(w.comsetPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes; the activation reads the file by itself.
    f.close();
    w.window->activate();
    ASSERT_EQ(w.messages.boxes.size(), 1u);
    EXPECT_EQ(w.messages.boxes[0].title, "Error!!");
    // The short file says "5" here, but the earlier value stays: nothing is taken from a file that
    // is incomplete.
    EXPECT_EQ(w.sim.host.settings.l1, "1");
    EXPECT_EQ(w.sim.host.settings.l3, "20");
    // Unlike the unusable COM numbers above, a short file does not even close the port.
    EXPECT_TRUE(w.sim.port().isOpen());
}

TEST(MainWindowMenus, WindowsOpenedFromMenusReopenThePort)
{
    MainWindowSim w;
    w.useSettings(20);
    struct Case {
        const char* action;
        const char* dialogClass;
    };
    const Case cases[] = {
        {"mnuHelpAbout", "zr::about"},
        {"mnuCOMport", "comset"},
        {"mnuTerminal", "Terminal"},
    };
    for (const Case& c : cases) {
        // No flag is set at this point, so this activation closes the port that the previous case
        // left open.
        w.window->activate();
        ASSERT_FALSE(w.sim.port().isOpen());
        QString seen;
        bool flagWhileOpen = false;
        {
            zr::ScopedModalHook hook([&](QDialog& d) {
                seen = d.metaObject()->className();
                // Has to be read while the dialog is up, since the activation after it closes uses
                // the flag up.
                flagWhileOpen = w.sim.host.reopen;
                d.close();
            });
            w.action(c.action)->trigger();
        }
        EXPECT_EQ(seen, c.dialogClass);
        EXPECT_TRUE(flagWhileOpen) << c.action;
        EXPECT_TRUE(w.sim.port().isOpen()) << c.action;
        EXPECT_FALSE(w.sim.host.reopen) << c.action;
    }
    EXPECT_TRUE(w.messages.boxes.empty());

    // The about box is only hidden and shows the same object again.
    QDialog* first = nullptr;
    QDialog* second = nullptr;
    {
        // The first call fills first, the second fills second; equal pointers then prove that the
        // box was reused and not built again.
        zr::ScopedModalHook hook([&](QDialog& d) { (first ? second : first) = &d; d.close(); });
        w.action("mnuHelpAbout")->trigger();
        w.action("mnuHelpAbout")->trigger();
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->windowTitle(), "About ZR6400 Utility");
    EXPECT_TRUE(first->findChild<QLabel*>("lblVersion")->text() == "ZR6400 Utility Version:  M6.4");
}

// QDesktopServices calls its handler by slot name through the meta-object, hence Q_OBJECT here and
// the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(MainWindowMenus, OnlineHelpHandsTheHelpFileToTheDesktop)
{
    UrlCatcher catcher;
    // Catches file URLs, so the test does not start a help viewer on the desktop.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    MainWindowSim w;
    w.action("mnuHelpOnline")->trigger();
    // Unset before the ASSERT, which may leave the test early, and before the catcher it points to
    // is destroyed.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QDir(w.dir.path()).absoluteFilePath("ZR6400.chm")));
}

TEST(MainWindowMenus, ExitEndsTheProgram)
{
    // The empty entry stands for closing the window itself instead of triggering an action.
    for (const char* exit : {"mnuExit", "mnuFileExit", ""}) {
        MainWindowSim w;
        QSignalSpy ended(w.window.get(), &zr::main::programEnded);
        if (*exit)
            w.action(exit)->trigger();
        else
            w.window->close();  // title bar
        EXPECT_EQ(ended.count(), 1) << exit;
        EXPECT_TRUE(w.window->ended());
    }
}

TEST(MainWindowLayout, ProgressRangeFollowsTheAddressBoxes)
{
    MainWindowSim w;
    auto* bar = w.find<QProgressBar>("ProgressBar1");
    auto* start = w.find<QLineEdit>("txtStartAddress");
    auto* end = w.find<QLineEdit>("txtEndAddress");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 255);
    end->setText("300");
    EXPECT_EQ(bar->maximum(), 300);
    start->setText("20");
    EXPECT_EQ(bar->minimum(), 20);
    end->setText("10");  // below Start: no change
    EXPECT_EQ(bar->maximum(), 300);
    start->setText("400");  // above End: no change
    EXPECT_EQ(bar->minimum(), 20);
    // Start still reads 400 although the bar's minimum stayed at 20; 500 lies above both, so the
    // new end is accepted.
    end->setText("500x");  // the leading number counts
    EXPECT_EQ(bar->maximum(), 500);
}

#include "MainWindowTest.moc"

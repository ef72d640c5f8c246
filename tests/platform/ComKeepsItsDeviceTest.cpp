// COM n opens the device it was chosen as until the number is chosen again.
// A COM1 link that went (the simulator ended, the adapter's link was
// removed) is a device that is not there: told, nothing sent, never the
// machine's first UART; the same link works again once it is back.  A loss
// found while nothing used the port is told once, at the next use, before
// anything is opened again.  The "COM port" dialog shows the device each
// number stands for, and OK on the number whose link has gone asks before
// another device takes its place.  On the program's real port and a
// pseudo-terminal that the module simulator serves as COM1; no test opens a
// /dev/ttyS* device.  A module dialog left open while the link goes and
// comes back reads the module again at its next exchange.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Terminal.h"
#include "platform/DevicePort.h"
#include "platform/Modal.h"
#include "settings/PortSettingsFile.h"
#include "settings/comset.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/WindowInput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The program's port, with the frames handed to it listed.  It never opens
// a /dev/ttyS* device: such an opening is counted and refused.
class NoUartPort : public zr::DevicePort {
public:
    explicit NoUartPort(const QString& folder) : DevicePort(folder) {}
    QStringList written;
    QStringList uartsTried;  // the /dev/ttyS* devices the port would have opened

    void open() override
    {
        if (!isOpen() && device().startsWith("/dev/ttyS")) {
            uartsTried << device();
            throw zr::PortError("not opened by the test", zr::PortError::Kind::CannotOpen, portNumber(), device());
        }
        DevicePort::open();
    }
    void output(const QByteArray& bytes) override
    {
        if (isOpen())
            written << QString::fromLatin1(bytes).trimmed();
        DevicePort::output(bytes);
    }
};

std::atomic<bool> gKeepStop{false};

// The module 6417 at address 1, 9600 n,8,1, served as COM1 of a folder; a
// host on that COM1.
struct Served {
    Served() : pty("6417 1 9600 off ascii\n", gKeepStop, nullptr)
    {
        auto p = std::make_unique<NoUartPort>(pty.dir());
        port = p.get();
        host = std::make_unique<zr::Host>(std::move(p));
    }
    QString link() const { return QDir(pty.dir()).filePath("COM1"); }
    QString said() const { return boxes.texts().join(" | "); }
    // The device hangs up and its link goes while nothing uses the port;
    // the port finds that itself.
    bool hangUpWhileIdle()
    {
        gKeepStop = true;
        pty.join();
        return dlgtest::pumpUntil([&] { return !host->port().isOpen(); }) && !QFile::exists(link());
    }

    // The 6417 at address 1 on COM1, its dialog opened as the row click
    // opens it; null (and `error` says why) when the device could not be
    // served.
    std::unique_ptr<zr::AioSetupDialog> openAio(QString* error)
    {
        if (!pty.start(error))
            return nullptr;
        host->port().setPortNumber(1);
        ptytest::selectAt1(*host, "6417");
        return dlgtest::openDispatchedOn<zr::AioSetupDialog>(*host);
    }

    ptytest::HangingPty pty;
    NoUartPort* port = nullptr;
    std::unique_ptr<zr::Host> host;
    zr::MessageRecorder boxes;
};

// Extend Control (or Detect) on the 6417's dialog, its loop stopped by
// Detect once it has read the channels.
void stopOnceRead(zr::AioSetupDialog& d, QPushButton* button)
{
    auto* detect = dlgtest::child<QPushButton>(d, "cmdStopDetect");
    const int passes = d.readerPasses();
    dlgtest::clickLooping(d, button, {{[&] { return d.readerPasses() > passes; }, [&] { detect->click(); }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, false});
}

// What one use of the port left: the boxes it added and the frames it sent.
struct Use {
    QStringList told;
    QStringList sent;
};

TEST(ComKeepsItsDevice, TheDeviceIsTheOneTheNumberWasChosenAs)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("COM1");
    const QString uart = "/dev/ttyS0";
    auto makeLink = [&] { return QFile::link(dir.filePath("ttyUSB-any"), link); };

    struct Step {
        const char* what;
        std::function<bool()> act;  // false: the step could not be made
        QString device;             // the device COM1 opens afterwards
    };
    zr::DevicePort port(dir.path());
    const Step steps[] = {
        {"chosen with its link in place", [&] { return makeLink() && (port.setPortNumber(1), true); }, link},
        {"the link goes", [&] { return QFile::remove(link); }, link},
        {"the same number again", [&] { return port.setPortNumber(1), true; }, link},
        {"chosen afresh without a link", [&] { return port.setPortNumber(2), port.setPortNumber(1), true; }, uart},
        {"a link appears", makeLink, uart},
        {"the same number again", [&] { return port.setPortNumber(1), true; }, uart},
        {"chosen afresh after none",
         [&] {
             try {
                 port.setPortNumber(0);
             } catch (const zr::PortError&) {
             }
             port.setPortNumber(1);
             return true;
         },
         link},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.act());
        EXPECT_EQ(port.device(), s.device);
    }
}

// The terminal stands open while the device goes.  The next Run tells the
// loss, the one after tells that COM1 is not there, and neither sends a
// frame anywhere; once the link is back, Run works again.
TEST(ComKeepsItsDevice, TheTerminalTellsALossFoundWhileIdleAndSendsNothingUntilTheLinkIsBack)
{
    Served s;
    QString error;
    ASSERT_TRUE(s.pty.start(&error)) << error.toStdString();
    s.host->port().setPortNumber(1);

    Terminal term(*s.host);
    auto* txtSend = term.findChild<QLineEdit*>("txtSend");
    auto* txtReceive = term.findChild<QLineEdit*>("txtReceive");
    auto* run = term.findChild<QPushButton*>("Command1");
    ASSERT_TRUE(txtSend && txtReceive && run);
    auto runOnce = [&] {
        const qsizetype boxes = s.boxes.boxes.size();
        const qsizetype frames = s.port->written.size();
        txtReceive->clear();
        txtSend->setText("$01M");
        QTest::mouseClick(run, Qt::LeftButton);
        Use u;
        for (qsizetype i = boxes; i < qsizetype(s.boxes.boxes.size()); ++i)
            u.told << s.boxes.boxes[i].title + ": " + s.boxes.boxes[i].text;
        u.sent = s.port->written.mid(frames);
        return u;
    };

    Use before, lost, away, back;
    bool hungUp = false;
    {
        zr::ScopedModalHook hook([&](QDialog&) {
            before = runOnce();
            hungUp = s.hangUpWhileIdle();
            lost = runOnce();
            away = runOnce();
            if (s.pty.plugInAgain(&error))
                back = runOnce();
        });
        zr::showModal(term);
    }
    ASSERT_TRUE(hungUp);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(before.sent, QStringList{"$01M"});
    EXPECT_EQ(before.told, QStringList{});

    // The loss, told once, with the device by its path.
    ASSERT_EQ(lost.told.size(), 1) << lost.told.join(" | ").toStdString();
    EXPECT_TRUE(lost.told[0].startsWith("Error!!: The device of COM1 (" + s.link() + ") is gone"))
        << lost.told[0].toStdString();
    EXPECT_EQ(lost.sent, QStringList{});
    // Still away: not there, and the way to another port out of the terminal.
    ASSERT_EQ(away.told.size(), 1) << away.told.join(" | ").toStdString();
    EXPECT_TRUE(away.told[0].startsWith("Error!!: COM1 cannot be opened: its device (" + s.link() + ") is not there"))
        << away.told[0].toStdString();
    EXPECT_TRUE(away.told[0].contains("\"COM port\" menu, once the terminal is closed")) << away.told[0].toStdString();
    EXPECT_EQ(away.sent, QStringList{});
    EXPECT_EQ(dlgtest::portLayerWordsIn(s.said()), "") << s.said().toStdString();

    // Back: the reply, and nothing more to tell.
    EXPECT_EQ(back.told, QStringList{});
    EXPECT_EQ(back.sent, QStringList{"$01M"});
    EXPECT_EQ(txtReceive->text(), "!016417\r");
    EXPECT_EQ(s.port->uartsTried, QStringList{});
    EXPECT_EQ(term.log(), "--> $01M\r\n!016417\r\r\n--> $01M\r\n!016417\r\r\n");
}

// The same through the search: the list stays as it was while the device is
// away, and the search finds the module once it is back.
TEST(ComKeepsItsDevice, TheSearchTellsALossFoundWhileIdleAndSendsNothingUntilTheLinkIsBack)
{
    Served s;
    QString error;
    ASSERT_TRUE(s.pty.start(&error)) << error.toStdString();
    QTemporaryDir programFolder;
    // A time-out that a busy machine keeps.
    ASSERT_TRUE(dlgtest::writeComset(programFolder.path(), "1000"));
    zr::main w(*s.host);
    w.setProgramFolder(programFolder.path());
    w.show();
    s.host->reopen = true;
    w.activate();
    ASSERT_TRUE(s.host->port().isOpen()) << s.said().toStdString();

    auto search = [&] {
        const qsizetype boxes = s.boxes.boxes.size();
        const qsizetype frames = s.port->written.size();
        w.findChild<QLineEdit*>("txtStartAddress")->setText("1");
        w.findChild<QLineEdit*>("txtEndAddress")->setText("1");
        auto* start = w.findChild<QPushButton*>("cmdStart");
        QTest::mouseClick(start, Qt::LeftButton);
        dlgtest::pumpUntil([&] { return start->isEnabled(); });
        Use u;
        for (qsizetype i = boxes; i < qsizetype(s.boxes.boxes.size()); ++i)
            u.told << s.boxes.boxes[i].title + ": " + s.boxes.boxes[i].text;
        u.sent = s.port->written.mid(frames);
        return u;
    };
    auto name = [&] { return s.host->rows().cell(1, zr::ResultRows::Name); };

    const Use before = search();
    EXPECT_EQ(before.told, QStringList{});
    ASSERT_EQ(name(), "6417");

    ASSERT_TRUE(s.hangUpWhileIdle());
    EXPECT_EQ(s.boxes.boxes.size(), 0u) << s.said().toStdString();
    const Use lost = search();
    const Use away = search();
    ASSERT_TRUE(s.pty.plugInAgain(&error)) << error.toStdString();
    s.host->rows().clear();
    const Use back = search();

    ASSERT_EQ(lost.told.size(), 1) << lost.told.join(" | ").toStdString();
    EXPECT_TRUE(lost.told[0].startsWith("Error!!: The device of COM1 (" + s.link() + ") is gone"))
        << lost.told[0].toStdString();
    ASSERT_EQ(away.told.size(), 1) << away.told.join(" | ").toStdString();
    EXPECT_TRUE(away.told[0].startsWith("Error!!: COM1 cannot be opened: its device (" + s.link() + ") is not there"))
        << away.told[0].toStdString();
    EXPECT_TRUE(away.told[0].contains("\"COM port\" menu.")) << away.told[0].toStdString();
    EXPECT_EQ(lost.sent + away.sent, QStringList{});
    EXPECT_EQ(s.port->uartsTried, QStringList{});

    EXPECT_EQ(back.told, QStringList{});
    EXPECT_EQ(name(), "6417");
}

// A 6417's dialog stands open, its Extend panel stopped, while the device
// goes and comes back.  Detect while it is away says the dialog's own
// message and sends nothing; once the link is back, Detect opens the port
// again, reads the module and polls its channels, with nothing more to tell.
TEST(ComKeepsItsDevice, AModuleDialogLeftOpenWorksAgainOnceTheLinkIsBack)
{
    Served s;
    QString error;
    auto d = s.openAio(&error);
    ASSERT_TRUE(d) << error.toStdString();
    ASSERT_TRUE(s.host->port().isOpen()) << s.said().toStdString();
    auto* detect = dlgtest::child<QPushButton>(*d, "cmdStopDetect");
    ASSERT_TRUE(detect);
    stopOnceRead(*d, dlgtest::child<QPushButton>(*d, "cmdControl"));
    ASSERT_EQ(detect->text(), "Detect");
    ASSERT_EQ(s.boxes.boxes.size(), 0u) << s.said().toStdString();

    ASSERT_TRUE(s.hangUpWhileIdle());
    const qsizetype sentBefore = s.port->written.size();
    detect->click();
    ASSERT_EQ(s.boxes.boxes.size(), 1u) << s.said().toStdString();
    EXPECT_EQ(s.boxes.boxes[0].text, dlgtest::kCantFind);
    EXPECT_EQ(s.port->written.mid(sentBefore), QStringList{});
    EXPECT_FALSE(d->isClosing());
    // The Detect that found the module gone reads "Detect" again: nothing
    // reads, and the next press tries again.
    ASSERT_EQ(detect->text(), "Detect");

    ASSERT_TRUE(s.pty.plugInAgain(&error)) << error.toStdString();
    const qsizetype sentAway = s.port->written.size();
    stopOnceRead(*d, detect);
    EXPECT_EQ(s.boxes.boxes.size(), 1u) << s.said().toStdString();
    // The status, the panel's read-back, then the channels.
    const QStringList sent = s.port->written.mid(sentAway);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), "~010");
    EXPECT_TRUE(sent.contains("#010")) << sent.join(' ').toStdString();
    EXPECT_TRUE(s.host->port().isOpen());
    EXPECT_FALSE(dlgtest::textOf(*d, "AI(0)").isEmpty());
    EXPECT_EQ(s.port->uartsTried, QStringList{});
}

// The same dialog's Watchdog window, opened while the link is gone and again
// once it is back: the first tells the loss once and sends nothing, the
// second reads the module's watchdog (its exchanges open the port as the
// dialog's own do).
TEST(ComKeepsItsDevice, TheWatchdogWindowOfADialogLeftOpenWorksAgainOnceTheLinkIsBack)
{
    Served s;
    QString error;
    auto d = s.openAio(&error);
    ASSERT_TRUE(d) << error.toStdString();
    auto* watchdog = dlgtest::child<QPushButton>(*d, "Command1");
    ASSERT_TRUE(watchdog);
    // The panel with the Watchdog button.
    stopOnceRead(*d, dlgtest::child<QPushButton>(*d, "cmdControl"));
    ASSERT_EQ(s.boxes.boxes.size(), 0u) << s.said().toStdString();
    ASSERT_TRUE(watchdog->isVisible() && watchdog->isEnabled());

    // Each opening: what the window showed, what was told and sent meanwhile.
    dlgtest::ModalScript modals;
    QString shown;
    modals.on("Watchdogform", [&](QDialog& w) {
        // Its reads end with the time shown, whatever they found.
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::textOf(w, "lblTime") != "time"; }));
        shown = dlgtest::textOf(w, "lblStatus") + " " + dlgtest::textOf(w, "lblTime");
        w.reject();
    });
    auto open = [&] {
        const qsizetype boxes = s.boxes.boxes.size();
        const qsizetype frames = s.port->written.size();
        const qsizetype opened = modals.opened.size();
        shown.clear();
        wintest::click(watchdog);
        EXPECT_TRUE(dlgtest::pumpUntil([&] { return modals.opened.size() > opened; }));
        Use u;
        for (qsizetype i = boxes; i < qsizetype(s.boxes.boxes.size()); ++i)
            u.told << s.boxes.boxes[i].text;
        u.sent = s.port->written.mid(frames);
        return u;
    };

    ASSERT_TRUE(s.hangUpWhileIdle());
    const Use away = open();
    EXPECT_EQ(away.told, QStringList{dlgtest::kCantFind});
    EXPECT_EQ(away.sent, QStringList{});
    EXPECT_EQ(shown, "Status 0");

    ASSERT_TRUE(s.pty.plugInAgain(&error)) << error.toStdString();
    const Use back = open();
    EXPECT_EQ(back.told, QStringList{});
    EXPECT_EQ(back.sent.mid(0, 2), (QStringList{"~010", "~012"})) << back.sent.join(' ').toStdString();
    EXPECT_EQ(shown, "Clear 0");
    EXPECT_TRUE(s.host->port().isOpen());
    EXPECT_FALSE(d->isClosing());
    EXPECT_EQ(s.port->uartsTried, QStringList{});
}

// The port that the program chose as /dev/ttyS0 (no COM1 link yet) stays
// that device when a link appears, through every activation, until the user
// chooses the port again with OK in the "COM port" menu: then COM1 is the
// link, and it opens.
TEST(ComKeepsItsDevice, OkInTheComPortMenuChoosesTheDeviceAfresh)
{
    Served s;
    QTemporaryDir programFolder;
    ASSERT_TRUE(dlgtest::writeComset(programFolder.path(), "1000"));
    zr::main w(*s.host);
    w.setProgramFolder(programFolder.path());
    w.show();
    w.activate();  // start-up: the port is chosen, not opened
    EXPECT_EQ(s.port->device(), "/dev/ttyS0");

    QString error;
    ASSERT_TRUE(s.pty.start(&error)) << error.toStdString();
    ASSERT_TRUE(QFile::exists(s.link()));
    w.activate();  // back from another menu's window
    EXPECT_EQ(s.port->device(), "/dev/ttyS0");

    dlgtest::ModalScript modals;
    modals.on("comset", [](QDialog& d) { d.findChild<QPushButton*>("Command1")->click(); });
    w.mnuCOMport_Click();
    EXPECT_EQ(modals.opened, QStringList{"comset"});
    EXPECT_EQ(s.port->device(), s.link());
    EXPECT_TRUE(s.host->port().isOpen()) << s.said().toStdString();
    EXPECT_EQ(s.boxes.boxes.size(), 0u) << s.said().toStdString();
    EXPECT_EQ(s.port->uartsTried, QStringList{});
}

// The "COM port" dialog names the device of the number the list shows: the
// link's target, the UART, the link the number in use was chosen as that
// has gone.
TEST(ComKeepsItsDevice, TheComPortDialogShowsTheDeviceEachNumberStandsFor)
{
    QTemporaryDir dir;
    QTemporaryDir programFolder;
    zr::SetPortSettingsFolder(programFolder.path());
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("COM1")));               // a device that is there
    ASSERT_TRUE(QFile::link("/dev/zr-gone-adapter", dir.filePath("COM2")));    // one that is not
    {
        QFile f(dir.filePath("COM4"));  // a file, not a link
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("COM5")));
    auto p = std::make_unique<NoUartPort>(dir.path());
    NoUartPort* port = p.get();
    zr::Host host(std::move(p));
    host.settings.l1 = "5";
    port->setPortNumber(5);
    ASSERT_TRUE(QFile::remove(dir.filePath("COM5")));  // the link of the number in use goes

    comset dialog(host);
    dialog.show();
    auto* list = dialog.findChild<QComboBox*>("cmbCOM");
    auto* device = dialog.findChild<QLabel*>("lblDevice");
    ASSERT_TRUE(list && device);
    const struct {
        int com;
        QString shown;
    } cases[] = {
        {1, "Device: /dev/null (link COM1)"},
        {2, "Device: /dev/zr-gone-adapter (link COM2), not there"},
        {3, QFileInfo::exists("/dev/ttyS2") ? "Device: /dev/ttyS2" : "Device: /dev/ttyS2, not there"},
        {4, "Device: the file COM4"},
        {5, "Device: the link COM5, which has gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com);
        list->setCurrentIndex(c.com - 1);
        EXPECT_EQ(device->text().toStdString(), c.shown.toStdString());
    }
    // Text typed in the list chooses no port, and names no device.
    list->setEditText("COM");
    EXPECT_EQ(device->text().toStdString(), "");
    // The link back: the dialog, open, shows it again.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("COM5")));
    list->setCurrentIndex(4);
    EXPECT_TRUE(dlgtest::pumpUntil([&] { return device->text() == "Device: /dev/null (link COM5)"; }))
        << device->text().toStdString();
    EXPECT_EQ(port->uartsTried, QStringList{});
    zr::SetPortSettingsFolder(QString());
}

// COM1's link goes while the program runs, and the user does as the program
// says: opens the "COM port" menu and presses OK with COM1 still chosen.
// OK asks before the UART takes the link's place: "No" keeps the link (no
// device is opened, nothing is sent, the file is written), and once the link
// is back the search finds the module again; "Yes" takes the UART, as the
// user chose.
struct GoneLinkAtOk {
    explicit GoneLinkAtOk(QMessageBox::StandardButton answer)
    {
        s.boxes.answer = answer;
        QString error;
        EXPECT_TRUE(s.pty.start(&error)) << error.toStdString();
        EXPECT_TRUE(dlgtest::writeComset(programFolder.path(), "1000"));
        w = std::make_unique<zr::main>(*s.host);
        w->setProgramFolder(programFolder.path());
        w->show();
        s.host->reopen = true;
        w->activate();
    }
    ~GoneLinkAtOk() { zr::SetPortSettingsFolder(QString()); }
    // A search of address 1; what it told and sent.
    Use search()
    {
        const qsizetype boxes = s.boxes.boxes.size();
        const qsizetype frames = s.port->written.size();
        w->findChild<QLineEdit*>("txtStartAddress")->setText("1");
        w->findChild<QLineEdit*>("txtEndAddress")->setText("1");
        auto* start = w->findChild<QPushButton*>("cmdStart");
        QTest::mouseClick(start, Qt::LeftButton);
        dlgtest::pumpUntil([&] { return start->isEnabled(); });
        return {boxesSince(boxes), s.port->written.mid(frames)};
    }
    // The "COM port" menu, OK pressed as it opened; what the dialog showed
    // and what was told meanwhile.
    Use okInComPortMenu(QString* shown)
    {
        const qsizetype boxes = s.boxes.boxes.size();
        const qsizetype frames = s.port->written.size();
        dlgtest::ModalScript modals;
        modals.on("comset", [&](QDialog& d) {
            const auto* device = d.findChild<QLabel*>("lblDevice");
            *shown = device ? device->text() : QString("(no lblDevice)");
            d.findChild<QPushButton*>("Command1")->click();
        });
        w->mnuCOMport_Click();
        EXPECT_EQ(modals.opened, QStringList{"comset"});
        return {boxesSince(boxes), s.port->written.mid(frames)};
    }
    QStringList boxesSince(qsizetype from) const
    {
        QStringList told;
        for (qsizetype i = from; i < qsizetype(s.boxes.boxes.size()); ++i)
            told << s.boxes.boxes[i].title + ": " + s.boxes.boxes[i].text;
        return told;
    }

    Served s;
    QTemporaryDir programFolder;
    std::unique_ptr<zr::main> w;
};

TEST(ComKeepsItsDevice, OkOnTheNumberWhoseLinkHasGoneAsksAndNoKeepsTheLinkUntilItIsBack)
{
    GoneLinkAtOk g(QMessageBox::No);
    ASSERT_TRUE(g.s.host->port().isOpen()) << g.s.said().toStdString();
    ASSERT_EQ(g.search().told, QStringList{});
    ASSERT_EQ(g.s.host->rows().cell(1, zr::ResultRows::Name), "6417");

    ASSERT_TRUE(g.s.hangUpWhileIdle());
    QString shown;
    const Use ok = g.okInComPortMenu(&shown);
    EXPECT_EQ(shown.toStdString(), "Device: the link COM1, which has gone");
    // One box: the question, with the link, the device offered, and No first.
    ASSERT_EQ(g.s.boxes.boxes.size(), 1u) << g.s.said().toStdString();
    const zr::MessageBoxRecord& asked = g.s.boxes.boxes[0];
    EXPECT_EQ(asked.title, "Note!");
    EXPECT_EQ(asked.icon, zr::Icon::Question);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked.text.toStdString(),
              ("COM1 is the link " + g.s.link() +
               ", which has gone (its adapter was unplugged, or the simulator that made it ended). COM1 stays that "
               "link if you keep it: nothing is sent until the link is back.\n\nTake /dev/ttyS0 as COM1 instead?")
                  .toStdString());
    EXPECT_EQ(ok.sent, QStringList{});
    EXPECT_EQ(g.s.port->device().toStdString(), g.s.link().toStdString());
    EXPECT_FALSE(g.s.host->port().isOpen());
    QFile ini(QDir(g.programFolder.path()).filePath("comset.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().startsWith(" 1\r\n1000\r\n"));

    // Away: told, nothing sent, no UART.
    const Use away = g.search();
    ASSERT_EQ(away.told.size(), 1) << away.told.join(" | ").toStdString();
    EXPECT_TRUE(away.told[0].startsWith("Error!!: The device of COM1 (" + g.s.link() + ") is gone"))
        << away.told[0].toStdString();
    EXPECT_EQ(away.sent, QStringList{});

    // Back: the dialog names it, OK asks nothing, and the search finds the
    // module on it.
    QString error;
    ASSERT_TRUE(g.s.pty.plugInAgain(&error)) << error.toStdString();
    const Use again = g.okInComPortMenu(&shown);
    EXPECT_EQ(shown.toStdString(), ("Device: " + QFileInfo(g.s.link()).symLinkTarget() + " (link COM1)").toStdString());
    EXPECT_EQ(again.told, QStringList{});
    g.s.host->rows().clear();
    const Use back = g.search();
    EXPECT_EQ(back.told, QStringList{});
    EXPECT_EQ(g.s.host->rows().cell(1, zr::ResultRows::Name), "6417");
    EXPECT_EQ(g.s.port->uartsTried, QStringList{});
}

TEST(ComKeepsItsDevice, OkOnTheNumberWhoseLinkHasGoneTakesTheUartOnlyWhenTheUserSaysYes)
{
    GoneLinkAtOk g(QMessageBox::Yes);
    ASSERT_TRUE(g.s.host->port().isOpen()) << g.s.said().toStdString();
    ASSERT_TRUE(g.s.hangUpWhileIdle());
    QString shown;
    const Use ok = g.okInComPortMenu(&shown);
    ASSERT_GE(ok.told.size(), 1) << ok.told.join(" | ").toStdString();
    EXPECT_TRUE(ok.told[0].startsWith("Note!: COM1 is the link " + g.s.link())) << ok.told[0].toStdString();
    // The device the user took, opened as the menu's OK opens the port.
    EXPECT_EQ(g.s.port->device().toStdString(), "/dev/ttyS0");
    EXPECT_EQ(g.s.port->uartsTried, QStringList{"/dev/ttyS0"});
    EXPECT_EQ(ok.sent, QStringList{});
}

}  // namespace

// A COM number that comset.ini gives and the port refuses (outside 1..16, or
// no number at all): the user is told which number and which file, in the
// program's words, and nothing goes to any device (least of all the device
// of the COM port used before, which the file no longer names) until a port
// the settings name is open.  Likewise a comset.ini that cannot be read at
// start chooses no port (not the port's own default, COM1), and a search
// with no line setting to probe says so.  On the program's real port and a
// real pseudo-terminal that the module simulator serves as COM1.
#include "mainwindow/MainWindow.h"
#include "mainwindow/Terminal.h"
#include "platform/Modal.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The main window on COM1 of `pty`, its comset.ini in a folder of its own.
struct Program {
    explicit Program(const simtest::PtySim& pty) : h(pty.dir(), "6417")
    {
        w = std::make_unique<zr::main>(h.host);
        w->setProgramFolder(folder.path());
        w->show();
    }
    // The file gives `com` (COM1 when not given) and the search's time-out;
    // the activation that follows the COM port menu reads it.
    bool activateWith(const QString& com = {}, const QString& timeoutMs = "20")
    {
        if (!dlgtest::writeComset(folder.path(), timeoutMs, com))
            return false;
        h.host.reopen = true;
        w->activate();
        return true;
    }
    void search()
    {
        w->findChild<QLineEdit*>("txtStartAddress")->setText("1");
        w->findChild<QLineEdit*>("txtEndAddress")->setText("1");
        auto* start = w->findChild<QPushButton*>("cmdStart");
        QTest::mouseClick(start, Qt::LeftButton);
        dlgtest::pumpUntil([&] { return start->isEnabled(); });
    }
    void openTerminal()
    {
        Terminal term(h.host);
        // The terminal goes once it has told the user.
        zr::ScopedModalHook hook([&](QDialog&) { dlgtest::pumpUntil([&] { return !term.isVisible(); }); });
        zr::showModal(term);
    }
    // The terminal, and a Run of `command` as soon as it shows.
    void runInTerminal(const QString& command)
    {
        Terminal term(h.host);
        zr::ScopedModalHook hook([&](QDialog&) {
            term.findChild<QLineEdit*>("txtSend")->setText(command);
            QTest::mouseClick(term.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        });
        zr::showModal(term);
    }
    void clickRow(int row)
    {
        auto* grid = w->findChild<QTableView*>("data");
        const QModelIndex cell = grid->model()->index(row - 1, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }
    QString comsetPath() const { return QDir(folder.path()).filePath("comset.ini"); }

    ptytest::PtyHost h;
    QTemporaryDir folder;
    std::unique_ptr<zr::main> w;
};

TEST(RefusedComNumber, ToldWhichNumberAndFileAndNothingIsSentUntilAPortIsNamed)
{
    simtest::PtySim pty("6417 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    const struct {
        QString com;
        QString says;  // what the text says of the item
    } items[] = {
        {"17", "which is not one of COM1 to COM16"},
        {"0", "which is not one of COM1 to COM16"},
        {"abc", "which holds no number"},
        {"COM3", "which holds no number"},
    };
    for (const auto& [com, says] : items) {
        SCOPED_TRACE(com.toStdString());
        Program p(pty);
        ASSERT_TRUE(p.activateWith());
        ASSERT_TRUE(p.h.host.port().isOpen()) << p.h.said().toStdString();  // COM1 works
        ASSERT_TRUE(p.h.boxes.boxes.empty()) << p.h.said().toStdString();

        ASSERT_TRUE(p.activateWith(com));
        EXPECT_FALSE(p.h.host.port().isOpen());
        ASSERT_EQ(p.h.boxes.boxes.size(), 1u) << p.h.said().toStdString();
        const QString told = p.h.boxes.boxes[0].text;
        EXPECT_EQ(p.h.boxes.boxes[0].title, "Error!!");
        EXPECT_TRUE(told.contains("\"" + com + "\", " + says)) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(zr::PortSettingsPath()))) << told.toStdString();
        EXPECT_TRUE(told.contains("\"COM port\" menu")) << told.toStdString();
        EXPECT_EQ(dlgtest::portLayerWordsIn(told), "") << told.toStdString();

        // The search and the terminal send nothing, and say the same.
        p.search();
        p.openTerminal();
        EXPECT_EQ(p.h.port().written.join(' '), "");
        EXPECT_FALSE(p.h.host.port().isOpen());
        ASSERT_EQ(p.h.boxes.boxes.size(), 3u) << p.h.said().toStdString();
        EXPECT_EQ(p.h.boxes.boxes[1].text, told);
        EXPECT_EQ(p.h.boxes.boxes[2].text, told);

        // The file names COM1 again: the port opens and the search finds the
        // module (a time-out that a busy machine keeps).
        ASSERT_TRUE(p.activateWith({}, "1000"));
        EXPECT_TRUE(p.h.host.port().isOpen());
        p.search();
        EXPECT_EQ(p.h.boxes.boxes.size(), 3u) << p.h.said().toStdString();
        EXPECT_EQ(p.h.host.rows().cell(1, zr::ResultRows::Name), "6417");
    }
}

// comset.ini as written for COM1 (20 ms), then changed by `change`.
bool writeChangedComset(const QString& path, const std::function<void(QList<QByteArray>& lines)>& change)
{
    if (!dlgtest::writeComset(QFileInfo(path).path(), "20"))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    change(lines);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(lines.join('\n')) >= 0;
}

struct UnreadFile {
    const char* what;
    std::function<void(QList<QByteArray>&)> change;
    const char* why;  // what the user is told of the file
};

const UnreadFile kUnreadFiles[] = {
    {"cut to 17 lines", [](QList<QByteArray>& l) { l = l.mid(0, 17) << ""; }, "fewer than the 18 settings"},
    {"empty", [](QList<QByteArray>& l) { l.clear(); }, "fewer than the 18 settings"},
    {"Modbus option too large", [](QList<QByteArray>& l) { l[17] = "99999999999\r"; }, "too large a number"},
};

// comset.ini that cannot be read when the program starts: no port is chosen
// (the port's own default is COM1, where the module answers), every use of
// the port says which file and what to do, and nothing is sent until the
// file names a port.
TEST(UnreadComset, AtStartNoPortIsChosenAndNothingIsSentUntilTheFileNamesOne)
{
    simtest::PtySim pty("6417 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    for (const UnreadFile& c : kUnreadFiles) {
        SCOPED_TRACE(c.what);
        Program p(pty);
        ASSERT_TRUE(writeChangedComset(p.comsetPath(), c.change));

        // The first activation, as at start; and again after a menu's window.
        p.w->activate();
        p.h.host.reopen = true;
        p.w->activate();
        EXPECT_FALSE(p.h.host.port().isOpen());
        EXPECT_EQ(p.h.host.port().portNumber(), 0);
        EXPECT_EQ(p.w->findChild<QLabel*>("lblCom")->text(), "");
        ASSERT_EQ(p.h.boxes.boxes.size(), 2u) << p.h.said().toStdString();
        const QString told = p.h.boxes.boxes[0].text;
        EXPECT_EQ(p.h.boxes.boxes[0].title, "Error!!");
        EXPECT_EQ(p.h.boxes.boxes[1].text, told);
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(zr::PortSettingsPath()))) << told.toStdString();
        EXPECT_TRUE(told.contains(c.why)) << told.toStdString();
        EXPECT_TRUE(told.contains("\"COM port\" menu")) << told.toStdString();
        EXPECT_FALSE(told.contains("Input past end of file")) << told.toStdString();
        EXPECT_EQ(dlgtest::portLayerWordsIn(told), "") << told.toStdString();

        // The search, the terminal's Run and a row click send nothing; the
        // search and the terminal say the same, the row's module is not found.
        p.search();
        p.runInTerminal("$01M");
        p.clickRow(1);
        EXPECT_EQ(p.h.port().written.join(' '), "");
        EXPECT_FALSE(p.h.host.port().isOpen());
        ASSERT_EQ(p.h.boxes.boxes.size(), 6u) << p.h.said().toStdString();
        for (std::size_t i : {2u, 3u})
            EXPECT_EQ(p.h.boxes.boxes[i].text, told) << i;
        // The terminal's Run: the "COM port" menu once the terminal is closed.
        EXPECT_EQ(p.h.boxes.boxes[4].text,
                  QString(told).replace("\"COM port\" menu", "\"COM port\" menu, once the terminal is closed (Exit)"));
        EXPECT_EQ(p.h.boxes.boxes[5].title, "Note!");
        EXPECT_EQ(p.h.host.rows().cell(1, zr::ResultRows::Name), "6417");  // the list stays

        // The file names COM1 again: the port opens and the search finds the
        // module (a time-out that a busy machine keeps).
        ASSERT_TRUE(dlgtest::writeComset(p.folder.path(), "1000"));
        p.h.host.reopen = true;
        p.w->activate();
        EXPECT_TRUE(p.h.host.port().isOpen());
        p.search();
        EXPECT_EQ(p.h.boxes.boxes.size(), 6u) << p.h.said().toStdString();
        EXPECT_EQ(p.h.host.rows().cell(1, zr::ResultRows::Name), "6417");
        EXPECT_FALSE(p.h.port().written.isEmpty());

        // Unreadable again later: the settings read before stay, the port too.
        ASSERT_TRUE(writeChangedComset(p.comsetPath(), c.change));
        p.w->activate();
        EXPECT_TRUE(p.h.host.port().isOpen());
        EXPECT_EQ(p.h.host.port().portNumber(), 1);
        ASSERT_EQ(p.h.boxes.boxes.size(), 7u) << p.h.said().toStdString();
        const QString later = p.h.boxes.boxes[6].text;
        EXPECT_TRUE(later.contains(QDir::toNativeSeparators(zr::PortSettingsPath()))) << later.toStdString();
        EXPECT_TRUE(later.contains("stay in use")) << later.toStdString();
    }
}

// A search with no line setting to probe: no baud rate, parity or stop bit
// ticked.  It says why and does not start: the list stays, nothing is sent.
TEST(SearchWithNothingToProbe, SaysWhyAndLeavesTheList)
{
    simtest::PtySim pty("6417 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    struct Case {
        const char* missing;
        int first, last;  // the file's lines of that group
    };
    for (const Case c : {Case{"baud rate", 4, 11}, Case{"parity", 12, 14}, Case{"stop bit", 15, 16}}) {
        SCOPED_TRACE(c.missing);
        Program p(pty);
        ASSERT_TRUE(writeChangedComset(p.comsetPath(), [&](QList<QByteArray>& l) {
            for (int i = c.first; i <= c.last; ++i)
                l[i - 1] = " 0\r";
        }));
        p.h.host.reopen = true;
        p.w->activate();
        ASSERT_TRUE(p.h.host.port().isOpen()) << p.h.said().toStdString();
        ASSERT_TRUE(p.h.boxes.boxes.empty()) << p.h.said().toStdString();

        p.search();
        ASSERT_EQ(p.h.boxes.boxes.size(), 1u) << p.h.said().toStdString();
        const QString told = p.h.boxes.boxes[0].text;
        EXPECT_TRUE(told.contains(QString("no %1 is ticked").arg(c.missing))) << told.toStdString();
        EXPECT_TRUE(told.contains("\"COM port\" menu")) << told.toStdString();
        EXPECT_EQ(p.h.port().written.join(' '), "");
        EXPECT_EQ(p.h.host.rows().cell(1, zr::ResultRows::Name), "6417");
        EXPECT_FALSE(p.w->searching());
        EXPECT_TRUE(p.w->findChild<QPushButton*>("cmdStart")->isEnabled());
    }
}

}  // namespace

// A COM number that comset.ini gives and the port refuses (outside 1..16, or
// no number at all): the user is told which number and which file, in the
// program's words, and nothing goes to any device (least of all the device
// of the COM port used before, which the file no longer names) until a port
// the settings name is open.  On the program's real port and a real
// pseudo-terminal that the module simulator serves as COM1.
#include "mainwindow/MainWindow.h"
#include "mainwindow/Terminal.h"
#include "platform/Modal.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
    // The file gives `com` (COM1 when not given); the activation that
    // follows the COM port menu reads it.
    bool activateWith(const QString& com = {})
    {
        if (!dlgtest::writeComset(folder.path(), "20", com))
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

    ptytest::PtyHost h;
    QTemporaryDir folder;
    std::unique_ptr<zr::main> w;
};

TEST(RefusedComNumber, ToldWhichNumberAndFileAndNothingIsSentUntilAPortIsNamed)
{
    simtest::PtySim pty("6417 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    for (const QString com : {"17", "0", "abc"}) {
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
        EXPECT_TRUE(told.contains("\"" + com + "\"")) << told.toStdString();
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

        // The file names COM1 again: the port opens and the search finds the module.
        ASSERT_TRUE(p.activateWith());
        EXPECT_TRUE(p.h.host.port().isOpen());
        p.search();
        EXPECT_EQ(p.h.boxes.boxes.size(), 3u) << p.h.said().toStdString();
        EXPECT_EQ(p.h.host.rows().cell(1, zr::ResultRows::Name), "6417");
    }
}

}  // namespace

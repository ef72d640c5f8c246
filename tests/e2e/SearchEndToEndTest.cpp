// A search through the real serial port layer against zr6400-sim on a pseudo-terminal.
#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/PortSettingsFile.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TEST(SearchEndToEnd, FindsTheModulesOfTheBusFile)
{
    simtest::PtySim pty("6417  1 9600  off ascii\n"
                        "6411P 3 9600  off ascii\n"
                        "6417  5 19200 off ascii\n"
                        "6417  7 9600  off ascii\n");  // beyond End
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();

    zr::Host host(std::make_unique<zr::DevicePort>(pty.dir()));
    zr::MessageRecorder messages;
    {
        simtest::SimHost s;
        // The replies come from another process: a wait of a second holds on a busy machine.
        s.useSettings(1000, false, {9600, 19200});
        QString error;
        ASSERT_TRUE(zr::WritePortSettings(QDir(pty.dir()).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
    }
    zr::main window(host);
    window.setProgramFolder(pty.dir());
    window.show();
    window.activate();

    window.findChild<QLineEdit*>("txtStartAddress")->setText("1");
    window.findChild<QLineEdit*>("txtEndAddress")->setText("5");
    QTest::mouseClick(window.findChild<QPushButton*>("cmdStart"), Qt::LeftButton);

    EXPECT_TRUE(messages.boxes.empty()) << messages.texts().join('\n').toStdString();
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << host.rows().cell(r, c);
        return cells;
    };
    EXPECT_EQ(row(1), QStringList({"1[1]", "6417", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(row(2), QStringList({"3[3]", "6411P", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(row(3), QStringList({"5[5]", "6417", "ASCII", "19200", "Disable", "n,8,1"}));
    EXPECT_EQ(row(4)[0], QString());
    EXPECT_EQ(window.rowBuffer(), 3);

    host.port().close();
    zr::SetPortSettingsFolder(QString());
}

TEST(SearchEndToEnd, AModuleSlowerThanTheTimeOutIsNotListed)
{
    // Module 1 answers each frame 3 s after it, the time-out is 2 s: a second
    // either way holds on a busy machine.
    simtest::PtySim pty("6450  1 9600  off ascii late=3000\n"
                        "6417  2 9600  off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();

    zr::Host host(std::make_unique<zr::DevicePort>(pty.dir()));
    zr::MessageRecorder messages;
    {
        simtest::SimHost s;
        s.useSettings(2000, false, {9600});
        QString error;
        ASSERT_TRUE(zr::WritePortSettings(QDir(pty.dir()).filePath("comset.ini"), s.host.settings, &error))
            << error.toStdString();
    }
    zr::main window(host);
    window.setProgramFolder(pty.dir());
    window.show();
    window.activate();

    window.findChild<QLineEdit*>("txtStartAddress")->setText("1");
    window.findChild<QLineEdit*>("txtEndAddress")->setText("2");
    QTest::mouseClick(window.findChild<QPushButton*>("cmdStart"), Qt::LeftButton);

    EXPECT_TRUE(messages.boxes.empty()) << messages.texts().join('\n').toStdString();
    QStringList row1;
    for (int c = 0; c < 6; ++c)
        row1 << host.rows().cell(1, c);
    EXPECT_EQ(row1, QStringList({"2[2]", "6417", "ASCII", "9600", "Disable", "n,8,1"}));
    EXPECT_EQ(host.rows().cell(2, 0), QString());
    EXPECT_EQ(window.rowBuffer(), 1);

    host.port().close();
    zr::SetPortSettingsFolder(QString());
}

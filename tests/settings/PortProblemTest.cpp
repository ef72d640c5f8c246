// What the user is told of a port that failed: the COM item as the file
// gives it, the device by its path, and a way to another port that the user
// can take from where they are (in the terminal the "COM port" menu is out
// of reach until the terminal is closed).
#include "settings/PortProblem.h"
#include "settings/PortSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using zr::PortError;
using zr::PortProblemPlace;

struct Told {
    const char* what;
    PortError error;
    QString l1;      // the COM item of the file
    QString unread;  // the reader's account of a file it could not read
    QString says;    // what the text must hold
    QString never;   // what it must not hold
};

TEST(PortProblemText, NamesTheItemAndTheDeviceAsTheyAre)
{
    QTemporaryDir dir;
    zr::SetPortSettingsFolder(dir.path());
    const QString file = QDir::toNativeSeparators(zr::PortSettingsPath());
    const Told cases[] = {
        {"an item without a number", PortError("", PortError::Kind::NoPort, 0), "COM3", {},
         "The file " + file + " gives the COM port as \"COM3\", which holds no number", "COM1 to COM16"},
        {"a word", PortError("", PortError::Kind::NoPort, 0), " abc", {}, "\"abc\", which holds no number", "COM16"},
        {"a number beyond the list", PortError("", PortError::Kind::NoPort, 17), "17", {},
         "gives the COM port number \"17\", which is not one of COM1 to COM16", "holds no number"},
        {"a negative number", PortError("", PortError::Kind::NoPort, -2), " -2", {}, "\"-2\", which is not one of",
         "holds no number"},
        {"no item", PortError("", PortError::Kind::NoPort, 0), "", {}, "gives no COM port number", "\"\""},
        {"the UART", PortError("", PortError::Kind::Absent, 5, "/dev/ttyS4"), "5", {},
         "COM5 cannot be opened: its device (/dev/ttyS4) is not there", "(ttyS4)"},
        {"a gone link", PortError("", PortError::Kind::Gone, 1, dir.filePath("COM1")), "1", {},
         "The device of COM1 (" + QDir::toNativeSeparators(dir.filePath("COM1")) + ") is gone", "\"COM port\""},
        {"a device that kept failing", PortError("", PortError::Kind::Failing, 2, "COM2"), "2", {},
         "The device of COM2 failed again each time it was opened again", "(COM2)"},
        {"the file unread", PortError("", PortError::Kind::NoPort, 0), "", zr::PortSettingsTooShort,
         "fewer than the 18 settings", "gives no COM port"},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.what);
        zr::PortSettings mirror;
        mirror.l1 = c.l1;
        mirror.unread = c.unread;
        const QString told = zr::PortProblemText(c.error, mirror);
        EXPECT_TRUE(told.contains(c.says)) << told.toStdString();
        EXPECT_FALSE(told.contains(c.never)) << told.toStdString();
    }
    zr::SetPortSettingsFolder(QString());
}

// Every text that sends the user to the "COM port" menu says, in the
// terminal, that the terminal must be closed first; elsewhere it does not.
TEST(PortProblemText, FromTheTerminalTheComPortMenuIsReachedOnceTheTerminalIsClosed)
{
    const QString menu = "\"COM port\" menu";
    const QString closeFirst = "\"COM port\" menu, once the terminal is closed (Exit)";
    int pointing = 0;
    for (const QString& unread : {QString(), QString(zr::PortSettingsTooShort)}) {
        for (int k = 0; k <= int(PortError::Kind::Failing); ++k) {
            const auto kind = PortError::Kind(k);
            SCOPED_TRACE(k);
            zr::PortSettings mirror;
            mirror.l1 = "COM3";
            mirror.unread = unread;
            const PortError e("", kind, kind == PortError::Kind::NoPort ? 0 : 3, "/dev/ttyS2");
            const QString inMain = zr::PortProblemText(e, mirror);
            const QString inTerminal = zr::PortProblemText(e, mirror, PortProblemPlace::Terminal);
            EXPECT_FALSE(inMain.contains("terminal")) << inMain.toStdString();
            EXPECT_EQ(inTerminal.count(menu), inMain.count(menu)) << inTerminal.toStdString();
            EXPECT_EQ(inTerminal.count(closeFirst), inTerminal.count(menu)) << inTerminal.toStdString();
            pointing += int(inMain.count(menu));
        }
    }
    EXPECT_GE(pointing, 6);
}

// A device behind a COM link is named by the device the link leads to, and
// by the link; one this user may not open says how to get the right to it
// (on Linux: the group that may use it, the command and a new login).
TEST(PortProblemText, NamesTheDeviceBehindTheLinkAndHowToGetTheRightToIt)
{
    QTemporaryDir dir;
    struct Device {
        const char* name;
        QFile::Permissions permissions;
    };
    // A device its group may use (as the serial ports are on Debian), and
    // one only its owner may.
    for (const Device& d : {Device{"ttyUSB0", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup},
                            Device{"ttyACM0", QFile::ReadOwner | QFile::WriteOwner}}) {
        QFile f(dir.filePath(d.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_TRUE(f.setPermissions(d.permissions));
    }
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB0"), dir.filePath("COM1")));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyACM0"), dir.filePath("COM2")));
    ASSERT_TRUE(QFile::link(dir.filePath("COM1"), dir.filePath("COM3")));  // a link to a link
    const QString usb = QDir::toNativeSeparators(dir.filePath("ttyUSB0"));
    const QString acm = QDir::toNativeSeparators(dir.filePath("ttyACM0"));
    auto link = [&](const char* name) { return QDir::toNativeSeparators(dir.filePath(name)); };
    const QString group = QFileInfo(usb).group();
    ASSERT_FALSE(group.isEmpty());
#ifdef Q_OS_LINUX
    const QString joinGroup = "Add your user to the group " + group + ", which may use it (sudo usermod -aG " + group +
                              " $USER), then log out and in again: the group counts from the next login. Or choose "
                              "another port in the \"COM port\" menu.";
#else
    const QString joinGroup = "Ask for the right to use it, or choose another port in the \"COM port\" menu.";
#endif
    struct Case {
        const char* what;
        PortError error;
        QString told;
    };
    const Case cases[] = {
        {"may not use a device its group may", PortError("", PortError::Kind::Denied, 1, dir.filePath("COM1")),
         "COM1 cannot be opened: you may not use its device (" + usb + ", through the link " + link("COM1") + "). " +
             joinGroup},
        {"may not use a device only its owner may", PortError("", PortError::Kind::Denied, 2, dir.filePath("COM2")),
         "COM2 cannot be opened: you may not use its device (" + acm + ", through the link " + link("COM2") +
             "). Ask for the right to use it, or choose another port in the \"COM port\" menu."},
        {"a link to a link", PortError("", PortError::Kind::Denied, 3, dir.filePath("COM3")),
         "COM3 cannot be opened: you may not use its device (" + usb + ", through the link " + link("COM3") + "). " +
             joinGroup},
        {"in use", PortError("", PortError::Kind::InUse, 1, dir.filePath("COM1")),
         "COM1 cannot be opened: its device (" + usb + ", through the link " + link("COM1") +
             ") is in use by another program. Close the other program, or choose another port in the \"COM port\" "
             "menu."},
        {"the UART, in use", PortError("", PortError::Kind::InUse, 5, "/dev/ttyS4"),
         "COM5 cannot be opened: its device (/dev/ttyS4) is in use by another program. Close the other program, or "
         "choose another port in the \"COM port\" menu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zr::PortProblemText(c.error, zr::PortSettings{}).toStdString(), c.told.toStdString());
    }
}

}  // namespace

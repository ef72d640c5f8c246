// What the user is told of a port that failed: the COM item as the file
// gives it, the device by its path, and a way to another port that the user
// can take from where they are (in the terminal the "COM port" menu is out
// of reach until the terminal is closed).
#include "settings/PortProblem.h"
#include "settings/PortSettingsFile.h"

#include <QDir>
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

}  // namespace

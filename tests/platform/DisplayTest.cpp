// A display the program's windows cannot reach (DISPLAY set, no X server
// there, as on a machine whose desktop has ended or over an SSH session that
// names a display it has not forwarded) is told in the program's words
// before anything starts, with an exit status of its own, never as the
// toolkit's abort.
#include "platform/Display.h"
#include "tests/support/Guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A display number no X server serves here.
const QByteArray kNoServer = ":65000";

const QString kUnreachable =
    "The display \":65000\" (DISPLAY) cannot be reached: no X server answers there, or it does not let this user "
    "in. Run the program on that display's desktop, or set DISPLAY to a display you can use (over SSH: 'ssh -X').";

TEST(UnreachableDisplay, IsToldForTheDisplayTheWindowsWouldUse)
{
    ASSERT_FALSE(QFileInfo::exists("/tmp/.X11-unix/X65000"));
    struct Case {
        const char* what;
        QByteArray platform, display, wayland;
        std::optional<QString> told;
    };
    const Case cases[] = {
        {"no server at DISPLAY", "", kNoServer, "", kUnreachable},
        {"the X platform chosen", "xcb", kNoServer, "", kUnreachable},
        {"the X platform first of several", "xcb;offscreen", kNoServer, "", kUnreachable},
        {"no display at all", "", "", "",
         "The program's windows need a display, and none is set (DISPLAY is empty). Run it on the machine's desktop, "
         "or over 'ssh -X'."},
        {"a platform that needs no X server", "offscreen:configfile=/x.json", kNoServer, "", std::nullopt},
        {"a Wayland desktop", "", kNoServer, "wayland-0", std::nullopt},
        {"the Wayland platform chosen", "wayland", "", "wayland-0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zr::unreachableDisplay(c.platform, c.display, c.wayland), c.told);
    }
}

// A display that an X server serves is reachable (a virtual one, where
// Xvfb is installed), also where the server has no other client and resets
// each time the last one leaves, as Xvfb does unless told -noreset (and as
// xvfb-run starts it): the check holds its connection for the application to
// come, and a check that meets the server resetting tries again.
TEST(UnreachableDisplay, AServedDisplayIsReachable)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // Xvfb takes a free display and writes its number once it serves it.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    ASSERT_TRUE(server.waitForStarted(zrtest::kGuardMs));
    const QDeadlineTimer guard(zrtest::kGuardMs);
    while (!server.canReadLine() && server.state() == QProcess::Running && !guard.hasExpired())
        server.waitForReadyRead(100);
    bool isNumber = false;
    const int number = server.readLine().trimmed().toInt(&isNumber);
    ASSERT_TRUE(isNumber) << server.readAllStandardError().toStdString();
    const QByteArray display = ":" + QByteArray::number(number);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        {
            const zr::DisplayCheck check = zr::checkDisplay("", display, "");
            EXPECT_EQ(check.told, std::nullopt);
            EXPECT_TRUE(check.held);
            // The held connection keeps the server from resetting under the
            // connection that comes next.
            EXPECT_EQ(zr::unreachableDisplay("xcb", display, "wayland-0"), std::nullopt);
        }
        // The last client gone, the server resets as the next check comes.
        EXPECT_EQ(zr::unreachableDisplay("", display, ""), std::nullopt);
    }
    server.terminate();
    server.waitForFinished(zrtest::kGuardMs);
}

// The program itself says so, and ends with its status for it, before any
// window or port is opened.
TEST(UnreachableDisplay, TheProgramSaysSoAndEnds)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("zr6400");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", QString::fromLatin1(kNoServer));
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(zrtest::kGuardMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), zr::kNoDisplayExitCode);
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()), "zr6400: " + kUnreachable + "\n");
    EXPECT_EQ(p.readAllStandardOutput(), "");
}

}  // namespace

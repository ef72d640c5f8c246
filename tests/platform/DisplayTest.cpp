// A display the program's windows cannot reach (DISPLAY set, no X server
// there, as on a machine whose desktop has ended or over an SSH session that
// names a display it has not forwarded; an X server that turns this user
// away; a Wayland display the toolkit cannot show windows on, with no X
// server behind it) is told once, in the program's words, before anything
// starts, with an exit status of its own, never as the toolkit's abort.
// The usage and the version need no display.
#include "platform/Display.h"
#include "tests/support/Guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A display number no X server serves here.
const QByteArray kNoServer = ":65000";

const QString kUnreachable =
    "The display \":65000\" (DISPLAY) cannot be reached: no X server answers there, or it does not let this user "
    "in. Run the program on that display's desktop, or set DISPLAY to a display you can use (over SSH: 'ssh -X').";
const QString kNoneSet = "The program's windows need a display, and none is set (DISPLAY is empty). Run it on the "
                         "machine's desktop, or over 'ssh -X'.";
const QString kNoWaylandSupport = "The Wayland display \"wayland-0\" (WAYLAND_DISPLAY) cannot show the windows here: "
                                  "the toolkit's Wayland support (the package qt6-wayland) is not installed. ";
const QString kNoCompositor = "The Wayland display \"wayland-0\" (WAYLAND_DISPLAY) cannot be reached. ";

// A listening socket named `name` in `folder`, as a Wayland compositor has.
struct Listening {
    int fd = -1;
    Listening(const QString& folder, const QString& name)
    {
        const QByteArray path = QFile::encodeName(folder + "/" + name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(path.begin(), path.end(), address.sun_path);
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Listening()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

TEST(UnreachableDisplay, IsToldForTheDisplayTheWindowsWouldUse)
{
    ASSERT_FALSE(QFileInfo::exists("/tmp/.X11-unix/X65000"));
    // A runtime folder with a Wayland compositor's socket, and one without.
    QTemporaryDir served, empty;
    const Listening compositor(served.path(), "wayland-0");
    ASSERT_GE(compositor.fd, 0);
    const QByteArray withSocket = QFile::encodeName(served.path());
    const QByteArray withoutSocket = QFile::encodeName(empty.path());
    struct Case {
        const char* what;
        zr::DisplayEnvironment env;
        std::optional<QString> told;
        QByteArray platform;  // the one the application is made to take
    };
    const Case cases[] = {
        {"no server at DISPLAY", {"", kNoServer, "", "", false}, kUnreachable, ""},
        {"the X platform chosen", {"xcb", kNoServer, "", "", false}, kUnreachable, ""},
        {"the X platform first of several", {"xcb;offscreen", kNoServer, "", "", false}, kUnreachable, ""},
        {"no display at all", {"", "", "", "", false}, kNoneSet, ""},
        {"a platform that needs no X server", {"offscreen:configfile=/x.json", kNoServer, "", "", false},
         std::nullopt, ""},
        {"the Wayland platform chosen", {"wayland", "", "wayland-0", "", false}, std::nullopt, ""},
        {"the X platform chosen on a Wayland desktop", {"xcb", kNoServer, "wayland-0", withSocket, true},
         kUnreachable, ""},
        {"a Wayland desktop, no X server", {"", kNoServer, "wayland-0", withSocket, true}, std::nullopt, "wayland"},
        {"a Wayland desktop, DISPLAY empty", {"", "", "wayland-0", withSocket, true}, std::nullopt, "wayland"},
        {"a Wayland desktop by its socket's path, no X server",
         {"", kNoServer, withSocket + "/wayland-0", "", true}, std::nullopt, "wayland"},
        {"a Wayland display without the toolkit's Wayland support, no X server",
         {"", kNoServer, "wayland-0", withSocket, false}, kNoWaylandSupport + kUnreachable, ""},
        {"a Wayland display without the toolkit's Wayland support, DISPLAY empty",
         {"", "", "wayland-0", withSocket, false}, kNoWaylandSupport + kNoneSet, ""},
        {"a Wayland display whose compositor is gone, no X server",
         {"", kNoServer, "wayland-0", withoutSocket, true}, kNoCompositor + kUnreachable, ""},
        {"a Wayland display and no runtime folder, DISPLAY empty", {"", "", "wayland-0", "", true},
         kNoCompositor + kNoneSet, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zr::DisplayCheck check = zr::checkDisplay(c.env);
        EXPECT_EQ(check.told, c.told);
        EXPECT_EQ(check.platform, c.platform);
        EXPECT_FALSE(check.held);
    }
}

// An X server on a free display (Xvfb), with the options given, and its
// display's name; nothing where Xvfb is not installed.
struct VirtualServer {
    QProcess process;
    QByteArray display;
    explicit VirtualServer(const QStringList& options = {})
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        // Xvfb takes a free display and writes its number once it serves it.
        process.start(xvfb, QStringList{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"} +
                                options);
        if (!process.waitForStarted(zrtest::kGuardMs))
            return;
        const QDeadlineTimer guard(zrtest::kGuardMs);
        while (!process.canReadLine() && process.state() == QProcess::Running && !guard.hasExpired())
            process.waitForReadyRead(100);
        bool isNumber = false;
        const int number = process.readLine().trimmed().toInt(&isNumber);
        if (isNumber)
            display = ":" + QByteArray::number(number);
    }
    ~VirtualServer()
    {
        process.terminate();
        process.waitForFinished(zrtest::kGuardMs);
    }
};

// A display that an X server serves is reachable (a virtual one, where
// Xvfb is installed), also where the server has no other client and resets
// each time the last one leaves, as Xvfb does unless told -noreset (and as
// xvfb-run starts it): the check holds its connection for the application to
// come, and a check that meets the server resetting tries again.  Beside a
// Wayland display that answers the toolkit takes its own choice; beside one
// that cannot serve, the X server.
TEST(UnreachableDisplay, AServedDisplayIsReachable)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualServer server;
    ASSERT_FALSE(server.display.isEmpty()) << server.process.readAllStandardError().toStdString();
    const QByteArray& display = server.display;
    QTemporaryDir served;
    const Listening compositor(served.path(), "wayland-0");
    ASSERT_GE(compositor.fd, 0);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        {
            const zr::DisplayCheck check = zr::checkDisplay({"", display, "", "", false});
            EXPECT_EQ(check.told, std::nullopt);
            EXPECT_EQ(check.platform, "");
            EXPECT_TRUE(check.held);
            // The held connection keeps the server from resetting under the
            // connection that comes next.
            EXPECT_EQ(zr::unreachableDisplay({"xcb", display, "wayland-0", "", false}), std::nullopt);
        }
        // The last client gone, the server resets as the next check comes.
        EXPECT_EQ(zr::unreachableDisplay({"", display, "", "", false}), std::nullopt);
    }
    const struct {
        const char* what;
        zr::DisplayEnvironment env;
        QByteArray platform;
    } beside[] = {
        {"a Wayland display that answers", {"", display, "wayland-0", QFile::encodeName(served.path()), true}, ""},
        {"a Wayland display without the toolkit's support",
         {"", display, "wayland-0", QFile::encodeName(served.path()), false}, "xcb"},
        {"a Wayland display whose compositor is gone", {"", display, "wayland-1", QFile::encodeName(served.path()), true},
         "xcb"},
    };
    for (const auto& b : beside) {
        SCOPED_TRACE(b.what);
        const zr::DisplayCheck check = zr::checkDisplay(b.env);
        EXPECT_EQ(check.told, std::nullopt);
        EXPECT_EQ(check.platform, b.platform);
        EXPECT_TRUE(check.held);
    }
}

// An authority file that lets in whoever holds its one cookie, at any
// address and display (the X authority file's own form).
QByteArray authorityWithACookie()
{
    auto field = [](const QByteArray& bytes) {
        QByteArray f(2, '\0');
        qToBigEndian<quint16>(quint16(bytes.size()), f.data());
        return f + bytes;
    };
    QByteArray family(2, '\0');
    qToBigEndian<quint16>(0xFFFF, family.data());  // any address
    return family + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(QByteArray(16, '\x5a'));
}

QString programPath() { return QDir(QCoreApplication::applicationDirPath()).filePath("zr6400"); }

struct Ran {
    int status = -1;
    QString out, err;
};

// The program run with `args` in this environment, less what `remove`
// names, plus `set`; it must end by itself.
Ran runProgram(const QStringList& args, const QStringList& remove, const QList<QPair<QString, QString>>& set)
{
    Ran r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : remove)
        env.remove(name);
    for (const auto& [name, value] : set)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(programPath(), args);
    if (!p.waitForFinished(zrtest::kGuardMs)) {
        ADD_FAILURE() << "the program did not end";
        p.kill();
        p.waitForFinished(zrtest::kGuardMs);
        return r;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    r.status = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// An X server that does not let this user in (it asks for a cookie the user
// has not got) is told once, with the server's reason, and is not asked
// again: the X library's own line of it is not shown.
TEST(UnreachableDisplay, AServerThatTurnsTheUserAwayIsToldOnce)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir folder;
    QFile authority(folder.filePath("server-authority"));
    ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
    authority.write(authorityWithACookie());
    authority.close();
    QFile none(folder.filePath("no-cookie"));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.close();
    VirtualServer server({"-auth", authority.fileName()});
    ASSERT_FALSE(server.display.isEmpty()) << server.process.readAllStandardError().toStdString();
    const QString prefix = "The X server of the display \"" + QString::fromLatin1(server.display) +
                           "\" (DISPLAY) does not let this user in (it says: \"";
    const QString ending = "\"). Run the program as the user whose desktop it is, or set DISPLAY to a display you can "
                           "use (over SSH: 'ssh -X').";

    const QByteArray before = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", QFile::encodeName(none.fileName()));
    const zr::DisplayCheck check = zr::checkDisplay({"", server.display, "", "", false});
    if (before.isNull())
        qunsetenv("XAUTHORITY");
    else
        qputenv("XAUTHORITY", before);
    ASSERT_TRUE(check.told.has_value());
    EXPECT_TRUE(check.told->startsWith(prefix)) << check.told->toStdString();
    EXPECT_TRUE(check.told->endsWith(ending)) << check.told->toStdString();
    EXPECT_GT(check.told->size(), prefix.size() + ending.size()) << "no reason told";

    const Ran r = runProgram({}, {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"},
                             {{"DISPLAY", QString::fromLatin1(server.display)}, {"XAUTHORITY", none.fileName()}});
    EXPECT_EQ(r.status, zr::kNoDisplayExitCode);
    EXPECT_EQ(r.err, "zr6400: " + *check.told + "\n");
    EXPECT_EQ(r.out, "");
}

// The program itself says so, and ends with its status for it, before any
// window or port is opened: no X server at DISPLAY; a Wayland display set,
// the toolkit unable to show windows there (no Wayland support, or no
// compositor), and DISPLAY empty or naming no server.
TEST(UnreachableDisplay, TheProgramSaysSoOnceAndEnds)
{
    const QString program = programPath();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    {
        SCOPED_TRACE("no X server");
        const Ran r = runProgram({}, {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}, {{"DISPLAY", QString::fromLatin1(kNoServer)}});
        EXPECT_EQ(r.status, zr::kNoDisplayExitCode);
        EXPECT_EQ(r.err, "zr6400: " + kUnreachable + "\n");
        EXPECT_EQ(r.out, "");
    }
    QTemporaryDir runtime;
    for (const bool displaySet : {false, true}) {
        SCOPED_TRACE(displaySet ? "a Wayland display, no X server" : "a Wayland display, no DISPLAY");
        QList<QPair<QString, QString>> set{
            {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_SESSION_TYPE", "wayland"}};
        QStringList remove{"QT_QPA_PLATFORM", "DISPLAY"};
        if (displaySet)
            set.append({"DISPLAY", QString::fromLatin1(kNoServer)});
        const Ran r = runProgram({}, remove, set);
        EXPECT_EQ(r.status, zr::kNoDisplayExitCode);
        // Whether the toolkit's Wayland support is installed here or not,
        // the windows cannot go to Wayland: one line says why.
        const QString x = displaySet ? kUnreachable : kNoneSet;
        EXPECT_TRUE(r.err == "zr6400: " + kNoWaylandSupport + x + "\n" || r.err == "zr6400: " + kNoCompositor + x + "\n")
            << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

// --help and --version print and end, without a display.
TEST(UnreachableDisplay, TheUsageAndTheVersionNeedNoDisplay)
{
    const QStringList noDisplay{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    const Ran help = runProgram({"--help"}, noDisplay, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: zr6400 [--help | --version]\n")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("  --version  print the version and end\n")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");
    const Ran version = runProgram({"--version"}, noDisplay, {});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ZR6400 Utility Version: M6.4\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace

// A COM link to a device this user may not open (an adapter's tty of the
// group dialout, for a user who is not in it yet): the port tells it apart
// from a device in use, and the user is told which device it is (not only
// the link) and how to get the right to it.  On a pseudo-terminal whose
// owner may not use it and whose group may, as a serial port of a group the
// user is not in.  Permissions bind no superuser: run as root, the test runs
// itself once more as the user "nobody" (setpriv), where it can, with a
// temporary folder of nobody's own (this run's TMPDIR may be root's alone).
#include "platform/DevicePort.h"
#include "settings/PortProblem.h"
#include "tests/support/Guard.h"
#include "tests/support/SimFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether every folder on the way to `path` may be passed by any user.
bool passableByAll(const QString& path)
{
    for (QDir dir(QFileInfo(path).absoluteFilePath());; ) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir.path()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (dir.isRoot())
            return true;
        dir.setPath(QFileInfo(dir.path()).path());
    }
}

// A temporary folder owned by the user `uid`, in the first of this run's
// temporary folder and the system's own that every user may pass.
std::unique_ptr<QTemporaryDir> temporaryFolderOf(uid_t uid, gid_t gid)
{
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                QStringLiteral("/dev/shm")}) {
        if (!QFileInfo(base).isDir() || !passableByAll(base))
            continue;
        auto dir = std::make_unique<QTemporaryDir>(base + "/zr6400-XXXXXX");
        if (dir->isValid() && ::chown(QFile::encodeName(dir->path()).constData(), uid, gid) == 0)
            return dir;
    }
    return nullptr;
}

TEST(DeniedDevice, TheDeviceIsNamedWithTheWayToTheRightToIt)
{
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            GTEST_SKIP() << "run as root, and no setpriv to run as another user";
        const auto temporary = temporaryFolderOf(65534, 65534);
        if (!temporary)
            GTEST_SKIP() << "run as root, and no temporary folder the user nobody may reach";
        QProcess self;
        // Its own screen, runtime and temporary folders: this run's are root's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temporary->path());
        self.setProcessEnvironment(env);
        self.setProcessChannelMode(QProcess::MergedChannels);
        self.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=DeniedDevice.TheDeviceIsNamedWithTheWayToTheRightToIt"});
        ASSERT_TRUE(self.waitForFinished(zrtest::kGuardMs));
        const QString said = QString::fromLocal8Bit(self.readAll());
        EXPECT_EQ(self.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
        return;
    }
    simtest::LivePty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::link(pty.slave(), folder.filePath("COM1")));
    const QByteArray slave = QFile::encodeName(pty.slave());
    // Its group may read and write it, its owner (this user) may not.
    ASSERT_EQ(::chmod(slave.constData(), 0060), 0);

    zr::DevicePort port(folder.path());
    port.setPortNumber(1);
    port.setSettings("9600,n,8,1");
    try {
        port.open();
        ADD_FAILURE() << "opened a device this user may not open";
        port.close();
    } catch (const zr::PortError& e) {
        EXPECT_EQ(e.kind(), zr::PortError::Kind::Denied);
        const QString group = QFileInfo(pty.slave()).group();
        const QString expected = "COM1 cannot be opened: you may not use its device (" + pty.slave() +
                                 ", through the link " + folder.filePath("COM1") +
                                 "). Add your user to the group " + group + ", which may use it (sudo usermod -aG " +
                                 group + " $USER), then log out and in again: the group counts from the next "
                                         "login. Or choose another port in the \"COM port\" menu.";
        EXPECT_EQ(zr::PortProblemText(e, zr::PortSettings{}).toStdString(), expected.toStdString());
    }

    // With the right to it, the same port opens.
    ASSERT_EQ(::chmod(slave.constData(), 0600), 0);
    EXPECT_NO_THROW(port.open());
    port.close();
}

}  // namespace

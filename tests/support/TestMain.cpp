#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The offscreen platform's screen: one screen of ZR_TEST_SCREEN's size
// ("1024x768"), else 1920x1080, a desktop's screen on which every window
// shows whole (the platform's own default is 800x800).  The file is written
// before the application starts and read by it.
bool screenConfigured(QTemporaryFile& file)
{
    QString size = qEnvironmentVariable("ZR_TEST_SCREEN");
    if (size.isEmpty())
        size = "1920x1080";
    const QStringList wh = size.split('x');
    bool okW = false;
    bool okH = false;
    const int w = wh.value(0).toInt(&okW);
    const int h = wh.value(1).toInt(&okH);
    if (wh.size() != 2 || !okW || !okH || w <= 0 || h <= 0 || !file.open())
        return false;
    const QString json = QString("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                                 "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                             .arg(w)
                             .arg(h);
    return file.write(json.toUtf8()) > 0 && file.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt wants a private runtime folder; give it one so it stays quiet.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::temp().filePath(QString("zr6400-runtime-%1").arg(getuid()));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    // Windows offscreen, on a screen of a given size (a platform chosen with
    // its own options is left as it is).
    QTemporaryFile screen(QDir::temp().filePath("zr6400-screen-XXXXXX.json"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QByteArray wanted = "offscreen";
        if (screenConfigured(screen))
            wanted += ":configfile=" + QFile::encodeName(screen.fileName());
        qputenv("QT_QPA_PLATFORM", wanted);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

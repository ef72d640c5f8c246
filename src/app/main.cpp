#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Display.h"
#include "settings/Host.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Before anything starts: a display the windows cannot reach is told
    // here, in the program's words.
    zr::DisplayCheck display =
        zr::checkDisplay(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (display.told) {
        std::fprintf(stderr, "zr6400: %s\n", display.told->toLocal8Bit().constData());
        return zr::kNoDisplayExitCode;
    }
    QApplication app(argc, argv);
    // The application has its own connection now.
    display.held.reset();
    zr::Host host(std::make_unique<zr::DevicePort>());
    zr::main window(host);
    QObject::connect(&window, &zr::main::programEnded, &app, [] { QCoreApplication::exit(0); });
    if (!window.start())
        return 1;
    return app.exec();
}

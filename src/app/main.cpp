#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "settings/Host.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zr::Host host(std::make_unique<zr::DevicePort>());
    zr::main window(host);
    QObject::connect(&window, &zr::main::programEnded, &app, [] { QCoreApplication::exit(0); });
    if (!window.start())
        return 1;
    return app.exec();
}

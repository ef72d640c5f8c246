#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Display.h"
#include "settings/Host.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kUsage[] =
    "Usage: zr6400 [--help | --version]\n"
    "\n"
    "Finds the modules of the ZR6400 family on an RS-485 bus and configures and\n"
    "tests them, in its windows.  COM n is the file or link named COMn in the\n"
    "program's folder, else /dev/ttyS<n-1>; the port settings are kept in\n"
    "comset.ini there.\n"
    "\n"
    "  --help     print this and end\n"
    "  --version  print the version and end\n"
    "\n"
    "The windows need a display: without one the program says so and ends with\n"
    "status 3.\n";

// What an option given alone asks for, printed; false where the windows are
// to open.
bool printedAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // As the About box says it.
            std::puts("ZR6400 Utility Version: M" ZR_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // The usage and the version need no display.
    if (printedAnswer(argc, argv))
        return 0;
    // Before anything starts: a display the windows cannot reach is told
    // here, in the program's words.
    zr::DisplayCheck display = zr::checkDisplay(zr::DisplayEnvironment::ofProcess());
    if (display.told) {
        std::fprintf(stderr, "zr6400: %s\n", display.told->toLocal8Bit().constData());
        return zr::kNoDisplayExitCode;
    }
    // The platform that can serve, where the toolkit would try first one
    // that cannot; for the application alone, not the programs it starts.
    if (!display.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", display.platform);
    QApplication app(argc, argv);
    if (!display.platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    // The application has its own connection now.
    display.held.reset();
    zr::Host host(std::make_unique<zr::DevicePort>());
    zr::main window(host);
    QObject::connect(&window, &zr::main::programEnded, &app, [] { QCoreApplication::exit(0); });
    if (!window.start())
        return 1;
    return app.exec();
}

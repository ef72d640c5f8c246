// The bus search through the real serial port layer against zr6400-sim on a
// pseudo-terminal: 32 addresses at two baud rates with a 20 ms time-out and a
// few modules on the bus, then as many addresses where nobody answers.  Prints
// each search's wall time against the waits the search must make (each
// command's time-out and the end steps; any wait the program adds counts
// beyond them, a name asked once more and what it waits for among them),
// and the first one's processor time against its wall time.  Asserts
// nothing.
//
//   bench_search --sample [--t MS] [--checksum] [--bus FILE]
//
// searches the demo's bus (sim/sample-bus.txt, or FILE) instead: addresses 1
// to 27 with the time-out MS (100), the rates 1200, 9600, 19200 and 38400,
// parity None, both stop bits, the checksum pass only with --checksum, no
// Modbus probe; then addresses 28 to 54, where nobody answers.  For each it
// prints the rows listed, the name commands the simulator received, the wall
// time and its ratio to the waits the search must make: the time-out after
// each command of each pass of a probe, and the end steps (the same figures
// as bench_samplebus gives on the manual clock).
#include "bench/SampleBusPath.h"
#include "mainwindow/MainWindow.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "settings/PortSettingsFile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 32;
constexpr int kRates = 2;
constexpr int kWaitMs = 20;
constexpr int kCommandsPerProbe = 2;  // ReadModuleName, ReadProtocol (plain pass only)
constexpr int kEndStepsMs = 750;

double processorMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
           1e3;
}


// The search of the demo's bus (see the head of this file).
struct SampleMode {
    bool on = false;
    int waitMs = 100;
    bool checksumPass = false;
    QString busFile;
    static constexpr int kFirst = 1;
    static constexpr int kLast = 27;
    static constexpr int kRates = 4;  // 1200, 9600, 19200, 38400
    static constexpr int kStopBits = 2;
};

QString simulatorPath()
{
    const QString env = qEnvironmentVariable("ZR_SIM_BIN");
    return env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath("zr6400-sim") : env;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SampleMode sample;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--sample")
            sample.on = true;
        else if (args[i] == "--t" && i + 1 < args.size())
            sample.waitMs = args[++i].toInt();
        else if (args[i] == "--checksum")
            sample.checksumPass = true;
        else if (args[i] == "--bus" && i + 1 < args.size())
            sample.busFile = args[++i];
        else
            return std::fprintf(stderr, "usage: bench_search [--sample [--t MS] [--checksum] [--bus FILE]]\n"), 2;
    }
    if (sample.on && sample.waitMs <= 0)
        return std::fprintf(stderr, "the time-out must be above 0\n"), 2;
    if (sample.on && sample.busFile.isEmpty())
        sample.busFile = sampleBusPath();
    if (sample.on && sample.busFile.isEmpty())
        return std::fprintf(stderr, "sim/sample-bus.txt not found: give it with --bus\n"), 1;

    QTemporaryDir dir;
    const QString busFile = dir.filePath("bus.txt");
    if (sample.on) {
        if (!QFile::copy(sample.busFile, busFile))
            return std::fprintf(stderr, "cannot copy %s\n", qPrintable(sample.busFile)), 1;
    } else {
        QFile f(busFile);
        if (!f.open(QIODevice::WriteOnly))
            return std::fprintf(stderr, "cannot write %s\n", qPrintable(busFile)), 1;
        f.write("6417  1  9600  off ascii\n"
                "6411P 7  9600  off ascii\n"
                "6450  12 19200 off ascii\n"
                "6424  20 9600  off ascii\n");
    }
    // The simulator lists every frame it receives on its output: the names
    // asked once more are counted from it.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simulatorPath(), {"--bus", busFile, "--dir", dir.path(), "--com", "1", "--verbose"});
    if (!sim.waitForStarted(5000))
        return std::fprintf(stderr, "cannot start %s\n", qPrintable(simulatorPath())), 1;
    const QDeadlineTimer deadline(5000);
    while (!QFileInfo(dir.filePath("COM1")).isSymLink()) {
        if (deadline.hasExpired())
            return std::fprintf(stderr, "zr6400-sim made no COM1 link\n"), 1;
        QThread::msleep(10);
    }

    zr::PortSettings settings;
    settings.l1 = "1";
    settings.l3 = QString::number(kWaitMs);
    settings.l2 = "False";
    settings.baud = {"0", "0", "0", "1", "1", "0", "0", "0"};
    settings.lblParity = {"1", "0", "0"};
    settings.lblStopbit = {"1", "0"};
    settings.lblCom_ASCII = "1";
    settings.lblCom_Modbus = "0";
    if (sample.on) {
        settings.l3 = QString::number(sample.waitMs);
        settings.l2 = sample.checksumPass ? "True" : "False";
        settings.baud = {"1", "0", "0", "1", "1", "1", "0", "0"};
        settings.lblStopbit = {"1", "1"};
    }
    QString error;
    if (!zr::WritePortSettings(dir.filePath("comset.ini"), settings, &error))
        return std::fprintf(stderr, "cannot write comset.ini: %s\n", qPrintable(error)), 1;

    zr::Host host(std::make_unique<zr::DevicePort>(dir.path()));
    zr::MessageRecorder messages;
    zr::main window(host);
    window.setProgramFolder(dir.path());
    window.show();
    window.activate();
    struct Run {
        double wallMs;
        double cpuMs;
        int names;  // name commands the simulator received
    };
    const int probeNames = kAddresses * kRates;
    // The name commands the simulator listed since the last call, with or
    // without their checksum.
    auto namesReceived = [&] {
        while (sim.waitForReadyRead(200)) {
        }
        int names = 0;
        const QRegularExpression name(R"(\|\$[0-9A-F]{2}M([0-9A-F]{2})?\\r$)");
        for (const QByteArray& line : sim.readAllStandardOutput().split('\n'))
            names += name.match(QString::fromLatin1(line)).hasMatch() ? 1 : 0;
        return names;
    };
    namesReceived();
    auto search = [&](int first, int last) {
        window.findChild<QLineEdit*>("txtStartAddress")->setText(QString::number(first));
        window.findChild<QLineEdit*>("txtEndAddress")->setText(QString::number(last));
        const double cpu0 = processorMs();
        const auto t0 = Clock::now();
        window.findChild<QPushButton*>("cmdStart")->click();
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double cpuMs = processorMs() - cpu0;
        return Run{wallMs, cpuMs, namesReceived()};
    };
    if (sample.on) {
        const int addresses = SampleMode::kLast - SampleMode::kFirst + 1;
        const int passes = addresses * SampleMode::kRates * SampleMode::kStopBits * (sample.checksumPass ? 2 : 1);
        const double waitsMs = double(passes) * kCommandsPerProbe * sample.waitMs + kEndStepsMs;
        std::printf("the demo's bus: T %d ms, rates 1200 9600 19200 38400, parity n, stop bits 1 and 2, checksum "
                    "pass %s, Modbus off; %d probe passes a search, mandated waits %.1f ms (%d x %d x %d ms + %d ms "
                    "end steps)\n",
                    sample.waitMs, sample.checksumPass ? "on" : "off", passes, waitsMs, passes, kCommandsPerProbe,
                    sample.waitMs, kEndStepsMs);
        for (const bool populated : {true, false}) {
            const int first = populated ? SampleMode::kFirst : SampleMode::kLast + 1;
            const int last = first + addresses - 1;
            const Run r = search(first, last);
            std::printf("%s addresses %d..%d: rows %d, name commands %d, messages %zu, wall %.1f ms, wall/waits "
                        "%.3f, processor %.1f ms\n",
                        populated ? "populated" : "empty", first, last, window.rowBuffer(), r.names,
                        messages.boxes.size(), r.wallMs, r.wallMs / waitsMs, r.cpuMs);
            std::fflush(stdout);
        }
        host.port().close();
        sim.terminate();
        sim.waitForFinished(5000);
        return 0;
    }

    const int commands = kAddresses * kRates * kCommandsPerProbe;
    const auto askedAgain = [&](const Run& r) { return r.names - probeNames; };
    // Each command's time-out and the end steps.
    const double mandatedMs = double(commands) * kWaitMs + kEndStepsMs;

    // The addresses with the modules (one of them at the second rate only).
    const Run run = search(0, kAddresses - 1);
    const int listed = window.rowBuffer();
    std::printf("search of %d addresses at %d baud rates, %d ms time-out: %d modules listed, %zu messages\n",
                kAddresses, kRates, kWaitMs, listed, messages.boxes.size());
    std::printf("names asked once more: %d\n", askedAgain(run));
    std::printf("wall %.1f ms, mandated waits %.1f ms (%d commands x %d ms + %d ms end steps): wall/waits %.3f\n",
                run.wallMs, mandatedMs, commands, kWaitMs, kEndStepsMs, run.wallMs / mandatedMs);
    std::printf("beyond the waits: %.3f ms a command\n", (run.wallMs - mandatedMs) / commands);
    std::printf("processor %.1f ms over wall %.1f ms: processor/wall %.4f\n", run.cpuMs, run.wallMs,
                run.cpuMs / run.wallMs);

    // As many addresses where nobody answers.
    const Run empty = search(kAddresses, 2 * kAddresses - 1);
    std::printf("empty addresses %d..%d: wall %.1f ms, mandated waits %.1f ms: wall/waits %.3f, %d listed, %d names "
                "asked once more\n",
                kAddresses, 2 * kAddresses - 1, empty.wallMs, mandatedMs, empty.wallMs / mandatedMs,
                window.rowBuffer(), askedAgain(empty));

    host.port().close();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}

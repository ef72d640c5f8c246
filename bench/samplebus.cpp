// The bus search of the demo's bus (sim/sample-bus.txt) on the simulated bus
// in this process, its time on the bus's manual clock: every wait of the
// program moves the bus's time by its length, so the figures do not depend
// on the machine and come out the same at each run.
//
// The search: addresses 1 to 27, the time-out 100 ms, the rates 1200, 9600,
// 19200 and 38400, parity None, both stop bits, no Modbus probe; once with
// the plain pass only and once with the checksum pass before it (the 6413
// answers only there).  The 6417M stays in Modbus and unlisted: its ASCII
// answers come only after the Modbus probe, which is left off.
//
// For each search it prints the rows listed, the name commands the bus
// received (every "$AAM" frame, with or without its checksum), the search's
// time on the line, and the waits the search must make: each pass of a probe
// waits the time-out after its name command and after its protocol command,
// and the end steps wait 750 ms.  Anything the program adds to those waits
// (names asked once more, waits for a quiet line) shows in the ratio of the
// line time to them.  Asserts nothing.
//
//   bench_samplebus [--t MS] [--plain | --checksum] [--bus FILE]
//
// --t: the time-out (100); --plain / --checksum: only that search (both
// run otherwise); --bus: another bus file.
//
//   bench_samplebus --late [--t MS]
//
// searches addresses 1 to 4 (plain pass, parity None, both stop bits, the
// rates 1200, 9600, 19200 and 38400) where one 6417 at address 1 and 9600
// answers every command 1.2 time-outs after it; and
//
//   bench_samplebus --parities [--t MS]
//
// address 1 at 1200 and 9600, every parity and both stop bits, where a 6417
// at 9600 whose receiver takes every parity answers in time.  Each prints
// the same figures.
//
//   bench_samplebus --across [--t MS]
//
// searches address 1 at 9600 and 19200 (plain pass, parity None, both stop
// bits) behind a USB adapter whose latency timer is 1, 4 and 16 ms (the
// port tells it), where a 6417 at 9600 answers every command at 0.70 to
// 0.99 time-outs (30 steps) and a 6450 at the same address and 19200 in
// time: 90 searches at each time-out (100 and 200, or MS).  It prints, for
// each adapter, how many searches listed a row that no module's own
// replies make (a module at 19200 from what came at 9600, or the 6450 by
// another's name), how many left the 6450 out, and the line time against
// the mandated waits.
//
//   bench_samplebus [...] --line frames|chars|chunks:MS
//
// runs any of the above on a paced line handing over so (the port tells
// its latency), in place of one that brings each reply whole when it falls
// due.
#include "bench/SampleBusPath.h"
#include "catalogue/Catalogue.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "settings/Host.h"
#include "settings/PortSettingsFile.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/SimulatedPort.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kFirst = 1;
constexpr int kLast = 27;
constexpr int kRates[] = {1200, 9600, 19200, 38400};
constexpr int kStopBits = 2;
constexpr int kCommandsPerPass = 2;  // ReadModuleName, ReadProtocol
constexpr int kEndStepsMs = 750;


struct Result {
    int rows = 0;
    int names = 0;  // "$AAM" frames on the bus
    double lineMs = 0;
    double wallMs = 0;
    std::size_t messages = 0;
    QStringList listed;  // the rows, their cells joined by " | "
};

// What one search covers.
struct Range {
    int first = kFirst;
    int last = kLast;
    std::array<QString, 8> baud = {"1", "0", "0", "1", "1", "1", "0", "0"};
    std::array<QString, 3> parity = {"1", "0", "0"};
};

// The paced line the searches run on; nullopt: each reply whole when it
// falls due.
std::optional<sim::HandOver> gLine;

bool search(sim::Bus& bus, const Range& range, int waitMs, bool checksumPass, Result* out)
{
    QString error;
    QTemporaryDir dir;
    zr::PortSettings settings;
    settings.l1 = "1";
    settings.l3 = QString::number(waitMs);
    settings.l2 = checksumPass ? "True" : "False";
    settings.baud = range.baud;
    settings.lblParity = range.parity;
    settings.lblStopbit = {"1", "1"};
    settings.lblCom_ASCII = "1";
    settings.lblCom_Modbus = "0";
    if (!zr::WritePortSettings(dir.filePath("comset.ini"), settings, &error)) {
        std::fprintf(stderr, "cannot write comset.ini: %s\n", qPrintable(error));
        return false;
    }

    zr::Host host(std::make_unique<sim::SimulatedPort>(bus));
    auto& port = static_cast<sim::SimulatedPort&>(host.port());
    zr::MessageRecorder messages;
    zr::main window(host);
    window.setProgramFolder(dir.path());
    window.show();
    window.activate();

    // The bus's time moves by each wait of the program, as the wait begins.
    bus.setManualClock(true);
    if (gLine) {
        bus.setPaced(true);
        bus.setHandOver(*gLine);
    }
    zr::SetWaitObserver([&bus](int ms) { bus.advanceMs(std::max(ms, 0)); });
    port.clearTranscript();
    window.findChild<QLineEdit*>("txtStartAddress")->setText(QString::number(range.first));
    window.findChild<QLineEdit*>("txtEndAddress")->setText(QString::number(range.last));
    const auto line0 = bus.now();
    const auto wall0 = std::chrono::steady_clock::now();
    window.findChild<QPushButton*>("cmdStart")->click();
    out->wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    out->lineMs = std::chrono::duration<double, std::milli>(bus.now() - line0).count();
    zr::SetWaitObserver({});

    const QRegularExpression name(QStringLiteral(R"(\|\$[0-9A-F]{2}M([0-9A-F]{2})?\r$)"));
    out->names = 0;
    for (const QString& frame : port.transcript())
        out->names += name.match(frame).hasMatch() ? 1 : 0;
    out->rows = window.rowBuffer();
    out->listed.clear();
    for (int r = 1; r <= out->rows; ++r) {
        QStringList cells;
        for (int c = 0; c < zr::ResultRows::Cols; ++c)
            cells << host.rows().cell(r, c);
        out->listed << cells.join(" | ");
    }
    out->messages = messages.boxes.size();
    host.port().close();
    return true;
}

bool searchBusFile(const QString& busFile, int waitMs, bool checksumPass, Result* out)
{
    sim::Bus bus;
    QString error;
    if (!sim::loadBusFile(busFile, bus, &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(busFile), qPrintable(error));
        return false;
    }
    return search(bus, Range{}, waitMs, checksumPass, out);
}

void print(const char* title, int waitMs, bool checksumPass, const Result& r)
{
    const int addresses = kLast - kFirst + 1;
    const int rates = int(std::size(kRates));
    const int passes = addresses * rates * kStopBits * (checksumPass ? 2 : 1);
    const double partMs = double(passes) * kCommandsPerPass * waitMs + kEndStepsMs;
    std::printf("%s: addresses %d..%d, T %d ms, rates 1200 9600 19200 38400, parity n, stop bits 1 and 2, "
                "checksum pass %s, Modbus off\n",
                title, kFirst, kLast, waitMs, checksumPass ? "on" : "off");
    std::printf("  rows %d, name commands %d (probe passes %d), messages %zu\n", r.rows, r.names, passes,
                r.messages);
    std::printf("  line time %.1f ms; mandated waits %.1f ms (%d passes x %d x %d ms + %d ms end steps); "
                "line/waits %.3f\n",
                r.lineMs, partMs, passes, kCommandsPerPass, waitMs, kEndStepsMs, r.lineMs / partMs);
    std::printf("  wall %.1f ms\n", r.wallMs);
    std::fflush(stdout);
}

// The line time against the waits the probes of `passes` passes and the
// end steps must make.
void printAgainstWaits(const char* title, int waitMs, int passes, const Result& r)
{
    const double partMs = double(passes) * kCommandsPerPass * waitMs + kEndStepsMs;
    std::printf("%s, T %d ms\n", title, waitMs);
    std::printf("  rows %d, name commands %d (probe passes %d), messages %zu\n", r.rows, r.names, passes, r.messages);
    std::printf("  line time %.1f ms; mandated waits %.1f ms (%d passes x %d x %d ms + %d ms end steps); "
                "line/waits %.3f\n",
                r.lineMs, partMs, passes, kCommandsPerPass, waitMs, kEndStepsMs, r.lineMs / partMs);
    std::fflush(stdout);
}

// One 6417 at address 1 and 9600 answering 1.2 time-outs late; addresses 1
// to 4 at four rates, both stop bits.
bool lateModule(int waitMs)
{
    sim::Bus bus;
    bus.add("6417", 1, 9600).setLateReply(waitMs * 12 / 10);
    Range range;
    range.first = 1;
    range.last = 4;
    Result r;
    if (!search(bus, range, waitMs, false, &r))
        return false;
    printAgainstWaits("one 6417 at 9600 answering 1.2 time-outs late: addresses 1..4, rates 1200 9600 19200 38400, "
                      "parity n, stop bits 1 and 2",
                      waitMs, 4 * 4 * kStopBits, r);
    return true;
}

// A 6417 at 9600 in time, its receiver taking every parity; address 1 at
// 1200 and 9600, every parity, both stop bits.
bool everyParity(int waitMs)
{
    sim::Bus bus;
    bus.add("6417", 1, 9600).setHearsEveryParity(true);
    Range range;
    range.first = 1;
    range.last = 1;
    range.baud = {"1", "0", "0", "1", "0", "0", "0", "0"};
    range.parity = {"1", "1", "1"};
    Result r;
    if (!search(bus, range, waitMs, false, &r))
        return false;
    printAgainstWaits("one 6417 at 9600 in time at every parity: address 1, rates 1200 9600, parities n e o, stop "
                      "bits 1 and 2",
                      waitMs, 2 * 3 * kStopBits, r);
    return true;
}

// A 6417 at 9600 answering at 0.70..0.99 time-outs and a 6450 at 19200 in
// time, both at address 1, behind adapters of 1, 4 and 16 ms.
bool acrossRates(const QList<int>& times)
{
    const auto row = [](const QString& model, int baud, const QString& format) {
        return QStringList{"1[1]", model, "ASCII", QString::number(baud), "Disable", format,
                           zr::ModelDescription("!01" + model)}
            .join(" | ");
    };
    const QStringList own = {row("6417", 9600, "n,8,1"), row("6417", 9600, "n,8,2"), row("6450", 19200, "n,8,1"),
                             row("6450", 19200, "n,8,2")};
    const std::optional<sim::HandOver> line = gLine;
    std::printf("a 6417 at 9600 answering at 0.70..0.99 T and a 6450 at 19200 in time, address 1, rates 9600 "
                "19200, parity n, stop bits 1 and 2, behind an adapter (the port telling its latency)\n");
    for (const int latency : {1, 4, 16}) {
        gLine = sim::HandOver::chunks(latency);
        int searches = 0, wrong = 0, missed = 0;
        double lineMs = 0, partMs = 0;
        for (const int t : times)
            for (int step = 0; step < 30; ++step) {
                sim::Bus bus;
                bus.add("6417", 1, 9600).setLateReply(t * (70 + step) / 100);
                bus.add("6450", 1, 19200);
                Range range;
                range.first = range.last = 1;
                range.baud = {"0", "0", "0", "1", "1", "0", "0", "0"};
                Result r;
                if (!search(bus, range, t, false, &r))
                    return false;
                ++searches;
                const bool phantom = std::any_of(r.listed.begin(), r.listed.end(),
                                                 [&](const QString& l) { return !own.contains(l); });
                wrong += phantom;
                missed += !(r.listed.contains(own[2]) && r.listed.contains(own[3]));
                if (phantom)
                    std::printf("  chunks:%d T %d at %.2f T: %s\n", latency, t, (70 + step) / 100.0,
                                qPrintable(r.listed.join(" / ")));
                lineMs += r.lineMs;
                partMs += 2.0 * kStopBits * kCommandsPerPass * t + kEndStepsMs;
            }
        std::printf("  chunks:%-2d %d searches: a row of no module's own replies in %d, the 6450 left out in %d; "
                    "line/waits %.3f\n",
                    latency, searches, wrong, missed, lineMs / partMs);
        std::fflush(stdout);
    }
    gLine = line;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int waitMs = 100;
    bool plain = true;
    bool checksum = true;
    bool late = false;
    bool parities = false;
    bool across = false;
    QList<int> times;
    QString busFile;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--t" && i + 1 < args.size())
            times << (waitMs = args[++i].toInt());
        else if (args[i] == "--plain")
            checksum = false;
        else if (args[i] == "--checksum")
            plain = false;
        else if (args[i] == "--bus" && i + 1 < args.size())
            busFile = args[++i];
        else if (args[i] == "--late")
            late = true;
        else if (args[i] == "--parities")
            parities = true;
        else if (args[i] == "--across")
            across = true;
        else if (args[i] == "--line" && i + 1 < args.size() && sim::HandOver::named(args[i + 1]))
            gLine = sim::HandOver::named(args[++i]);
        else
            return std::fprintf(stderr, "usage: bench_samplebus [--t MS] [--plain | --checksum] [--bus FILE] | "
                                        "--late [--t MS] | --parities [--t MS] | --across [--t MS]; "
                                        "[--line frames|chars|chunks:MS]\n"),
                   2;
    }
    if (gLine)
        std::printf("paced line, handed over %s\n", qPrintable(gLine->name()));
    if (waitMs <= 0)
        return std::fprintf(stderr, "the time-out must be above 0\n"), 2;
    if (across)
        return acrossRates(times.isEmpty() ? QList<int>{100, 200} : times) ? 0 : 1;
    if (late || parities)
        return (late ? lateModule(waitMs) : everyParity(waitMs)) ? 0 : 1;
    if (busFile.isEmpty())
        busFile = sampleBusPath();
    if (busFile.isEmpty())
        return std::fprintf(stderr, "sim/sample-bus.txt not found: give it with --bus\n"), 1;
    std::printf("bus %s\n", qPrintable(busFile));

    Result r;
    if (plain) {
        if (!searchBusFile(busFile, waitMs, false, &r))
            return 1;
        print("plain pass", waitMs, false, r);
    }
    if (checksum) {
        if (!searchBusFile(busFile, waitMs, true, &r))
            return 1;
        print("checksum pass and plain pass", waitMs, true, r);
    }
    return 0;
}

// zr6400-sim: serves a bus of simulated modules on a pseudo-terminal.
//
//   zr6400-sim --bus FILE --dir FOLDER --com N [--delay MS] [--paced]
//              [--handover chars|frames|chunks:MS] [--log FILE] [--parent PID]
//              [--verbose]
//   zr6400-sim --help
//
// --paced: the replies cross the line at its baud rate, one character at a
// time, one frame after another (sim::Bus::setPaced).
// --handover: the line is paced, and the port hands over what it carried
// character by character (chars, the default), each frame whole once its
// last character is in (frames: a receive buffer, a USB adapter), or in
// chunks every MS ms (chunks:MS: a USB adapter's latency timer, 1..255)
// (sim::Bus::setHandOver).  It holds over a bus file's "paced" entry.
// --log FILE: each frame heard, one line each, in FILE, bounded (FrameLog:
// FILE and FILE.1 of 1 MB each at most); --verbose prints them instead.
// --parent PID: serves only while its parent, the process PID, runs, and
// ends as on SIGTERM once it has gone, however it went (kill -9 included):
// the script that started it takes it along.
// Makes the link FOLDER/COMn to the pseudo-terminal and its mark
// FOLDER/COMn.zr6400-sim (see sim/PtyServer.h), serves until SIGTERM,
// SIGINT or SIGHUP (the terminal it was started in closed), then removes
// both.  A COMn already there is replaced only when it
// is a link that a simulator left behind when it ended; any other (a link of
// the user's, also to a pseudo-terminal; one that a running simulator
// serves) is left alone, and the simulator says so and ends with status 1.
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/FrameLog.h"
#include "sim/PtyServer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

std::atomic<bool> stopRequested{false};

void onSignal(int)
{
    stopRequested.store(true);
}

// A frame as a line of text: its CR shown as "\r".
QString shownLine(const QString& line)
{
    QString shown = line;
    shown.replace('\r', "\\r");
    return shown;
}

void printLine(const QString& line)
{
    std::printf("%s\n", shownLine(line).toLocal8Bit().constData());
    std::fflush(stdout);
}

std::unique_ptr<sim::FrameLog> frameLog;

void logLine(const QString& line) { frameLog->write(shownLine(line)); }

const char kUsage[] =
    "usage: zr6400-sim --bus FILE --dir FOLDER --com N [--delay MS] [--paced]\n"
    "                  [--handover chars|frames|chunks:MS] [--log FILE] [--parent PID]\n"
    "                  [--verbose]\n"
    "       zr6400-sim --help\n";

const char kHelp[] =
    "Serves the modules listed in FILE (sim/sample-bus.txt shows the form) on a\n"
    "pseudo-terminal and makes the link FOLDER/COMn to it, for the program to\n"
    "open as COM N (1..16).  Serves until Ctrl-C, kill or a hang-up, then removes\n"
    "the link.\n"
    "\n"
    "  --delay MS           each reply MS ms after its command (default 2)\n"
    "  --paced              replies cross the line at its baud rate\n"
    "  --handover chars|frames|chunks:MS\n"
    "                       the port gets each character as it comes, each frame\n"
    "                       whole, or what came every MS ms (1..255); paces the line\n"
    "  --log FILE           each frame heard as a line in FILE; FILE and FILE.1\n"
    "                       hold 1 MB each at most (the older frames in FILE.1)\n"
    "  --parent PID         PID is the process that started the simulator: it\n"
    "                       ends once that process has gone, however it went\n"
    "  --verbose, -v        each frame heard as a line on the standard output\n"
    "  --help, -h           this text\n";

int usage(const char* why)
{
    std::fprintf(stderr, "zr6400-sim: %s\n%s", why, kUsage);
    return 2;
}

// Ends the simulator as SIGTERM does once its parent, `parent`, has gone.
// false where `parent` is not its parent (any more).
// (The port layer of the simulator is Linux's: elsewhere only the check.)
bool endWithParent(long long parent)
{
#ifdef __linux__
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return false;
#endif
    // Checked after the request: a parent that went before it was made is
    // seen here (the simulator has another parent by now).
    return parent > 0 && ::getppid() == pid_t(parent);
}

}  // namespace

int main(int argc, char** argv)
{
    QString busFile, dir;
    int com = 0, delay = -1;
    bool verbose = false;
    bool paced = false;
    std::optional<sim::HandOver> handOver;
    QString logFile;
    long long parent = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        }
        if (a == "--verbose" || a == "-v")
            verbose = true;
        else if (a == "--paced")
            paced = true;
        else if (a == "--handover" && hasValue) {
            handOver = sim::HandOver::named(QString::fromLocal8Bit(argv[++i]));
            if (!handOver)
                return usage("--handover must be chars, frames or chunks:MS (MS 1..255)");
        } else if (a == "--bus" && hasValue)
            busFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--dir" && hasValue)
            dir = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--com" && hasValue)
            com = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == "--delay" && hasValue)
            delay = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == "--log" && hasValue)
            logFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--parent" && hasValue) {
            bool ok = false;
            parent = QString::fromLocal8Bit(argv[++i]).toLongLong(&ok);
            if (!ok || parent <= 0)
                return usage("--parent must be a process id");
        } else
            return usage(qPrintable("unknown argument " + a));
    }
    if (busFile.isEmpty() || dir.isEmpty())
        return usage("--bus and --dir are needed");
    if (com < 1 || com > 16)
        return usage("--com must be 1..16");
    if (verbose && !logFile.isEmpty())
        return usage("--log and --verbose: choose one");

    sim::Bus bus;
    if (delay >= 0)
        bus.setReplyDelayMs(delay);
    QString error;
    if (!sim::loadBusFile(busFile, bus, &error)) {
        std::fprintf(stderr, "zr6400-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (paced || handOver)
        bus.setPaced(true);
    if (handOver)
        bus.setHandOver(*handOver);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A hang-up ends it as the others do, unless it was started to outlive
    // its terminal (nohup: the hang-up is ignored, and stays so).
    struct sigaction hup {};
    if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (parent > 0 && !endWithParent(parent)) {
        std::fprintf(stderr, "zr6400-sim: process %lld is not its parent (any more): not serving\n", parent);
        return 1;
    }

    if (!logFile.isEmpty()) {
        frameLog = std::make_unique<sim::FrameLog>(logFile);
        if (!frameLog->open(&error)) {
            std::fprintf(stderr, "zr6400-sim: %s\n", qPrintable(error));
            return 1;
        }
    }

    sim::PtyServer server(bus);
    if (!server.start(dir, com, &error)) {
        std::fprintf(stderr, "zr6400-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("zr6400-sim: %d modules; %s -> %s\n", int(bus.modules().size()),
                qPrintable(server.linkPath()), qPrintable(server.slaveName()));
    std::fflush(stdout);
    server.run(stopRequested, verbose ? printLine : frameLog ? logLine : nullptr);
    server.shutdown();
    return 0;
}

// zr6400-sim: serves a bus of simulated modules on a pseudo-terminal.
//
//   zr6400-sim --bus FILE --dir FOLDER --com N [--delay MS] [--paced]
//              [--handover chars|frames|chunks:MS] [--verbose]
//
// --paced: the replies cross the line at its baud rate, one character at a
// time, one frame after another (sim::Bus::setPaced).
// --handover: the line is paced, and the port hands over what it carried
// character by character (chars, the default), each frame whole once its
// last character is in (frames: a receive buffer, a USB adapter), or in
// chunks every MS ms (chunks:MS: a USB adapter's latency timer, 1..255)
// (sim::Bus::setHandOver).  It holds over a bus file's "paced" entry.
// Makes the link FOLDER/COMn to the pseudo-terminal and its mark
// FOLDER/COMn.zr6400-sim (see sim/PtyServer.h), serves until SIGTERM,
// SIGINT or SIGHUP (the terminal it was started in closed), then removes
// both.  A COMn already there is replaced only when it
// is a link that a simulator left behind when it ended; any other (a link of
// the user's, also to a pseudo-terminal; one that a running simulator
// serves) is left alone, and the simulator says so and ends with status 1.
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/PtyServer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopRequested{false};

void onSignal(int)
{
    stopRequested.store(true);
}

void printLine(const QString& line)
{
    QString shown = line;
    shown.replace('\r', "\\r");
    std::printf("%s\n", shown.toLocal8Bit().constData());
    std::fflush(stdout);
}

int usage(const char* why)
{
    std::fprintf(stderr, "zr6400-sim: %s\n"
                 "usage: zr6400-sim --bus FILE --dir FOLDER --com N [--delay MS] [--paced]\n"
                 "                  [--handover chars|frames|chunks:MS] [--verbose]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QString busFile, dir;
    int com = 0, delay = -1;
    bool verbose = false;
    bool paced = false;
    std::optional<sim::HandOver> handOver;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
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
        else
            return usage(qPrintable("unknown argument " + a));
    }
    if (busFile.isEmpty() || dir.isEmpty())
        return usage("--bus and --dir are needed");
    if (com < 1 || com > 16)
        return usage("--com must be 1..16");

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

    sim::PtyServer server(bus);
    if (!server.start(dir, com, &error)) {
        std::fprintf(stderr, "zr6400-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("zr6400-sim: %d modules; %s -> %s\n", int(bus.modules().size()),
                qPrintable(server.linkPath()), qPrintable(server.slaveName()));
    std::fflush(stdout);
    server.run(stopRequested, verbose ? printLine : nullptr);
    server.shutdown();
    return 0;
}

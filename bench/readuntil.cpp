// How quickly ReadUntil returns once a reply's CR reaches a real port, how far
// WaitMs runs past its time, and how much processor time the waits use, also
// once the device has hung up (a hung-up tty is always readable).
//
// A pseudo-terminal stands in for the serial line: its slave is reached as
// COM1 through a link in a temporary folder and opened by DevicePort; the
// benchmark writes replies on the master at known times.  It prints ratios
// and asserts nothing.
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/DevicePort.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double processorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <typename F>
void reportProcessorShare(const char* what, F&& f)
{
    const double cpu0 = processorSeconds();
    const auto t0 = Clock::now();
    f();
    const double wall = seconds(Clock::now() - t0);
    const double cpu = processorSeconds() - cpu0;
    std::printf("%-34s wall %7.1f ms  processor %6.2f ms  processor/wall %.4f\n", what, wall * 1e3, cpu * 1e3,
                cpu / wall);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    QTemporaryDir folder;
    if (!QFile::link(QString::fromLocal8Bit(ptsname(master)), folder.filePath("COM1"))) {
        std::fprintf(stderr, "cannot make the COM1 link\n");
        return 1;
    }

    zr::DevicePort port(folder.path());
    try {
        port.setPortNumber(1);
        port.setSettings("115200,n,8,1");
        port.open();
    } catch (const zr::PortError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    // Latency: the reply is written on the master while ReadUntil waits.
    const QByteArray reply = "!010D0600\r";
    const double wire = reply.size() * 10 / 115200.0;  // start, 8 data and stop bit a character
    const int rounds = 50;
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < rounds; ++i) {
        Clock::time_point written;
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            written = Clock::now();
            if (write(master, reply.constData(), size_t(reply.size())) != reply.size())
                std::perror("write");
        });
        const QString got = zr::ReadUntil(port, "\r", 1000);
        const auto returned = Clock::now();
        writer.join();
        if (got != zr::fromLine(reply))
            ++missed;
        else
            latencies.push_back(seconds(returned - written));
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        const double median = latencies[latencies.size() / 2];
        std::printf("ReadUntil after the reply's CR (%d rounds, %d missed), reply of %lld characters at 115200 baud"
                    " = %.3f ms on the wire\n",
                    rounds, missed, static_cast<long long>(reply.size()), wire * 1e3);
        std::printf("  latency min %.3f ms  median %.3f ms  max %.3f ms\n", latencies.front() * 1e3, median * 1e3,
                    latencies.back() * 1e3);
        std::printf("  latency/wire time: min %.2f  median %.2f  max %.2f\n", latencies.front() / wire,
                    median / wire, latencies.back() / wire);
    }

    // How far WaitMs runs past its time, started at every phase of the millisecond.
    {
        const int waitMs = 20;
        std::vector<double> beyond;
        unsigned phase = 6400;
        for (int i = 0; i < 100; ++i) {
            phase = phase * 1103515245u + 12345u;
            std::this_thread::sleep_for(std::chrono::microseconds(phase % 1000));
            const auto t0 = Clock::now();
            zr::WaitMs(waitMs);
            beyond.push_back(seconds(Clock::now() - t0) * 1e3 - waitMs);
        }
        std::sort(beyond.begin(), beyond.end());
        std::printf("WaitMs(%d) beyond its time (%zu waits): min %.3f ms  median %.3f ms  max %.3f ms\n", waitMs,
                    beyond.size(), beyond.front(), beyond[beyond.size() / 2], beyond.back());
    }

    // Processor time while waiting.
    reportProcessorShare("WaitMs(1000)", [] { zr::WaitMs(1000); });
    reportProcessorShare("ReadUntil time-out (500 ms)", [&] { zr::ReadUntil(port, "\r", 500); });

    // The device hangs up while the windows only wait.
    close(master);
    reportProcessorShare("WaitMs(2000) after a hang-up", [] { zr::WaitMs(2000); });
    std::printf("  the port is %s\n", port.isOpen() ? "still open" : "lost and closed");
    return 0;
}

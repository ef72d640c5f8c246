// Each status-loop design's clean panel pass (the span from the pass's first
// command at pass 2 to its send at pass 3) on the bus's manual clock, beside
// the line's own time for the same frames (every character of the pass's
// commands and replies at the rate, and the module's reply delay after each
// command), at 9600 and 115200 baud, on a paced line whose port hands over
// and tells:
//   fifo   each frame whole; the port tells a UART's receive FIFO time-out
//          (four characters' time)
//   0      each frame whole; the port tells no hand-over
//   1 4 16 chunks at an adapter's latency timer; the port tells it
//   unk    each frame whole; the port tells the unknown hand-over, 16 ms (what
//          a port that cannot tell its device takes)
//   pty    each frame whole; the port tells what b846329's port told of
//          any pseudo-terminal (a bridge's or socat's, carrying a real
//          line): the line's settings and 16 ms, not paced
//   none   each frame whole; the port tells no hand-over, not paced (what
//          the current tree told of such a pseudo-terminal before it took
//          the unknown hand-over there)
// Prints one tab-separated line per figure: design, baud, port, pass ms,
// own ms, and the longest the window's timers stood still in the loop (ms:
// it depends on when the machine's timers fire, so run.sh leaves it out);
// lines beginning with # tell the port's clock margin and what the tree
// understood.  Built against the older commit (ZR_CMP_OLD), the port tells
// what that one's line timing holds: its hand-over in whole milliseconds
// (the FIFO's time rounded up), and no clock margin of its own (its line
// clock counts milliseconds).
//
//   cmp_designs [--margin-us US] [--only DESIGN] [--margin-only]
//
// --margin-us: the port's clock margin (this tree; by default what the
// program's own port's reads take on a pseudo-terminal, measured as the
// bench starts); --margin-only: print that margin and end.
#include "Rig.h"

#ifndef ZR_CMP_OLD
#include "platform/DevicePort.h"
#include "platform/PortDevice.h"
#include "sim/PtyServer.h"

#include <QTemporaryDir>
#endif

#include <cstdio>

namespace {

using cmp::Clock;
using cmp::Rig;

// The margin a real port's clock adds, in microseconds (the simulated port's
// own is 1).
std::int64_t gMarginUs = 1;

#ifndef ZR_CMP_OLD
// What a real port's reads take: the program's own port on a
// pseudo-terminal, after a run of reads.
std::int64_t realPortMarginUs()
{
    QTemporaryDir dir;
    sim::Bus bus;
    sim::PtyServer server(bus);
    if (!server.start(dir.path(), 1, nullptr))
        return -1;
    zr::DevicePort port(dir.path());
    port.setPortNumber(1);
    port.open();
    for (int k = 0; k < 200; ++k)
        port.input();
    const std::int64_t us = port.lineTiming().clockUs;
    port.close();
    return us;
}
#endif

// What the port tells (the columns above): the line's own hand-over, a
// FIFO's, the unknown one (16 ms), 16 ms not paced (pty), none not paced.
enum class Tell { Own, Fifo, Unknown, Unpaced, UnpacedAtOnce };

// What the port tells of its line, as the tree's line timing can hold it.
void tell(zr::LineTiming& t, Tell what)
{
    if (what == Tell::Unpaced || what == Tell::UnpacedAtOnce)
        t.paced = false;
#ifdef ZR_CMP_OLD
    if (what == Tell::Fifo)
        t.handOverMs = int((4 * t.charUs + 999) / 1000);
    else if (what == Tell::Unknown || what == Tell::Unpaced)
        t.handOverMs = 16;
#else
    t.clockUs = gMarginUs;
    if (what == Tell::Fifo)
        t.handOverUs = zr::FifoTimeOutChars * t.charUs;
    else if (what == Tell::Unknown || what == Tell::Unpaced)
        t.handOverUs = std::int64_t(zr::UnknownHandOverMs) * 1000;
#endif
}

struct DesignPass {
    double ms = -1;
    double ownMs = -1;
    double stillMs = -1;
};

DesignPass designPass(const QString& model, const QByteArray& marker, int baud, sim::HandOver line, Tell what)
{
    DesignPass out;
    Rig r(model, baud, line);
    r.port->tell = [what](zr::LineTiming& t) { tell(t, what); };
    if (!r.open())
        return out;
    r.port->frames.clear();
    r.port->reads.clear();
    const QByteArray frame = marker + "\r";
    const auto passStarts = [&] {
        std::vector<Clock::time_point> at;
        for (const cmp::TimedPort::Frame& f : r.port->frames)
            if (f.bytes == frame)
                at.push_back(f.at);
        return at;
    };
    // The longest line time between two ticks of the window's timers.
    double still = 0;
    Clock::time_point lastTick = r.bus.now();
    r.runLoop(r.dlg->findChild<QWidget*>("cmdAILOOPstop") ? "cmdAILOOPstop" : "cmdDILOOPstop", [&] {
        still = std::max(still, cmp::msBetween(lastTick, r.bus.now()));
        lastTick = r.bus.now();
        return passStarts().size() > 3;
    });
    out.stillMs = std::max(still, cmp::msBetween(lastTick, r.bus.now()));
    const auto at = passStarts();
    if (at.size() < 3)
        return out;
    out.ms = cmp::msBetween(at[1], at[2]);
    qsizetype chars = 0;
    int replies = 0;
    for (const cmp::TimedPort::Frame& f : r.port->frames)
        if (f.at >= at[1] && f.at < at[2])
            chars += f.bytes.size();
    for (const cmp::TimedPort::Frame& f : r.port->reads)
        if (f.at > at[1] && f.at <= at[2]) {
            chars += f.bytes.size();
            replies += int(f.bytes.count('\r'));
        }
    zr::LineSettings settings;
    zr::LineSettings::parse(QString("%1,n,8,1").arg(baud), &settings);
    out.ownMs = double(chars) * std::chrono::duration<double, std::milli>(sim::Bus::charTime(settings)).count() +
                replies * r.bus.replyDelayMs();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const cmp::OffscreenScreen screen;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
#ifdef ZR_CMP_OLD
    std::printf("# tree: b846329's line timing: the hand-over in whole ms (fifo: 4 characters' time rounded up), no "
                "clock margin (its line clock counts ms)\n");
#else
    if (const long long given = cmp::argAfter(args, "--margin-us").toLongLong(); given > 0) {
        gMarginUs = given;
        std::printf("# tree: the port's clock margin %lld us (given)\n", static_cast<long long>(gMarginUs));
    } else {
        const std::int64_t margin = realPortMarginUs();
        if (margin > 0)
            gMarginUs = margin;
        std::printf("# tree: the port's clock margin %lld us (what a real port's reads take, on a pseudo-terminal)\n",
                    static_cast<long long>(gMarginUs));
    }
#endif
    if (args.contains("--margin-only")) {
        std::printf("%lld\n", static_cast<long long>(gMarginUs));
        return 0;
    }
    const QString only = cmp::argAfter(args, "--only");

    const struct {
        const char* model;
        const char* marker;
    } designs[] = {{"6417", "#010"},  {"6417M", "#010"}, {"6419", "$013"},  {"6415", "#010"},  {"6415H", "#010"},
                   {"6436M", "#010"}, {"6433", "#010"},  {"6466", "$016"},  {"6480", "#010"},  {"6412", "#01"},
                   {"6414", "#01"},   {"6411", "#01"},   {"6416P", "#01"},  {"6416", "#01"},   {"6444", "$016"},
                   {"6450H", "$016"}, {"6465H", "$016"}, {"6455", "$016"},  {"6422", "$0180"}, {"6424", "$0180"}};
    const struct {
        const char* name;
        sim::HandOver h;
        Tell what;
    } ports[] = {{"fifo", sim::HandOver::frames(), Tell::Fifo},       {"0", sim::HandOver::frames(), Tell::Own},
                 {"1", sim::HandOver::chunks(1), Tell::Own},          {"4", sim::HandOver::chunks(4), Tell::Own},
                 {"16", sim::HandOver::chunks(16), Tell::Own},        {"unk", sim::HandOver::frames(), Tell::Unknown},
                 {"pty", sim::HandOver::frames(), Tell::Unpaced},     {"none", sim::HandOver::frames(), Tell::UnpacedAtOnce}};
    for (const auto& d : designs) {
        if (!only.isEmpty() && only != d.model)
            continue;
        for (const int baud : {9600, 115200})
            for (const auto& port : ports) {
                const DesignPass p = designPass(d.model, d.marker, baud, port.h, port.what);
                std::printf("%s\t%d\t%s\t%.1f\t%.1f\t%.0f\n", d.model, baud, port.name, p.ms, p.ownMs, p.stillMs);
                std::fflush(stdout);
            }
    }
    return 0;
}

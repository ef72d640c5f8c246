#pragma once
// Serves a simulated bus on a pseudo-terminal, for zr6400-sim.
//
// The slave side of the pty is what the program opens as its serial port; a
// link "COMn" in the given folder points to it.  The server reads the line
// settings the program sets on the pty, cuts the bytes it writes into frames
// (FrameSplitter), hands each frame to the bus at those settings, and writes
// the replies back as they fall due, as a receiver at the rate the program's
// port has then reads them: a reply sent at another rate comes garbled or
// not at all (the pseudo-terminal shows its rate, not its parity).
//
// The link is marked as the server's own by a file beside it,
// "COMn.zr6400-sim" (zr::PtyLinkMark, platform/PtyLinkMark.h), written once
// the link is made and removed with it: the very link, the process that
// serves it, and what it hands over with (the bus's pace and hand-over), so
// that the program's port takes this pseudo-terminal as handing over so.
//
// A COMn is the simulator's only while its mark names it.  Any other COMn is
// the user's (a link to an adapter, to the pseudo-terminal of a network
// serial bridge or socat, a device file) and is never replaced nor removed;
// scripts/demo reads the mark by the same rule.
#include "platform/PtyLinkMark.h"
#include "platform/SerialPort.h"
#include "sim/Bus.h"
#include "sim/FrameSplitter.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

using zr::PtyLinkMark;

// Whose `linkPath` is.
enum class PtyLinkOwner {
    None,          // nothing of that name
    LeftBehind,    // the very link a simulator made, whose process is that
                   // simulator no more (ended, also a zombie; its id another's):
                   // it may be replaced
    Served,        // the very link a simulator made, which that simulator still serves
    Users,         // anything else (also a link made since where a simulator's
                   // was): never replaced nor removed
};
PtyLinkOwner ptyLinkOwner(const QString& linkPath);

class PtyServer {
public:
    explicit PtyServer(Bus& bus);
    ~PtyServer();  // closes the pty and removes the link
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pty, makes the link `folder`/COM<com> and its mark.  A link
    // that a simulator left behind when it ended is replaced; any other file
    // of that name (a user's link, even to a pseudo-terminal; the link of a
    // simulator that still serves it) is left alone and the start fails.
    // false and a message on failure.
    bool start(const QString& folder, int com, QString* error);
    QString linkPath() const { return link_; }
    QString slaveName() const { return slave_; }
    // Serves until `stop` becomes true (checked at least every 50 ms).
    // Each frame is passed to `log` when it is set.
    void run(const std::atomic<bool>& stop, void (*log)(const QString& line) = nullptr);
    // Removes the link and its mark, while they are still the ones this
    // server made, and closes the pty (also done by the destructor).
    void shutdown();

    // The line settings in force on the pty, as the program set them.
    zr::LineSettings lineSettings() const;

    // How far the serving thread fell behind the line it models (a machine
    // that runs it late), for tests that judge the program by when frames
    // came: the longest a frame was handed over after it fell due, and when
    // each frame the program wrote was taken from the pseudo-terminal (the
    // bus times its answer from then), in order.
    std::int64_t longestLateUs() const { return longestLateUs_.load(); }
    std::vector<Bus::Clock::time_point> heardAt() const;

private:
    Bus& bus_;
    int master_ = -1;
    int slave_fd_ = -1;
    QString slave_;
    QString link_;
    PtyLinkMark mark_;  // what the link and the mark were made as
    FrameSplitter splitter_;
    // The settings the bus was last read at.
    std::optional<zr::LineSettings> readAt_;
    std::atomic<std::int64_t> longestLateUs_{0};
    mutable std::mutex heardMutex_;
    std::vector<Bus::Clock::time_point> heardAt_;
};

}  // namespace sim

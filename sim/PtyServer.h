#pragma once
// Serves a simulated bus on a pseudo-terminal, for zr6400-sim.
//
// The slave side of the pty is what the program opens as its serial port; a
// link "COMn" in the given folder points to it.  The server reads the line
// settings the program sets on the pty, cuts the bytes it writes into frames
// (FrameSplitter), hands each frame to the bus at those settings, and writes
// the replies back as they fall due.
#include "platform/SerialPort.h"
#include "sim/Bus.h"
#include "sim/FrameSplitter.h"

#include <QString>
#include <atomic>

namespace sim {

class PtyServer {
public:
    explicit PtyServer(Bus& bus);
    ~PtyServer();  // closes the pty and removes the link
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pty and makes the link `folder`/COM<com>.  An existing link to
    // a pseudo-terminal (left by an earlier run) is replaced; any other file
    // of that name is left alone and the start fails.  false and a message on failure.
    bool start(const QString& folder, int com, QString* error);
    QString linkPath() const { return link_; }
    QString slaveName() const { return slave_; }
    // Serves until `stop` becomes true (checked at least every 50 ms).
    // Each frame is passed to `log` when it is set.
    void run(const std::atomic<bool>& stop, void (*log)(const QString& line) = nullptr);
    // Removes the link and closes the pty (also done by the destructor).
    void shutdown();

    // The line settings in force on the pty, as the program set them.
    zr::LineSettings lineSettings() const;

private:
    Bus& bus_;
    int master_ = -1;
    int slave_fd_ = -1;
    QString slave_;
    QString link_;
    FrameSplitter splitter_;
};

}  // namespace sim

#pragma once
// The mark beside a COMn link that the program's own simulator (zr6400-sim)
// made to its pseudo-terminal: "COMn.zr6400-sim", written once the link is
// made and removed with it:
//
//     pts /dev/pts/5
//     pid 4242
//     pid-start 1834467
//     boot-id 3c1f4e0a-...
//     exe /home/me/zr6400/build-demo/zr6400-sim
//     link-inode 1234567
//     link-mtime-ns 1797374142282741335
//     link-ctime-ns 1797374142282741335
//     hand-over-us 0
//     paced 0
//
// The link it names is the very link the simulator made: the
// pseudo-terminal it leads to, its own inode and its own change and
// modification times to the nanosecond.  A link made since at the same
// place (socat's "pty,link=COM1" after a simulator that was killed) may get
// the same pseudo-terminal number and, on ext4, the same inode, but not the
// same times.  The process that serves it is the mark's only while the
// process of that id is the one that wrote it: the same start time (field 22
// of /proc/<pid>/stat) in the same boot, running the same program, and not
// ended: a process killed while its parent does not collect it keeps its
// entry (state Z, field 3) but serves nothing.  An id that another process
// has taken since names no simulator.
//
// The last two lines say what the simulator hands over with: the longest a
// character waits before it is written to the pseudo-terminal (its
// adapter's latency where it plays one), and whether its frames come at the
// pace of a serial line.  The program takes a pseudo-terminal as handing
// over so only where a mark names the link it opened and the process that
// serves it; any other pseudo-terminal may carry a real bus (a network
// serial server, a bridge) and is taken as the unknown hand-over.  The
// program only reads the mark: one forged by hand makes it trust the
// hand-over it says, and changes nothing else.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zr {

struct PtyLinkMark {
    QString pts;                       // the pseudo-terminal the link leads to
    long long pid = 0;                 // the process that serves it
    unsigned long long pidStart = 0;   // its start time, in clock ticks since boot
    QString bootId;                    // the boot it started in
    QString exe;                       // the program it runs
    unsigned long long linkInode = 0;  // the link's own inode
    long long linkMtimeNs = 0;         // the link's own modification time
    long long linkCtimeNs = 0;         // the link's own change time
    // What it hands over with: the longest a character waits before it is
    // written, in microseconds (-1: not said, a mark of an older simulator),
    // and whether its frames come at the pace of the line.
    std::int64_t handOverUs = -1;
    bool paced = false;

    // The mark's file for the link `linkPath`: "<linkPath>.zr6400-sim".
    static QString pathFor(const QString& linkPath);
    // The mark of `linkPath`, when its file is there and holds every field
    // (the hand-over may be left out).
    static std::optional<PtyLinkMark> read(const QString& linkPath);
    // A mark of this process serving the pseudo-terminal `pts`; nullopt
    // where this process cannot be told apart from others (/proc/self not
    // readable).
    static std::optional<PtyLinkMark> ofThisProcess(const QString& pts);
    // Takes the identity of the link at `linkPath` (its own inode and
    // times); false where there is no such name.
    bool takeLink(const QString& linkPath);
    // The mark's text.
    QByteArray text() const;
    // Whether the link at `linkPath` is the very link this mark names.
    bool names(const QString& linkPath) const;
    // Whether the process it names is still the one that wrote it.
    bool processRuns() const;
};

// The mark that tells what the pseudo-terminal behind `linkPath` hands
// over with: the mark beside that link, naming it and a process that still
// serves it, with its hand-over said; nullopt otherwise.
std::optional<PtyLinkMark> servingMark(const QString& linkPath);

}  // namespace zr

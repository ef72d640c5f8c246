#pragma once
// The bus file of zr6400-sim: one module a line, and at most one line of
// the seeded line.
//
//   # model address baud checksum protocol [parity=e] [code=8018] [init=1] [late=150]
//   #       [shape=newack+proto2+code2+bare+gt+wdt2+inforce]
//   #       [lose=CMD] [lateby=CMD:MS] [nextfirst=CMD[:MS]] [foreign=CMD:TEXT]
//   6417   1     9600  off  ascii
//   6417M  0x10  19200 on   modbus  lose=$10P0 foreign=$106:!02+03.000
//   # line seed=N [lose=N] [delay=N by=MIN..MAX] [swap=N] [foreign=N] [order=keep|free]
//   line   seed=7  lose=5  delay=10  by=600..2000
//   # paced [handover=chars|frames|chunks:MS]
//   paced  handover=frames
//
// Fields are separated by blanks or commas; "#" at the start of a line or
// after a blank starts a comment (within a field it is a command's).  address:
// decimal, or hex with "0x"; checksum: on/off, 1/0, enable/disable; protocol:
// ascii/modbus, 0/1.  Options: parity n/e/o, company code, INIT grounded,
// late reply (the module answers this many ms after each frame), reply
// shapes (ReplyShapes, joined by "+": newack, proto2, code2, bare, gt, wdt2,
// inforce).
//
// Faults of the replies to one command (sim/LineFaults.h), as often as the
// option is given; CMD is the command as the module handles it (address
// included, checksum and CR left out; "*" at its end names every command
// beginning with the rest), up to the first ":":
//   lose=CMD            the reply is lost (the module acts on the command);
//   lateby=CMD:MS       the reply comes MS ms after its frame, in order;
//   nextfirst=CMD       the reply waits until the module's next reply has
//                       gone out; nextfirst=CMD:MS: it comes MS ms after its
//                       frame, and the replies after it do not wait;
//   foreign=CMD:TEXT    another module's frame TEXT (no checksum, no CR)
//                       comes just before the reply.
// Each takes one reply; ";N" after it takes N replies, ";always" every reply
// to the command ("lose=$0160;always": a channel that never answers).
//
// The seeded line (Bus::setSeededLine): "line" and its options: seed=N (the
// seed, 0..4294967295), lose=N (one reply in N lost), delay=N and by=MIN..MAX
// (one reply in N late by MIN..MAX ms), swap=N (one reply in N waits for
// its module's next reply), foreign=N (one reply in N comes right behind
// another module's frame of its form), order=keep (default: a late reply
// holds back its module's replies after it) or order=free.
//
// The paced line (Bus::setPaced, Bus::setHandOver): "paced", and how the
// port hands over what the line carried: handover=chars (default; each
// character once it is in), handover=frames (each frame whole once its last
// character is in) or handover=chunks:MS (what is in, every MS ms, 1..255).
#include "sim/Bus.h"

#include <QString>
#include <optional>
#include <vector>

namespace sim {

struct BusEntry {
    ModuleSetup setup;
    std::optional<char> parity;
    std::optional<QString> companyCode;
    bool init = false;
    int lateMs = 0;  // Module::setLateReply; 0 = off
    ReplyShapes shapes;
    std::vector<ReplyFault> faults;
};

// A whole bus file: its modules and its seeded line.
struct BusSetup {
    std::vector<BusEntry> modules;
    std::optional<SeededLine> line;
    std::optional<HandOver> paced;  // a paced line, handing over so
};

// The bus of a bus file's text; nullopt and a message naming the line when
// a line cannot be read.
std::optional<BusSetup> parseBus(const QString& text, QString* error);
// The module entries of a bus file's text (parseBus without the line).
std::optional<std::vector<BusEntry>> parseBusText(const QString& text, QString* error);
// Puts the module of every entry on the bus (makeModule, then the options).
void populate(Bus& bus, const std::vector<BusEntry>& entries);
// The modules, and the seeded line when there is one.
void populate(Bus& bus, const BusSetup& setup);
// Reads the file and populates the bus; false and a message on failure.
bool loadBusFile(const QString& path, Bus& bus, QString* error);

}  // namespace sim

#pragma once
// The bus file of zr6400-sim: one module a line.
//
//   # model address baud checksum protocol [parity=e] [code=8018] [init=1] [late=150]
//   #       [shape=newack+proto2+code2+bare+gt+wdt2]
//   6417   1     9600  off  ascii
//   6417M  0x10  19200 on   modbus
//
// Fields are separated by blanks or commas; "#" starts a comment.  address:
// decimal, or hex with "0x"; checksum: on/off, 1/0, enable/disable; protocol:
// ascii/modbus, 0/1.  Options: parity n/e/o, company code, INIT grounded,
// late reply (the module answers this many ms after each frame), reply
// shapes (ReplyShapes, joined by "+": newack, proto2, code2, bare, gt, wdt2).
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
};

// The entries of a bus file's text; nullopt and a message naming the line
// when a line cannot be read.
std::optional<std::vector<BusEntry>> parseBusText(const QString& text, QString* error);
// Puts the module of every entry on the bus (makeModule, then the options).
void populate(Bus& bus, const std::vector<BusEntry>& entries);
// Reads the file and populates the bus; false and a message on failure.
bool loadBusFile(const QString& path, Bus& bus, QString* error);

}  // namespace sim

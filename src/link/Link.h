#pragma once
// Talking to a module: framing, sending, and the two ways of reading a reply.
#include "platform/SerialPort.h"

#include <QString>

namespace zr {

// The text followed by its two-hex-digit checksum (sum of the character codes'
// low eight bits; the last two upper-case hex digits, one when below 16).
QString AddChecksum(const QString& text);
// The reply without its last three characters (checksum and CR); "" when
// the reply has fewer than 4 characters.
QString StripChecksum(const QString& reply);
// The text without one final CR.
QString StripCr(const QString& text);

// Address field: upper-case hex, two digits ("0A", "FF", "00").  Values outside
// 0..255 are written with their hex digits, at least two.
QString hexAddress(int address);

// Frames a command: text, then its checksum when `checksum` is on, then CR.
QByteArray frame(const QString& text, bool checksum);

// Writes one frame on the port: discards whatever input is still waiting
// (so a late reply is never taken for this command's), then writes
// text [+ checksum] + CR in one Output.  Throws PortError from the port.
void sendCommand(SerialPort& port, const QString& text, bool checksum);

// Reads until `terminator` occurs in what has arrived, or `limitMs` passed.
// Returns everything read when it contains the terminator (what was waiting
// before, the terminator and anything behind it included), else "" (what had
// arrived is dropped).  Reads at least once, also for a limit of 0; a
// terminator in the read during which the limit passes still counts.  Blocks
// on the port without spinning; while it waits the windows repaint, but no
// input or other window event is handled (PaintWindows).
QString ReadUntil(SerialPort& port, const QString& terminator, int limitMs);

// The fixed-wait read: WaitMs(ms) (window events processed), then one read of
// everything that has arrived.
QString ReadAfterWait(SerialPort& port, int ms);

// sendCommand + ReadUntil(CR, limitMs): the common exchange of the dialogs.
QString Exchange(SerialPort& port, const QString& text, bool checksum, int limitMs = 500);

// sendCommand + ReadAfterWait(ms).
QString ExchangeAfterWait(SerialPort& port, const QString& text, bool checksum, int ms);

// Latin-1 conversions between the line's bytes and the program's texts.
QString fromLine(const QByteArray& bytes);
QByteArray toLine(const QString& text);

}  // namespace zr

#pragma once
// What a serial receiver reads of characters sent at another baud rate.
//
// The sender's characters become the line's signal (idle high; a start bit,
// the data bits from the lowest, the parity bit where there is one, the stop
// bits), and a receiver set to `readAt` reads that signal as a UART does: a
// character starts where the line is low, checked again half a bit later
// (a glitch shorter than that is no start), each data bit, the parity bit
// and the stop bit are sampled in the middle of where the receiver expects
// them, and the hunt for the next start goes on from the stop bit's sample.
// A character whose stop bit reads low (a framing error) or whose parity
// does not hold is dropped, as a port set to ignore such errors does.  What
// is left is what the program reads: never the frame that was sent (a reply
// sent at 1200 baud reads at 9600 as a few 0x80-like bytes, one sent at
// 9600 reads at 1200 as a byte or nothing).
#include "platform/SerialPort.h"

#include <QByteArray>

namespace sim {

// The bytes a receiver at `readAt` takes from `bytes` sent at `sentAt`; the
// bytes themselves when both are at one baud rate.
QByteArray receivedAt(const QByteArray& bytes, const zr::LineSettings& sentAt, const zr::LineSettings& readAt);

}  // namespace sim

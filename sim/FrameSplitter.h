#pragma once
// Cuts the byte stream the PC writes on a serial line into frames.
//
// An ASCII frame ends with CR.  The Modbus frame AA 46 30 00 + CRC is six
// bytes and may hold a CR byte anywhere, so a stream that starts like it
// waits for its sixth byte.  When the line has been idle, whatever is left
// (a frame without CR, another Modbus frame) goes out whole as one frame.
#include <QByteArray>
#include <QList>

namespace sim {

class FrameSplitter {
public:
    void push(const QByteArray& bytes) { buffer_ += bytes; }
    // The complete frames so far; `idle` = no byte arrived for a while.
    QList<QByteArray> take(bool idle);
    bool empty() const { return buffer_.isEmpty(); }

private:
    QByteArray buffer_;
};

}  // namespace sim

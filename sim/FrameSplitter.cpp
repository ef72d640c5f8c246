/*
 * Collects bytes in a buffer and takes whole frames off its front, one each pass, leaving an
 * unfinished frame for the next call.
 */
#include "sim/FrameSplitter.h"

#include "link/Crc16.h"

namespace sim {

namespace {

bool isSwitchFrame(const QByteArray& six)
{
    return six.size() == 6 && six[1] == 0x46 && six[2] == 0x30 && six[3] == 0x00 &&
           zr::withCrc(six.left(4)) == six;
}

// Whether the bytes (fewer than six) could still become the 0x46 frame.
bool couldBeSwitchFrame(const QByteArray& b)
{
    // The first byte is an address and may have any value, so comparing starts at index 1. "$F0"
    // also fits the shape and waits; in "$F0M" the fourth byte differs and the search for CR takes
    // over.
    static const char shape[] = {0, 0x46, 0x30, 0x00};
    for (qsizetype i = 1; i < b.size() && i < 4; ++i)
        if (b[i] != shape[i])
            return false;
    return b.size() < 6;
}

}  // namespace

QList<QByteArray> FrameSplitter::take(bool idle)
{
    QList<QByteArray> frames;
    while (!buffer_.isEmpty()) {
        qsizetype len = 0;
        if (buffer_.size() >= 6 && isSwitchFrame(buffer_.left(6))) {
            len = 6;
        } else if (!idle && couldBeSwitchFrame(buffer_)) {
            break;
        } else if (const qsizetype cr = buffer_.indexOf('\r'); cr >= 0) {
            len = cr + 1;
        } else if (idle) {
            len = buffer_.size();
        } else {
            break;
        }
        frames << buffer_.left(len);
        buffer_.remove(0, len);
    }
    return frames;
}

}  // namespace sim

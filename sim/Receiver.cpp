#include "sim/Receiver.h"

#include <QChar>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

namespace {

char parityOf(const zr::LineSettings& s) { return char(QChar(s.parity).toLower().toLatin1()); }

// The parity bit that goes with `value`, nullopt for none.
std::optional<bool> parityBit(unsigned value, char parity)
{
    const bool odd = __builtin_popcount(value) % 2 == 1;
    switch (parity) {
    case 'e': return odd;
    case 'o': return !odd;
    case 'm': return true;
    case 's': return false;
    default: return std::nullopt;
    }
}

// The line's level, bit by bit at the sender's rate.
std::vector<bool> signalOf(const QByteArray& bytes, const zr::LineSettings& s)
{
    std::vector<bool> bits;
    const char parity = parityOf(s);
    for (const char c : bytes) {
        const unsigned value = static_cast<unsigned char>(c) & ((1u << s.dataBits) - 1);
        bits.push_back(false);  // start
        for (int i = 0; i < s.dataBits; ++i)
            bits.push_back((value >> i) & 1u);
        if (const auto p = parityBit(value, parity))
            bits.push_back(*p);
        for (int i = 0; i < s.stopBits; ++i)
            bits.push_back(true);
    }
    return bits;
}

}  // namespace

QByteArray receivedAt(const QByteArray& bytes, const zr::LineSettings& sentAt, const zr::LineSettings& readAt)
{
    if (sentAt.baud == readAt.baud || sentAt.baud <= 0 || readAt.baud <= 0)
        return bytes;
    const std::vector<bool> bits = signalOf(bytes, sentAt);
    // Time in units of 1 / (2 * sender's rate * receiver's rate) seconds:
    // both bit times and the receiver's half bit are whole units.
    const std::int64_t sentBit = 2 * std::int64_t(readAt.baud);
    const std::int64_t bit = 2 * std::int64_t(sentAt.baud);
    const std::int64_t half = sentAt.baud;
    const std::int64_t end = std::int64_t(bits.size()) * sentBit;
    auto level = [&](std::int64_t t) { return t < 0 || t >= end || bits[std::size_t(t / sentBit)]; };
    // The first time from `t` on at which the line is low; -1: none.
    auto nextLow = [&](std::int64_t t) -> std::int64_t {
        if (t >= end)
            return -1;
        if (!level(t))
            return t;
        for (std::size_t k = std::size_t(t / sentBit) + 1; k < bits.size(); ++k)
            if (!bits[k])
                return std::int64_t(k) * sentBit;
        return -1;
    };

    const char parity = parityOf(readAt);
    QByteArray out;
    std::int64_t t = 0;
    for (;;) {
        const std::int64_t start = nextLow(t);
        if (start < 0)
            break;
        if (level(start + half)) {  // too short for a start bit
            t = start + half;
            continue;
        }
        unsigned value = 0;
        std::int64_t at = start + half;
        for (int i = 0; i < readAt.dataBits; ++i) {
            at += bit;
            if (level(at))
                value |= 1u << i;
        }
        bool whole = true;
        if (const auto p = parityBit(value, parity)) {
            at += bit;
            whole = level(at) == *p;
        }
        at += bit;
        whole = whole && level(at);  // the stop bit
        if (whole)
            out += char(value);
        t = at;
    }
    return out;
}

}  // namespace sim

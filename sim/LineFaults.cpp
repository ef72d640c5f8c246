/*
 * Matches fault names to commands, frames reply text, and derives from a reply a different frame
 * of the same shape.
 */
#include "sim/LineFaults.h"

#include "link/Link.h"

namespace sim {

bool namesCommand(const QString& name, const QString& text)
{
    return name.endsWith('*') ? text.startsWith(name.chopped(1)) : name == text;
}

QByteArray frameOf(const QString& text, bool checksum)
{
    return (checksum ? zr::AddChecksum(text) : text).toLatin1() + '\r';
}

QByteArray foreignOfForm(const QByteArray& reply, bool checksum, std::uint32_t pick)
{
    if (!reply.endsWith('\r'))
        return {};
    QByteArray text = reply.chopped(1);
    if (checksum) {
        if (text.size() < 3)
            return {};
        // The old checksum would not fit the changed text; frameOf() adds a new one.
        text.chop(2);
    }
    bool changed = false;
    std::uint32_t p = pick;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const std::uint32_t step = 1 + p % 7;  // 1..7: never the same character
        // Mixing in the position varies the steps along the text, even when pick is 0.
        p = p / 7 + 0x9E3779B9u * std::uint32_t(i);
        if (c >= '0' && c <= '9') {
            text[i] = char('0' + (c - '0' + step) % 10);
            changed = true;
        } else if (c >= 'A' && c <= 'F') {
            // The shift is 1 to 5 modulo 6, so the letter changes: 'F' with step 7 moves by 3 and
            // becomes 'C'.
            text[i] = char('A' + (c - 'A' + 1 + step % 5) % 6);
            changed = true;
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return {};
        }
    }
    if (!changed)
        return {};
    return frameOf(QString::fromLatin1(text), checksum);
}

}  // namespace sim

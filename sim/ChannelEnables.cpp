/*
 * Answers "6" with the mask and lets "5MM" replace it, logging the digits as they came, so an
 * accepted write shows in the next read.
 */
#include "sim/ChannelEnables.h"

#include "sim/Module.h"

namespace sim {

std::optional<QString> ChannelEnables::channelEnableCommand(const QString& body, const QString& ack,
                                                            const QString& refuse)
{
    if (body == "6")
        return ack + hex2(mask_);
    if (body.size() == 3 && body[0] == '5') {
        const std::optional<int> mask = hexValue(body.mid(1));
        // Refused before the mask or the log changes.
        if (!mask)
            return refuse;
        mask_ = *mask;
        maskWrites_ << body.mid(1);
        return ack;
    }
    return std::nullopt;
}

}  // namespace sim

#pragma once
// The channel enables of the multi-channel input modules: $AA6 reads the
// mask (bit i = channel i) and $AA5MM writes it.  The analog, RTD and
// per-channel modules hold one each.
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

class ChannelEnables {
public:
    int channelMask() const { return mask_; }
    void setChannelMask(int mask) { mask_ = mask & 0xFF; }
    // Every SetChannelEnable mask received (two hex digits), in order.
    const QStringList& maskWrites() const { return maskWrites_; }

protected:
    explicit ChannelEnables(int mask) : mask_(mask) {}

    // The reply to a '$' command body (what follows the address) when it is
    // ReadChannelEnable or SetChannelEnable; nullopt for any other body.
    std::optional<QString> channelEnableCommand(const QString& body, const QString& ack, const QString& refuse);

private:
    int mask_;
    QStringList maskWrites_;
};

}  // namespace sim

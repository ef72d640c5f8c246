#include "protocol/Analog.h"

namespace zr::protocol {

QString ReadChannelEnable(const QString& aa) { return "$" + aa + "6"; }

QString SetChannelEnable(const QString& aa, const QString& vv) { return "$" + aa + "5" + vv; }

QString ReadAnalogChannel(const QString& aa, int channel) { return "#" + aa + QString::number(channel); }

QString ReadAnalogInput(const QString& aa) { return "#" + aa; }

QString ReadLedSource(const QString& aa) { return "$" + aa + "8"; }

QString SetLedSource(const QString& aa, int source) { return "$" + aa + "8" + QString::number(source); }

QString SetLedValue(const QString& aa, const QString& value) { return "$" + aa + "9" + value; }

QString channelMask(const bool (&enabled)[8])
{
    int mask = 0;
    for (int i = 0; i < 8; ++i)
        if (enabled[i])
            mask |= 1 << i;
    return QString::number(mask, 16).toUpper().rightJustified(2, '0');
}

}  // namespace zr::protocol

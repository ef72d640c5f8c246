#pragma once
// The simulated eight-channel analog input modules whose channels each carry
// their own input type: the millivolt/current/thermocouple line 6418, 6418M,
// 6418BL, 6418BM, 6419, 6419M (company code 8018, with cold-junction
// compensation, channel offsets and burnout detection), and the
// voltage/current line 6417H, 6417HM.
//
// Each channel has a type code, a reading in engineering units of its type
// (fixed; a test may change it) and, on the 6418/6419 line, an offset in
// hundredths of a degree.  Readings are answered in the data format that FF
// bits 1..0 choose.  See sim/PROTOCOL.md for every command.
#include "sim/ChannelEnables.h"
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace sim {

class PerChannelModule : public Module, public ChannelEnables {
public:
    static constexpr int kChannels = 8;

    explicit PerChannelModule(const ModuleSetup& setup);

    // The thermocouple line (6418/6419); false for the 6417H line.
    bool thermocoupleLine() const { return thermocouple_; }

    const QString& channelType(int channel) const { return types_.at(channel); }
    void setChannelType(int channel, const QString& tt) { types_.at(channel) = tt; }
    // Every SetChannelType received, as "n:TT", in order.
    const QStringList& typeWrites() const { return typeWrites_; }


    // Reading of a channel in engineering units of its type.
    double reading(int channel) const { return readings_.at(channel); }
    void setReading(int channel, double value) { readings_.at(channel) = value; }
    // The reading as the module sends it in its present data format.
    QString readingText(int channel) const;

    // Cold-junction temperature in degrees Celsius.
    void setColdJunction(double celsius) { coldJunction_ = celsius; }

    bool burnout() const { return burnout_; }
    void setBurnout(bool on) { burnout_ = on; }
    int modbusFormat() const { return modbusFormat_; }
    void setModbusFormat(int f) { modbusFormat_ = f; }
    bool cjcEnabled() const { return cjcEnabled_; }
    void setCjcEnabled(bool on) { cjcEnabled_ = on; }
    // Offsets in hundredths of a degree, -4000..4000.
    int cjcOffset() const { return cjcOffset_; }
    void setCjcOffset(int hundredths) { cjcOffset_ = hundredths; }
    int channelOffset(int channel) const { return offsets_.at(channel); }
    void setChannelOffset(int channel, int hundredths) { offsets_.at(channel) = hundredths; }

    HostWatchdog& watchdog() { return watchdog_; }

    // Whether the model's line takes the type code (FF, "keep individual",
    // only in WriteConfiguration).
    bool isChannelType(const QString& tt) const;

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    std::optional<QString> dollar(const QString& b);
    std::optional<QString> tilde(const QString& b);

    bool thermocouple_ = true;
    std::array<QString, kChannels> types_{};
    std::array<double, kChannels> readings_{};
    std::array<int, kChannels> offsets_{};
    QStringList typeWrites_;
    double coldJunction_ = 25.3;
    bool burnout_ = false;
    int modbusFormat_ = 0;
    bool cjcEnabled_ = true;
    int cjcOffset_ = 0;
    HostWatchdog watchdog_;
};

// Whether the model is one of the per-channel models above.
bool isPerChannelInputModel(const QString& model);
// The module of `setup.model` when it is a per-channel model, else nullptr.
// (Tests of the generic analog dialog put an AnalogModule 6418/6419 on the
// bus directly.)
std::unique_ptr<Module> makePerChannelModule(const ModuleSetup& setup);

}  // namespace sim

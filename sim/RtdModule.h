#pragma once
// The simulated RTD input modules.
//
// Per-channel types (6415, 6415M: six channels; 6433P, 6433PM: three;
// 6436P, 6436PM: six): every channel has its own RTD type; the module talks
// at a parity of its own, which WriteConfiguration sets through its TT field
// (the parity code "00" none, "10" even, "11" odd; in force at once).
// One module-wide type (6433, 6433M: three channels; 6436: six): TT of
// WriteConfiguration is the RTD type of every channel.
// All have channel enables, channel offsets in hundredths of a degree
// (-0.99..+0.99, added to the readings), readings in four data formats
// (FF bits 1..0: engineering units, percent, two's complement, ohms) and a
// host watchdog.  See sim/PROTOCOL.md for every command.
#include "sim/ChannelEnables.h"
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace sim {

class RtdModule : public Module, public ChannelEnables {
public:
    explicit RtdModule(const ModuleSetup& setup);

    int channels() const { return channels_; }
    // Whether each channel has a type of its own (and the module a parity).
    bool perChannelTypes() const { return perChannel_; }

    // A channel's RTD type code ("20".."2F", "80".."83"); the module-wide
    // type (typeCode()) on the single-type models.
    QString channelType(int channel) const;
    void setChannelType(int channel, const QString& code);


    // A channel's offset in hundredths of a degree.
    int offset(int channel) const;
    void setOffset(int channel, int hundredths);

    // Fixes a channel's temperature in degrees Celsius (before the offset);
    // nullopt lets it move around room temperature.
    void setReading(int channel, std::optional<double> celsius);
    // The reading as the module sends it in its present data format.
    QString readingText(int channel) const;

    HostWatchdog& watchdog() { return watchdog_; }

    // The RTD type codes the module takes.
    static const QStringList& typeCodes();

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    std::optional<QString> channelCommand(const QString& body);
    double celsius(int channel) const;
    bool validChannel(const QString& digit, int* channel) const;

    int channels_ = 6;
    bool perChannel_ = true;
    std::array<QString, 6> types_;
    std::array<int, 6> offsets_{};
    std::array<std::optional<double>, 6> fixed_{};
    std::chrono::steady_clock::time_point start_;
    HostWatchdog watchdog_;
};

// Whether the model is one of the RTD family above.
bool isRtdModel(const QString& model);
// The module of `setup.model` when it is an RTD model, else nullptr.
std::unique_ptr<Module> makeRtdModule(const ModuleSetup& setup);

}  // namespace sim

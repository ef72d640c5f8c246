#pragma once
// The simulated analog input modules with an excitation voltage output: the
// single-channel 6416P (with linear mapping) and the two-channel 6416 and
// 6416D (with channel selection).  They are alarm modules (sim/AlarmModule.h)
// with four digital outputs, the input ranges 00..06, a 0..10 V excitation
// output, and the mapping commands in their "@" forms.  Commands and replies:
// sim/PROTOCOL.md, "Analog input modules with excitation output".
#include "sim/AlarmModule.h"

#include <array>
#include <memory>
#include <optional>

namespace sim {

// The ranges 00..06 (±15 mV, ±50 mV, ±100 mV, ±500 mV, ±1 V, ±2.5 V, ±20 mA);
// four outputs; mapping on the single-channel model.
AlarmProfile excitationProfile(bool mapping);

class ExcitationModule : public AlarmModule {
public:
    ExcitationModule(const ModuleSetup& setup, int channels);

    int channels() const { return channels_; }

    // ---- Input channels (two-channel models) ----
    // The channel measured now, 0 or 1; #AA reads it.
    int channel() const { return channel_; }
    void setChannel(int ch) { channel_ = ch & 1; }
    // Every digit received by SelectAiChannel ($AA3N), in order.
    const QStringList& channelSelects() const { return channelSelects_; }
    // Fixes one channel's reading; nullopt lets it move (channel 0 as the
    // alarm modules, channel 1 a slower cosine over 40 % of the range).
    void setChannelReading(int ch, std::optional<double> value) { channelFixed_[ch & 1] = value; }
    double reading() const override;

    // ---- Excitation output, 0..10 V ----
    double excitation() const { return volts_; }
    void setExcitation(double volts) { volts_ = volts; }
    // What ReadExcitationVoltage answers after "!AA": may be set to any text
    // (test knob for odd replies); empty = the voltage as "+05.000".
    void setExcitationReply(const QString& text) { voltsReply_ = text; }
    double startupExcitation() const { return startup_; }
    // Every field received by SetExcitationVoltage, in order.
    const QStringList& excitationWrites() const { return excitationWrites_; }
    // How many StoreExcitationStartup ($AAS) were received.
    int startupStores() const { return stores_; }

    // Power-up: the stored start-up voltage comes on the output.
    void powerCycle() override;

protected:
    std::optional<QString> handleCommand(const QString& text) override;

private:
    std::optional<QString> excitationCommand(const QString& b);

    int channels_;
    int channel_ = 0;
    QStringList channelSelects_;
    std::array<std::optional<double>, 2> channelFixed_{};

    double volts_ = 5.0;
    double startup_ = 5.0;
    QString voltsReply_;
    QStringList excitationWrites_;
    int stores_ = 0;
};

// The module of `setup.model` when it is one of this family's models (6416P;
// with two channels 6416, 6416D), else nullptr.
std::unique_ptr<Module> makeExcitationModule(const ModuleSetup& setup);

}  // namespace sim

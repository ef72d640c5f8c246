#pragma once
// The simulated analog input modules of the generic analog dialogs: the
// single-channel RTD input 6413 (with its LED display), the eight-channel
// voltage/current inputs 6417, 6417F, 6417M, 6417FM, and the eight-channel
// millivolt/thermocouple inputs 6418, 6418M, 6418BL, 6418BM, 6419, 6419M.
//
// Each channel has a reading in engineering units that moves with time (a
// slow sine around a middle value), or a value fixed by a test.  The module
// answers it in the data format that FF bits 3..0 choose: engineering units
// (a sign and five digits with the point placed by the input range), percent
// of full scale ("+050.00"), or two's complement of full scale (four hex
// digits).  See sim/PROTOCOL.md for every command.
#include "sim/ChannelEnables.h"
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace sim {

class AnalogModule : public Module, public ChannelEnables {
public:
    explicit AnalogModule(const ModuleSetup& setup);

    // Channels the module reads (1 for the 6413, else 8).
    int channels() const { return channels_; }
    // Whether it has an LED display (the 6413).
    bool hasLed() const { return hasLed_; }


    // Fixes a channel's reading (engineering units of its range: V, mV, mA,
    // or degrees Celsius for thermocouple and RTD types); nullopt lets it move.
    void setReading(int channel, std::optional<double> value);
    // The channel's reading in engineering units now.
    double reading(int channel) const;
    // The reading as the module sends it in its present data format.
    QString readingText(int channel) const;

    // LED display: source 0..3 (1 module, 2 host on the 6413) and host value.
    int ledSource() const { return ledSource_; }
    void setLedSource(int s) { ledSource_ = s; }
    const QString& ledValue() const { return ledValue_; }

    // The host watchdog (ReadModuleStatus reports its time-out).
    HostWatchdog& watchdog() { return watchdog_; }

    // Input ranges this model takes (type codes).
    QStringList typeCodes() const;

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    double seconds() const;

    int channels_ = 8;
    bool hasLed_ = false;
    std::array<std::optional<double>, 8> fixed_{};
    int ledSource_ = 1;
    QString ledValue_ = "+00000.";
    std::chrono::steady_clock::time_point start_;
    HostWatchdog watchdog_;
};

// The module of `setup.model` when it is one of the generic analog input
// models the factory builds (6413, 6417, 6417F, 6417M, 6417FM), else
// nullptr.  The 6418/6419 family is built directly (AnalogModule) by tests
// of the generic dialog; the factory leaves those names to the per-channel
// family, whose company code the row click probes.
std::unique_ptr<Module> makeAnalogModule(const ModuleSetup& setup);

// Whether the model is one of the generic analog family (all names above).
bool isGenericAnalogModel(const QString& model);

}  // namespace sim

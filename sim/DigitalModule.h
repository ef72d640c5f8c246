#pragma once
// The simulated digital input/output and relay modules of the generic digital
// dialog (6441 .. 6468 and their M, D, A, B variants).
//
// Inputs: sixteen at most.  Unless a test fixes them, input i toggles every
// 400 + 150 i ms, so the lamps move.  Every rising edge counts in the input's
// counter and sets its latched-high bit; every falling edge sets its
// latched-low bit.  Outputs: set by the output write; a power-up applies the
// stored power-on value, a host-watchdog time-out the stored safe value (and
// output writes change nothing while the time-out status is set).  Commands
// and reply shapes: sim/PROTOCOL.md, "Digital I/O modules".
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace sim {

class DigitalModule : public Module {
public:
    // The channel counts of the model (see digitalChannels()).
    explicit DigitalModule(const ModuleSetup& setup);
    // Given channel counts, for digital models of other families.
    DigitalModule(const ModuleSetup& setup, int inputs, int outputs);

    int inputs() const { return inputs_; }
    int outputs() const { return outputs_; }
    // Hex digits of an output value: 4 above eight outputs, 2 above four, else 1.
    int outputDigits() const;
    // Hex digits of a stored power-on or safe value: 4 above eight outputs, else 2.
    int storedDigits() const;

    // ---- Inputs ----
    // The inputs now (bit i = input i); edges since the last look are counted.
    int inputState();
    // Fixes the inputs (edges against the present state count); nullopt lets
    // them move with time again.
    void setInputs(std::optional<int> mask);
    int latchedHigh() const { return latchHigh_; }
    int latchedLow() const { return latchLow_; }
    int counter(int input) const { return counters_.at(input & 0xF); }
    void setCounter(int input, int value) { counters_.at(input & 0xF) = value & 0xFFFF; }

    // ---- Outputs ----
    int outputState() const { return outputs_state_; }
    void setOutputState(int value) { outputs_state_ = value & outputMask(); }
    int powerOnValue() const { return powerOn_; }
    void setPowerOnValue(int value) { powerOn_ = value & outputMask(); }
    int safeValue() const { return safe_; }
    void setSafeValue(int value) { safe_ = value & outputMask(); }
    // Every output value text received ("@AA" + digits: the digits), in order.
    const QStringList& outputWrites() const { return outputWrites_; }

    // ---- Host watchdog ----
    // Sets or clears the time-out status (status bit 0x04, as when the host
    // stopped talking); setting it applies the safe value.
    void setWatchdogTimeout(bool on);
    bool watchdogTimedOut() const { return HostWatchdog::timedOut(*this); }
    HostWatchdog& hostWatchdog() { return watchdog_; }

    void powerCycle() override;

protected:
    std::optional<QString> handleCommand(const QString& text) override;

private:
    int inputMask() const { return inputs_ >= 16 ? 0xFFFF : (1 << inputs_) - 1; }
    int outputMask() const { return outputs_ >= 16 ? 0xFFFF : (1 << outputs_) - 1; }
    qint64 elapsedMs() const;
    void sample();
    void applyEdges(int from, int to);
    QString stateReply(int diBits);

protected:
    // The state reply of four field characters: "!" + fields + "00", or the
    // model's own fields alone (ReplyShapes::digitalStateBare).
    QString bareOrFilled(const QString& fields) const;

private:
    QString hexDigits(int value, int digits) const;

    int inputs_ = 0;
    int outputs_ = 0;
    std::optional<int> fixedInputs_;
    int lastInputs_ = 0;
    qint64 lastSampleMs_ = 0;
    int latchHigh_ = 0;
    int latchLow_ = 0;
    std::array<int, 16> counters_{};
    int outputs_state_ = 0;
    int powerOn_ = 0;
    int safe_ = 0;
    QStringList outputWrites_;
    HostWatchdog watchdog_;
    std::chrono::steady_clock::time_point start_;
};

// Inputs and outputs of a model of the generic digital family, by the last two
// digits of its model number; {0, 0} for a model outside it.
struct DigitalChannels {
    int inputs = 0;
    int outputs = 0;
};
DigitalChannels digitalChannels(const QString& model);

// Whether the model is one of the generic digital family's names.
bool isGenericDigitalModel(const QString& model);

// The module of `setup.model` when it belongs to the generic digital family,
// else nullptr.
std::unique_ptr<Module> makeDigitalModule(const ModuleSetup& setup);

}  // namespace sim

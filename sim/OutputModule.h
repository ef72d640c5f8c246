#pragma once
// The simulated analog output modules: the two-output 6422, the one-output
// 6421 line (6421, 6421P, 6421M, 6421PM), the four-output 6424 and 6424M
// (one range and slew rate for all outputs, in TT and FF) and the four-output
// 6424H and 6424HM (range and slew rate per output, four digital inputs that
// can each be made an emergency input).  Every output reads back what was
// last written to it.  Commands and reply shapes: sim/PROTOCOL.md, "Analog
// output modules".
#include "sim/Module.h"
#include "sim/Watchdog.h"

#include <array>
#include <memory>
#include <optional>

namespace sim {

class OutputModule : public Module {
public:
    enum class Kind { Two6422, One6421, Four6424, Four6424H };
    explicit OutputModule(const ModuleSetup& setup);

    Kind kind() const { return kind_; }
    int outputs() const;

    // Output values (mA or V), the value read back, stored power-on and safe values.
    double output(int ch) const { return out_.at(ch & 3); }
    void setOutput(int ch, double v) { out_.at(ch & 3) = v; }
    double powerOn(int ch) const { return powerOn_.at(ch & 3); }
    void setPowerOn(int ch, double v) { powerOn_.at(ch & 3) = v; }
    double safe(int ch) const { return safe_.at(ch & 3); }
    void setSafe(int ch, double v) { safe_.at(ch & 3) = v; }
    // Per-output range digit and slew digit (6422, 6424H/HM).
    int range(int ch) const { return range_.at(ch & 3); }
    void setRange(int ch, int r) { range_.at(ch & 3) = r; }
    int slew(int ch) const { return slew_.at(ch & 3); }
    void setSlew(int ch, int s) { slew_.at(ch & 3) = s & 0xF; }
    // Digital inputs (6424H/HM), bit j = DI j.
    int inputs() const { return inputs_; }
    void setInputs(int mask) { inputs_ = mask & 0xFF; }
    // Emergency input j is status bit 3 + j.
    bool emergency(int j) const { return (status() >> (3 + (j & 3))) & 1; }
    void setEmergency(int j, bool on);

    HostWatchdog& watchdog() { return watchdog_; }

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    bool hasChannelDigit() const { return kind_ != Kind::One6421; }
    QString valueText(double v, bool readback) const;
    std::optional<int> channelOf(const QString& digit) const;

    Kind kind_;
    HostWatchdog watchdog_;
    std::array<double, 4> out_{};
    std::array<double, 4> powerOn_{};
    std::array<double, 4> safe_{};
    std::array<int, 4> range_{};
    std::array<int, 4> slew_{};
    int inputs_ = 0;
};

// Whether the model is an analog output module of this family.
bool isOutputModel(const QString& model);
std::unique_ptr<Module> makeOutputModule(const ModuleSetup& setup);

}  // namespace sim

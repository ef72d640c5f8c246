#pragma once
// The simulated RTD input modules with resistance offsets (the H line):
// 6415H, 6415HM, 6436H, 6436HM (six channels, a type per channel, the parity
// code as TT) and 6436M (six channels, one module-wide type as TT).
// On top of the RTD family: a temperature offset per channel in tenths of a
// degree (-10.0..+10.0, added to the readings), a resistance offset per
// channel in tenths of an Ohm (0.0..20.0), the Modbus data format, and the
// soft INIT (~AAT20 then ~AAI).  See sim/PROTOCOL.md.
#include "sim/RtdModule.h"

#include <array>

namespace sim {

class RtdHModule : public RtdModule {
public:
    explicit RtdHModule(const ModuleSetup& setup);

    // Whether the whole module has one type (6436M).
    bool singleType() const { return singleType_; }

    // Offsets in tenths: temperature -100..100, resistance 0..200.
    int temperatureOffset(int channel) const;
    void setTemperatureOffset(int channel, int tenths);
    int resistanceOffset(int channel) const;
    void setResistanceOffset(int channel, int tenths);

    // Modbus data format: 0 engineering units, 1 two's complement.
    int modbusFormat() const { return modbusFormat_; }
    void setModbusFormat(int f) { modbusFormat_ = f; }

protected:
    std::optional<QString> handleCommand(const QString& text) override;
    bool acceptsTypeCode(const QString& tt) const override;

private:
    std::optional<QString> offsetCommand(const QString& b);

    bool singleType_ = false;
    std::array<int, 6> resistance_{};
    int modbusFormat_ = 0;
};

bool isRtdHModel(const QString& model);
// The module of `setup.model` when it is an H-line RTD model, else nullptr.
std::unique_ptr<Module> makeRtdHModule(const ModuleSetup& setup);

}  // namespace sim

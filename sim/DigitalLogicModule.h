#pragma once
// The simulated isolated-input digital modules: 6451 and 6451M (sixteen
// inputs, each with a counter) and 6455 and 6455M (eight inputs with
// counters, eight outputs).  They are digital modules of the generic family
// (sim/DigitalModule.h) with three DI logic settings:
//  - counting edge: bit 7 of the data-format byte FF; 0 counts falling edges,
//    1 rising edges (in force at once, like every FF bit but the checksum);
//  - DI active level (~AAD): 1 = an input reads active (1) while it is ON,
//    0 = while it is OFF; the state read $AA6 reports the active inputs;
//  - DI LED logic (~AAX3): stored and reported only (the LEDs are not on the line).
// Commands and reply shapes: sim/PROTOCOL.md, "Isolated-input digital modules".
#include "sim/DigitalModule.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace sim {

class DigitalLogicModule : public DigitalModule {
public:
    explicit DigitalLogicModule(const ModuleSetup& setup);

    // DI LED logic and DI active level, each 0 or 1 (both 1 at first).
    int ledLogic() const { return ledLogic_; }
    void setLedLogic(int value) { ledLogic_ = value ? 1 : 0; }
    int activeLevel() const { return activeLevel_; }
    void setActiveLevel(int value) { activeLevel_ = value ? 1 : 0; }
    // Counting edge (FF bit 7); the counters count the other edge from now on.
    bool countsRising() const { return (dataFormat() & 0x80) != 0; }
    void setCountsRising(bool rising);

    // Input counters by the counting edge (these stand for the generic
    // module's rising-edge counters, which only feed them).
    int counter(int input);
    void setCounter(int input, int value);

protected:
    std::optional<QString> handleCommand(const QString& text) override;

private:
    // Adds the edges of the counting kind seen since the last look.
    void track();
    std::optional<QString> setLogic(const QString& value, int& setting);
    std::optional<int> inputNumber(const QString& digit) const;

    int ledLogic_ = 1;
    int activeLevel_ = 1;
    std::array<int, 16> counts_{};
    std::array<int, 16> seenRising_{};  // the generic counters at the last look
    int seenLevels_ = 0;
};

// Whether the model is one of 6451, 6451M, 6455, 6455M.
bool isDigitalLogicModel(const QString& model);

// The module of `setup.model` when it is one of those models, else nullptr.
std::unique_ptr<Module> makeDigitalLogicModule(const ModuleSetup& setup);

}  // namespace sim

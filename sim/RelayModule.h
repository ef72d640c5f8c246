#pragma once
// The simulated relay output and digital input modules: 6465H and 6465HM.
//
// Five inputs with counters and latches, five relays, a host watchdog, and
// the soft INIT (~AAT20 then ~AAI) for the changes that need INIT: the digital
// family's behaviour (sim/DigitalModule.h) with these channels and the company
// code "8000".  The 6465HM also takes the Modbus protocol.
#include "sim/DigitalModule.h"

#include <memory>

namespace sim {

class RelayModule : public DigitalModule {
public:
    explicit RelayModule(const ModuleSetup& setup);
};

// Whether the model is one of the relay line's names.
bool isRelayModel(const QString& model);

// The module of `setup.model` when it is a relay model, else nullptr.
std::unique_ptr<Module> makeRelayModule(const ModuleSetup& setup);

}  // namespace sim

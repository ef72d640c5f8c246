#pragma once
// The simulated eight-channel digital I/O modules: 6450H, 6450HD and 6450HM.
//
// Eight inputs with counters and latches, eight outputs, a host watchdog, and
// the soft INIT (~AAT20 then ~AAI) for the changes that need INIT: the digital
// family's behaviour (sim/DigitalModule.h) with these channels and the company
// code "8000".  The 6450HM also takes the Modbus protocol.
#include "sim/DigitalModule.h"

#include <memory>

namespace sim {

class Digital8Module : public DigitalModule {
public:
    explicit Digital8Module(const ModuleSetup& setup);
};

// Whether the model is one of the eight-channel names.
bool isDigital8Model(const QString& model);

// The module of `setup.model` when it is an eight-channel model, else nullptr.
std::unique_ptr<Module> makeDigital8Module(const ModuleSetup& setup);

}  // namespace sim

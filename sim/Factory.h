#pragma once
// Builds the simulated module of a model.
//
// makeModule() asks each family in turn (sim/Factory.cpp, one line per
// family) and falls back to the plain Module, which answers the common
// commands only.  A family provides, in its own files,
//
//   // The module of `setup.model` when it belongs to this family, else nullptr.
//   std::unique_ptr<Module> makeAnalogModule(const ModuleSetup& setup);
//
// and adds one include and one line to makeModule().
#include "sim/Module.h"

#include <memory>

namespace sim {

std::unique_ptr<Module> makeModule(const QString& model, int address, int baud = 9600,
                                   bool checksum = false, int protocol = 0);
std::unique_ptr<Module> makeModule(const ModuleSetup& setup);

}  // namespace sim

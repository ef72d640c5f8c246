#include "sim/Factory.h"

// Family headers, one include per family.
#include "sim/AnalogModule.h"
#include "sim/Converter.h"
#include "sim/DigitalModule.h"
#include "sim/Watchdog.h"

namespace sim {

std::unique_ptr<Module> makeModule(const QString& model, int address, int baud, bool checksum, int protocol)
{
    return makeModule(ModuleSetup{model, address, baud, checksum, protocol});
}

std::unique_ptr<Module> makeModule(const ModuleSetup& setup)
{
    // One line per family: the first that knows the model builds it.
    //   if (auto m = makeAnalogModule(setup)) return m;
    if (auto m = makeAnalogModule(setup)) return m;
    if (auto m = makeConverterModule(setup)) return m;
    if (auto m = makeDigitalModule(setup)) return m;

    // Keep last: a module with a host watchdog for the models no family builds yet.
    if (auto m = makeWatchdogModule(setup)) return m;

    // Models of no family answer the common commands only.
    return std::make_unique<Module>(setup);
}

}  // namespace sim

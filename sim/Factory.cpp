#include "sim/Factory.h"

// Family headers, one include per family.
#include "sim/AlarmModule.h"
#include "sim/AnalogModule.h"
#include "sim/Converter.h"
#include "sim/CounterModule.h"
#include "sim/Digital8Module.h"
#include "sim/DigitalModule.h"
#include "sim/ExcitationModule.h"
#include "sim/OutputModule.h"
#include "sim/PerChannelModule.h"
#include "sim/RelayModule.h"
#include "sim/DigitalLogicModule.h"
#include "sim/RtdHModule.h"
#include "sim/RtdModule.h"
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
    if (auto m = makeAlarmModule(setup)) return m;
    if (auto m = makeExcitationModule(setup)) return m;
    if (auto m = makeDigitalLogicModule(setup)) return m;
    if (auto m = makeDigital8Module(setup)) return m;
    if (auto m = makeRtdModule(setup)) return m;
    if (auto m = makeRtdHModule(setup)) return m;
    if (auto m = makeOutputModule(setup)) return m;
    if (auto m = makeRelayModule(setup)) return m;
    if (auto m = makePerChannelModule(setup)) return m;
    if (auto m = makeCounterModule(setup)) return m;

    // Keep last: a module with a host watchdog for the models no family builds yet.
    if (auto m = makeWatchdogModule(setup)) return m;

    // Models of no family answer the common commands only.
    return std::make_unique<Module>(setup);
}

}  // namespace sim

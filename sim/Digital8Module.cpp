/*
 * Makes digital modules with eight inputs and eight outputs for three model names, and leaves
 * command handling to DigitalModule.
 */
#include "sim/Digital8Module.h"

#include <QStringList>

namespace sim {

// The counts are given outright because digitalChannels() would return seven inputs for a 6450
// name.
Digital8Module::Digital8Module(const ModuleSetup& setup) : DigitalModule(setup, 8, 8)
{
    setCompanyCode("8000");
}

bool isDigital8Model(const QString& model)
{
    static const QStringList names = {"6450H", "6450HD", "6450HM"};
    return names.contains(model);
}

std::unique_ptr<Module> makeDigital8Module(const ModuleSetup& setup)
{
    if (!isDigital8Model(setup.model))
        return nullptr;
    return std::make_unique<Digital8Module>(setup);
}

}  // namespace sim

/*
 * Sets up the digital family with five and five channels and the company code "8000", and makes a
 * module only for an exact name match.
 */
#include "sim/RelayModule.h"

#include <QStringList>

namespace sim {

RelayModule::RelayModule(const ModuleSetup& setup) : DigitalModule(setup, 5, 5)
{
    setCompanyCode("8000");
}

bool isRelayModel(const QString& model)
{
    static const QStringList names = {"6465H", "6465HM"};
    return names.contains(model);
}

std::unique_ptr<Module> makeRelayModule(const ModuleSetup& setup)
{
    if (!isRelayModel(setup.model))
        return nullptr;
    return std::make_unique<RelayModule>(setup);
}

}  // namespace sim

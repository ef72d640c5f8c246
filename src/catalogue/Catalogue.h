#pragma once
#include <QString>

namespace zr {

// The description of the model named at positions 4..9 of a ReadModuleName-
// shaped text ("!01" + name [+ CR]); "" when the catalogue lacks it.
QString ModelDescription(const QString& reply);

}  // namespace zr

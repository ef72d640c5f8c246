#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace zr {

// The description of the model named at positions 4..9 of a ReadModuleName-
// shaped text ("!01" + name [+ CR]); "" when the catalogue lacks it.  The name
// is that six-character window without surrounding blanks and without a CR
// that ends the window; a longer name is looked up by its first six
// characters.  Keys are compared exactly (case-sensitive).
QString ModelDescription(const QString& reply);

// Every (key, description) of the catalogue, in lookup order.
QList<QPair<QString, QString>> ModelCatalogue();

}  // namespace zr

#pragma once
// Creates the configuration dialog of a dispatch kind.
#include "mainwindow/Dispatch.h"

#include <memory>

class QDialog;
class QWidget;

namespace zr {

class Host;

// A new dialog of the kind, working on `host`; kinds whose dialog does not
// exist yet open the basic settings dialog.  The dialog's property
// "dialogKind" holds dialogClassName(kind).
std::unique_ptr<QDialog> makeDialog(DialogKind kind, Host& host, QWidget* parent);

}  // namespace zr

#pragma once
// The basic settings dialog: the module dialog frame alone, for every model
// that has no dialog of its own.  It goes on at once after opening the port,
// and after a successful Setting it is only hidden.
#include "dialogs/common/ModuleDialog.h"

class QLabel;

namespace zr {

class Basicset : public ModuleDialog {
    Q_OBJECT
public:
    explicit Basicset(Host& host, QWidget* parent = nullptr);

protected:
    int waitAfterOpenMs() const override { return 0; }

private:
    QLabel* Label6 = nullptr;
};

}  // namespace zr

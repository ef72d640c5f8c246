#pragma once
// The about box: the program's name, version and date.
#include <QDialog>

namespace zr {

class about : public QDialog {
    Q_OBJECT
public:
    explicit about(QWidget* parent = nullptr);
};

}  // namespace zr

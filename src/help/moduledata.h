#pragma once
// The model description viewer `moduledata`: a tree of the ZR6400 models,
// grouped under "AIO" and "DIO", and the data sheet of the model clicked.
//
// The main window shows it modally.  Exit only hides it: the next showing
// finds the tree, the selection and the text as the user left them.  Closing
// it by its title bar unloads it: unloaded() then reads true and the owner
// discards it, so that the next opening builds it afresh.
#include "help/Viewer.h"

#include <QDialog>

namespace zr {

class moduledata : public QDialog {
    Q_OBJECT
public:
    explicit moduledata(QWidget* parent = nullptr);

    // True once the title bar closed the window.
    bool unloaded() const { return unloaded_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    viewer::Controls ui_;
    bool unloaded_ = false;
};

}  // namespace zr

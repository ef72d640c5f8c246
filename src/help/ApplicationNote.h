#pragma once
// The application notes viewer `ApplicationNote`: a tree of topics and the
// note of the topic clicked.  The one window of the program that is not
// modal: it stays open beside the main window.  Exit and the title bar close
// it and discard it (it deletes itself); the next opening starts afresh.
#include "help/Viewer.h"

#include <QWidget>

namespace zr {

class ApplicationNote : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationNote(QWidget* parent = nullptr);

signals:
    // The window is closing (Exit or title bar); `wasActive` tells whether it
    // was the program's active window.
    void closing(bool wasActive);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    viewer::Controls ui_;
};

}  // namespace zr

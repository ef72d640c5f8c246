#pragma once
// The port settings dialog "Com port setting": shows the PortSettings mirror
// (its design state while no reading of comset.ini has succeeded)
// and writes comset.ini.
//
// The main window owns it and shows it with showModal.  OK (after writing the
// file) and Cancel only hide it: it keeps its controls as the user left them
// for the next opening.  Closing it by its title bar unloads it: unloaded()
// then reads true and the owner discards it, so that the next opening builds
// it afresh from the mirror.
//
// Below the list it shows the device that the chosen COM number stands for
// (lblDevice: its link's target, /dev/ttyS<n-1>, or the link it was chosen
// as that has gone).  OK on the number in use whose link has gone asks
// before another device takes its place: "No" keeps the link (nothing is
// sent until it is back), "Yes" names the number's device afresh.
#include "settings/Host.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class QRadioButton;

class comset : public QDialog {
    Q_OBJECT
public:
    explicit comset(zr::Host& host, QWidget* parent = nullptr);

    // True once the title bar closed the dialog.
    bool unloaded() const { return unloaded_; }
    // After OK: the user kept the number in use on its link that has gone,
    // so the number must not name its device afresh.
    bool keepsGoneLink() const { return keepsGoneLink_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void loadFromMirror();
    // The COM number the list shows chosen, 0 for none.
    int chosenNumber() const;
    // lblDevice for the chosen number, as things stand now.
    void showDevice();
    // The dialog's state as the file's 18 items (integers as decimal text).
    zr::PortSettings state() const;
    void onOk();

    zr::Host& host_;
    bool unloaded_ = false;
    bool keepsGoneLink_ = false;

    QComboBox* cmbCOM_ = nullptr;
    QLabel* lblDevice_ = nullptr;
    QTimer* deviceLook_ = nullptr;
    QLineEdit* txtTimeout_ = nullptr;
    std::array<QRadioButton*, 2> optCHECKSUM_{};
    std::array<QCheckBox*, 8> chkBaudrate_{};
    std::array<QCheckBox*, 3> chkParity_{};
    std::array<QCheckBox*, 2> chkStopbit_{};
    QCheckBox* chkASCII_ = nullptr;
    QCheckBox* chkModbus_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Command2_ = nullptr;
};

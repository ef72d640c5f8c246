#pragma once
// The host-watchdog question: "The <model>'s Host Watchdog timeout already
// set...." / "Do you want to configurate it ?".  Yes leaves a pending request
// on the module dialog that owns the SelectedModule's model; No and the close
// box leave nothing.  Created for each question.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace zr {

class Host;

class msgForm : public QDialog {
    Q_OBJECT
public:
    explicit msgForm(Host& host, QWidget* parent = nullptr);

    // The model name to show (set by the asking dialog before showing).
    void setMsgID(const QString& name) { msgID_ = name; }
    QString msgID() const { return msgID_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void yes();

    Host& host_;
    QString msgID_ = QStringLiteral("Label2");
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;
};

}  // namespace zr

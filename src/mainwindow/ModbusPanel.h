#pragma once
// The Modbus send panel of the main window: a frame typed as hex pairs, its
// CRC, the wait, the reply display and two counters.  It lies outside the
// window's visible area; the search and the row click use it to send the
// Modbus frame ahead of an ASCII exchange.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zr {

class Host;
class SerialPort;

class ModbusPanel : public QWidget {
    Q_OBJECT
public:
    explicit ModbusPanel(Host& host, QWidget* parent = nullptr);

    // The click of "send": sends the frame of txtSendM with its CRC, waits
    // txtTimeOut steps and shows the reply.  Leaves the port in binary mode.
    // Port failures and a refused frame throw.
    void ModbusSend();
    // The Modbus pre-send: the frame AA 46 30 00 with its CRC, then the port
    // back to text input.
    void SendModbus4630(const QString& aa);

private:
    void countUp(QLineEdit* counter);

    Host& host_;
    SerialPort& port_;
    QLineEdit* txtSendM_;
    QLineEdit* txtSendMCRC_[2];
    QLineEdit* txtTimeOut_;
    QPlainTextEdit* txtReceive_;
    QLineEdit* ok_;
    QLineEdit* error_;
};

}  // namespace zr

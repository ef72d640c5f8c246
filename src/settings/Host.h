#pragma once
// The PC on the bus: the state that every window shares.  The main window
// owns the one Host; every other window gets a reference to it.
#include "link/LineRecord.h"
#include "platform/SerialPort.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

namespace zr {

// The content of comset.ini, as the main window's activation last read it.
// Every item is kept as the text read (flags "1"/"0").
struct PortSettings {
    QString l1;                       // COM port number
    QString l3;                       // search time-out, ms
    QString l2;                       // checksum option, "True"/"False"
    std::array<QString, 8> baud;      // 1200 .. 115200
    std::array<QString, 3> lblParity; // None, Even, Odd
    std::array<QString, 2> lblStopbit;// 1, 2
    QString lblCom_ASCII;
    QString lblCom_Modbus;

    // Not items of the file: the reader's account when the last reading of
    // the file failed (the items above then stay as they were), empty when it
    // succeeded; and whether no reading has succeeded yet (the items above
    // then hold nothing the file gave).
    QString unread;
    bool nothingRead = false;
};

// The copy of the clicked result row that the module dialogs read.
struct SelectedModule {
    QString tosetupID;          // "10[A]"
    QString tosetupname;        // model name
    QString tosetupProtocol;    // "ASCII" / "Modbus"
    QString tosetupbaudrate;    // "9600"
    QString tosetupchecksum;    // "Enable" / "Disable"
    QString tosetupdataformat;  // "n,8,1"
    QString lblRow;             // the row's index in the result grid
};

// The result grid's rows: 256 rows of 7 text columns; row 0 holds the headers.
class ResultRows : public QObject {
    Q_OBJECT
public:
    static constexpr int Rows = 256;
    static constexpr int Cols = 7;
    enum Column { Address = 0, Name, Protocol, Baudrate, Checksum, DataFormat, Description };

    QString cell(int row, int col) const;
    // Out-of-range rows or columns are ignored.
    void setCell(int row, int col, const QString& text);
    // Clears every row but the header row.
    void clear();

    // An Address cell's text: the address in decimal, then its upper-case
    // hexadecimal digits in brackets ("10[A]", "0[0]", "255[FF]").
    static QString addressText(int address);

signals:
    void cellChanged(int row, int col);
    void cleared();

private:
    std::array<std::array<QString, Cols>, Rows> cells_;
};

class Host : public QObject {
    Q_OBJECT
public:
    explicit Host(std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~Host() override;

    SerialPort& port() { return *port_; }
    // The record of the line: what may still answer (every window's
    // exchanges with a module go through it).
    LineRecord& lineRecord() { return lineRecord_; }
    ResultRows& rows() { return rows_; }

    PortSettings settings;      // the PortSettings mirror
    SelectedModule selected;    // the SelectedModule
    bool reopen = false;        // the reopen flag
    bool searchRunning = false; // true while a bus search runs (Stop search enabled)

private:
    std::unique_ptr<SerialPort> port_;
    LineRecord lineRecord_;
    ResultRows rows_;
};

}  // namespace zr

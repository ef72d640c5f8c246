/*
 * Keeps the result grid's text and signals its changes, and gives the host ownership of its serial
 * port.
 */
#include "settings/Host.h"

namespace zr {

QString ResultRows::cell(int row, int col) const
{
    if (row < 0 || row >= Rows || col < 0 || col >= Cols)
        return {};
    return cells_[row][col];
}

void ResultRows::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows || col < 0 || col >= Cols)
        return;
    cells_[row][col] = text;
    // Sent even when the new text equals the old.
    emit cellChanged(row, col);
}

QString ResultRows::addressText(int address)
{
    return QString("%1[%2]").arg(address).arg(QString::number(address, 16).toUpper());
}

void ResultRows::clear()
{
    // Starts at 1 to keep the headers; listeners get one cleared signal, not a cellChanged per
    // cell.
    for (int r = 1; r < Rows; ++r)
        for (auto& c : cells_[r])
            c.clear();
    emit cleared();
}

Host::Host(std::unique_ptr<SerialPort> port, QObject* parent) : QObject(parent), port_(std::move(port)) {}

Host::~Host() = default;

}  // namespace zr

/*
 * Serves the shared result rows to a Qt table view without keeping a copy: cell and header
 * requests read rows_ directly, and its change signals are passed on so that views ask again.
 */
#include "mainwindow/ResultGrid.h"

#include "settings/Host.h"

namespace zr {

namespace {
constexpr Qt::Alignment kAlign = Qt::AlignLeft | Qt::AlignVCenter;
}

ResultRowsModel::ResultRowsModel(ResultRows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows)
{
    // Shared row 0 goes out as a header change; shared row 5 is announced as model row 4.
    connect(&rows_, &ResultRows::cellChanged, this, [this](int row, int col) {
        if (row == 0)
            emit headerDataChanged(Qt::Horizontal, col, col);
        else
            emit dataChanged(index(row - 1, col), index(row - 1, col), {Qt::DisplayRole});
    });
    // The row count is fixed, so clearing needs no model reset, only one changed range over the
    // whole table.
    connect(&rows_, &ResultRows::cleared, this, [this] {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    });
}

int ResultRowsModel::rowCount(const QModelIndex& parent) const
{
    // Table cells have no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : ResultRows::Rows - 1;
}

int ResultRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultRows::Cols;
}

QVariant ResultRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Undoes the shift made when announcing changes: model row 4 reads shared row 5.
    if (role == Qt::DisplayRole)
        return rows_.cell(index.row() + 1, index.column());
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(kAlign);
    return {};
}

QVariant ResultRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return rows_.cell(0, section);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(kAlign);
    return {};
}

}  // namespace zr

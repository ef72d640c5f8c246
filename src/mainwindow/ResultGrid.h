#pragma once
// The result grid's view of the shared result rows: row 0 is the header, rows
// 1 to 255 are the table's rows 0 to 254.
#include <QAbstractTableModel>

namespace zr {

class ResultRows;

class ResultRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultRowsModel(ResultRows& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ResultRows& rows_;
};

}  // namespace zr

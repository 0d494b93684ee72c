// Source model of the item grid: rows of typed cell values in the order they were added.
#pragma once

#include "controls/GridRow.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

namespace controls {

// A row's id is its position in this model: rows are only ever appended or all
// removed, so the id of a row never changes while it exists.
class GridItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole,  // the cell's GridValue (as a QVariant holding it)
        ImageRole,                 // the cell's image index, -1 for none
        RowIdRole,                 // the row's id
    };

    explicit GridItemModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void RemoveAll();
    // Appends rows; returns the id of the first.
    int Append(std::vector<GridRow> rows);
    const GridRow* Row(int id) const;
    bool SetCellValue(int id, int column, GridValue value);
    bool SetCellImage(int id, int column, int image);

    // Column titles in creation order.
    static QString ColumnTitle(int column);
    // -1 when a (less than b), 0 when equal, 1 when greater, by the cells' values:
    // empty first, then numbers, then date-times, then texts (case-insensitive).
    static int CompareValues(const GridValue& a, const GridValue& b);

private:
    std::vector<GridRow> m_rows;
    std::vector<QIcon> m_cellIcons;   // the cell image list
    std::vector<QIcon> m_headerIcons; // the header image list
};

} // namespace controls

Q_DECLARE_METATYPE(controls::GridValue)

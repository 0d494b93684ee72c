// Source model of the item grid: rows of typed cell values in the order they were added.
#pragma once

#include "controls/GridRow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>

#include <memory>
#include <span>
#include <vector>

namespace controls {

// A row's id is its position in this model: rows are only ever appended or all
// removed, so the id of a row never changes while it exists.
//
// Rows appended with Append(rows, false) are kept at once (ids, RowCount, Row) but
// shown to views a moment later, many at a time: a worker that hands rows over
// one by one would otherwise cost a layout and repaint of the grid per row.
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
    // Appends rows, moved from; returns the id of the first. Shown to views
    // at once when showNow, otherwise by Publish or within kPublishDelayMs.
    int Append(std::span<GridRow> rows, bool showNow);
    // Shows every row appended so far to the views.
    void Publish();
    // Every row, also those not shown to views yet.
    int RowCount() const { return static_cast<int>(m_count); }
    bool Has(int id) const { return id >= 0 && id < RowCount(); }
    // Of a row that exists (Has).
    GridValue Value(int id, int column) const { return At(static_cast<std::size_t>(id)).Value(column); }
    int Image(int id, int column) const { return At(static_cast<std::size_t>(id)).Image(column); }
    const RowLocator& Locator(int id) const { return At(static_cast<std::size_t>(id)).Locator(); }
    GridRow Unpacked(int id) const { return At(static_cast<std::size_t>(id)).Unpacked(); }
    bool SetCellValue(int id, int column, GridValue value);
    bool SetCellImage(int id, int column, int image);

    // Column titles in creation order.
    static QString ColumnTitle(int column);

    static constexpr int kPublishDelayMs = 40;

private:
    // Rows in blocks of kBlockRows: a million rows grow without moving them
    // all at once, nor asking the heap for each.
    static constexpr std::size_t kBlockRows = 4096;
    PackedGridRow& At(std::size_t id) const { return m_blocks[id / kBlockRows][id % kBlockRows]; }
    std::vector<std::unique_ptr<PackedGridRow[]>> m_blocks;
    std::size_t m_count = 0;
    int m_shown = 0;       // rows the views know of: the first m_shown rows
    QTimer m_publishTimer;  // runs while rows wait to be shown
    std::vector<QIcon> m_cellIcons;   // the cell image list
    std::vector<QIcon> m_headerIcons; // the header image list
};

} // namespace controls

Q_DECLARE_METATYPE(controls::GridValue)

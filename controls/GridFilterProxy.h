// Sorting and filter-bar proxy of the item grid.
#pragma once

#include "controls/GridRow.h"

#include <QSortFilterProxyModel>
#include <QString>

#include <array>

namespace controls {

class GridItemModel;

// Sorts by the cells' typed values (rows with equal values keep the order in
// which they were added) and shows a row only if, for each filtered column whose
// filter text is not empty, the cell's text contains that text, ignoring case.
class GridFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterProxy(GridItemModel* source, QObject* parent = nullptr);

    // The columns the filter bar covers: To, From and Subject.
    static bool IsFilterColumn(int column) { return column >= 3 && column <= 5; }
    // Sets one column's filter text (ignored for other columns).
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    GridItemModel* m_source;
    std::array<QString, kGridColumnCount> m_filters;
};

} // namespace controls

// Sorting and filter-bar proxy of the item grid.
#include "controls/GridFilterProxy.h"

#include "controls/GridItemModel.h"

namespace controls {

GridFilterProxy::GridFilterProxy(GridItemModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
}

void GridFilterProxy::SetFilterText(int column, const QString& text)
{
    if (!IsFilterColumn(column)) return;
    QString& filter = m_filters[static_cast<std::size_t>(column)];
    if (filter == text) return;
    filter = text;
    invalidateRowsFilter();
}

QString GridFilterProxy::FilterText(int column) const
{
    return IsFilterColumn(column) ? m_filters[static_cast<std::size_t>(column)] : QString();
}

bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid()) return false;
    const GridRow* row = m_source->Row(sourceRow);
    if (row == nullptr) return false;
    for (int column = 0; column < kGridColumnCount; ++column) {
        const QString& filter = m_filters[static_cast<std::size_t>(column)];
        if (filter.isEmpty()) continue;
        const QString text = GridValueText(row->cells[static_cast<std::size_t>(column)].value);
        if (!text.contains(filter, Qt::CaseInsensitive)) return false;
    }
    return true;
}

bool GridFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const GridRow* a = m_source->Row(left.row());
    const GridRow* b = m_source->Row(right.row());
    if (a == nullptr || b == nullptr) return false;
    const auto column = static_cast<std::size_t>(left.column());
    const int order = GridItemModel::CompareValues(a->cells[column].value, b->cells[column].value);
    // Ties keep the order of addition in both directions.
    if (order == 0) return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
    return order < 0;
}

} // namespace controls

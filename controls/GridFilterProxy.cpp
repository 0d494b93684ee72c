// Sorting and filter-bar proxy of the item grid.
#include "controls/GridFilterProxy.h"

#include "controls/GridItemModel.h"
#include "platform/qt/HandOver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace controls {

// A sort made here or on its thread: the order of ids [0, count) by column.
struct GridFilterProxy::Sorted {
    unsigned generation = 0;
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    GridSortEntries entries;
    std::vector<int> ids;
    GridSortWork work;
};

// A sort on its thread; the thread hands its result to this proxy's thread.
// Before it starts, the column's values are copied in steps.
struct GridFilterProxy::Sorting {
    std::vector<GridValue> values;  // copied so far
    Sorted sorted;                  // what the sort is of
    std::atomic<bool> cancel{false};
    std::thread thread;
    ~Sorting()
    {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

namespace {

std::vector<int> Identity(int count)
{
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 0);
    return ids;
}

// The sort of values by their keys.
void SortValues(std::vector<GridValue> values, bool descending, GridSortEntries& entries,
                std::vector<int>& ids, GridSortWork& work, const std::atomic<bool>* cancel)
{
    for (GridValue& value : values) {
        entries.push_back(MakeSortEntry(value));
        value = {};
    }
    ids = Identity(static_cast<int>(entries.size()));
    SortByEntries(ids, entries, descending, work, cancel);
}

} // namespace

GridFilterProxy::GridFilterProxy(GridItemModel* source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { OnRowsInserted(first, last); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &GridFilterProxy::OnAboutToReset);
    connect(source, &QAbstractItemModel::modelReset, this, &GridFilterProxy::OnReset);
    connect(source, &QAbstractItemModel::dataChanged, this, &GridFilterProxy::OnDataChanged);
    OnRowsInserted(0, source->rowCount() - 1);
}

GridFilterProxy::~GridFilterProxy()
{
    StopSorting();
}

void GridFilterProxy::SetFilterText(int column, const QString& text)
{
    if (!IsFilterColumn(column)) return;
    QString& filter = m_filters[static_cast<std::size_t>(column)];
    if (filter == text) return;
    filter = text;
    BeginFilter();
}

bool GridFilterProxy::AnyFilter() const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [](const QString& f) { return !f.isEmpty(); });
}

void GridFilterProxy::DropFilterSteps()
{
    m_filterTried = {};
    m_filterNext = 0;
    m_filterSteps.Stop();
}

void GridFilterProxy::BeginFilter()
{
    DropFilterSteps();
    if (m_known <= kFilterHereRows || !AnyFilter()) {
        for (int id = 0; id < m_known; ++id) m_accepted[static_cast<std::size_t>(id)] = Accepts(id);
        Show(ShownOrder());
        return;
    }
    // Until all are tried the rows shown stay as they were. The first step
    // comes after the window's waiting events, the typed letter's among them.
    m_filterTried.assign(static_cast<std::size_t>(m_known), 0);
    m_filterSteps.Start();
}

bool GridFilterProxy::FilterStep(const ui::HandOverBudget& budget)
{
    if (!IsFiltering()) return true;
    ++m_steps;
    do {
        const std::size_t end = std::min(m_filterTried.size(), m_filterNext + kRowsPerLook);
        for (; m_filterNext < end; ++m_filterNext)
            m_filterTried[m_filterNext] = Accepts(static_cast<int>(m_filterNext));
    } while (IsFiltering() && budget.Fits());
    if (IsFiltering()) return false;
    // Rows added since were tried as they came.
    std::copy(m_filterTried.begin(), m_filterTried.end(), m_accepted.begin());
    DropFilterSteps();
    Show(ShownOrder());
    return true;
}

QString GridFilterProxy::FilterText(int column) const
{
    return IsFilterColumn(column) ? m_filters[static_cast<std::size_t>(column)] : QString();
}

bool GridFilterProxy::Accepts(int id) const
{
    const GridRow* row = m_source->Row(id);
    if (row == nullptr) return false;
    for (int column = 0; column < kGridColumnCount; ++column) {
        const QString& filter = m_filters[static_cast<std::size_t>(column)];
        if (filter.isEmpty()) continue;
        const QString text = GridValueText(row->cells[static_cast<std::size_t>(column)].value);
        if (!text.contains(filter, Qt::CaseInsensitive)) return false;
    }
    return true;
}

std::vector<int> GridFilterProxy::Filtered(const std::vector<int>& ids) const
{
    if (!AnyFilter()) return ids;
    std::vector<int> kept;
    kept.reserve(ids.size());
    for (const int id : ids)
        if (m_accepted[static_cast<std::size_t>(id)] != 0) kept.push_back(id);
    return kept;
}

std::vector<int> GridFilterProxy::ShownOrder() const
{
    std::vector<int> shown = Filtered(m_all);
    const std::vector<int> waiting = Filtered(m_shownWaiting);
    shown.insert(shown.end(), waiting.begin(), waiting.end());
    return shown;
}

std::vector<GridValue> GridFilterProxy::ColumnValues(int column) const
{
    std::vector<GridValue> values;
    values.reserve(static_cast<std::size_t>(m_known));
    for (int id = 0; id < m_known; ++id) values.push_back(m_source->Row(id)->cells[static_cast<std::size_t>(column)].value);
    return values;
}

void GridFilterProxy::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kGridColumnCount) column = -1;
    if (column == m_wantedColumn && order == m_wantedOrder) return;
    BeginSort(column, order);
}

void GridFilterProxy::BeginSort(int column, Qt::SortOrder order)
{
    m_wantedColumn = column;
    m_wantedOrder = order;
    StopSorting();
    const unsigned generation = ++m_generation;
    if (column < 0) {
        Sorted unsorted;
        unsorted.generation = generation;
        unsorted.ids = Identity(m_known);
        ApplySorted(std::move(unsorted));
        return;
    }
    Sorted sorted;
    sorted.generation = generation;
    sorted.column = column;
    sorted.order = order;
    if (m_known <= kSortHereRows) {
        SortValues(ColumnValues(column), order == Qt::DescendingOrder, sorted.entries, sorted.ids, sorted.work,
                   nullptr);
        ApplySorted(std::move(sorted));
        return;
    }
    // A million values would hold the window a while: they are copied in
    // steps of its time, each after its due timers and input.
    m_sorting = std::make_unique<Sorting>();
    m_sorting->sorted = std::move(sorted);
    m_sorting->values.reserve(static_cast<std::size_t>(m_known));
    m_copySteps.Start();
}

bool GridFilterProxy::CopyStep(const ui::HandOverBudget& budget)
{
    if (m_sorting == nullptr) return true;
    Sorting& sorting = *m_sorting;
    ++m_steps;
    const std::size_t column = static_cast<std::size_t>(sorting.sorted.column);
    // Rows added meanwhile are copied too, until the copy has them all.
    do {
        const int end = std::min(m_known, static_cast<int>(sorting.values.size() + kRowsPerLook));
        for (int id = static_cast<int>(sorting.values.size()); id < end; ++id)
            sorting.values.push_back(m_source->Row(id)->cells[column].value);
    } while (static_cast<int>(sorting.values.size()) < m_known && budget.Fits());
    if (static_cast<int>(sorting.values.size()) < m_known) return false;
    // Copies of the values share their texts: the thread reads them while
    // this one may replace a row's value, never change it in place.
    sorting.thread = std::thread([this, cancel = &sorting.cancel, values = std::move(sorting.values),
                                  sorted = std::move(sorting.sorted)]() mutable {
        try {
            SortValues(std::move(values), sorted.order == Qt::DescendingOrder, sorted.entries, sorted.ids,
                       sorted.work, cancel);
        } catch (const GridSortCancelled&) {
            return;
        }
        // The proxy waits for this thread before it goes, and a call queued
        // to it is dropped once it has gone.
        QMetaObject::invokeMethod(
            this, [this, sorted = std::move(sorted)]() mutable { ApplySorted(std::move(sorted)); },
            Qt::QueuedConnection);
    });
    return true;
}

void GridFilterProxy::StopSorting()
{
    m_copySteps.Stop();
    m_sorting.reset();
}

void GridFilterProxy::ApplySorted(Sorted sorted)
{
    if (sorted.generation != m_generation) return;
    StopSorting();
    m_work.units += sorted.work.units;
    m_column = sorted.column;
    m_order = sorted.order;
    const std::size_t entries = m_entries.size();
    FreeAside(std::exchange(m_entries, std::move(sorted.entries)), entries);
    m_all = std::move(sorted.ids);
    // Rows that came while it was made; those that waited for their places
    // in the former order are among the rows sorted or these. Those shown
    // meanwhile stay shown (and selected), at the end, until they are placed.
    const int made = static_cast<int>(m_all.size());
    std::vector<int> added(static_cast<std::size_t>(m_known - made));
    std::iota(added.begin(), added.end(), made);
    m_placing.clear();
    m_shownWaiting.clear();
    if (m_column < 0) {
        m_all.insert(m_all.end(), added.begin(), added.end());
        added.clear();
    }
    for (const int id : added)
        if (RowOf(id) >= 0) m_shownWaiting.push_back(id);
    for (const int id : added)
        m_entries.push_back(MakeSortEntry(m_source->Row(id)->cells[static_cast<std::size_t>(m_column)].value));
    Show(ShownOrder());
    if (!added.empty()) {
        Wait(added);
        if (m_all.size() + added.size() <= static_cast<std::size_t>(kPlaceHereRows)) PlaceAll();
    }
}

void GridFilterProxy::OnRowsInserted(int first, int last)
{
    if (last < first) return;
    m_known = last + 1;
    m_accepted.resize(static_cast<std::size_t>(m_known));
    m_rows.resize(static_cast<std::size_t>(m_known), -1);
    std::vector<int> added(static_cast<std::size_t>(last - first + 1));
    std::iota(added.begin(), added.end(), first);
    for (const int id : added) m_accepted[static_cast<std::size_t>(id)] = Accepts(id);
    const bool descending = m_order == Qt::DescendingOrder;
    if (m_column >= 0) {
        for (const int id : added)
            m_entries.push_back(MakeSortEntry(m_source->Row(id)->cells[static_cast<std::size_t>(m_column)].value));
        SortByEntries(added, m_entries, descending, m_work);
        const bool atEnd = m_all.empty() || SortsBefore(m_all.back(), added.front(), m_entries, descending, m_work);
        if (!atEnd) {
            // Placing them among many costs a pass over all: in steps.
            if (m_all.size() + added.size() > static_cast<std::size_t>(kPlaceHereRows)) {
                std::sort(added.begin(), added.end());
                Wait(added);
                return;
            }
            MergeSorted(m_all, added, m_entries, descending, m_work);
            Join(added, false);
            return;
        }
    }
    m_all.insert(m_all.end(), added.begin(), added.end());
    Join(added, true);
}

void GridFilterProxy::Join(const std::vector<int>& added, bool atEnd, const std::vector<int>& wereShown)
{
    std::vector<int> shown = Filtered(added);
    std::erase_if(shown, [&](int id) { return std::binary_search(wereShown.begin(), wereShown.end(), id); });
    if (shown.empty() && wereShown.empty()) return;
    if (!shown.empty()) {
        // Before the rows that stay shown while they wait for their places.
        const int row = static_cast<int>(m_shown.size() - Filtered(m_shownWaiting).size());
        beginInsertRows({}, row, row + static_cast<int>(shown.size()) - 1);
        m_shown.insert(m_shown.begin() + row, shown.begin(), shown.end());
        if (!m_rowsStale)
            for (int k = row; k < static_cast<int>(m_shown.size()); ++k) m_rows[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(k)])] = k;
        endInsertRows();
    }
    if (!atEnd || !wereShown.empty()) Relayout(ShownOrder());
}

void GridFilterProxy::Wait(const std::vector<int>& ids)
{
    m_placing.insert(m_placing.end(), ids.begin(), ids.end());
    if (IsPlacing()) m_placeSteps.Start();
}

bool GridFilterProxy::PlaceStep(const ui::HandOverBudget& budget)
{
    if (!IsPlacing()) return true;
    ++m_steps;
    PlaceWaiting(&budget);
    return !IsPlacing();
}

void GridFilterProxy::PlaceAll()
{
    if (IsPlacing()) PlaceWaiting(nullptr);
}

void GridFilterProxy::PlaceWaiting(const ui::HandOverBudget* budget)
{
    const bool descending = m_order == Qt::DescendingOrder;
    // Each row's place among the rows placed before this step: how many of
    // them go before it. The search reads the rows placed, never moves them.
    std::vector<std::pair<std::size_t, int>> places;
    std::size_t taken = 0;
    do {
        const std::size_t end = std::min(m_placing.size(), taken + kRowsPerLook);
        for (; taken < end; ++taken) {
            const int id = m_placing[taken];
            places.emplace_back(FirstAfter(m_all, 0, id, m_entries, descending, m_work), id);
        }
    } while (taken < m_placing.size() && (budget == nullptr || budget->Fits()));
    // Those of them that stayed shown while they waited move to their places.
    std::vector<int> wereShown;
    if (!m_shownWaiting.empty()) {
        const auto end = std::upper_bound(m_shownWaiting.begin(), m_shownWaiting.end(), m_placing[taken - 1]);
        wereShown.assign(m_shownWaiting.begin(), end);
        m_shownWaiting.erase(m_shownWaiting.begin(), end);
    }
    m_placing.erase(m_placing.begin(), m_placing.begin() + static_cast<std::ptrdiff_t>(taken));
    std::sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return SortsBefore(a.second, b.second, m_entries, descending, m_work);
    });
    // Then one pass from the end puts them there, in place.
    const std::size_t before = m_all.size();
    const bool atEnd = places.front().first == before;
    m_all.resize(before + places.size());
    auto to = m_all.end();
    auto from = m_all.begin() + static_cast<std::ptrdiff_t>(before);
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        const auto at = m_all.begin() + static_cast<std::ptrdiff_t>(place->first);
        to = std::move_backward(at, from, to);
        from = at;
        *--to = place->second;
    }
    std::vector<int> added(places.size());
    std::transform(places.begin(), places.end(), added.begin(), [](const auto& place) { return place.second; });
    Join(added, atEnd, wereShown);
}

void GridFilterProxy::OnAboutToReset()
{
    beginResetModel();
}

void GridFilterProxy::OnReset()
{
    // An empty grid is sorted and filtered as asked at once.
    StopSorting();
    ++m_generation;
    DropFilterSteps();
    m_placing = {};
    m_shownWaiting = {};
    m_placeSteps.Stop();
    m_column = m_wantedColumn;
    m_order = m_wantedOrder;
    m_known = 0;
    const std::size_t entries = m_entries.size();
    FreeAside(std::exchange(m_entries, {}), entries);
    m_all = {};
    m_accepted = {};
    m_shown = {};
    m_rows = {};
    m_rowsStale = false;
    endResetModel();
    OnRowsInserted(0, m_source->rowCount() - 1);
}

void GridFilterProxy::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const bool valueChanged = roles.isEmpty() || roles.contains(GridItemModel::ValueRole);
    for (int id = topLeft.row(); id <= bottomRight.row() && id < m_known; ++id) {
        if (!valueChanged) break;
        m_accepted[static_cast<std::size_t>(id)] = Accepts(id);
        if (m_column >= topLeft.column() && m_column <= bottomRight.column()) {
            m_entries[static_cast<std::size_t>(id)] =
                MakeSortEntry(m_source->Row(id)->cells[static_cast<std::size_t>(m_column)].value);
            // A row waiting for its place takes it by the new value.
            if (std::binary_search(m_placing.begin(), m_placing.end(), id)) continue;
            std::erase(m_all, id);
            MergeSorted(m_all, {id}, m_entries, m_order == Qt::DescendingOrder, m_work);
        }
    }
    if (valueChanged) {
        Show(ShownOrder());
        // A sort on its way took the former value: it starts again.
        if (m_sorting != nullptr && m_wantedColumn >= topLeft.column() && m_wantedColumn <= bottomRight.column())
            BeginSort(m_wantedColumn, m_wantedOrder);
        // A row a filter on its way tried already is tried again.
        for (int id = topLeft.row(); id <= bottomRight.row() && static_cast<std::size_t>(id) < m_filterNext; ++id)
            m_filterTried[static_cast<std::size_t>(id)] = m_accepted[static_cast<std::size_t>(id)];
    }
    for (int id = topLeft.row(); id <= bottomRight.row(); ++id) {
        const int row = RowOf(id);
        if (row < 0) continue;
        emit dataChanged(index(row, topLeft.column()), index(row, bottomRight.column()), roles);
    }
}

void GridFilterProxy::Show(std::vector<int> shown)
{
    std::vector<char> coming(static_cast<std::size_t>(m_known), 0);
    for (const int id : shown) coming[static_cast<std::size_t>(id)] = 1;
    std::vector<int> staying;
    std::vector<int> leaving;
    staying.reserve(m_shown.size());
    for (const int id : m_shown) (coming[static_cast<std::size_t>(id)] != 0 ? staying : leaving).push_back(id);
    if (!leaving.empty()) {
        std::vector<int> arranged = staying;
        arranged.insert(arranged.end(), leaving.begin(), leaving.end());
        Relayout(std::move(arranged));
        beginRemoveRows({}, static_cast<int>(staying.size()), static_cast<int>(m_shown.size()) - 1);
        m_shown.resize(staying.size());
        m_rowsStale = true;
        endRemoveRows();
    }
    for (const int id : m_shown) coming[static_cast<std::size_t>(id)] = 0;
    std::vector<int> added;
    for (const int id : shown)
        if (coming[static_cast<std::size_t>(id)] != 0) added.push_back(id);
    if (!added.empty()) {
        const int row = static_cast<int>(m_shown.size());
        beginInsertRows({}, row, row + static_cast<int>(added.size()) - 1);
        m_shown.insert(m_shown.end(), added.begin(), added.end());
        m_rowsStale = true;
        endInsertRows();
    }
    if (m_shown != shown) Relayout(std::move(shown));
}

void GridFilterProxy::Relayout(std::vector<int> shown)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(from.size()));
    for (const QModelIndex& index : from) ids.push_back(index.isValid() ? IdAt(index.row()) : -1);
    m_shown = std::move(shown);
    m_rowsStale = true;
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype k = 0; k < from.size(); ++k) {
        const int row = ids[static_cast<std::size_t>(k)] < 0 ? -1 : RowOf(ids[static_cast<std::size_t>(k)]);
        to.append(row < 0 ? QModelIndex() : index(row, from[k].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridFilterProxy::RebuildRows() const
{
    m_rows.assign(static_cast<std::size_t>(m_known), -1);
    for (std::size_t row = 0; row < m_shown.size(); ++row) m_rows[static_cast<std::size_t>(m_shown[row])] = static_cast<int>(row);
    m_rowsStale = false;
}

int GridFilterProxy::IdAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return -1;
    return m_shown[static_cast<std::size_t>(row)];
}

int GridFilterProxy::RowOf(int id) const
{
    if (id < 0 || id >= m_known) return -1;
    if (m_rowsStale) RebuildRows();
    return m_rows[static_cast<std::size_t>(id)];
}

QModelIndex GridFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= static_cast<int>(m_shown.size()) || column < 0 ||
        column >= kGridColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex GridFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int GridFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int GridFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumnCount;
}

bool GridFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_shown.empty();
}

QModelIndex GridFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this) return {};
    return m_source->index(IdAt(proxyIndex.row()), proxyIndex.column());
}

QModelIndex GridFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) return {};
    return index(RowOf(sourceIndex.row()), sourceIndex.column());
}

QVariant GridFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are never moved; rows have no titles.
    return m_source->headerData(section, orientation, role);
}

} // namespace controls

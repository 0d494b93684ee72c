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
// Before it starts, the column's keys are made in steps.
struct GridFilterProxy::Sorting {
    Sorted sorted;                  // what the sort is of, with the keys made so far
    std::atomic<bool> cancel{false};
    std::thread thread;
    ~Sorting()
    {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

// A sort landing: sorted.ids orders the rows whose keys are made, but for
// those in merging; shown lists those of sorted.ids[0, tried) that pass the
// filters, in order.
struct GridFilterProxy::Landing {
    Sorted sorted;
    std::vector<int> merging;  // ids whose keys are made, ascending, not in sorted.ids yet
    std::vector<int> shown;
    std::size_t tried = 0;
    unsigned accepted = 0;     // m_acceptedVersion of shown
};

namespace {

std::vector<int> Identity(int count)
{
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 0);
    return ids;
}

// The sort of entries made.
void SortEntries(Qt::SortOrder order, const GridSortEntries& entries, std::vector<int>& ids,
                 GridSortWork& work, const std::atomic<bool>* cancel)
{
    ids = Identity(static_cast<int>(entries.size()));
    SortByEntries(ids, entries, order == Qt::DescendingOrder, work, cancel);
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
        ++m_acceptedVersion;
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
    ++m_acceptedVersion;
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
    if (!m_source->Has(id)) return false;
    for (int column = 0; column < kGridColumnCount; ++column) {
        const QString& filter = m_filters[static_cast<std::size_t>(column)];
        if (filter.isEmpty()) continue;
        const QString text = GridValueText(m_source->Value(id, column));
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
    const bool wasLanding = m_landing != nullptr;
    StopSorting();
    if (wasLanding && m_column >= 0) {
        // The rows added while the dropped sort landed were shown to wait for
        // it alone (they come after every row waiting in m_placing): now they
        // wait for their places in the order shown, as others do.
        const auto from = m_placing.empty()
                              ? m_shownWaiting.begin()
                              : std::upper_bound(m_shownWaiting.begin(), m_shownWaiting.end(), m_placing.back());
        const std::vector<int> landed(from, m_shownWaiting.end());
        if (!landed.empty()) Wait(landed);
    }
    const unsigned generation = ++m_generation;
    if (column < 0) {
        // The order of addition: the landing puts every row in it.
        Sorted unsorted;
        unsorted.generation = generation;
        ApplySorted(std::move(unsorted));
        return;
    }
    Sorted sorted;
    sorted.generation = generation;
    sorted.column = column;
    sorted.order = order;
    if (m_known <= kSortHereRows) {
        for (int id = 0; id < m_known; ++id) sorted.entries.push_back(MakeSortEntry(m_source->Value(id, column)));
        SortEntries(order, sorted.entries, sorted.ids, sorted.work, nullptr);
        ApplySorted(std::move(sorted));
        return;
    }
    // A million keys would hold the window a while: they are made in steps
    // of its time, each after its due timers and input.
    m_sorting = std::make_unique<Sorting>();
    m_sorting->sorted = std::move(sorted);
    m_copySteps.Start();
}

bool GridFilterProxy::CopyStep(const ui::HandOverBudget& budget)
{
    if (m_sorting == nullptr) return true;
    Sorting& sorting = *m_sorting;
    ++m_steps;
    const int column = sorting.sorted.column;
    GridSortEntries& entries = sorting.sorted.entries;
    // Rows added meanwhile get keys too, until every row has one.
    do {
        const int end = std::min(m_known, static_cast<int>(entries.size() + kRowsPerLook));
        for (int id = static_cast<int>(entries.size()); id < end; ++id)
            entries.push_back(MakeSortEntry(m_source->Value(id, column)));
    } while (static_cast<int>(entries.size()) < m_known && budget.Fits());
    if (static_cast<int>(entries.size()) < m_known) return false;
    // The keys' texts are shared with the rows: the thread reads them while
    // this one may replace a row's value, never change it in place.
    sorting.thread = std::thread([this, cancel = &sorting.cancel, sorted = std::move(sorting.sorted)]() mutable {
        try {
            SortEntries(sorted.order, sorted.entries, sorted.ids, sorted.work, cancel);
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
    StopLanding();
}

void GridFilterProxy::StopLanding()
{
    m_landSteps.Stop();
    if (m_landing == nullptr) return;
    const std::size_t entries = m_landing->sorted.entries.size();
    FreeAside(std::move(m_landing->sorted.entries), entries);
    m_landing.reset();
}

void GridFilterProxy::ApplySorted(Sorted sorted)
{
    if (sorted.generation != m_generation) return;
    StopSorting();
    m_work.units += std::exchange(sorted.work.units, 0);
    m_landing = std::make_unique<Landing>();
    m_landing->sorted = std::move(sorted);
    m_landing->accepted = m_acceptedVersion;
    // A few rows land here at once; many in steps, each after the window's
    // due events, and rows added meanwhile are shown at the end until then.
    if (m_known <= kSortHereRows) {
        PlaceAll();
        LandStep(nullptr);
        return;
    }
    m_landSteps.Start();
}

bool GridFilterProxy::LandStep(const ui::HandOverBudget* budget)
{
    if (m_landing == nullptr) return true;
    Landing& landing = *m_landing;
    Sorted& sorted = landing.sorted;
    const bool descending = sorted.order == Qt::DescendingOrder;
    ++m_landingSteps;
    std::size_t work = 0;
    const auto fits = [&] { return budget == nullptr || budget->Fits(); };
    // The rows it holds: sorted.ids, merging, or for the order of addition sorted.ids alone.
    const auto held = [&] {
        return sorted.column < 0 ? sorted.ids.size() : sorted.entries.size();
    };
    if (landing.accepted != m_acceptedVersion) {
        // The filters changed: the rows shown are tried again.
        landing.shown.clear();
        landing.tried = 0;
        landing.accepted = m_acceptedVersion;
    }
    // The keys of rows added since the sort began, one look at a time.
    while (held() < static_cast<std::size_t>(m_known)) {
        const std::size_t end = std::min(static_cast<std::size_t>(m_known), held() + kRowsPerLook);
        for (std::size_t id = held(); id < end; ++id, ++work) {
            if (sorted.column < 0) {
                sorted.ids.push_back(static_cast<int>(id));
                continue;
            }
            sorted.entries.push_back(MakeSortEntry(m_source->Value(static_cast<int>(id), sorted.column)));
            landing.merging.push_back(static_cast<int>(id));
        }
        if (!fits()) break;
    }
    if (!landing.merging.empty()) {
        // Merged in one pass over the order; those going before the rows
        // tried join the rows shown there, which the tried ones keep.
        std::vector<int>& merging = landing.merging;
        work += merging.size();
        SortByEntries(merging, sorted.entries, descending, m_work);
        if (landing.tried > 0) {
            const int lastTried = sorted.ids[landing.tried - 1];
            std::vector<int> before;
            for (const int id : merging)
                if (SortsBefore(id, lastTried, sorted.entries, descending, m_work) &&
                    (!AnyFilter() || m_accepted[static_cast<std::size_t>(id)] != 0))
                    before.push_back(id);
            MergeSorted(landing.shown, before, sorted.entries, descending, m_work);
            MergeSorted(sorted.ids, merging, sorted.entries, descending, m_work);
            landing.tried = FirstAfter(sorted.ids, 0, lastTried, sorted.entries, descending, m_work);
        } else {
            MergeSorted(sorted.ids, merging, sorted.entries, descending, m_work);
        }
        merging.clear();
    }
    // The rows that pass the filters, in order.
    const bool any = AnyFilter();
    while (landing.tried < sorted.ids.size()) {
        const std::size_t end = std::min(sorted.ids.size(), landing.tried + kRowsPerLook);
        for (; landing.tried < end; ++landing.tried, ++work) {
            const int id = sorted.ids[landing.tried];
            if (!any || m_accepted[static_cast<std::size_t>(id)] != 0) landing.shown.push_back(id);
        }
        if (!fits()) break;
    }
    m_mostLandingWork = std::max(m_mostLandingWork, work);
    // Shown once it holds every row and no row waits unshown for its place
    // in the former order: the rows shown are then the same, only moved.
    const bool whole = held() == static_cast<std::size_t>(m_known) && landing.tried == sorted.ids.size();
    // Rows added while it lands are shown waiting, after every row waiting in m_placing.
    const std::size_t shownPlacing =
        m_placing.empty() ? 0
                          : static_cast<std::size_t>(std::upper_bound(m_shownWaiting.begin(), m_shownWaiting.end(),
                                                                      m_placing.back()) -
                                                     m_shownWaiting.begin());
    if (!whole || shownPlacing != m_placing.size()) return false;
    m_column = sorted.column;
    m_order = sorted.order;
    const std::size_t entries = m_entries.size();
    FreeAside(std::exchange(m_entries, std::move(sorted.entries)), entries);
    m_all = std::move(sorted.ids);
    m_placing = {};
    m_shownWaiting = {};
    m_placeSteps.Stop();
    std::vector<int> shown = std::move(landing.shown);
    m_landing.reset();
    m_landSteps.Stop();
    if (shown.size() == m_shown.size()) Relayout(std::move(shown));
    else Show(std::move(shown));
    return true;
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
            m_entries.push_back(MakeSortEntry(m_source->Value(id, m_column)));
        if (m_landing != nullptr) {
            // A sort lands: they are shown at the end until it is shown.
            // They follow every row waiting for its place in this order.
            m_shownWaiting.insert(m_shownWaiting.end(), added.begin(), added.end());
            const std::vector<int> shown = Filtered(added);
            if (shown.empty()) return;
            const int row = static_cast<int>(m_shown.size());
            beginInsertRows({}, row, row + static_cast<int>(shown.size()) - 1);
            m_shown.insert(m_shown.end(), shown.begin(), shown.end());
            if (!m_rowsStale)
                for (int k = row; k < static_cast<int>(m_shown.size()); ++k)
                    m_rows[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(k)])] = k;
            endInsertRows();
            return;
        }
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
    if (valueChanged) ++m_acceptedVersion;
    if (valueChanged && m_landing != nullptr) {
        // A sort landing takes the new value: the row is merged again.
        Sorted& sorted = m_landing->sorted;
        std::vector<int>& merging = m_landing->merging;
        if (sorted.column >= topLeft.column() && sorted.column <= bottomRight.column())
            for (int id = topLeft.row(); id <= bottomRight.row() && id < static_cast<int>(sorted.entries.size()); ++id) {
                sorted.entries[static_cast<std::size_t>(id)] = MakeSortEntry(m_source->Value(id, sorted.column));
                const auto at = std::lower_bound(merging.begin(), merging.end(), id);
                if (at != merging.end() && *at == id) continue;
                std::erase(sorted.ids, id);
                merging.insert(at, id);
            }
    }
    for (int id = topLeft.row(); id <= bottomRight.row() && id < m_known; ++id) {
        if (!valueChanged) break;
        m_accepted[static_cast<std::size_t>(id)] = Accepts(id);
        if (m_column >= topLeft.column() && m_column <= bottomRight.column()) {
            m_entries[static_cast<std::size_t>(id)] =
                MakeSortEntry(m_source->Value(id, m_column));
            // A row waiting for its place takes it by the new value.
            if (std::binary_search(m_placing.begin(), m_placing.end(), id) ||
                std::binary_search(m_shownWaiting.begin(), m_shownWaiting.end(), id))
                continue;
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

// Sorting and filter-bar proxy of the item grid.
#pragma once

#include "controls/GridRow.h"
#include "controls/GridSortKey.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/PacedSteps.h"

#include <QAbstractProxyModel>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace controls {

class GridItemModel;

// Sorts by the cells' typed values (rows with equal values keep the order in
// which they were added) and shows a row only if, for each filtered column
// whose filter text is not empty, the cell's text contains that text, ignoring
// case.
//
// The cells of the column sorted by get their keys once, when the sort starts
// or the row comes, so a comparison seldom reads a text. Rows added while
// sorted are placed in one pass over the rows, with one change of layout, not
// one insertion each; rows that join more than kPlaceHereRows rows in other
// places than the end wait unshown and are placed in steps of the window's
// time, with the window's events between them, each step shown at once. A
// sort of more than kSortHereRows rows is made on a thread of its own from
// copies of the column's values (taken in steps of the window's time, with
// the window's events between them); until then the rows keep their former
// order. The sort made lands in steps of the window's time too: the keys of
// rows added meanwhile are made and the rows merged into it, and its rows
// that pass the filters listed, as they come; then it is shown in one change
// of layout. Rows added while it lands are shown at the end until then. A filter text changed over more
// than kFilterHereRows rows is tried in steps of the window's time, with the
// window's events between them, and shown in one step when all are tried:
// rows added meanwhile are tried as they come.
class GridFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    static constexpr int kSortHereRows = 2000;
    static constexpr int kFilterHereRows = 2000;
    static constexpr int kPlaceHereRows = 2000;

    explicit GridFilterProxy(GridItemModel* source, QObject* parent = nullptr);
    // Ends a sort on its way first (it stops at its next check).
    ~GridFilterProxy() override;

    // The columns the filter bar covers: To, From and Subject.
    static bool IsFilterColumn(int column) { return column >= 3 && column <= 5; }
    // Sets one column's filter text (ignored for other columns).
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;
    // Whether rows are still being tried against changed filter texts.
    bool IsFiltering() const { return m_filterNext < m_filterTried.size(); }

    // Column -1: the order of addition.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The sort last asked for, also while it is being made.
    int SortColumn() const { return m_wantedColumn; }
    Qt::SortOrder SortOrder() const { return m_wantedOrder; }
    // Whether a sort is still being made on its thread, or landing.
    bool IsSorting() const { return m_sorting != nullptr || m_landing != nullptr; }
    // The work of the comparisons past the keys so far, of sorts and of rows placed.
    const GridSortWork& Work() const { return m_work; }
    // Whether rows added to the sorted grid wait for their places.
    bool IsPlacing() const { return !m_placing.empty(); }
    // Places every waiting row now, for a reader of the whole order.
    void PlaceAll();
    // The window's time a step of a filter or of placing rows takes (at
    // least one look at kRowsPerLook rows); tests shorten it.
    void SetStepTime(std::chrono::steady_clock::duration time)
    {
        for (ui::PacedSteps* steps : {&m_filterSteps, &m_copySteps, &m_placeSteps, &m_landSteps})
            steps->SetBudget(time);
    }
    static constexpr std::size_t kRowsPerLook = 64;  // between looks at the clock
    // The steps of the window's time taken so far: of filters, of placing
    // rows and of copying a sort's column (tests count them).
    std::size_t Steps() const { return m_steps; }
    // Of the steps landing a sort: how many so far, and the most rows one
    // of them handled (keys made, rows merged or tried against the filters).
    std::size_t LandingSteps() const { return m_landingSteps; }
    std::size_t MostLandingWork() const { return m_mostLandingWork; }

    // The id of the row shown at row, -1 for none; the row showing id, -1 when hidden.
    int IdAt(int row) const;
    int RowOf(int id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Sorting;
    struct Sorted;
    struct Landing;

    bool Accepts(int id) const;
    std::vector<int> Filtered(const std::vector<int>& ids) const;
    // The rows to show in order: those placed that pass the filters, then
    // those that stay shown while they wait for their places.
    std::vector<int> ShownOrder() const;
    void OnRowsInserted(int first, int last);
    void OnAboutToReset();
    void OnReset();
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void BeginSort(int column, Qt::SortOrder order);
    // Copies the column's values within budget; once all are copied, starts
    // the sort's thread and answers true.
    bool CopyStep(const ui::HandOverBudget& budget);
    void StopSorting();
    bool AnyFilter() const;
    // Ends a filter on its way: its steps are dropped.
    void DropFilterSteps();
    void BeginFilter();
    // Tries rows within budget; once all are tried, shows them and answers true.
    bool FilterStep(const ui::HandOverBudget& budget);
    // Lands a sort made here or on its thread; rows added since it began join it.
    void ApplySorted(Sorted sorted);
    // Lands what fits budget (all without one); true once shown.
    bool LandStep(const ui::HandOverBudget* budget);
    void StopLanding();
    // Rows added to the sorted grid (ids ascending) wait for their places.
    void Wait(const std::vector<int>& ids);
    // Places what fits budget; true when no row waits.
    bool PlaceStep(const ui::HandOverBudget& budget);
    // Places waiting rows in one pass over the rows: as many as fit budget
    // (at least one look), all of them without one.
    void PlaceWaiting(const ui::HandOverBudget* budget);
    // Shows rows just put into m_all (in any order): added at the end of the
    // rows placed, then, unless they all went at the end, put in order.
    // wereShown (ascending): those of them shown already, which move.
    void Join(const std::vector<int>& added, bool atEnd, const std::vector<int>& wereShown = {});
    // Changes the shown rows to shown with the fewest signals: the rows that
    // go are moved to the end and removed at once, those that come are added
    // at the end at once, then all are put in order.
    void Show(std::vector<int> shown);
    void Relayout(std::vector<int> shown);
    void RebuildRows() const;

    GridItemModel* m_source;
    std::array<QString, kGridColumnCount> m_filters;
    int m_wantedColumn = -1;
    Qt::SortOrder m_wantedOrder = Qt::AscendingOrder;
    int m_column = -1;  // of the order shown
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_known = 0;                      // source rows taken in: ids below
    GridSortEntries m_entries;  // by id, of m_column; empty when unsorted
    std::vector<int> m_all;               // every id, in the order shown
    std::vector<char> m_accepted;         // by id: passes the filters
    std::vector<int> m_shown;             // shown row -> id
    mutable std::vector<int> m_rows;      // id -> shown row, -1 when hidden
    mutable bool m_rowsStale = false;
    GridSortWork m_work;
    std::unique_ptr<Sorting> m_sorting;
    std::unique_ptr<Landing> m_landing;
    unsigned m_acceptedVersion = 0;  // changes whenever m_accepted changes for rows there
    std::size_t m_landingSteps = 0;
    std::size_t m_mostLandingWork = 0;
    unsigned m_generation = 0;  // of sorts begun; a sort of an earlier one is dropped
    std::vector<char> m_filterTried;  // by id, of the rows there when the filter changed
    std::size_t m_filterNext = 0;     // the next of those to try
    std::vector<int> m_placing;       // ids added to the sorted grid that wait for their places, ascending
    std::vector<int> m_shownWaiting;  // of those, the ones shown when a sort came, ascending
    std::size_t m_steps = 0;
    // Last, so destroyed first: no step comes once the rest is going.
    ui::PacedSteps m_filterSteps{ui::kHandOverInterval, [this](const ui::HandOverBudget& b) { return FilterStep(b); }};
    ui::PacedSteps m_copySteps{ui::kHandOverInterval, [this](const ui::HandOverBudget& b) { return CopyStep(b); }};
    ui::PacedSteps m_placeSteps{ui::kHandOverInterval, [this](const ui::HandOverBudget& b) { return PlaceStep(b); }};
    ui::PacedSteps m_landSteps{ui::kHandOverInterval, [this](const ui::HandOverBudget& b) { return LandStep(&b); }};
};

} // namespace controls

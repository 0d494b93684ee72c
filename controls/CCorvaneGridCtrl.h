// The item grid: seven columns of listed items, sortable, filterable, read-only.
#pragma once

#include "controls/GridRow.h"
#include "controls/RowLocator.h"

#include "platform/qt/HandOver.h"

#include <QString>
#include <QTableView>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace controls {
class GridItemModel;
class GridFilterProxy;
class GridFilterHeader;
class FocusFrame;
} // namespace controls

// Rows keep an id: the 0-based order in which they were added since the grid was
// last emptied; sorting and filtering never change it. The listing appends rows
// and the preview finds them again by id.
//
// Every row operation below may be called from any thread: from a worker it runs
// on the user-interface thread while the worker waits (a direct call on that
// thread), so the rows are only ever touched there and need no lock. Text
// values are kept as one line shows them (ui::ToLine).
class CCorvaneGridCtrl : public QTableView {
    Q_OBJECT
public:
    enum Column {
        ColSerial = 0,   // "S.No."
        ColItemType = 1, // "Item Type"
        ColAttachment = 2,
        ColTo = 3,
        ColFrom = 4,
        ColSubject = 5,
        ColDateTime = 6,
    };
    static constexpr int kColumnCount = controls::kGridColumnCount;
    static constexpr int kCellImageCount = 59;
    // Message values of the two click reports, kept for reference; the reports
    // travel as the signals itemClicked and itemRClicked.
    static constexpr unsigned WM_ITEM_CLICKED = 0x4A5;
    static constexpr unsigned WM_ITEM_RCLICKED = 0x4AA;

    explicit CCorvaneGridCtrl(QWidget* parent = nullptr);
    ~CCorvaneGridCtrl() override;

    // --- Row operations (any thread) ---

    // Removes every row; the next row added gets id 0. Sort order, column widths
    // and filter texts stay.
    void RemoveAll();
    int GetColumnCount() const;
    // Every row, also those the filter hides.
    int GetRowCount() const;
    // Appends one row; returns its id. From the user-interface thread the row is
    // shown at once; rows from a worker count at once (ids, GetRowCount,
    // FindRowById) and are shown a moment later (within 40 ms), many at a time.
    int AddRow(controls::GridRow row);
    // Appends many rows in one hand-over, with the same visible result as adding
    // them one by one; returns the id of the first (the row count when rows is
    // empty). A listing saves a hand-over per row with it.
    int AddRows(std::vector<controls::GridRow> rows);
    // A copy of the row with that id, whatever the sort order; nullopt for no such row.
    std::optional<controls::GridRow> FindRowById(int id) const;
    // The row's locator; nullopt for no such row.
    std::optional<RowLocator> GetRowData(int id) const;
    // A cell's display text; "" for no such row or column.
    QString GetCellText(int id, int column) const;
    // Changes one cell of an existing row; false for no such row or column.
    bool SetCellValue(int id, int column, controls::GridValue value);
    bool SetCellImage(int id, int column, int image);

    // --- Paced hand-overs of a worker (user-interface thread unless said) ---

    // Any thread: the row's texts as one line shows them, as every row
    // operation keeps them; a worker makes its rows so before handing them over.
    static void PrepareRow(controls::GridRow& row);
    // Appends rows[from] on, prepared, moving them out: as many as fit budget
    // with showing them foreseen (always a first chunk of kRowsPerChunk or
    // fewer), and shows them at once, sorted and filtered; rows that join a
    // large sorted grid elsewhere than at its end take their places in the
    // proxy's steps after. Returns how many.
    std::size_t AppendRowsWithin(std::vector<controls::GridRow>& rows, std::size_t from,
                                 const ui::HandOverBudget& budget);
    static constexpr std::size_t kRowsPerChunk = 64;

    // Any thread, meant for a worker: the shown rows (sorted, filtered) as an
    // HTML table, lines ended by CR LF, given to write piece by piece. The
    // head and the rows' order are taken when it begins; the rows' cells come
    // in the hand-overs of handOver (as many as fit each, at most
    // kHtmlRowsPerStep) and their lines are made on the calling thread. When
    // goOn, asked in each hand-over, no longer holds or write fails, the
    // table ends after the rows written so far. false when a write failed.
    bool WriteHtmlTable(ui::PacedHandOver& handOver, const std::function<bool()>& goOn,
                        const std::function<bool(const QString&)>& write) const;
    static constexpr std::size_t kHtmlRowsPerStep = 4096;

    // --- View state (user-interface thread) ---

    // Ids of the shown rows, top to bottom; rows that wait for their places
    // in the sorted grid take them first.
    std::vector<int> ShownRowIds() const;
    // Id of the row under a point of the viewport, -1 for none.
    int RowIdAt(const QPoint& viewportPos) const;
    // Id of the selected row, -1 for none.
    int SelectedRowId() const;
    // Selects that row alone (whole row) and scrolls it into view; false when it
    // does not exist or is filtered out.
    bool SelectRowById(int id);
    // Filter bar: columns To, From and Subject; other columns are ignored.
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;
    // The filter bar's line edit over a column, or null for a column without one.
    QLineEdit* FilterEdit(int column) const;
    // The column the rows are sorted by (-1 for none) and its order.
    int SortColumn() const;
    Qt::SortOrder SortOrder() const;

signals:
    // A left or right button press hit a row (Return or Enter on the current
    // row counts as a left press): the row is selected, then reported.
    void itemClicked(int rowId);
    void itemRClicked(int rowId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Return or Enter on the current row reports it as a left click does.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct HtmlTable {
        QString head;              // "<TABLE BORDER=1>" and the header row
        std::vector<int> columns;  // the visible columns in display order
        std::vector<int> ids;      // the rows shown when it began, top to bottom
    };
    using Cells = std::array<controls::GridCell, controls::kGridColumnCount>;

    void ReportPress(int rowId, Qt::MouseButton button);
    std::vector<int> VisibleColumns() const;
    HtmlTable BeginHtmlTable() const;
    // Copies the cells of table.ids[from] on into out: as many rows as fit
    // budget, at least one, at most kHtmlRowsPerStep. Returns how many.
    std::size_t CopyHtmlRows(const HtmlTable& table, std::size_t from, const ui::HandOverBudget& budget,
                             std::vector<Cells>& out) const;
    static QString HtmlRow(const Cells& cells, const std::vector<int>& columns);

    controls::GridItemModel* m_model = nullptr;    // owned through QObject parent
    controls::GridFilterProxy* m_proxy = nullptr;  // owned through QObject parent
    controls::GridFilterHeader* m_header = nullptr;
    controls::FocusFrame* m_focusFrame = nullptr;  // owned through QObject parent
    // What showing a row appended cost the last time: the sort, the filter and the view's part.
    ui::HandOverClock::duration m_showPerRow{};
};

// The item grid: seven columns of listed items, sortable, filterable, read-only.
#include "controls/CCorvaneGridCtrl.h"

#include "controls/FocusFrame.h"
#include "controls/GridCellDelegate.h"
#include "controls/GridFilterHeader.h"
#include "controls/GridFilterProxy.h"
#include "controls/GridItemModel.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <array>

using controls::GridFilterProxy;
using controls::GridItemModel;
using controls::GridRow;
using controls::GridValue;

namespace {

// A cell's text as one line of the screen shows it; other values as they are.
GridValue ToLine(GridValue value)
{
    const QString* text = std::get_if<QString>(&value);
    if (text == nullptr) return value;
    // Read where it is: utf16() would copy a literal, which every row shares.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text->constData()),
                                    static_cast<std::size_t>(text->size()));
    if (platform::LineKeepLength(units) == units.size()) return value;
    return ui::ToLine(*text);
}

// One starting width per column, in the order of Column; the first also becomes the header's
// minimum section size, so no resizable column can be dragged narrower than 20 pixels.
constexpr std::array<int, CCorvaneGridCtrl::kColumnCount> kWidths = {20, 20, 20, 150, 150, 200, 200};
constexpr int kFixedColumns = 3;  // S.No., Item Type and Attachment cannot be resized
constexpr int kRowHeaderWidth = 30;

// Cell text for the HTML table: "&nbsp;" when empty, markup characters escaped.
QString HtmlCellText(const QString& text)
{
    if (text.isEmpty()) return QStringLiteral("&nbsp;");
    QString out;
    // Each character adds itself or its escape, so the result is never shorter than the input and
    // this reserve is a lower bound.
    out.reserve(text.size());
    for (const char16_t c : ui::View(text)) {
        // An empty escape means the character needs none and is copied as it is; otherwise the
        // escape text stands in its place.
        const std::u16string_view escape = platform::HtmlEscape(c);
        if (escape.empty()) out += QChar(c);
        else out += ui::ToQString(escape);
    }
    return out;
}

} // namespace

CCorvaneGridCtrl::CCorvaneGridCtrl(QWidget* parent) : QTableView(parent)
{
    // The model holds the rows, and the proxy sorts and filters them for the view. A model row's
    // number is its id, so view rows are mapped back through the proxy wherever an id is needed.
    m_model = new GridItemModel(this);
    m_proxy = new GridFilterProxy(m_model, this);
    // The header is installed before setModel, so it is the header that receives the proxy's
    // columns.
    m_header = new controls::GridFilterHeader(this);
    setHorizontalHeader(m_header);
    setModel(m_proxy);
    m_focusFrame = new controls::FocusFrame(this, controls::FocusFrame::Empty::Framed);

    setAccessibleName("Item list");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Whole rows are chosen: Tab leaves the grid instead of walking its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    setIconSize(QSize(16, 16));
    setItemDelegate(new controls::GridCellDelegate(m_header, this));

    // Header click sorts ascending first, a further click reverses; no sort at start.
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(false);
    m_header->setHighlightSections(false);
    m_header->setSortIndicatorShown(true);
    // Column -1 means that no column is sorted until the first header click.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setMinimumSectionSize(kWidths[0]);
    m_header->setStretchLastSection(false);
    for (int column = 0; column < kColumnCount; ++column) {
        setColumnWidth(column, kWidths[static_cast<std::size_t>(column)]);
        // The first kFixedColumns columns keep their kWidths width; the rest can be dragged.
        m_header->setSectionResizeMode(column, column < kFixedColumns ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        m_proxy->sort(column, order);
        viewport()->update();
    });

    // Only these three columns get filter editors; edits reach the proxy through
    // filterTextChanged.
    m_header->SetFilterColumns({ColTo, ColFrom, ColSubject});
    connect(m_header, &controls::GridFilterHeader::filterTextChanged, m_proxy, &GridFilterProxy::SetFilterText);

    QHeaderView* rows = verticalHeader();
    rows->setVisible(true);
    rows->setFixedWidth(kRowHeaderWidth);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 6, but never under 20 pixels: a 16-pixel font gives 22.
    rows->setDefaultSectionSize(qMax(20, fontMetrics().height() + 6));
    rows->setHighlightSections(true);
    // Presses on the row numbers reach eventFilter through this filter.
    rows->viewport()->installEventFilter(this);
}

CCorvaneGridCtrl::~CCorvaneGridCtrl() = default;

// --- Row operations ---

void CCorvaneGridCtrl::RemoveAll()
{
    // Send runs the lambda on the user-interface thread and waits, so the model is only touched
    // there.
    ui::Send(this, [this] { m_model->RemoveAll(); });
}

int CCorvaneGridCtrl::GetColumnCount() const
{
    return kColumnCount;
}

int CCorvaneGridCtrl::GetRowCount() const
{
    return ui::Send(this, [this] { return m_model->RowCount(); });
}

int CCorvaneGridCtrl::AddRow(GridRow row)
{
    std::vector<GridRow> rows;
    rows.push_back(std::move(row));
    return AddRows(std::move(rows));
}

int CCorvaneGridCtrl::AddRows(std::vector<GridRow> rows)
{
    // Rows are made one-line on the calling thread, before the hand-over, so this work stays off
    // the user-interface thread.
    for (GridRow& row : rows) PrepareRow(row);
    // Rows from a worker are shown a moment later, many at a time, so that a
    // worker adding them one by one does not pay a layout and repaint per row.
    const bool fromWorker = QThread::currentThread() != thread();
    // Capturing rows by reference holds because Send waits for the lambda. Append's second
    // argument asks for the rows to be shown at once, which is only done on the user-interface
    // thread.
    return ui::Send(this, [this, &rows, fromWorker] { return m_model->Append(rows, !fromWorker); });
}

void CCorvaneGridCtrl::PrepareRow(GridRow& row)
{
    for (controls::GridCell& cell : row.cells) cell.value = ToLine(std::move(cell.value));
}

std::size_t CCorvaneGridCtrl::AppendRowsWithin(std::vector<GridRow>& rows, std::size_t from,
                                               const ui::HandOverBudget& budget)
{
    using Clock = ui::HandOverClock;
    // Storing rows costs little; showing them (the sort's and the filter's
    // work, the view's) comes after and is foreseen from the last time. A
    // quarter of the budget goes to storing at least.
    std::size_t taken = 0;
    // The first chunk is always stored before the budget is asked, so each call stores at least
    // one row when any remain.
    while (from + taken < rows.size()) {
        const std::size_t chunk = std::min(kRowsPerChunk, rows.size() - from - taken);
        // false stores the rows without showing them; Publish at the end shows all of them
        // together.
        m_model->Append(std::span(rows).subspan(from + taken, chunk), false);
        taken += chunk;
        const Clock::duration after =
            std::min<Clock::duration>(m_showPerRow * static_cast<Clock::rep>(taken), budget.Total() * 3 / 4);
        if (!budget.Fits(after)) break;
    }
    const Clock::time_point start = Clock::now();
    m_model->Publish();
    // The cost per row is measured anew on each call: 3.2 ms for 320 rows gives 10 µs. The guard
    // keeps the division from running when no rows were taken.
    if (taken > 0) m_showPerRow = (Clock::now() - start) / static_cast<Clock::rep>(taken);
    return taken;
}

std::optional<GridRow> CCorvaneGridCtrl::FindRowById(int id) const
{
    // Has is checked first, so Unpacked is only reached for an id that exists.
    return ui::Send(this, [this, id]() -> std::optional<GridRow> {
        if (!m_model->Has(id)) return std::nullopt;
        return m_model->Unpacked(id);
    });
}

std::optional<RowLocator> CCorvaneGridCtrl::GetRowData(int id) const
{
    return ui::Send(this, [this, id]() -> std::optional<RowLocator> {
        if (!m_model->Has(id)) return std::nullopt;
        return m_model->Locator(id);
    });
}

QString CCorvaneGridCtrl::GetCellText(int id, int column) const
{
    return ui::Send(this, [this, id, column]() -> QString {
        // The row and the column are checked before Value is read, and the empty string is the
        // answer for either one missing.
        if (!m_model->Has(id) || column < 0 || column >= kColumnCount) return {};
        return controls::GridValueText(m_model->Value(id, column));
    });
}

bool CCorvaneGridCtrl::SetCellValue(int id, int column, GridValue value)
{
    // The conversion runs before the hand-over, on the caller's thread, as in AddRows.
    value = ToLine(std::move(value));
    return ui::Send(this, [&] { return m_model->SetCellValue(id, column, std::move(value)); });
}

bool CCorvaneGridCtrl::SetCellImage(int id, int column, int image)
{
    return ui::Send(this, [&] { return m_model->SetCellImage(id, column, image); });
}

std::vector<int> CCorvaneGridCtrl::VisibleColumns() const
{
    std::vector<int> columns;  // visible columns in display order
    // Columns are walked in display order, and hidden sections are left out of the export.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical)) columns.push_back(logical);
    }
    return columns;
}

CCorvaneGridCtrl::HtmlTable CCorvaneGridCtrl::BeginHtmlTable() const
{
    // The columns and the shown ids are taken once, at the start, so later sorting or filtering
    // does not change the order of the export.
    return ui::Send(this, [this] {
        HtmlTable table;
        table.columns = VisibleColumns();
        table.ids = ShownRowIds();
        table.head = QStringLiteral("<TABLE BORDER=1>\r\n <TR>\r\n");
        for (int column : table.columns) table.head += "  <TH>" + GridItemModel::ColumnTitle(column) + "</TH>\r\n";
        table.head += QStringLiteral("</TR>\r\n");
        return table;
    });
}

std::size_t CCorvaneGridCtrl::CopyHtmlRows(const HtmlTable& table, std::size_t from, const ui::HandOverBudget& budget,
                                           std::vector<Cells>& out) const
{
    std::size_t copied = 0;
    // The budget is asked only after a row is copied, so each call copies at least one row when
    // any remain.
    while (from + copied < table.ids.size() && copied < kHtmlRowsPerStep) {
        // The rows stay while a worker exports (every command that removes
        // them waits for it); a row gone all the same is written empty.
        const int id = table.ids[from + copied];
        out.push_back(m_model->Has(id) ? m_model->Unpacked(id).cells : Cells{});
        ++copied;
        if (!budget.Fits()) break;
    }
    return copied;
}

QString CCorvaneGridCtrl::HtmlRow(const Cells& cells, const std::vector<int>& columns)
{
    QString html = QStringLiteral(" <TR>\r\n");
    for (int column : columns)
        html += "  <TD>" + HtmlCellText(controls::GridValueText(cells[static_cast<std::size_t>(column)].value)) +
                "</TD>\r\n";
    return html + QStringLiteral(" </TR>\r\n");
}

bool CCorvaneGridCtrl::WriteHtmlTable(ui::PacedHandOver& handOver, const std::function<bool()>& goOn,
                                      const std::function<bool(const QString&)>& write) const
{
    // When writing the head fails, no row is written and only the closing tag is tried.
    const HtmlTable table = BeginHtmlTable();
    bool written = write(table.head);
    std::vector<Cells> cells;
    QString lines;
    for (std::size_t next = 0; written && next < table.ids.size();) {
        cells.clear();
        const std::size_t copied = handOver.Send([&](const ui::HandOverBudget& budget) -> std::size_t {
            // goOn is asked inside the hand-over. Returning 0 makes copied zero, which ends the
            // loop below.
            if (!goOn()) return 0;
            return CopyHtmlRows(table, next, budget, cells);
        });
        if (copied == 0) break;
        next += copied;
        lines.clear();
        // The HTML lines are built here, outside the hand-over, on the caller's thread.
        for (const Cells& row : cells) lines += HtmlRow(row, table.columns);
        written = write(lines);
    }
    // The closing tag is written even after a stop or a failed write. The result is false if that
    // write or any earlier one failed.
    return write(QStringLiteral("</TABLE>\r\n")) && written;
}

// --- View state ---

std::vector<int> CCorvaneGridCtrl::ShownRowIds() const
{
    // Rows that were stored but not yet shown are published and placed first, so the ids match
    // what the view will show.
    m_model->Publish();
    m_proxy->PlaceAll();
    std::vector<int> ids;
    const int shown = m_proxy->rowCount();
    ids.reserve(static_cast<std::size_t>(shown));
    for (int row = 0; row < shown; ++row) ids.push_back(m_proxy->IdAt(row));
    return ids;
}

int CCorvaneGridCtrl::RowIdAt(const QPoint& viewportPos) const
{
    // Whole-row hit test: any point on a row's line counts, also right of the last column.
    const int row = rowAt(viewportPos.y());
    if (row < 0) return -1;
    // The proxy row is mapped to its model row, which is the row's id.
    return m_proxy->mapToSource(m_proxy->index(row, 0)).row();
}

int CCorvaneGridCtrl::SelectedRowId() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    // The selection is single and by rows, so the first selected row is the only one.
    return m_proxy->mapToSource(rows.first()).row();
}

bool CCorvaneGridCtrl::SelectRowById(int id)
{
    if (!m_model->Has(id)) return false;
    // Publishing first lets a row from a worker that is not yet shown be found in the proxy.
    m_model->Publish();
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(id, 0));
    // The index is invalid when the filter hides the row.
    if (!shown.isValid()) return false;
    // The row becomes current as well as selected, so the dotted frame in paintEvent follows it.
    selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(shown);
    viewport()->update();
    return true;
}

void CCorvaneGridCtrl::SetFilterText(int column, const QString& text)
{
    // Only the editor is set; a column without an editor is ignored.
    if (QLineEdit* editor = m_header->Editor(column)) editor->setText(text);
}

QString CCorvaneGridCtrl::FilterText(int column) const
{
    return m_proxy->FilterText(column);
}

QLineEdit* CCorvaneGridCtrl::FilterEdit(int column) const
{
    return m_header->Editor(column);
}

int CCorvaneGridCtrl::SortColumn() const
{
    return m_proxy->SortColumn();
}

Qt::SortOrder CCorvaneGridCtrl::SortOrder() const
{
    return m_proxy->SortOrder();
}

// --- Input ---

void CCorvaneGridCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base class runs first and moves the current index; ReportPress then selects the row by
    // id and emits.
    QTableView::mousePressEvent(event);
    ReportPress(RowIdAt(event->position().toPoint()), event->button());
}

void CCorvaneGridCtrl::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's way to preview: what a click on the current row does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        event->accept();
        // The current proxy row is mapped to its model row, so the report carries the id.
        ReportPress(m_proxy->mapToSource(currentIndex()).row(), Qt::LeftButton);
        return;
    }
    QTableView::keyPressEvent(event);
}

void CCorvaneGridCtrl::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the dotted frame is drawn on top of the cells.
    QTableView::paintEvent(event);
    m_focusFrame->Paint(palette().color(QPalette::Text));  // focused with no row to mark
    if (!hasFocus() || !currentIndex().isValid()) return;
    // Where the keys act: a dotted frame around the whole current row.
    const int row = currentIndex().row();
    const QRect first = visualRect(m_proxy->index(row, 0));
    const QRect last = visualRect(m_proxy->index(row, kColumnCount - 1));
    // The first and last cells together span the row. Shrinking by one pixel keeps the 1-pixel pen
    // inside that area.
    const QRect frame = first.united(last).adjusted(0, 0, -1, -1);
    if (frame.isEmpty()) return;
    QPainter painter(viewport());
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    // Over a selected row the frame takes the highlighted-text colour, so it stays visible against
    // the highlight.
    painter.setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(frame);
}

bool CCorvaneGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the row header hits that row as well.
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        // The header's logical index is a proxy row, the same row the table shows on that line.
        const int row = verticalHeader()->logicalIndexAt(press->position().toPoint());
        if (row >= 0 && (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)) {
            // A press on the header would not give the table focus by itself; the focus is set so
            // that the keys and the dotted frame act on the grid.
            setFocus(Qt::MouseFocusReason);
            ReportPress(m_proxy->mapToSource(m_proxy->index(row, 0)).row(), press->button());
            // Returning true consumes the press, so the header does not run its own selection as
            // well.
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void CCorvaneGridCtrl::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only a horizontal scroll moves the columns, so only then are the filter editors moved over
    // them again.
    if (dx != 0) m_header->PlaceEditors();
}

void CCorvaneGridCtrl::ReportPress(int rowId, Qt::MouseButton button)
{
    if (rowId < 0) return;
    // Other buttons are ignored; for a left or right press the row is selected before the signal
    // is emitted.
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    SelectRowById(rowId);
    if (button == Qt::LeftButton) emit itemClicked(rowId);
    else emit itemRClicked(rowId);
}

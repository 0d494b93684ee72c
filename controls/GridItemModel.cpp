// Source model of the item grid: rows of typed cell values in the order they were added.
#include "controls/GridItemModel.h"

#include "controls/Artwork.h"

#include <array>
#include <utility>

namespace controls {
namespace {

// Indexed by column. ColumnTitle returns these as header text, tooltip and accessible text, so
// this list and kHeaderImage must both hold kGridColumnCount entries in column order.
constexpr std::array<const char*, kGridColumnCount> kTitles = {
    "S.No.", "Item Type", "Attachment", "To", "From", "Subject", "Date/Time"};
// Header image shown by each column, -1 for none.
constexpr std::array<int, kGridColumnCount> kHeaderImage = {1, 0, 2, -1, -1, -1, -1};
// The number of icons cut from the header strip. headerData shows no icon for an index that is not
// below the loaded list's size.
constexpr int kHeaderImageCount = 4;

// Used for both cells and headers, so a column's title lines up with its values. Columns 3 to 5
// (To, From, Subject) are centred; the rest are left-aligned and vertically centred.
bool IsCentred(int column)
{
    return column >= 3 && column <= 5;
}

} // namespace

GridItemModel::GridItemModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_cellIcons(LoadSvgStrip(":/images/grid-cells.svg", 59, QSize(16, 16))),
      m_headerIcons(LoadSvgStrip(":/images/grid-header.svg", kHeaderImageCount, QSize(12, 13)))
{
    // Single-shot, so the first Append(rows, false) that finds the timer idle schedules one
    // Publish. Rows appended before it fires ride along and do not push it back.
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(kPublishDelayMs);
    connect(&m_publishTimer, &QTimer::timeout, this, &GridItemModel::Publish);
}

int GridItemModel::rowCount(const QModelIndex& parent) const
{
    // Views see only published rows (m_shown), not m_count. The table is flat, so any valid parent
    // has no rows.
    return parent.isValid() ? 0 : m_shown;
}

int GridItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumnCount;
}

QVariant GridItemModel::data(const QModelIndex& index, int role) const
{
    // checkIndex tests the row against rowCount, which is m_shown. So At is only reached for
    // published rows, and an index from another model is refused.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PackedGridRow& row = At(static_cast<std::size_t>(index.row()));
    const int image = row.Image(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return GridValueText(row.Value(index.column()));
    case Qt::DecorationRole:
        // An image of -1, or one past the loaded cell strip, gives no icon instead of an
        // out-of-range read.
        if (image >= 0 && image < static_cast<int>(m_cellIcons.size()))
            return m_cellIcons[static_cast<std::size_t>(image)];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(IsCentred(index.column()) ? Qt::AlignCenter
                                                                           : Qt::AlignLeft | Qt::AlignVCenter));
    case ValueRole:
        // Unlike DisplayRole's text, this hands out the typed GridValue, so a number or date keeps
        // its type.
        return QVariant::fromValue(row.Value(index.column()));
    case ImageRole:
        return image;
    case RowIdRole:
        // A row's id is its position, so the view row is the id.
        return index.row();
    default:
        return {};
    }
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) return {};
    if (section < 0 || section >= kGridColumnCount) return {};
    const int image = kHeaderImage[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        // Icon columns are too narrow for their titles, which serve as tooltips.
        return image >= 0 ? QVariant() : QVariant(ColumnTitle(section));
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return ColumnTitle(section);
    case Qt::DecorationRole:
        if (image >= 0 && image < static_cast<int>(m_headerIcons.size()))
            return m_headerIcons[static_cast<std::size_t>(image)];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(IsCentred(section) ? Qt::AlignCenter
                                                                    : Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::InitialSortOrderRole:
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void GridItemModel::RemoveAll()
{
    // Stopped even when the model is already empty, so no publish stays pending for rows that are
    // about to go.
    m_publishTimer.stop();
    if (m_count == 0) return;
    beginResetModel();
    // Count and blocks are taken out between beginResetModel and endResetModel, so views find an
    // empty model at the end.
    const std::size_t count = std::exchange(m_count, 0);
    auto blocks = std::exchange(m_blocks, {});
    m_shown = 0;
    endResetModel();
    // The rows are destroyed after the reset. Above 10,000 rows this happens on a detached thread;
    // otherwise `blocks` is freed here when RemoveAll returns.
    FreeAside(std::move(blocks), count);
}

int GridItemModel::Append(std::span<GridRow> rows, bool showNow)
{
    // The id of the first new row is the old count. An empty span appends nothing and returns
    // RowCount.
    const int first = RowCount();
    for (GridRow& row : rows) {
        // A new block is needed when the count reaches a multiple of kBlockRows. With 4096 rows,
        // for example, block 1 is added and the row lands in At(4096), which is slot 0 of that
        // block.
        if (m_count % kBlockRows == 0) m_blocks.push_back(std::make_unique<PackedGridRow[]>(kBlockRows));
        At(m_count++) = PackedGridRow(std::move(row));
    }
    // showNow also publishes rows that were still waiting for the timer.
    if (showNow) Publish();
    else if (m_shown < RowCount() && !m_publishTimer.isActive()) m_publishTimer.start();
    return first;
}

void GridItemModel::Publish()
{
    m_publishTimer.stop();
    if (m_shown == RowCount()) return;
    // With 10 rows shown and 25 held, rows 10 to 24 are announced. m_shown must change between
    // begin and end.
    beginInsertRows({}, m_shown, RowCount() - 1);
    m_shown = RowCount();
    endInsertRows();
}

bool GridItemModel::SetCellValue(int id, int column, GridValue value)
{
    if (!Has(id) || column < 0 || column >= kGridColumnCount) return false;
    At(static_cast<std::size_t>(id)).SetValue(column, std::move(value));
    // An unpublished row needs no signal: views read its new value when Publish inserts it.
    if (id < m_shown) {
        const QModelIndex cell = index(id, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::AccessibleTextRole, ValueRole});
    }
    return true;
}

bool GridItemModel::SetCellImage(int id, int column, int image)
{
    if (!Has(id) || column < 0 || column >= kGridColumnCount) return false;
    At(static_cast<std::size_t>(id)).SetImage(column, image);
    if (id < m_shown) {
        const QModelIndex cell = index(id, column);
        emit dataChanged(cell, cell, {Qt::DecorationRole, ImageRole});
    }
    return true;
}

QString GridItemModel::ColumnTitle(int column)
{
    if (column < 0 || column >= kGridColumnCount) return {};
    return QString::fromLatin1(kTitles[static_cast<std::size_t>(column)]);
}

} // namespace controls

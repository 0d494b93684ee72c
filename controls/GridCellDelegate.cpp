// Draws item-grid cells: the sorted column tinted, and image-only cells where text cannot fit.
#include "controls/GridCellDelegate.h"

#include <QHeaderView>
#include <QPainter>

namespace controls {

GridCellDelegate::GridCellDelegate(const QHeaderView* header, QObject* parent)
    : QStyledItemDelegate(parent), m_header(header)
{
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A narrow fixed column shows its image alone rather than a clipped text.
    if (option->features.testFlag(QStyleOptionViewItem::HasDecoration) && !option->text.isEmpty()) {
        const int needed = option->decorationSize.width() + option->fontMetrics.horizontalAdvance(option->text) + 12;
        if (option->rect.width() < needed) {
            option->text.clear();
            option->features &= ~QStyleOptionViewItem::HasDisplay;
            option->displayAlignment = Qt::AlignCenter;
            option->decorationAlignment = Qt::AlignCenter;
        }
    }
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_header != nullptr && m_header->isSortIndicatorShown() && index.column() == m_header->sortIndicatorSection()
        && !option.state.testFlag(QStyle::State_Selected)) {
        QColor tint = option.palette.color(QPalette::Highlight);
        tint.setAlpha(22);
        painter->fillRect(option.rect, tint);
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace controls

// The folder tree's geometry: row layout, hit testing and column widths.
#include "controls/CCheckTreeCtrl.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <utility>
#include <vector>

// ---- Geometry and hit testing ----------------------------------------------------------

// The tree's font in normal weight, without italic, underline or strike-out.
void CCheckTreeCtrl::UpdateLabelFont()
{
    // PaintItem draws labels in this font, so the widths measured here match the painted text.
    m_labelFont = font();
    m_labelFont.setWeight(QFont::Normal);
    m_labelFont.setItalic(false);
    m_labelFont.setUnderline(false);
    m_labelFont.setStrikeOut(false);
    const QFontMetrics metrics(m_labelFont);
    // Row height is the tallest of check box, icon and text, plus 4. For example, 16, 16 and 15
    // give 20.
    m_rowHeight = std::max({m_checkImageSize, kImageSize, metrics.height()}) + 4;
    // Every item is measured, collapsed ones too, and the width is cached under LabelWidthRole for
    // LayoutOf and ItemSizeHint.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setData(0, LabelWidthRole, metrics.horizontalAdvance((*it)->text(0)));
    RecomputeContentWidth();
}

int CCheckTreeCtrl::LabelWidth(HTREEITEM item) const
{
    // An item that was never measured gives 0.
    return item->data(0, LabelWidthRole).toInt();
}

// Widens the column when a visible item's content reaches beyond it.
void CCheckTreeCtrl::NoteContentWidth(HTREEITEM item)
{
    // Depth is one level per ancestor, plus one when the root is decorated. An item under any
    // collapsed ancestor is not shown and is ignored.
    int depth = rootIsDecorated() ? 1 : 0;
    for (HTREEITEM up = item->parent(); up != nullptr; up = up->parent()) {
        if (!up->isExpanded()) return;
        ++depth;
    }
    NoteRowWidth(item, depth);
}

void CCheckTreeCtrl::NoteRowWidth(HTREEITEM item, int depth)
{
    // Right edge = depth * indentation + item width, for example 2 * 20 + 120 = 160.
    const int right = depth * indentation() + ItemSizeHint(item).width();
    // The width only ever grows here; RecomputeContentWidth is what can shrink it.
    if (right > m_contentWidth) {
        m_contentWidth = right;
        ApplyColumnWidth();
    }
}

// The rows below parent that show, parent being shown and expanded at the
// given depth. The walk goes by model index: the view finds an item's own
// index only by searching its siblings, which over many siblings is slow.
void CCheckTreeCtrl::NoteShownBelow(const QModelIndex& parent, int depth)
{
    // An explicit stack instead of recursion keeps deep trees off the call stack. Order does not
    // matter, since only the maximum counts.
    std::vector<std::pair<QModelIndex, int>> pending{{parent, depth}};
    while (!pending.empty()) {
        const auto [index, level] = pending.back();
        pending.pop_back();
        const int rows = model()->rowCount(index);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = model()->index(row, 0, index);
            NoteRowWidth(itemFromIndex(child), level + 1);
            // Only expanded children with children of their own are walked further.
            if (model()->hasChildren(child) && isExpanded(child)) pending.emplace_back(child, level + 1);
        }
    }
}

// The items an expansion shows.
void CCheckTreeCtrl::NoteExpanded(const QModelIndex& index)
{
    if (!index.isValid()) return;
    int depth = rootIsDecorated() ? 1 : 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        if (!isExpanded(up)) return;
        ++depth;
    }
    NoteShownBelow(index, depth);
}

void CCheckTreeCtrl::RecomputeContentWidth()
{
    m_contentWidth = 0;
    // Starting the root at -1 without decoration gives top-level rows depth 0; with decoration
    // they get depth 1, matching NoteContentWidth.
    NoteShownBelow(QModelIndex(), rootIsDecorated() ? 0 : -1);
    ApplyColumnWidth();
}

void CCheckTreeCtrl::ApplyColumnWidth()
{
    // The column is never narrower than the viewport. It is resized only when the width changes.
    const int width = std::max(m_contentWidth, viewport()->width());
    if (header()->sectionSize(0) != width) header()->resizeSection(0, width);
}

QSize CCheckTreeCtrl::ItemSizeHint(HTREEITEM item) const
{
    // This sum mirrors LayoutOf: margin, check box and gap, icon and gap, label with its padding
    // on both sides, then a trailing gap.
    int width = kCellMargin;
    if (m_checkBoxes) width += m_checkImageSize + kPartGap;
    if (item != nullptr && m_itemImages && item->data(0, ImageRole).toInt() != kNoImage)
        width += kImageSize + kPartGap;
    if (item != nullptr)
        width += LabelWidth(item) + 2 * kLabelPad;
    return {width + kPartGap, m_rowHeight};
}

CCheckTreeCtrl::ItemLayout CCheckTreeCtrl::LayoutOf(HTREEITEM item) const
{
    ItemLayout layout;
    const QRect cell = visualItemRect(item);
    // An item without a visible rectangle gets null rectangles, which PaintItem treats as nothing
    // to draw.
    if (!cell.isValid()) return layout;
    layout.cell = cell;
    layout.row = QRect(0, cell.top(), std::max(viewport()->width(), cell.right() + 1), cell.height());
    int x = cell.left() + kCellMargin;
    // Centres a square vertically in the cell: a 20-pixel cell with a 16-pixel side gives an
    // offset of 2.
    const auto centred = [&](int side) {
        return QRect(x, cell.top() + (cell.height() - side) / 2, side, side);
    };
    if (m_checkBoxes) {
        layout.state = centred(m_checkImageSize);
        x += m_checkImageSize + kPartGap;
    }
    if (m_itemImages && item->data(0, ImageRole).toInt() != kNoImage) {
        layout.icon = centred(kImageSize);
        x += kImageSize + kPartGap;
    }
    // The label is one pixel shorter than the cell at the top and bottom.
    layout.label = QRect(x, cell.top() + 1, LabelWidth(item) + 2 * kLabelPad, cell.height() - 2);
    return layout;
}

HTREEITEM CCheckTreeCtrl::HitTest(const QPoint& pos, unsigned* flags) const
{
    return OnUiThread([&] {
        unsigned hit = TVHT_NOWHERE;
        HTREEITEM item = itemAt(pos);
        // Right of the column, itemAt finds nothing, so the row is probed at x 0.
        if (item == nullptr && pos.y() >= 0) {
            // itemAt answers only inside the column; the row goes on to the right edge.
            HTREEITEM left = itemAt(QPoint(0, pos.y()));
            if (left != nullptr && pos.x() >= visualItemRect(left).right()) item = left;
        }
        if (item != nullptr) {
            const ItemLayout layout = LayoutOf(item);
            const int x = pos.x();
            // Within one indentation left of the cell, an item with children reports its expand
            // button; anywhere further left reports indent.
            if (x < layout.cell.left())
                hit = (x >= layout.cell.left() - indentation() && item->childCount() > 0)
                          ? TVHT_ONITEMBUTTON
                          : TVHT_ONITEMINDENT;
            else if (!layout.state.isNull() && x < layout.state.right() + 1 + kPartGap / 2)
                hit = TVHT_ONITEMSTATEICON;
            else if (!layout.icon.isNull() && x < layout.icon.right() + 1 + kPartGap / 2)
                hit = TVHT_ONITEMICON;
            else if (x <= layout.label.right())
                hit = TVHT_ONITEMLABEL;
            else
                hit = TVHT_ONITEMRIGHT;
        }
        if (flags != nullptr) *flags = hit;
        return item;
    });
}

QRect CCheckTreeCtrl::NodeRect(HTREEITEM item, bool textOnly) const
{
    return OnUiThread([&]() -> QRect {
        // Items not in this tree get an empty rectangle.
        if (!IsOwnItem(item)) return {};
        const ItemLayout layout = LayoutOf(item);
        if (!textOnly) return layout.row;
        QRect label = layout.label;
        if (const CHECKTREEDATA* node = GetNode(item); node != nullptr && node->textRight > label.left())
            label.setRight(node->textRight + kLabelPad - 1);
        return label;
    });
}

void CCheckTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    ApplyColumnWidth();
    // The next paint rebuilds the tooltips.
    m_firstPaintPending = true;
}

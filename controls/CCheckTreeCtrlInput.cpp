// The folder tree's input: selection, mouse and keys.
#include "controls/CCheckTreeCtrl.h"

#include "controls/CCheckTreeBatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

// ---- Selection ------------------------------------------------------------------------

void CCheckTreeCtrl::ChooseItem(HTREEITEM item)
{
    OnUiThread([&] { DoChooseItem(item); });
}

void CCheckTreeCtrl::DoChooseItem(HTREEITEM item)
{
    m_batch->Attach();
    if (item == currentItem()) return;
    const CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || !node->enabled) return;  // the selection stays where it is
    // The parent hears of the move before the selection moves; the view's own
    // notice that follows is then a repeat and is withheld.
    HandleSelChanged(item, nullptr);
    setCurrentItem(item);
}

// Passes a selection change on unless it is a repeat; keeps it off disabled items.
bool CCheckTreeCtrl::HandleSelChanged(HTREEITEM newItem, HTREEITEM oldItem)
{
    const CHECKTREEDATA* node = GetNode(newItem);
    if (node != nullptr && !node->enabled) {
        if (oldItem != nullptr) DoChooseItem(oldItem);
        return true;
    }
    if (newItem == m_lastSelection) return true;
    m_lastSelection = newItem;
    emit selectionNotified(newItem, oldItem);
    return false;
}

void CCheckTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeWidget::currentChanged(current, previous);
    if (m_deleting || m_revertingSelection) return;
    HTREEITEM newItem = itemFromIndex(current);
    HTREEITEM oldItem = itemFromIndex(previous);
    const CHECKTREEDATA* node = GetNode(newItem);
    if (node != nullptr && !node->enabled) {
        // Refused: the selection goes back, and nobody hears of it.
        m_revertingSelection = true;
        setCurrentItem(oldItem);
        m_revertingSelection = false;
        return;
    }
    HandleSelChanged(newItem, oldItem);
}

// ---- Mouse ---------------------------------------------------------------------------

void CCheckTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // A double click that the view turns into a press is not a new click.
    if (m_inDoubleClick) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        unsigned flags = 0;
        HTREEITEM hit = HitTest(pos, &flags);
        if (HTREEITEM selected = currentItem()) selected->setSelected(false);
        QTreeWidget::mousePressEvent(event);
        OnClick(pos);
        DoChooseItem(hit);
        MarkHit(hit);
        if (flags == TVHT_ONITEMLABEL) NotifyFolderClick(hit);
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (topLevelItemCount() == 0) {
            event->accept();
            return;
        }
        if (topLevelItem(0)->isSelected()) topLevelItem(0)->setSelected(false);
        unsigned flags = 0;
        HTREEITEM hit = HitTest(pos, &flags);
        QTreeWidget::mousePressEvent(event);
        DoChooseItem(hit);
        MarkHit(hit);
        emit folderRClicked(hit, flags);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// The item a click or Return acts on is drawn as the selected one, also once
// the selection moves on with the keys.
void CCheckTreeCtrl::MarkHit(HTREEITEM item)
{
    m_dropHilite = item;
    if (item) item->setSelected(true);
    viewport()->update();
}

// A click on an item's label, or Return or Enter on it: the frame lists the folder.
void CCheckTreeCtrl::NotifyFolderClick(HTREEITEM item)
{
    if (item && m_hNotifyWnd) emit folderClicked(item, TVHT_ONITEMLABEL);
}

// A left click reaches the check box: toggle it, select the item, leave the hot look.
void CCheckTreeCtrl::OnClick(const QPoint& pos)
{
    unsigned flags = 0;
    HTREEITEM item = HitTest(pos, &flags);
    const CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || node->separator) return;
    if ((flags & TVHT_ONITEMSTATEICON) && node->enabled && !m_checksReadOnly) {
        QueueCheck(item, true);
        if (m_selectOnCheck) DoChooseItem(item);
    }
}

void CCheckTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        unsigned flags = 0;
        HTREEITEM hit = HitTest(event->position().toPoint(), &flags);
        constexpr unsigned counted =
            TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMINDENT | TVHT_ONITEMSTATEICON;
        if (CHECKTREEDATA* node = (flags & counted) ? GetNode(hit) : nullptr) {
            if (!node->enabled) {
                event->accept();  // the view neither expands nor collapses it
                return;
            }
            if (hit->childCount() > 0) {
                node->expanded = node->expanded ? 0 : 1;
                emit itemExpandedChanged(hit, node->expanded);
            }
        }
    }
    m_inDoubleClick = true;
    QTreeWidget::mouseDoubleClickEvent(event);
    m_inDoubleClick = false;
}

// ---- Keys ------------------------------------------------------------------------------

void CCheckTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (HandleControlKey(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The tree's own keys; true when the key is consumed.
bool CCheckTreeCtrl::HandleControlKey(QKeyEvent* event)
{
    HTREEITEM selected = currentItem();
    const CHECKTREEDATA* node = GetNode(selected);
    switch (event->key()) {
    case Qt::Key_Space:
        if (!m_checkBoxes || m_checksReadOnly) return false;
        if (node != nullptr && !node->separator) QueueCheck(selected, false);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        if (selected == nullptr) return false;
        const bool right = event->key() == Qt::Key_Right;
        if (node != nullptr && node->enabled && node->descendantCount > 0 &&
            node->expanded != (right ? 1 : 0)) {
            DoChangeExpansion(selected, right ? TVE_EXPAND : TVE_COLLAPSE);
            return true;
        }
        // The view's own arrows: open or close the item, else go to the first child or the parent.
        if (right && selected->childCount() > 0) {
            if (!selected->isExpanded())
                selected->setExpanded(true);
            else
                setCurrentItem(selected->child(0));
        } else if (!right && selected->childCount() > 0 && selected->isExpanded()) {
            selected->setExpanded(false);
        } else if (!right && selected->parent() != nullptr) {
            setCurrentItem(selected->parent());
        }
        return true;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (selected == nullptr) return false;
        for (HTREEITEM next = event->key() == Qt::Key_Down ? itemBelow(selected) : itemAbove(selected);
             next != nullptr;
             next = event->key() == Qt::Key_Down ? itemBelow(next) : itemAbove(next)) {
            const CHECKTREEDATA* nextNode = GetNode(next);
            if (nextNode != nullptr && nextNode->enabled) {
                DoChooseItem(next);
                return true;
            }
        }
        return false;
    case Qt::Key_Asterisk:
        if (selected == nullptr) return false;
        DoExpandSubtree(selected);
        scrollToItem(selected);
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (selected == nullptr) return false;
        DoChangeExpansion(selected, event->key() == Qt::Key_Plus ? TVE_EXPAND : TVE_COLLAPSE);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keyboard's way to list a folder: what a click on its label does.
        if (node == nullptr || node->separator) return false;
        MarkHit(selected);
        NotifyFolderClick(selected);
        return true;
    default:
        return false;
    }
}

// The folder tree's item-handle calls: text, data, walks, states, expansion and emptying.
#include "controls/CCheckTreeCtrl.h"

#include "controls/CCheckTreeBatch.h"

#include <QScrollBar>

#include <optional>
#include <vector>

HTREEITEM CCheckTreeCtrl::FindChildItem(const QString& text, HTREEITEM parent) const
{
    return OnUiThread([&]() -> HTREEITEM {
        // TVI_ROOT and null both mean the top level.
        if (parent == TVI_ROOT) parent = nullptr;
        if (parent != nullptr && !IsOwnItem(parent)) return nullptr;
        // The lookup uses the exact parent and text, so it is case-sensitive, unlike
        // FolderImageIndex.
        const auto it = m_childIndex.find(ChildKey{parent, text});
        return it == m_childIndex.end() ? nullptr : it->second;
    });
}

// ---- Text, data and walks ------------------------------------------------------

QString CCheckTreeCtrl::ItemText(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) ? NameOf(item) : QString(); });
}

bool CCheckTreeCtrl::SetItemData(HTREEITEM item, quint64 data)
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return false;
        // GetItemData returns 0 both for foreign items and for items whose data was never set.
        item->setData(0, ItemDataRole, data);
        return true;
    });
}

quint64 CCheckTreeCtrl::GetItemData(HTREEITEM item) const
{
    return OnUiThread([&] {
        return IsOwnItem(item) ? item->data(0, ItemDataRole).toULongLong() : quint64{0};
    });
}

HTREEITEM CCheckTreeCtrl::GetRootItem() const
{
    return OnUiThread([&] { return FirstChildOf(nullptr); });
}

HTREEITEM CCheckTreeCtrl::GetChildItem(HTREEITEM item) const
{
    return OnUiThread([&]() -> HTREEITEM {
        // Null and TVI_ROOT both ask for the first top-level item.
        if (item == nullptr || item == TVI_ROOT) return FirstChildOf(nullptr);
        return IsOwnItem(item) ? FirstChildOf(item) : nullptr;
    });
}

// Waiting items follow the attached ones: the first child is attached when
// there is any, else the first that waits.
HTREEITEM CCheckTreeCtrl::FirstChildOf(HTREEITEM parent) const
{
    // An attached child comes first; only with none attached does a waiting child answer.
    if (HTREEITEM first = parent != nullptr ? parent->child(0) : topLevelItem(0)) return first;
    return m_batch->FirstStaged(parent);
}

HTREEITEM CCheckTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) ? SiblingOf(item, 1) : nullptr; });
}

HTREEITEM CCheckTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) ? SiblingOf(item, -1) : nullptr; });
}

// The item step places after (1) or before (-1) item among its siblings;
// in a batch, the items waiting below the parent follow the attached ones.
HTREEITEM CCheckTreeCtrl::SiblingOf(HTREEITEM item, int step) const
{
    // A waiting item answers from the batch first. Otherwise the attached row is stepped, and
    // stepping past the last attached row leads to the first waiting item: with 3 attached, row 2
    // plus 1 gives row 3, so FirstStaged answers.
    if (const std::optional<HTREEITEM> waiting = m_batch->StagedSibling(item, step)) return *waiting;
    HTREEITEM parent = item->parent();
    const int row = RowOf(item) + step;
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // Waiting items never come before attached ones, so stepping back from row 0 ends the walk.
    if (row < 0) return nullptr;
    if (row < count) return parent ? parent->child(row) : topLevelItem(row);
    return m_batch->FirstStaged(parent);
}

HTREEITEM CCheckTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) ? ParentOf(item) : nullptr; });
}

HTREEITEM CCheckTreeCtrl::GetSelectedItem() const
{
    return OnUiThread([&] { return currentItem(); });
}

HTREEITEM CCheckTreeCtrl::GetDropHilightItem() const
{
    return OnUiThread([&] { return m_dropHilite; });
}

bool CCheckTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) && HasChildren(item); });
}

int CCheckTreeCtrl::GetCount() const
{
    return OnUiThread([&] { return static_cast<int>(m_nodes.size()); });
}

unsigned CCheckTreeCtrl::GetItemState(HTREEITEM item, unsigned mask)
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return 0u;
        // Pending spreads are finished first so the reported look is current.
        FinishSpreads();
        // In a batch: the look and the expansion the item takes at its end.
        const std::optional<CHECKTREEDATA> settled = m_batch->SettledNode(item);
        const int look = settled ? IndexOf(*settled) : StateImage(item);
        // The check look occupies bits 12 to 15: look 2 becomes 0x2000. The mask is applied last.
        unsigned state = (static_cast<unsigned>(look) & 0xFu) << 12;
        if (IsAttached(item) && item->isSelected()) state |= TVIS_SELECTED;
        if (item == m_dropHilite) state |= TVIS_DROPHILITED;
        // The batch's recorded expansion wins; otherwise only an attached, expanded item counts as
        // expanded.
        if (m_batch->Expansion(item).value_or(IsAttached(item) && item->isExpanded())) state |= TVIS_EXPANDED;
        return state & mask;
    });
}

bool CCheckTreeCtrl::SetItemState(HTREEITEM item, unsigned state, unsigned mask)
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return false;
        // Selection and expansion are the view's: the item must be in it.
        m_batch->Attach();
        if (mask & TVIS_STATEIMAGEMASK) FinishSpreads();
        if (mask & TVIS_SELECTED) item->setSelected((state & TVIS_SELECTED) != 0);
        if (mask & TVIS_DROPHILITED) {
            if (state & TVIS_DROPHILITED)
                m_dropHilite = item;
            else if (m_dropHilite == item)
                m_dropHilite = nullptr;
            viewport()->update();
        }
        if (mask & TVIS_EXPANDED) item->setExpanded((state & TVIS_EXPANDED) != 0);
        // The new look is read from bits 12 to 15 of state.
        if (mask & TVIS_STATEIMAGEMASK) SetStateImage(item, static_cast<int>((state >> 12) & 0xFu));
        return true;
    });
}

bool CCheckTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    return OnUiThread([&] {
        // A null or foreign item clears the drop highlight. The call always reports success.
        m_dropHilite = IsOwnItem(item) ? item : nullptr;
        viewport()->update();
        return true;
    });
}

// ---- Expansion -------------------------------------------------------------------

bool CCheckTreeCtrl::ChangeExpansion(HTREEITEM item, unsigned code)
{
    return OnUiThread([&] { return DoChangeExpansion(item, code, false); });
}

bool CCheckTreeCtrl::DoChangeExpansion(HTREEITEM item, unsigned code, bool openDeep)
{
    if (!IsOwnItem(item)) return false;
    CHECKTREEDATA* node = GetNode(item);
    if (HasChildren(item) && node != nullptr && node->enabled) {
        const int old = node->expanded;
        // TVE_COLLAPSERESET is treated as a plain collapse.
        if (code == TVE_COLLAPSE || code == TVE_COLLAPSERESET)
            node->expanded = 0;
        else if (code == TVE_EXPAND)
            node->expanded = 1;
        else if (code == TVE_TOGGLE)
            node->expanded = old ? 0 : 1;
        if (node->expanded != old) emit itemExpandedChanged(item, node->expanded);
    }
    // Without openDeep, an expand of a node at level kShownLevels or deeper stops here. Its node
    // flag may already be set and the signal sent, but the view stays as it is.
    if (!openDeep && (code & TVE_TOGGLE) == TVE_EXPAND && node != nullptr && node->level >= kShownLevels) return true;
    // The view's own expansion; a collapse never deletes the children here.
    // In a batch the view takes it once the items are attached.
    if (m_batch->IsOpen() || !IsAttached(item)) {
        // Inside an open batch, or for a waiting item, the change is only recorded in the batch,
        // starting from the batch's value or else the view's.
        const bool now = m_batch->Expansion(item).value_or(item->isExpanded());
        // Only the collapse, expand and toggle bits decide the action; any other value returns
        // false.
        switch (code & TVE_TOGGLE) {
        case TVE_COLLAPSE: m_batch->SetExpansion(item, false); return true;
        case TVE_EXPAND: m_batch->SetExpansion(item, true); return true;
        case TVE_TOGGLE: m_batch->SetExpansion(item, !now); return true;
        default: return false;
        }
    }
    switch (code & TVE_TOGGLE) {
    case TVE_COLLAPSE: item->setExpanded(false); return true;
    case TVE_EXPAND: item->setExpanded(true); return true;
    case TVE_TOGGLE: item->setExpanded(!item->isExpanded()); return true;
    default: return false;
    }
}

void CCheckTreeCtrl::ExpandSubtree(HTREEITEM item)
{
    OnUiThread([&] { DoExpandSubtree(item); });
}

void CCheckTreeCtrl::DoExpandSubtree(HTREEITEM item)
{
    if (!IsOwnItem(item)) return;
    m_batch->Attach();
    // A depth-first walk: children are pushed in reverse order so the first child is expanded
    // first, and leaves are skipped. Attaching beforehand lets childCount see waiting items.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM next = pending.back();
        pending.pop_back();
        if (next->childCount() == 0) continue;
        DoChangeExpansion(next, TVE_EXPAND);
        for (int i = next->childCount() - 1; i >= 0; --i) pending.push_back(next->child(i));
    }
}

// ---- Emptying ----------------------------------------------------------------------

void CCheckTreeCtrl::RemoveAllItems()
{
    OnUiThread([&] { DoRemoveAllItems(); });
}

// The view is collapsed, the first item selected and the scroll reset before m_deleting is raised,
// so those steps still notify. m_deleting then keeps currentChanged quiet while clear() runs. The
// earlier value is restored afterwards, so the call can nest.
void CCheckTreeCtrl::DoRemoveAllItems()
{
    m_batch->Attach();
    for (int i = 0; i < topLevelItemCount(); ++i) DoChangeExpansion(topLevelItem(i), TVE_COLLAPSE);
    // With no items this passes null, which DoChooseItem ignores.
    DoChooseItem(topLevelItem(0));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    viewport()->update();
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    m_dropHilite = nullptr;
    m_spreads.clear();
    m_spreadPace.Stop();
    clear();
    m_nodes.clear();
    m_heldBytes = 0;
    m_shallowItems = 0;
    m_childIndex.clear();
    // Waiting items are dropped with the tables so that no handle to a removed item is kept.
    m_batch->Forget();
    m_contentWidth = 0;
    ApplyColumnWidth();
    m_deleting = wasDeleting;
}

std::uint64_t CCheckTreeCtrl::HeldBytes() const
{
    return OnUiThread([&] { return m_heldBytes; });
}

bool CCheckTreeCtrl::AttachDue() const
{
    return OnUiThread([&] { return m_batch->AttachDue(); });
}

std::size_t CCheckTreeCtrl::WaitingItems() const
{
    return OnUiThread([&] { return m_batch->StagedCount(); });
}

void CCheckTreeCtrl::AttachWaiting()
{
    OnUiThread([&] { m_batch->Attach(); });
}

void CCheckTreeCtrl::SetAttachInterval(std::chrono::steady_clock::duration interval)
{
    OnUiThread([&] { m_batch->SetAttachInterval(interval); });
}

// Room is reserved for count more entries in both tables.
void CCheckTreeCtrl::ReserveItems(std::size_t count)
{
    // A reserve below the present room would shrink the tables.
    const auto grow = [count](auto& table) {
        const std::size_t wanted = table.size() + count;
        // A table is reserved only when the total would pass its capacity: size 100 plus 50
        // against 128 buckets at load 1.0 reserves 150.
        if (wanted > table.bucket_count() * table.max_load_factor()) table.reserve(wanted);
    };
    OnUiThread([&] {
        grow(m_nodes);
        grow(m_childIndex);
    });
}

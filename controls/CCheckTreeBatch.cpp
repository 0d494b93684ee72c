// Batch building of the folder tree: staging items apart from the view and attaching them in one go.
#include "controls/CCheckTreeBatch.h"

#include <algorithm>

CCheckTreeBatch::~CCheckTreeBatch()
{
    // Items still waiting belong to no view yet.
    for (const auto& [parent, items] : m_staged)
        for (HTREEITEM item : items) delete item;
}

void CCheckTreeBatch::Close()
{
    if (--m_depth == 0) Attach();
}

void CCheckTreeBatch::Stage(HTREEITEM parent, HTREEITEM item)
{
    auto [slot, added] = m_slot.try_emplace(parent, m_staged.size());
    if (added) m_staged.emplace_back(parent, std::vector<HTREEITEM>{});
    m_staged[slot->second].second.push_back(item);
    m_parent.emplace(item, parent);
}

HTREEITEM CCheckTreeBatch::StagedParent(HTREEITEM item) const
{
    if (m_parent.empty()) return nullptr;
    const auto it = m_parent.find(item);
    return it == m_parent.end() ? nullptr : it->second;
}

HTREEITEM CCheckTreeBatch::FirstStaged(HTREEITEM parent) const
{
    const auto it = m_slot.find(parent);
    return it == m_slot.end() ? nullptr : m_staged[it->second].second.front();
}

std::optional<bool> CCheckTreeBatch::Expansion(HTREEITEM item) const
{
    const auto it = m_expansion.find(item);
    if (it == m_expansion.end()) return std::nullopt;
    return it->second;
}

std::optional<int> CCheckTreeBatch::StateImage(HTREEITEM item) const
{
    if (m_state.empty()) return std::nullopt;
    const auto it = m_state.find(item);
    if (it == m_state.end()) return std::nullopt;
    return it->second;
}

void CCheckTreeBatch::Forget()
{
    m_expansion.clear();
    m_state.clear();
}

// New items are reached by row, not by searching for them.
void CCheckTreeBatch::Attach()
{
    if (m_staged.empty() && m_expansion.empty() && m_state.empty()) return;
    const auto staged = std::move(m_staged);
    m_staged.clear();
    m_slot.clear();
    m_parent.clear();
    auto expansion = std::move(m_expansion);
    m_expansion.clear();
    const auto states = std::move(m_state);
    m_state.clear();

    CCheckTreeCtrl& tree = m_tree;
    QAbstractItemModel* model = tree.model();
    std::vector<QModelIndex> roots;
    for (const auto& [parent, items] : staged) {
        const QList<QTreeWidgetItem*> list(items.begin(), items.end());
        if (parent)
            parent->addChildren(list);
        else
            tree.addTopLevelItems(list);
        const QModelIndex parentIndex = parent ? tree.indexFromItem(parent) : QModelIndex();
        const int first = model->rowCount(parentIndex) - static_cast<int>(items.size());
        for (int k = 0; k < static_cast<int>(items.size()); ++k)
            roots.push_back(model->index(first + k, 0, parentIndex));
    }

    std::vector<QModelIndex> opened;
    Expand(roots, std::move(expansion), opened);

    for (const auto& [item, index] : states)
        if (item->data(0, CCheckTreeCtrl::StateImageRole).toInt() != index) tree.WriteStateImage(item, index);

    // The width of the rows that now show.
    for (const QModelIndex& index : opened) tree.NoteExpanded(index);
    std::size_t next = 0;
    for (const auto& [parent, items] : staged) {
        int depth = tree.rootIsDecorated() ? 1 : 0;
        bool shown = true;
        for (QModelIndex up = roots[next].parent(); up.isValid() && shown; up = up.parent()) {
            shown = tree.isExpanded(up);
            ++depth;
        }
        for (std::size_t k = 0; k < items.size(); ++k, ++next) {
            if (!shown) continue;
            tree.NoteRowWidth(items[k], depth);
            if (tree.isExpanded(roots[next])) tree.NoteShownBelow(roots[next], depth);
        }
    }
}

// Items attached before the batch first, the higher ones first; then the new
// items' expansions in pre-order. opened gets the items this opened before.
void CCheckTreeBatch::Expand(const std::vector<QModelIndex>& roots, std::unordered_map<HTREEITEM, bool> expansion,
                             std::vector<QModelIndex>& opened)
{
    CCheckTreeCtrl& tree = m_tree;
    std::vector<std::pair<QModelIndex, bool>> newExpansions;
    if (!expansion.empty()) {
        for (const QModelIndex& root : roots) {
            std::vector<QModelIndex> pending{root};
            while (!pending.empty()) {
                const QModelIndex index = pending.back();
                pending.pop_back();
                if (const auto it = expansion.find(tree.itemFromIndex(index)); it != expansion.end()) {
                    newExpansions.emplace_back(index, it->second);
                    expansion.erase(it);
                }
                for (int row = tree.model()->rowCount(index) - 1; row >= 0; --row)
                    pending.push_back(tree.model()->index(row, 0, index));
            }
        }
    }
    std::vector<std::pair<int, HTREEITEM>> byDepth;
    for (const auto& [item, expand] : expansion) {
        int depth = 0;
        for (HTREEITEM up = item->parent(); up; up = up->parent()) ++depth;
        byDepth.emplace_back(depth, item);
    }
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_attaching = true;  // the widths follow in Attach, without searching for parents
    for (const auto& [depth, item] : byDepth) {
        const QModelIndex index = tree.indexFromItem(item);
        const bool was = tree.isExpanded(index);
        tree.setExpanded(index, expansion.at(item));
        if (!was && tree.isExpanded(index)) opened.push_back(index);
    }
    for (const auto& [index, expand] : newExpansions) tree.setExpanded(index, expand);
    m_attaching = false;
}

// Batch building of the folder tree: staging items apart from the view and attaching them in one go.
#include "controls/CCheckTreeBatch.h"

#include <algorithm>

CCheckTreeBatch::~CCheckTreeBatch()
{
    // Items still waiting belong to no view yet.
    for (const auto& [parent, items] : m_staged)
        for (HTREEITEM item : items) delete item;
}

namespace {

// Below this many items a tree attaches at the end of every batch.
constexpr std::size_t kEagerItems = 4096;
// A larger one once the waiting items are this share of all.
constexpr std::size_t kShareOfTree = 8;

} // namespace

void CCheckTreeBatch::Close()
{
    // Settled while still open: the shown items' new looks go with the attach.
    if (m_depth == 1) SettleCounts();
    if (--m_depth > 0) return;
    if (AttachDue())
        Attach();
    else
        ShowLooks();
}

bool CCheckTreeBatch::AttachDue() const
{
    // The rows a layout may take: items deeper than the view opens take none.
    const std::size_t items = m_tree.m_shallowItems;
    return m_stagedCount == 0 || items < kEagerItems || m_stagedCount * kShareOfTree >= items ||
           std::chrono::steady_clock::now() - m_lastAttach >= m_attachInterval;
}

void CCheckTreeBatch::ShowLooks()
{
    const auto states = std::move(m_state);
    m_state.clear();
    for (const auto& [item, index] : states)
        if (item->data(0, CCheckTreeCtrl::StateImageRole).toInt() != index) m_tree.WriteStateImage(item, index);
}

void CCheckTreeBatch::Stage(HTREEITEM parent, HTREEITEM item)
{
    auto [slot, added] = m_slot.try_emplace(parent, m_staged.size());
    if (added) m_staged.emplace_back(parent, std::vector<HTREEITEM>{});
    std::vector<HTREEITEM>& items = m_staged[slot->second].second;
    m_parent.try_emplace(item, parent, items.size());
    items.push_back(item);
    ++m_stagedCount;
}

HTREEITEM CCheckTreeBatch::StagedParent(HTREEITEM item) const
{
    if (m_parent.empty()) return nullptr;
    const auto it = m_parent.find(item);
    return it == m_parent.end() ? nullptr : it->second.first;
}

std::optional<HTREEITEM> CCheckTreeBatch::StagedSibling(HTREEITEM item, int step) const
{
    const auto it = m_parent.find(item);
    if (it == m_parent.end()) return std::nullopt;
    const auto [parent, at] = it->second;
    const std::vector<HTREEITEM>& items = m_staged[m_slot.at(parent)].second;
    if (step > 0) return at + 1 < items.size() ? items[at + 1] : nullptr;
    if (at > 0) return items[at - 1];
    const int attached = parent ? parent->childCount() : m_tree.topLevelItemCount();
    if (attached == 0) return nullptr;
    return parent ? parent->child(attached - 1) : m_tree.topLevelItem(attached - 1);
}

// ---- Ancestor counts ------------------------------------------------------------

std::size_t CCheckTreeBatch::CountsSlot(HTREEITEM item)
{
    if (const auto it = m_countsSlot.find(item); it != m_countsSlot.end()) return it->second;
    // The items up to the first ancestor that has counts already; these
    // follow it, the higher ones first.
    std::vector<HTREEITEM> chain;
    std::size_t parentSlot = kNoSlot;
    for (HTREEITEM up = item; up != nullptr; up = m_tree.ParentOf(up)) {
        if (const auto it = m_countsSlot.find(up); it != m_countsSlot.end()) {
            parentSlot = it->second;
            break;
        }
        chain.push_back(up);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        m_counts.push_back({*it, parentSlot});
        parentSlot = m_counts.size() - 1;
        m_countsSlot.emplace(*it, parentSlot);
    }
    return parentSlot;
}

void CCheckTreeBatch::AddCounts(HTREEITEM item, int descendants, int checked)
{
    Counts& counts = m_counts[CountsSlot(item)];
    counts.descendants += descendants;
    counts.checked += checked;
}

// The records of m_counts' items once every count has reached them: from
// the deepest up, each item takes what waits for it and what came from
// below, and hands it on with its own change of state to its parent. The
// same as taking each change up the ancestors at once: the counts add up,
// and each state follows from the final counts alone.
std::vector<CHECKTREEDATA> CCheckTreeBatch::Settled() const
{
    std::vector<CHECKTREEDATA> nodes;
    nodes.reserve(m_counts.size());
    for (const Counts& counts : m_counts) {
        const CHECKTREEDATA* node = m_tree.GetNode(counts.item);
        nodes.push_back(node != nullptr ? *node : CHECKTREEDATA{});
    }
    std::vector<std::pair<int, int>> due;
    due.reserve(m_counts.size());
    for (const Counts& counts : m_counts) due.emplace_back(counts.descendants, counts.checked);
    for (std::size_t k = m_counts.size(); k-- > 0;) {
        const auto [descendants, checked] = due[k];
        const int delta = CCheckTreeCtrl::AncestorStep(nodes[k], descendants, checked);
        if (const std::size_t up = m_counts[k].parentSlot; up != kNoSlot) {
            due[up].first += descendants;
            due[up].second += delta;
        }
    }
    return nodes;
}

void CCheckTreeBatch::SettleCounts()
{
    if (m_counts.empty()) return;
    const std::vector<CHECKTREEDATA> settled = Settled();
    const auto counts = std::move(m_counts);
    m_counts.clear();
    m_countsSlot.clear();
    for (std::size_t k = counts.size(); k-- > 0;) {
        CHECKTREEDATA* node = m_tree.GetNode(counts[k].item);
        if (node == nullptr) continue;
        node->descendantCount = settled[k].descendantCount;
        node->checkedCount = settled[k].checkedCount;
        node->checked = settled[k].checked;
        ++m_tree.m_ancestorUpdates;
        m_tree.SetStateImage(counts[k].item, m_tree.IndexOf(*node));
    }
}

std::optional<CHECKTREEDATA> CCheckTreeBatch::SettledNode(HTREEITEM item) const
{
    const auto it = m_countsSlot.find(item);
    if (it == m_countsSlot.end()) return std::nullopt;
    return Settled()[it->second];
}

std::unordered_map<HTREEITEM, CHECKTREEDATA> CCheckTreeBatch::SettledNodes() const
{
    std::unordered_map<HTREEITEM, CHECKTREEDATA> nodes;
    if (m_counts.empty()) return nodes;
    std::vector<CHECKTREEDATA> settled = Settled();
    nodes.reserve(settled.size());
    for (std::size_t k = 0; k < settled.size(); ++k) nodes.emplace(m_counts[k].item, std::move(settled[k]));
    return nodes;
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
    m_counts.clear();
    m_countsSlot.clear();
}

// New items are reached by row, not by searching for them.
void CCheckTreeBatch::Attach()
{
    if (m_staged.empty() && m_expansion.empty() && m_state.empty()) return;
    const bool insert = !m_staged.empty();
    const auto staged = std::move(m_staged);
    m_staged.clear();
    m_stagedCount = 0;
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
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
            roots.push_back(model->index(first + k, 0, parentIndex));
            tree.m_nodes.at(items[k])->row = first + k;
        }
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
    if (insert) m_lastAttach = std::chrono::steady_clock::now();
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

// Batch building of the folder tree: the items a batch stages, their parents, expansions and looks, and the attach step.
#pragma once

#include "controls/CCheckTreeCtrl.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// While a batch is open new items are built apart from the view and appended
// below their parents in one go when the outermost batch ends, so the view
// lays itself out and tells screen readers once per batch, not once per item.
// Their ancestors' counts wait here too and are taken once per batch: every
// new item would otherwise walk all its ancestors, and a deep path all of
// its own new levels, again and again. Nothing here is read by the view
// between batches; the const members never change the tree.
class CCheckTreeBatch {
public:
    explicit CCheckTreeBatch(CCheckTreeCtrl& tree) : m_tree(tree) {}
    ~CCheckTreeBatch();
    CCheckTreeBatch(const CCheckTreeBatch&) = delete;
    CCheckTreeBatch& operator=(const CCheckTreeBatch&) = delete;

    // Batches nest; the end of the outermost settles the counts and shows the
    // new looks. It attaches what waits when an attach is due (AttachDue).
    void Open() { ++m_depth; }
    void Close();
    bool IsOpen() const { return m_depth > 0; }
    // True while Attach gives the view its expansions.
    bool IsAttaching() const { return m_attaching; }

    // item waits to be appended below parent (an attached item, null for the root level).
    void Stage(HTREEITEM parent, HTREEITEM item);
    // An item went below one that waits: it is attached with it.
    void StageBelow() { ++m_stagedCount; }
    // The parent of a waiting item; null for any other.
    HTREEITEM StagedParent(HTREEITEM item) const;
    bool HasStaged(HTREEITEM parent) const { return m_slot.count(parent) != 0; }
    // The first item waiting below parent, or null.
    HTREEITEM FirstStaged(HTREEITEM parent) const;
    // For a waiting item, its neighbour step places on among the items
    // waiting with it (null past either end; before the first, the last
    // attached child of the parent); nullopt for an item that does not wait.
    std::optional<HTREEITEM> StagedSibling(HTREEITEM item, int step) const;

    // item has descendants more items and checked more checked ones below
    // it: it and its ancestors take them when the counts are settled.
    void AddCounts(HTREEITEM item, int descendants, int checked);
    // The ancestors take the waiting counts, the deepest first, each once.
    void SettleCounts();
    // The record of item as it reads once the waiting counts are settled;
    // nullopt when no count waits for it.
    std::optional<CHECKTREEDATA> SettledNode(HTREEITEM item) const;
    // The same for every item a count waits for.
    std::unordered_map<HTREEITEM, CHECKTREEDATA> SettledNodes() const;

    // The expansion the view is to take once the item is attached.
    std::optional<bool> Expansion(HTREEITEM item) const;
    void SetExpansion(HTREEITEM item, bool expanded) { m_expansion[item] = expanded; }
    // The check look an attached item is to take at the end of the batch.
    std::optional<int> StateImage(HTREEITEM item) const;
    void SetStateImage(HTREEITEM item, int index) { m_state[item] = index; }

    // Appends the waiting items below their parents, one insertion per
    // parent; then the view takes the expansions and looks asked for
    // meanwhile.
    void Attach();
    // Whether the end of a batch attaches what waits. Every attach makes the
    // view lay out all its rows again, so in a large tree the items wait
    // until they are a share of the rows it may show (the tree grows by a
    // factor between two attaches, and laying it out costs time linear in
    // it all told), or until the interval has passed since the last attach.
    // A small tree attaches at once. The items waiting count those below
    // the waiting ones: the attach takes them all.
    bool AttachDue() const;
    void SetAttachInterval(std::chrono::steady_clock::duration interval) { m_attachInterval = interval; }
    std::size_t StagedCount() const { return m_stagedCount; }
    // Drops the expansions, looks and counts of a tree that empties itself.
    void Forget();

private:
    // Counts waiting for an item, after those of its parent (at parentSlot).
    struct Counts {
        HTREEITEM item;
        std::size_t parentSlot;  // kNoSlot for a root item
        int descendants = 0;
        int checked = 0;
    };
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    std::size_t CountsSlot(HTREEITEM item);
    std::vector<CHECKTREEDATA> Settled() const;

    // The looks of attached items asked for while the batch was open.
    void ShowLooks();
    void Expand(const std::vector<QModelIndex>& roots, std::unordered_map<HTREEITEM, bool> expansion,
                std::vector<QModelIndex>& opened);

    CCheckTreeCtrl& m_tree;
    int m_depth = 0;
    bool m_attaching = false;
    // Parents in the order they first got a waiting item, each with its items.
    std::vector<std::pair<HTREEITEM, std::vector<HTREEITEM>>> m_staged;
    std::unordered_map<HTREEITEM, std::size_t> m_slot;  // parent to its place in m_staged
    std::unordered_map<HTREEITEM, std::pair<HTREEITEM, std::size_t>> m_parent;  // waiting item to its parent and place
    // Every item after its parent, so one pass from the back carries the counts up.
    std::vector<Counts> m_counts;
    std::unordered_map<HTREEITEM, std::size_t> m_countsSlot;
    std::unordered_map<HTREEITEM, bool> m_expansion;
    std::unordered_map<HTREEITEM, int> m_state;
    std::size_t m_stagedCount = 0;
    std::chrono::steady_clock::time_point m_lastAttach{};
    std::chrono::steady_clock::duration m_attachInterval = std::chrono::seconds(1);
};

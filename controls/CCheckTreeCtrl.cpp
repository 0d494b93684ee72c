// The folder tree: construction, set-up, node records, insertion and check propagation.
#include "controls/CCheckTreeCtrl.h"

#include "controls/CCheckTreeBatch.h"
#include "controls/CCheckTreeItem.h"
#include "controls/FocusFrame.h"
#include "platform/qt/QtText.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int kRepaintHoldMs = 100;  // repaint interval while workers stream changes

} // namespace

// Insertions and check changes are not repainted one by one: a scan makes
// thousands, and the tree shows them together a few times a second. Not for
// a tree that is a window of its own, whose repaint Qt drops after a hold.
void CCheckTreeCtrl::HoldRepaints()
{
    if (m_repaintTimer->isActive() || isWindow()) return;
    setUpdatesEnabled(false);
    m_repaintTimer->start();
}

// Row size and, for anything that paints items outside drawRow, the painting.
class CCheckTreeCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CCheckTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        m_tree->PaintItem(painter, m_tree->itemFromIndex(index), option.rect);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return m_tree->ItemSizeHint(m_tree->itemFromIndex(index));
    }

    // The tree handles its check boxes itself; the view's own check toggling stays off.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }

private:
    CCheckTreeCtrl* m_tree;
};

CCheckTreeCtrl::CCheckTreeCtrl(QWidget* parent)
    : QTreeWidget(parent), m_batch(std::make_unique<CCheckTreeBatch>(*this))
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDragEnabled(false);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The column spans the widest visible label, at least the viewport; the
    // tree keeps that width itself, as measuring every label on each layout
    // makes building a large tree quadratic.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    setItemDelegate(new Delegate(this));
    setAccessibleName(QStringLiteral("Folder tree"));
    // An empty tree stays plain.
    m_focusFrame = new controls::FocusFrame(this, controls::FocusFrame::Empty::Plain);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_batch->IsAttaching()) NoteExpanded(index);
    });
    connect(this, &QTreeView::collapsed, this, [this] { RecomputeContentWidth(); });
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(kRepaintHoldMs);
    connect(m_repaintTimer, &QTimer::timeout, this, [this] {
        setUpdatesEnabled(true);
        viewport()->update();  // the frame's own repaint leaves the viewport out
    });
    UpdateLabelFont();
    LoadColors();
}

CCheckTreeCtrl::~CCheckTreeCtrl()
{
    m_deleting = true;
    m_spreads.clear();
    m_batch.reset();
    m_nodes.clear();
}

CCheckTreeCtrl::InsertBatch::InsertBatch(CCheckTreeCtrl& tree) : m_tree(tree)
{
    m_tree.m_batch->Open();
}

CCheckTreeCtrl::InsertBatch::~InsertBatch()
{
    m_tree.m_batch->Close();
}

// ---- Items ---------------------------------------------------------------------

QVariant CCheckTreeItem::data(int column, int role) const
{
    if (column != 0) return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole: return ui::ToLine(name);
    case Qt::CheckStateRole: {
        const int look = stateImage & 3;
        return look == CCheckTreeCtrl::kStateChecked ? Qt::Checked
               : look == CCheckTreeCtrl::kStateMixed ? Qt::PartiallyChecked
                                                     : Qt::Unchecked;
    }
    case CCheckTreeCtrl::ItemDataRole: return itemData;
    case CCheckTreeCtrl::ImageRole: return static_cast<int>(image);
    case CCheckTreeCtrl::SelectedImageRole: return static_cast<int>(selectedImage);
    case CCheckTreeCtrl::StateImageRole: return static_cast<int>(stateImage);
    case CCheckTreeCtrl::LabelWidthRole: return labelWidth;
    case CCheckTreeCtrl::NameRole: return name;
    default: return QTreeWidgetItem::data(column, role);
    }
}

void CCheckTreeItem::setData(int column, int role, const QVariant& value)
{
    if (column != 0) return QTreeWidgetItem::setData(column, role, value);
    switch (role) {
    case CCheckTreeCtrl::ItemDataRole: itemData = value.toULongLong(); break;
    case CCheckTreeCtrl::ImageRole: image = static_cast<std::uint16_t>(value.toInt()); break;
    case CCheckTreeCtrl::SelectedImageRole: selectedImage = static_cast<std::uint16_t>(value.toInt()); break;
    case CCheckTreeCtrl::StateImageRole: stateImage = static_cast<std::uint8_t>(value.toInt()); break;
    case CCheckTreeCtrl::LabelWidthRole: labelWidth = value.toInt(); break;
    default: return QTreeWidgetItem::setData(column, role, value);
    }
    // The view's own notice asks the item for its columns, which it keeps none of.
    if (auto* tree = static_cast<CCheckTreeCtrl*>(treeWidget())) tree->ItemChanged(this);
}

// Not while the model is quiet (a spread): finding the item's row walks its
// siblings, and the view repaints whole after it.
void CCheckTreeCtrl::ItemChanged(HTREEITEM item)
{
    if (model()->signalsBlocked()) return;
    const QModelIndex index = indexFromItem(item);
    emit model()->dataChanged(index, index);
}

// ---- Set-up ------------------------------------------------------------------

void CCheckTreeCtrl::Setup(bool checkBoxes, bool tooltips)
{
    m_deleting = true;
    DoRemoveAllItems();
    QToolTip::hideText();
    m_tipToolCount = 0;
    m_stateImages = QPixmap();
    m_checkBoxes = checkBoxes;
    m_useTooltips = tooltips;
    m_propagateChecks = false;
    m_selectOnCheck = true;
    m_checkImageSize = 16;
    m_firstPaintPending = true;
    m_hotItem = nullptr;
    LoadColors();
    if (m_checkBoxes) MakeCheckImageList();
    m_deleting = false;
    doItemsLayout();
}

// ---- Node map ------------------------------------------------------------------

bool CCheckTreeCtrl::IsOwnItem(HTREEITEM item) const
{
    return item != nullptr && m_nodes.find(item) != m_nodes.end();
}

CHECKTREEDATA* CCheckTreeCtrl::GetNode(HTREEITEM item) const
{
    if (item == nullptr || m_deleting) return nullptr;
    const auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : it->second;
}

int CCheckTreeCtrl::StateImage(HTREEITEM item) const
{
    if (const std::optional<int> staged = m_batch->StateImage(item)) return *staged;
    return item->data(0, StateImageRole).toInt();
}

void CCheckTreeCtrl::SetStateImage(HTREEITEM item, int index)
{
    if (StateImage(item) == index) return;
    // In a batch a shown item's look changes once, at its end: an ancestor
    // turns unchecked and checked again with every folder put below it.
    if (m_batch->IsOpen() && IsAttached(item)) {
        m_batch->SetStateImage(item, index);
        return;
    }
    WriteStateImage(item, index);
}

// Screen readers read the box from the check-state role, which follows.
void CCheckTreeCtrl::WriteStateImage(HTREEITEM item, int index)
{
    item->setData(0, StateImageRole, index);
}

// ---- Insertion and checks ------------------------------------------------------

HTREEITEM CCheckTreeCtrl::AddItem(const QString& text, int image, int selectedImage,
                                  HTREEITEM parent, HTREEITEM insertAfter)
{
    const QString label = ui::ToLine(text);
    return OnUiThread([&] { return InsertNode(text, label, image, selectedImage, parent, insertAfter); });
}

HTREEITEM CCheckTreeCtrl::InsertNode(const QString& text, const QString& label, int image, int selectedImage,
                                     HTREEITEM parent, HTREEITEM insertAfter)
{
    QTreeWidgetItem* parentItem = nullptr;
    int level = 1;
    if (parent != nullptr && parent != TVI_ROOT) {
        const CHECKTREEDATA* parentNode = GetNode(parent);
        if (parentNode == nullptr || parentNode->level >= kMaxLevels) return nullptr;
        parentItem = parent;
        level = parentNode->level + 1;
    }
    FinishSpreads();  // the counts of the new item's ancestors are final
    HoldRepaints();
    if (!m_itemImages) image = selectedImage = kNoImage;

    // Anything but an append goes in at once, behind whatever waits for the parent.
    const bool append = insertAfter != TVI_FIRST &&
                        (insertAfter == TVI_LAST || !IsOwnItem(insertAfter) || ParentOf(insertAfter) != parentItem);
    const bool attachedParent = parentItem == nullptr || IsAttached(parentItem);
    const bool stage = append && attachedParent && m_batch->IsOpen();
    if (!stage && attachedParent) m_batch->Attach();

    auto* item = new CCheckTreeItem(text, image, selectedImage, QFontMetrics(m_labelFont).horizontalAdvance(label));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    CHECKTREEDATA& record = item->node;
    record.level = level;
    int index = (record.checked && m_checkBoxes) ? kStateChecked : kStateUnchecked;
    if (!record.enabled) index += kStateDisabled;
    SetStateImage(item, index);

    const int checked = record.checked;
    m_nodes.emplace(item, &record);
    m_heldBytes += ItemBytes(text);
    if (level <= kShownLevels) ++m_shallowItems;
    if (stage) {
        m_batch->Stage(parentItem, item);
    } else {
        if (!attachedParent) m_batch->StageBelow();
        const int count = parentItem ? parentItem->childCount() : topLevelItemCount();
        int row = count;
        if (insertAfter == TVI_FIRST)
            row = 0;
        else if (!append)
            row = RowOf(insertAfter) + 1;
        record.row = row;
        if (parentItem)
            parentItem->insertChild(row, item);  // apart from the view while its parent waits too
        else
            insertTopLevelItem(row, item);
        if (row < count) Renumber(parentItem, row + 1);
    }
    IndexChild(parentItem, item, append);
    if (IsAttached(item)) NoteContentWidth(item);

    if (m_propagateChecks && parentItem != nullptr) {
        m_batch->AddCounts(parentItem, 1, checked ? 1 : 0);
        if (!m_batch->IsOpen()) m_batch->SettleCounts();
    }
    return item;
}

// Keeps the first child with each text; only an insertion before it takes its place.
void CCheckTreeCtrl::IndexChild(HTREEITEM parent, HTREEITEM item, bool appended)
{
    auto [it, added] = m_childIndex.try_emplace(ChildKey{parent, NameOf(item)}, item);
    if (added || appended) return;
    if (RowOf(item) < RowOf(it->second)) it->second = item;
}

// The children from row on moved one place down: an insertion before the
// last child, which the scan never makes, pays for it.
void CCheckTreeCtrl::Renumber(HTREEITEM parent, int from)
{
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int row = from; row < count; ++row) m_nodes.at(parent ? parent->child(row) : topLevelItem(row))->row = row;
}

std::size_t CCheckTreeCtrl::ChildKeyHash::operator()(const ChildKey& key) const noexcept
{
    return qHash(key.text) ^ (std::hash<HTREEITEM>{}(key.parent) * 0x9E3779B97F4A7C15ull);
}


// The parent, also of an item that waits to be attached.
HTREEITEM CCheckTreeCtrl::ParentOf(HTREEITEM item) const
{
    if (HTREEITEM up = item->parent()) return up;
    return m_batch->StagedParent(item);
}

bool CCheckTreeCtrl::HasChildren(HTREEITEM item) const
{
    return item->childCount() > 0 || m_batch->HasStaged(item);
}

bool CCheckTreeCtrl::IsAttached(HTREEITEM item) const
{
    return item->treeWidget() == this;
}

// Inside a batch an item's record may still wait for counts from below;
// readers see it as it reads once they have come.
CHECKTREEDATA CCheckTreeCtrl::ReadNode(HTREEITEM item, const CHECKTREEDATA& node) const
{
    std::optional<CHECKTREEDATA> settled = m_batch->SettledNode(item);
    return settled ? std::move(*settled) : node;
}

int CCheckTreeCtrl::IndexOf(const CHECKTREEDATA& node) const
{
    int index;
    if (m_propagateChecks && node.descendantCount > 0) {
        if (node.checkedCount == 0)
            index = kStateUnchecked;
        else if (node.checkedCount == node.descendantCount - node.separatorCount)
            index = kStateChecked;
        else
            index = kStateMixed;
    } else {
        index = node.checked ? kStateChecked : kStateUnchecked;
    }
    if (!node.enabled) index += kStateDisabled;
    return index;
}

int CCheckTreeCtrl::CheckImageIndex(HTREEITEM item)
{
    return OnUiThread([&] {
        FinishSpreads();
        const CHECKTREEDATA* node = GetNode(item);
        return node != nullptr ? IndexOf(ReadNode(item, *node)) : 0;
    });
}

int CCheckTreeCtrl::IsItemChecked(HTREEITEM item)
{
    return OnUiThread([&] {
        FinishSpreads();
        const CHECKTREEDATA* node = m_checkBoxes ? GetNode(item) : nullptr;
        return node != nullptr ? CheckedOf(ReadNode(item, *node), m_propagateChecks) : 0;
    });
}

int CCheckTreeCtrl::CheckedOf(const CHECKTREEDATA& node, bool propagate)
{
    if (!propagate || node.descendantCount == 0) return node.checked ? 1 : 0;
    return (node.checkedCount > 0 && node.checkedCount == node.descendantCount - node.separatorCount) ? 1 : 0;
}

int CCheckTreeCtrl::CountChecked()
{
    return OnUiThread([&] {
        if (!m_checkBoxes || m_deleting) return 0;
        FinishSpreads();
        // Every node counts, attached or waiting in a batch.
        const std::unordered_map<HTREEITEM, CHECKTREEDATA> settled = m_batch->SettledNodes();
        int count = 0;
        for (const auto& [item, node] : m_nodes) {
            const auto it = settled.find(item);
            count += CheckedOf(it != settled.end() ? it->second : *node, m_propagateChecks);
        }
        return count;
    });
}

std::uint64_t CCheckTreeCtrl::AncestorUpdateCount() const
{
    return OnUiThread([&] { return m_ancestorUpdates; });
}

void CCheckTreeCtrl::ApplyCheck(HTREEITEM item, int check)
{
    OnUiThread([&] { DoApplyCheck(item, check); });
}

void CCheckTreeCtrl::DoApplyCheck(HTREEITEM item, int check)
{
    FinishSpreads();
    m_spreads.push_back({item, check != 0 ? 1 : 0, false, false, {}});
    FinishSpreads();
}

// A click or the space bar on item: its check turns over, after any change
// still waiting for it. The first step runs at once; more follow on the timer.
void CCheckTreeCtrl::QueueCheck(HTREEITEM item, bool hot)
{
    const CHECKTREEDATA* node = GetNode(item);
    int value = node->checked ? 0 : 1;
    for (auto it = m_spreads.rbegin(); it != m_spreads.rend(); ++it) {
        if (it->item == item) {
            value = it->value ? 0 : 1;
            break;
        }
    }
    m_spreads.push_back({item, value, hot, false, {}});
    m_spreadPace.RunNow();
}

void CCheckTreeCtrl::FinishSpreads()
{
    if (m_spreads.empty() || m_spreading) return;
    SpreadChecks(ui::HandOverBudget(ui::HandOverClock::duration::max()));
}

bool CCheckTreeCtrl::IsSpreading() const
{
    return OnUiThread([&] { return !m_spreads.empty(); });
}

std::uint64_t CCheckTreeCtrl::SpreadStepCount() const
{
    return OnUiThread([&] { return m_spreadSteps; });
}

bool CCheckTreeCtrl::SpreadChecks(const ui::HandOverBudget& time)
{
    return OnUiThread([&] {
        if (m_spreads.empty()) return true;
        if (m_spreading) return false;  // a reader called from within a step
        m_spreading = true;
        ++m_spreadSteps;
        HoldRepaints();
        constexpr int kNodesPerClockRead = 16;
        int sinceRead = 0;
        bool done = true;
        while (!m_spreads.empty()) {
            if (!m_spreads.front().started) {
                // Nothing of the spreads is held across the notice.
                if (const std::optional<CheckNotice> notice = StartCheck(m_spreads.front())) Notify(*notice);
                continue;
            }
            Spread& spread = m_spreads.front();
            // The items below change their looks without telling the model one
            // by one: each such notice makes it find the item's row among its
            // siblings, which for the items of a large folder, never looked up
            // before, is a walk of the folder each. The view repaints whole.
            const QSignalBlocker quiet(model());
            while (!spread.pending.empty()) {
                if (++sinceRead == kNodesPerClockRead) {
                    sinceRead = 0;
                    if (!time.Fits()) break;
                }
                HTREEITEM next = spread.pending.back();
                spread.pending.pop_back();
                NodeRule(next, spread.value);
                for (int i = next->childCount() - 1; i >= 0; --i) spread.pending.push_back(next->child(i));
            }
            if (!spread.pending.empty()) {
                done = false;
                break;
            }
            m_spreads.pop_front();
        }
        m_spreading = false;
        viewport()->update();
        return done;
    });
}

// The item's own value and look and its ancestors' counts; the items below
// are left to the steps. The walk below goes through disabled items (which
// keep theirs) to the items below them.
std::optional<CCheckTreeCtrl::CheckNotice> CCheckTreeCtrl::StartCheck(Spread& spread)
{
    spread.started = true;
    HTREEITEM item = spread.item;
    CHECKTREEDATA* node = m_checkBoxes ? GetNode(item) : nullptr;
    if (node == nullptr || !node->enabled || node->separator) return std::nullopt;
    if (HasChildren(item)) {
        // The counts below the item are taken first, and the walk below it
        // sees only attached children. A new leaf, as a scan checks it, needs neither.
        m_batch->SettleCounts();
        if (IsAttached(item)) m_batch->Attach();
    }
    HoldRepaints();
    const int old = node->checked;
    const int descendants = node->descendantCount;
    const int checkedBelow = node->checkedCount;
    node->checked = spread.value;
    SetStateImage(item, IndexOf(*node));
    if (m_propagateChecks && old != node->checked) {
        // Everything below that changes, plus the item itself.
        const int delta = node->checked ? descendants - checkedBelow + 1 : -(checkedBelow + 1);
        NodeRule(item, node->checked);
        for (int i = item->childCount() - 1; i >= 0; --i) spread.pending.push_back(item->child(i));
        if (HTREEITEM parent = ParentOf(item)) {
            m_batch->AddCounts(parent, 0, delta);
            if (!m_batch->IsOpen()) m_batch->SettleCounts();
        }
    }
    return CheckNotice{item, node->checked, spread.hot};
}

void CCheckTreeCtrl::Notify(const CheckNotice& notice)
{
    emit checkboxClicked(notice.item, notice.checked);
    if (!notice.hot) return;
    // A slot may have emptied the tree: the item is looked up again.
    const CHECKTREEDATA* node = GetNode(notice.item);
    if (node == nullptr) return;
    SetStateImage(notice.item, IndexOf(ReadNode(notice.item, *node)) + kStateHot);
    m_hotItem = notice.item;
}

void CCheckTreeCtrl::NodeRule(HTREEITEM item, int value)
{
    CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || !node->enabled) return;
    if (node->separator) {
        SetStateImage(item, 0);
        return;
    }
    node->checked = value;
    node->checkedCount = value ? std::max(0, node->descendantCount - node->separatorCount) : 0;
    SetStateImage(item, value ? kStateChecked : kStateUnchecked);
}

// An ancestor's record once descendants more items, delta more of them
// checked, are below it; returns the delta for its own parent, which counts
// the ancestor itself when it turned checked or unchecked.
int CCheckTreeCtrl::AncestorStep(CHECKTREEDATA& node, int descendants, int delta)
{
    node.descendantCount = std::max(0, node.descendantCount + descendants);
    node.checkedCount = std::max(0, node.checkedCount + delta);
    const int old = node.checked;
    node.checked = node.checkedCount == node.descendantCount - node.separatorCount ? 1 : 0;
    if (node.checked != old) delta += node.checked ? 1 : -1;
    return delta;
}

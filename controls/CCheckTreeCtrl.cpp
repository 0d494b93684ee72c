// The folder tree: node records, check propagation, input rules, label drawing and tips.
#include "controls/CCheckTreeCtrl.h"

#include "controls/PlainTip.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Gaps of the row layout, in pixels.
constexpr int kCellMargin = 1;   // before the check box
constexpr int kPartGap = 3;      // between check box, image and label
constexpr int kLabelPad = 2;     // label highlight beyond the text, each side
constexpr int kImageSize = 16;   // item images
constexpr int kTipTextMax = 78;  // characters of a tip
constexpr int kDefaultTipWidth = 200;  // widest tip of a tree without a parent, in pixels
constexpr int kRepaintHoldMs = 100;  // repaint interval while workers stream changes

// One slot of the check-box strip.
struct CheckSlot {
    int slot;
    Qt::CheckState state;
    bool enabled;
    bool hot;
};

// Slots 0, 4, 8, 12 and 16 stay empty; 9 to 11 are the hot look, 13 to 15 repeat 5 to 7.
constexpr std::array<CheckSlot, 12> kCheckSlots{{
    {1, Qt::Unchecked, true, false},
    {2, Qt::Checked, true, false},
    {3, Qt::PartiallyChecked, true, false},
    {5, Qt::Unchecked, false, false},
    {6, Qt::Checked, false, false},
    {7, Qt::PartiallyChecked, false, false},
    {9, Qt::Unchecked, true, true},
    {10, Qt::Checked, true, true},
    {11, Qt::PartiallyChecked, true, true},
    {13, Qt::Unchecked, false, false},
    {14, Qt::Checked, false, false},
    {15, Qt::PartiallyChecked, false, false},
}};

// The classic flat check box: a one-pixel frame, a check mark or, for mixed, a
// filled square; disabled boxes in the greyed colours. Hot looks like normal.
void DrawClassicBox(QPainter& p, const QRect& box, Qt::CheckState state, bool enabled,
                    const QPalette& palette)
{
    const QColor frame = enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                                 : palette.color(QPalette::Disabled, QPalette::Text);
    const QColor face = enabled ? palette.color(QPalette::Active, QPalette::Base)
                                : palette.color(QPalette::Active, QPalette::Window);
    const QColor mark = enabled ? palette.color(QPalette::Active, QPalette::Text)
                                : palette.color(QPalette::Disabled, QPalette::Text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(box, face);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    const QRectF inner = QRectF(box).adjusted(3, 3, -3, -3);
    if (state == Qt::Checked) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath tick;
        tick.moveTo(inner.left(), inner.center().y());
        tick.lineTo(inner.left() + inner.width() * 0.38, inner.bottom() - 0.5);
        tick.lineTo(inner.right(), inner.top() + 0.5);
        p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else if (state == Qt::PartiallyChecked) {
        p.fillRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), mark);
    }
    p.restore();
}

// True when nothing but the background was drawn into the given part of img.
bool IsBlank(const QImage& img, const QRect& part, QRgb background)
{
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (img.pixel(x, y) != background) return false;
    return true;
}

bool EqualsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Runs fn on the tree's own (user-interface) thread; a worker waits for it.
template <typename F>
auto CCheckTreeCtrl::OnUiThread(F&& fn) const
{
    return ui::Send(const_cast<CCheckTreeCtrl*>(this), std::forward<F>(fn));
}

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

CCheckTreeCtrl::CCheckTreeCtrl(QWidget* parent) : QTreeWidget(parent)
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
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_attaching) NoteExpanded(index);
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
    // Items still waiting belong to no view yet.
    for (const auto& [parent, items] : m_staged)
        for (HTREEITEM item : items) delete item;
    m_nodes.clear();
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

void CCheckTreeCtrl::SetImageList(const QList<QIcon>& images)
{
    m_imageList = images;
    viewport()->update();
}

QList<QIcon> CCheckTreeCtrl::FolderImages()
{
    static const std::array<const char*, kFolderImageCount> names{
        "tree-00-archive", "tree-01-calendar", "tree-02-drafts",  "tree-03-inbox",
        "tree-04-journal", "tree-05-notes",    "tree-06-outbox",  "tree-07-sent",
        "tree-08-tasks",   "tree-09-open",     "tree-10-folder",  "tree-11-contacts",
        "tree-12-account", "tree-13-mailbox",  "tree-14-junk",    "tree-15-search",
        "tree-16-deleted", "tree-17-rss",
    };
    QList<QIcon> icons;
    icons.reserve(kFolderImageCount);
    for (const char* name : names)
        icons.append(QIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(name))));
    return icons;
}

int CCheckTreeCtrl::FolderImageIndex(QStringView name)
{
    struct Row {
        const char16_t* name;
        int image;
    };
    static constexpr Row rows[] = {
        {u"Junk E-mail", kImageJunk},    {u"Inbox", kImageInbox},
        {u"Outbox", kImageOutbox},       {u"RSS Feeds", kImageRss},
        {u"Sent Items", kImageSent},     {u"Drafts", kImageDrafts},
        {u"Deleted Items", kImageDeleted}, {u"Large Mail", kImageSearch},
        {u"Unread Mail", kImageSearch},  {u"Categorized Mail", kImageSearch},
        {u"Search Folders", kImageSearch}, {u"Search", kImageSearch},
        {u"Calendar", kImageCalendar},   {u"Tasks", kImageTasks},
        {u"Journal", kImageJournal},     {u"Notes", kImageNotes},
        {u"Contacts", kImageContacts},   {u"Address Book", kImageContacts},
    };
    for (const Row& row : rows)
        if (EqualsAsciiNoCase(name, QStringView(row.name))) return row.image;
    return kImageFolder;
}

void CCheckTreeCtrl::LoadColors()
{
    const QPalette& p = palette();
    m_colorBackground = p.color(QPalette::Active, QPalette::Base);
    m_colorText = p.color(QPalette::Active, QPalette::Text);
    m_colorDisabled = p.color(QPalette::Disabled, QPalette::Text);
    m_colorHighlight = p.color(QPalette::Active, QPalette::Highlight);
    m_colorHighlightText = p.color(QPalette::Active, QPalette::HighlightedText);
    m_colorSeparator = p.color(QPalette::Disabled, QPalette::Text);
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
    return it == m_nodes.end() ? nullptr : it->second.get();
}

int CCheckTreeCtrl::StateImage(HTREEITEM item) const
{
    if (!m_stagedState.empty())
        if (const auto it = m_stagedState.find(item); it != m_stagedState.end()) return it->second;
    return item->data(0, StateImageRole).toInt();
}

void CCheckTreeCtrl::SetStateImage(HTREEITEM item, int index)
{
    if (StateImage(item) == index) return;
    // In a batch a shown item's look changes once, at its end: an ancestor
    // turns unchecked and checked again with every folder put below it.
    if (m_batchDepth > 0 && IsAttached(item)) {
        m_stagedState[item] = index;
        return;
    }
    WriteStateImage(item, index);
}

void CCheckTreeCtrl::WriteStateImage(HTREEITEM item, int index)
{
    item->setData(0, StateImageRole, index);
    // Screen readers read the box from the check-state role.
    const int look = index & 3;
    item->setData(0, Qt::CheckStateRole,
                  look == kStateChecked ? Qt::Checked
                  : look == kStateMixed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
}

// ---- Insertion and checks ------------------------------------------------------

HTREEITEM CCheckTreeCtrl::AddItem(const QString& text, int image, int selectedImage,
                                  HTREEITEM parent, HTREEITEM insertAfter)
{
    const QString label = ui::ToLine(text);
    return OnUiThread([&] { return InsertNode(label, image, selectedImage, parent, insertAfter); });
}

HTREEITEM CCheckTreeCtrl::InsertNode(const QString& text, int image, int selectedImage,
                                     HTREEITEM parent, HTREEITEM insertAfter)
{
    QTreeWidgetItem* parentItem = nullptr;
    if (parent != nullptr && parent != TVI_ROOT) {
        if (!IsOwnItem(parent)) return nullptr;
        parentItem = parent;
    }
    HoldRepaints();
    auto node = std::make_unique<CHECKTREEDATA>();
    if (!m_itemImages) image = selectedImage = kNoImage;

    // Anything but an append goes in at once, behind whatever waits for the parent.
    const bool append = insertAfter != TVI_FIRST &&
                        (insertAfter == TVI_LAST || !IsOwnItem(insertAfter) || ParentOf(insertAfter) != parentItem);
    const bool attachedParent = parentItem == nullptr || IsAttached(parentItem);
    const bool stage = append && attachedParent && m_batchDepth > 0;
    if (!stage && attachedParent) AttachStaged();

    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setText(0, text);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    item->setData(0, ItemDataRole, quint64{0});
    item->setData(0, LabelWidthRole, QFontMetrics(m_labelFont).horizontalAdvance(text));
    int index = (node->checked && m_checkBoxes) ? kStateChecked : kStateUnchecked;
    if (!node->enabled) index += kStateDisabled;
    SetStateImage(item, index);

    if (stage) {
        auto [slot, added] = m_stagedSlot.try_emplace(parentItem, m_staged.size());
        if (added) m_staged.emplace_back(parentItem, std::vector<HTREEITEM>{});
        m_staged[slot->second].second.push_back(item);
        m_stagedParent.emplace(item, parentItem);
    } else {
        const int count = parentItem ? parentItem->childCount() : topLevelItemCount();
        int row = count;
        if (insertAfter == TVI_FIRST)
            row = 0;
        else if (!append)
            row = (parentItem ? parentItem->indexOfChild(insertAfter) : indexOfTopLevelItem(insertAfter)) + 1;
        if (parentItem)
            parentItem->insertChild(row, item);  // apart from the view while its parent waits too
        else
            insertTopLevelItem(row, item);
    }
    const int checked = node->checked;
    m_nodes.emplace(item, std::move(node));
    IndexChild(parentItem, item, append);
    if (IsAttached(item)) NoteContentWidth(item);

    if (m_propagateChecks) {
        int delta = checked ? 1 : 0;
        for (HTREEITEM ancestor = parentItem; ancestor; ancestor = ParentOf(ancestor)) {
            if (CHECKTREEDATA* up = GetNode(ancestor))
                up->descendantCount = std::max(0, up->descendantCount + 1);
            delta = AncestorStep(ancestor, delta);
        }
    }
    return item;
}

// Keeps the first child with each text; only an insertion before it takes its place.
void CCheckTreeCtrl::IndexChild(HTREEITEM parent, HTREEITEM item, bool appended)
{
    auto [it, added] = m_childIndex.try_emplace(ChildKey{parent, item->text(0)}, item);
    if (added || appended) return;
    const auto row = [parent, this](HTREEITEM child) {
        return parent ? parent->indexOfChild(child) : indexOfTopLevelItem(child);
    };
    if (row(item) < row(it->second)) it->second = item;
}

std::size_t CCheckTreeCtrl::ChildKeyHash::operator()(const ChildKey& key) const noexcept
{
    return qHash(key.text) ^ (std::hash<HTREEITEM>{}(key.parent) * 0x9E3779B97F4A7C15ull);
}

HTREEITEM CCheckTreeCtrl::FindChildItem(const QString& text, HTREEITEM parent) const
{
    return OnUiThread([&]() -> HTREEITEM {
        if (parent == TVI_ROOT) parent = nullptr;
        if (parent != nullptr && !IsOwnItem(parent)) return nullptr;
        const auto it = m_childIndex.find(ChildKey{parent, text});
        return it == m_childIndex.end() ? nullptr : it->second;
    });
}

// The parent, also of an item that waits to be attached.
HTREEITEM CCheckTreeCtrl::ParentOf(HTREEITEM item) const
{
    if (HTREEITEM up = item->parent()) return up;
    if (m_stagedParent.empty()) return nullptr;
    const auto it = m_stagedParent.find(item);
    return it == m_stagedParent.end() ? nullptr : it->second;
}

bool CCheckTreeCtrl::HasChildren(HTREEITEM item) const
{
    return item->childCount() > 0 || m_stagedSlot.count(item) != 0;
}

bool CCheckTreeCtrl::IsAttached(HTREEITEM item) const
{
    return item->treeWidget() == this;
}

// Appends the waiting items below their parents, one insertion per parent;
// then the view takes the expansions and check looks asked for meanwhile,
// parents first. New items are reached by row, not by searching for them.
void CCheckTreeCtrl::AttachStaged()
{
    if (m_staged.empty() && m_stagedExpansion.empty() && m_stagedState.empty()) return;
    const auto staged = std::move(m_staged);
    m_staged.clear();
    m_stagedSlot.clear();
    m_stagedParent.clear();
    auto expansion = std::move(m_stagedExpansion);
    m_stagedExpansion.clear();
    const auto states = std::move(m_stagedState);
    m_stagedState.clear();

    std::vector<QModelIndex> roots;
    for (const auto& [parent, items] : staged) {
        const QList<QTreeWidgetItem*> list(items.begin(), items.end());
        if (parent)
            parent->addChildren(list);
        else
            addTopLevelItems(list);
        const QModelIndex parentIndex = parent ? indexFromItem(parent) : QModelIndex();
        const int first = model()->rowCount(parentIndex) - static_cast<int>(items.size());
        for (int k = 0; k < static_cast<int>(items.size()); ++k)
            roots.push_back(model()->index(first + k, 0, parentIndex));
    }

    // The new items' expansions, in pre-order.
    std::vector<std::pair<QModelIndex, bool>> newExpansions;
    if (!expansion.empty()) {
        for (const QModelIndex& root : roots) {
            std::vector<QModelIndex> pending{root};
            while (!pending.empty()) {
                const QModelIndex index = pending.back();
                pending.pop_back();
                if (const auto it = expansion.find(itemFromIndex(index)); it != expansion.end()) {
                    newExpansions.emplace_back(index, it->second);
                    expansion.erase(it);
                }
                for (int row = model()->rowCount(index) - 1; row >= 0; --row)
                    pending.push_back(model()->index(row, 0, index));
            }
        }
    }
    // Items attached before the batch come first, the higher ones first.
    std::vector<std::pair<int, HTREEITEM>> byDepth;
    for (const auto& [item, expand] : expansion) {
        int depth = 0;
        for (HTREEITEM up = item->parent(); up; up = up->parent()) ++depth;
        byDepth.emplace_back(depth, item);
    }
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QModelIndex> opened;
    m_attaching = true;  // the widths follow below, without searching for parents
    for (const auto& [depth, item] : byDepth) {
        const QModelIndex index = indexFromItem(item);
        const bool was = isExpanded(index);
        setExpanded(index, expansion.at(item));
        if (!was && isExpanded(index)) opened.push_back(index);
    }
    for (const auto& [index, expand] : newExpansions) setExpanded(index, expand);
    m_attaching = false;

    for (const auto& [item, index] : states)
        if (item->data(0, StateImageRole).toInt() != index) WriteStateImage(item, index);

    // The width of the rows that now show.
    for (const QModelIndex& index : opened) NoteExpanded(index);
    std::size_t next = 0;
    for (const auto& [parent, items] : staged) {
        int depth = rootIsDecorated() ? 1 : 0;
        bool shown = true;
        for (QModelIndex up = roots[next].parent(); up.isValid() && shown; up = up.parent()) {
            shown = isExpanded(up);
            ++depth;
        }
        for (std::size_t k = 0; k < items.size(); ++k, ++next) {
            if (!shown) continue;
            NoteRowWidth(items[k], depth);
            if (isExpanded(roots[next])) NoteShownBelow(roots[next], depth);
        }
    }
}

int CCheckTreeCtrl::CheckImageIndex(HTREEITEM item) const
{
    return OnUiThread([&] {
        const CHECKTREEDATA* node = GetNode(item);
        if (node == nullptr) return 0;
        int index;
        if (m_propagateChecks && node->descendantCount > 0) {
            if (node->checkedCount == 0)
                index = kStateUnchecked;
            else if (node->checkedCount == node->descendantCount - node->separatorCount)
                index = kStateChecked;
            else
                index = kStateMixed;
        } else {
            index = node->checked ? kStateChecked : kStateUnchecked;
        }
        if (!node->enabled) index += kStateDisabled;
        return index;
    });
}

int CCheckTreeCtrl::IsItemChecked(HTREEITEM item) const
{
    return OnUiThread([&] {
        const CHECKTREEDATA* node = m_checkBoxes ? GetNode(item) : nullptr;
        if (node == nullptr) return 0;
        if (!m_propagateChecks || node->descendantCount == 0) return node->checked ? 1 : 0;
        return (node->checkedCount > 0 &&
                node->checkedCount == node->descendantCount - node->separatorCount)
                   ? 1
                   : 0;
    });
}

int CCheckTreeCtrl::CountChecked() const
{
    return OnUiThread([&] {
        if (!m_checkBoxes) return 0;
        Attach();
        int count = 0;
        for (QTreeWidgetItemIterator it(const_cast<CCheckTreeCtrl*>(this)); *it; ++it)
            count += IsItemChecked(*it);
        return count;
    });
}

void CCheckTreeCtrl::ApplyCheck(HTREEITEM item, int check)
{
    OnUiThread([&] { DoApplyCheck(item, check); });
}

void CCheckTreeCtrl::DoApplyCheck(HTREEITEM item, int check)
{
    CHECKTREEDATA* node = m_checkBoxes ? GetNode(item) : nullptr;
    if (node == nullptr || !node->enabled || node->separator) return;
    // The walk below the item sees only attached children.
    if (IsAttached(item) && HasChildren(item)) AttachStaged();
    HoldRepaints();
    const int old = node->checked;
    const int descendants = node->descendantCount;
    const int checkedBelow = node->checkedCount;
    node->checked = check != 0 ? 1 : 0;
    SetStateImage(item, CheckImageIndex(item));
    if (m_propagateChecks && old != node->checked) {
        // Everything below that changes, plus the item itself.
        int delta = node->checked ? descendants - checkedBelow + 1 : -(checkedBelow + 1);
        SubtreeStep(item, node->checked);
        for (HTREEITEM ancestor = ParentOf(item); ancestor; ancestor = ParentOf(ancestor))
            delta = AncestorStep(ancestor, delta);
    }
    emit checkboxClicked(item, node->checked);
}

// Every item of the subtree takes the value; the walk goes through disabled
// items (which keep theirs) to the items below them. Iterative, so that a
// deep hierarchy cannot exhaust the stack.
void CCheckTreeCtrl::SubtreeStep(HTREEITEM item, int value)
{
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM next = pending.back();
        pending.pop_back();
        NodeRule(next, value);
        for (int i = next->childCount() - 1; i >= 0; --i) pending.push_back(next->child(i));
    }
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

int CCheckTreeCtrl::AncestorStep(HTREEITEM ancestor, int delta)
{
    CHECKTREEDATA* node = GetNode(ancestor);
    if (node == nullptr) return delta;
    node->checkedCount = std::max(0, node->checkedCount + delta);
    const int old = node->checked;
    node->checked =
        node->checkedCount == node->descendantCount - node->separatorCount ? 1 : 0;
    if (node->checked != old) delta += node->checked ? 1 : -1;
    SetStateImage(ancestor, CheckImageIndex(ancestor));
    return delta;
}

// ---- Text, data and walks ------------------------------------------------------

QString CCheckTreeCtrl::ItemText(HTREEITEM item) const
{
    return OnUiThread([&] { return IsOwnItem(item) ? item->text(0) : QString(); });
}

bool CCheckTreeCtrl::SetItemData(HTREEITEM item, quint64 data)
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return false;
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
    return OnUiThread([&] {
        if (topLevelItemCount() == 0) Attach();
        return topLevelItem(0);
    });
}

HTREEITEM CCheckTreeCtrl::GetChildItem(HTREEITEM item) const
{
    return OnUiThread([&]() -> HTREEITEM {
        Attach();
        if (item == nullptr || item == TVI_ROOT) return topLevelItem(0);
        return IsOwnItem(item) ? item->child(0) : nullptr;
    });
}

HTREEITEM CCheckTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    return OnUiThread([&]() -> HTREEITEM {
        if (!IsOwnItem(item)) return nullptr;
        Attach();
        // The model remembers each item's row, so this stays constant-time.
        const int next = indexFromItem(item).row() + 1;
        return item->parent() ? item->parent()->child(next) : topLevelItem(next);
    });
}

HTREEITEM CCheckTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    return OnUiThread([&]() -> HTREEITEM {
        if (!IsOwnItem(item)) return nullptr;
        Attach();
        const int prev = indexFromItem(item).row() - 1;
        if (prev < 0) return nullptr;
        return item->parent() ? item->parent()->child(prev) : topLevelItem(prev);
    });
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

unsigned CCheckTreeCtrl::GetItemState(HTREEITEM item, unsigned mask) const
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return 0u;
        Attach();
        unsigned state = (static_cast<unsigned>(StateImage(item)) & 0xFu) << 12;
        if (item->isSelected()) state |= TVIS_SELECTED;
        if (item == m_dropHilite) state |= TVIS_DROPHILITED;
        if (item->isExpanded()) state |= TVIS_EXPANDED;
        return state & mask;
    });
}

bool CCheckTreeCtrl::SetItemState(HTREEITEM item, unsigned state, unsigned mask)
{
    return OnUiThread([&] {
        if (!IsOwnItem(item)) return false;
        Attach();
        if (mask & TVIS_SELECTED) item->setSelected((state & TVIS_SELECTED) != 0);
        if (mask & TVIS_DROPHILITED) {
            if (state & TVIS_DROPHILITED)
                m_dropHilite = item;
            else if (m_dropHilite == item)
                m_dropHilite = nullptr;
            viewport()->update();
        }
        if (mask & TVIS_EXPANDED) item->setExpanded((state & TVIS_EXPANDED) != 0);
        if (mask & TVIS_STATEIMAGEMASK) SetStateImage(item, static_cast<int>((state >> 12) & 0xFu));
        return true;
    });
}

bool CCheckTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    return OnUiThread([&] {
        m_dropHilite = IsOwnItem(item) ? item : nullptr;
        viewport()->update();
        return true;
    });
}

// ---- Expansion -------------------------------------------------------------------

bool CCheckTreeCtrl::ChangeExpansion(HTREEITEM item, unsigned code)
{
    return OnUiThread([&] { return DoChangeExpansion(item, code); });
}

bool CCheckTreeCtrl::DoChangeExpansion(HTREEITEM item, unsigned code)
{
    if (!IsOwnItem(item)) return false;
    CHECKTREEDATA* node = GetNode(item);
    if (HasChildren(item) && node != nullptr && node->enabled) {
        const int old = node->expanded;
        if (code == TVE_COLLAPSE || code == TVE_COLLAPSERESET)
            node->expanded = 0;
        else if (code == TVE_EXPAND)
            node->expanded = 1;
        else if (code == TVE_TOGGLE)
            node->expanded = old ? 0 : 1;
        if (node->expanded != old) emit itemExpandedChanged(item, node->expanded);
    }
    // The view's own expansion; a collapse never deletes the children here.
    // In a batch the view takes it once the items are attached.
    if (m_batchDepth > 0 || !IsAttached(item)) {
        const auto staged = m_stagedExpansion.find(item);
        const bool now = staged != m_stagedExpansion.end() ? staged->second : item->isExpanded();
        switch (code & TVE_TOGGLE) {
        case TVE_COLLAPSE: m_stagedExpansion[item] = false; return true;
        case TVE_EXPAND: m_stagedExpansion[item] = true; return true;
        case TVE_TOGGLE: m_stagedExpansion[item] = !now; return true;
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
    AttachStaged();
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

void CCheckTreeCtrl::DoRemoveAllItems()
{
    AttachStaged();
    for (int i = 0; i < topLevelItemCount(); ++i) DoChangeExpansion(topLevelItem(i), TVE_COLLAPSE);
    DoChooseItem(topLevelItem(0));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    viewport()->update();
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    m_dropHilite = nullptr;
    clear();
    m_nodes.clear();
    m_childIndex.clear();
    m_stagedExpansion.clear();
    m_stagedState.clear();
    m_contentWidth = 0;
    ApplyColumnWidth();
    m_deleting = wasDeleting;
}

// ---- Selection ------------------------------------------------------------------------

void CCheckTreeCtrl::ChooseItem(HTREEITEM item)
{
    OnUiThread([&] { DoChooseItem(item); });
}

void CCheckTreeCtrl::DoChooseItem(HTREEITEM item)
{
    AttachStaged();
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
        m_dropHilite = hit;
        if (hit) hit->setSelected(true);
        viewport()->update();
        if (hit && flags == TVHT_ONITEMLABEL && m_hNotifyWnd) emit folderClicked(hit, flags);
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
        m_dropHilite = hit;
        if (hit) hit->setSelected(true);
        viewport()->update();
        emit folderRClicked(hit, flags);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// A left click reaches the check box: toggle it, select the item, leave the hot look.
void CCheckTreeCtrl::OnClick(const QPoint& pos)
{
    unsigned flags = 0;
    HTREEITEM item = HitTest(pos, &flags);
    const CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || node->separator) return;
    if ((flags & TVHT_ONITEMSTATEICON) && node->enabled && !m_checksReadOnly) {
        DoApplyCheck(item, node->checked ? 0 : 1);
        if (m_selectOnCheck) DoChooseItem(item);
        SetStateImage(item, CheckImageIndex(item) + kStateHot);
        m_hotItem = item;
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
        if (node != nullptr && !node->separator) DoApplyCheck(selected, node->checked ? 0 : 1);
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
        m_dropHilite = selected;
        selected->setSelected(true);
        viewport()->update();
        if (m_hNotifyWnd) emit folderClicked(selected, TVHT_ONITEMLABEL);
        return true;
    default:
        return false;
    }
}

// ---- Geometry and hit testing ----------------------------------------------------------

// The tree's font in normal weight, without italic, underline or strike-out.
void CCheckTreeCtrl::UpdateLabelFont()
{
    m_labelFont = font();
    m_labelFont.setWeight(QFont::Normal);
    m_labelFont.setItalic(false);
    m_labelFont.setUnderline(false);
    m_labelFont.setStrikeOut(false);
    const QFontMetrics metrics(m_labelFont);
    m_rowHeight = std::max({m_checkImageSize, kImageSize, metrics.height()}) + 4;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setData(0, LabelWidthRole, metrics.horizontalAdvance((*it)->text(0)));
    RecomputeContentWidth();
}

int CCheckTreeCtrl::LabelWidth(HTREEITEM item) const
{
    return item->data(0, LabelWidthRole).toInt();
}

// Widens the column when a visible item's content reaches beyond it.
void CCheckTreeCtrl::NoteContentWidth(HTREEITEM item)
{
    int depth = rootIsDecorated() ? 1 : 0;
    for (HTREEITEM up = item->parent(); up != nullptr; up = up->parent()) {
        if (!up->isExpanded()) return;
        ++depth;
    }
    NoteRowWidth(item, depth);
}

void CCheckTreeCtrl::NoteRowWidth(HTREEITEM item, int depth)
{
    const int right = depth * indentation() + ItemSizeHint(item).width();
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
    std::vector<std::pair<QModelIndex, int>> pending{{parent, depth}};
    while (!pending.empty()) {
        const auto [index, level] = pending.back();
        pending.pop_back();
        const int rows = model()->rowCount(index);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = model()->index(row, 0, index);
            NoteRowWidth(itemFromIndex(child), level + 1);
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
    NoteShownBelow(QModelIndex(), rootIsDecorated() ? 0 : -1);
    ApplyColumnWidth();
}

void CCheckTreeCtrl::ApplyColumnWidth()
{
    const int width = std::max(m_contentWidth, viewport()->width());
    if (header()->sectionSize(0) != width) header()->resizeSection(0, width);
}

QSize CCheckTreeCtrl::ItemSizeHint(HTREEITEM item) const
{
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
    if (!cell.isValid()) return layout;
    layout.cell = cell;
    layout.row = QRect(0, cell.top(), std::max(viewport()->width(), cell.right() + 1), cell.height());
    int x = cell.left() + kCellMargin;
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
    layout.label = QRect(x, cell.top() + 1, LabelWidth(item) + 2 * kLabelPad, cell.height() - 2);
    return layout;
}

HTREEITEM CCheckTreeCtrl::HitTest(const QPoint& pos, unsigned* flags) const
{
    unsigned hit = TVHT_NOWHERE;
    HTREEITEM item = itemAt(pos);
    if (item == nullptr && pos.y() >= 0) {
        // itemAt answers only inside the column; the row goes on to the right edge.
        HTREEITEM left = itemAt(QPoint(0, pos.y()));
        if (left != nullptr && pos.x() >= visualItemRect(left).right()) item = left;
    }
    if (item != nullptr) {
        const ItemLayout layout = LayoutOf(item);
        const int x = pos.x();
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
}

QRect CCheckTreeCtrl::NodeRect(HTREEITEM item, bool textOnly) const
{
    if (!IsOwnItem(item)) return {};
    const ItemLayout layout = LayoutOf(item);
    if (!textOnly) return layout.row;
    QRect label = layout.label;
    if (const CHECKTREEDATA* node = GetNode(item); node != nullptr && node->textRight > label.left())
        label.setRight(node->textRight + kLabelPad - 1);
    return label;
}

// ---- Drawing -------------------------------------------------------------------------------

bool CCheckTreeCtrl::BuildCheckStateImages(const QWidget* widget, const QStyle* theme,
                                           QPixmap& strip, int size, const QColor& background)
{
    if (size <= 0) return false;
    const qreal dpr = widget != nullptr ? widget->devicePixelRatioF() : 1.0;
    const QPalette palette = widget != nullptr ? widget->palette() : QApplication::palette();
    QPixmap pixmap(QSize(kStateImageCount * size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);

    const auto draw = [&](bool themed) {
        pixmap.fill(background);
        QPainter painter(&pixmap);
        for (const CheckSlot& slot : kCheckSlots) {
            const QRect box(slot.slot * size + 1, 1, size - 2, size - 2);
            if (!themed) {
                DrawClassicBox(painter, box, slot.state, slot.enabled, palette);
                continue;
            }
            QStyleOptionButton option;
            option.rect = box;
            option.palette = palette;
            option.palette.setCurrentColorGroup(slot.enabled ? QPalette::Active : QPalette::Disabled);
            option.state = slot.state == Qt::Checked           ? QStyle::State_On
                           : slot.state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                : QStyle::State_Off;
            if (slot.enabled) option.state |= QStyle::State_Enabled | QStyle::State_Active;
            // Hover where the style draws one, else its highlighted outline.
            if (slot.hot)
                option.state |= QStyle::State_MouseOver | QStyle::State_HasFocus |
                                QStyle::State_KeyboardFocusChange;
            theme->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
        }
    };

    bool themed = theme != nullptr;
    if (themed) {
        draw(true);
        // A style that draws no check box gets the classic look.
        const QImage image = pixmap.toImage();
        const QRect slot1 = QRect(QPoint(size, 0), QSize(size, size) * dpr)
                                .translated(static_cast<int>(size * (dpr - 1)), 0);
        themed = !IsBlank(image, slot1.intersected(image.rect()), background.rgba());
    }
    if (!themed) draw(false);
    strip = pixmap;
    return true;
}

void CCheckTreeCtrl::MakeCheckImageList()
{
    BuildCheckStateImages(this, style(), m_stateImages, m_checkImageSize, m_colorBackground);
}

void CCheckTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The tree paints its rows itself: background, the view's branches, then the item.
    HTREEITEM item = itemFromIndex(index);
    const QRect row(0, option.rect.top(), std::max(viewport()->width(), option.rect.right() + 1),
                    option.rect.height());
    painter->fillRect(row, m_colorBackground);
    if (item == nullptr) return;
    const QRect cell = visualItemRect(item);
    const int start = header()->sectionViewportPosition(0);
    if (cell.left() > start)
        drawBranches(painter, QRect(start, row.top(), cell.left() - start, row.height()), index);
    PaintItem(painter, item, row);
}

void CCheckTreeCtrl::PaintItem(QPainter* painter, HTREEITEM item, const QRect& row) const
{
    if (item == nullptr || row.height() < 1 || row.width() < 1) return;
    const ItemLayout layout = LayoutOf(item);
    if (layout.cell.isNull()) return;
    CHECKTREEDATA* node = GetNode(item);
    const bool selected = item == currentItem();
    const bool highlighted = selected || item == m_dropHilite;
    painter->save();

    if (!layout.state.isNull() && !m_stateImages.isNull()) {
        const int slot = StateImage(item);
        if (slot > 0 && slot < kStateImageCount) {
            const qreal dpr = m_stateImages.devicePixelRatio();
            const QRectF source(slot * m_checkImageSize * dpr, 0, m_checkImageSize * dpr,
                                m_checkImageSize * dpr);
            painter->drawPixmap(QRectF(layout.state), m_stateImages, source);
        }
    }
    if (!layout.icon.isNull()) {
        const int image = item->data(0, selected ? SelectedImageRole : ImageRole).toInt();
        if (image >= 0 && image < m_imageList.size()) m_imageList[image].paint(painter, layout.icon);
    }

    // The label: the rest of the row in the background colour, the highlight
    // behind the text only.
    const QColor labelBack = highlighted ? m_colorHighlight : m_colorBackground;
    const QColor textColor = (node != nullptr && !node->enabled) ? m_colorDisabled
                             : highlighted                          ? m_colorHighlightText
                             : (node != nullptr && node->separator) ? m_colorSeparator
                                                                    : m_colorText;
    QRect label = layout.label;
    label.setRight(layout.row.right());
    if (node != nullptr && node->separator) {
        painter->fillRect(label, selected ? m_colorHighlight : m_colorBackground);
        const int y = label.top() + label.height() / 2;
        painter->setPen(QPen(textColor, 1));
        painter->drawLine(label.left() - 2, y, label.right() - 1, y);
        node->textRight = label.right() - 1;
        painter->restore();
        return;
    }
    painter->fillRect(label, m_colorBackground);
    const QString text = item->text(0);
    if (node != nullptr && !text.isEmpty()) {
        painter->setFont(m_labelFont);
        painter->fillRect(layout.label, labelBack);
        painter->setPen(textColor);
        const QRect textRect = layout.label.adjusted(kLabelPad, 0, -kLabelPad, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        node->textRight = textRect.right() + 1;
        if (selected && hasFocus()) {
            // Where the keys act: a dotted frame in the text colour, visible on the highlight.
            painter->setPen(QPen(textColor, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(layout.label.adjusted(0, 0, -1, -1));
        }
    }
    painter->restore();
}

void CCheckTreeCtrl::paintEvent(QPaintEvent* event)
{
    AttachStaged();
    if (m_firstPaintPending && topLevelItemCount() > 0) {
        if (m_useTooltips) RebuildTipTools();
        if (m_imageList.isEmpty()) m_itemImages = false;
        m_firstPaintPending = false;
    }
    QTreeWidget::paintEvent(event);
    if (hasFocus() && currentItem() == nullptr && topLevelItemCount() > 0) {
        // Focused with no item to mark: the frame goes round the whole view
        // (an empty tree stays plain).
        QPainter painter(viewport());
        painter.setPen(QPen(m_colorText, 1, Qt::DotLine));
        painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

void CCheckTreeCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void CCheckTreeCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void CCheckTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    ApplyColumnWidth();
    m_firstPaintPending = true;
}

void CCheckTreeCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // The rows follow new colours at once; the check boxes keep theirs until the next Setup.
    if (event->type() == QEvent::FontChange) UpdateLabelFont();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        LoadColors();
        viewport()->update();
    }
}

// ---- Tooltips ---------------------------------------------------------------------------------

// One tool per fully visible row, as the tips are looked up by row.
void CCheckTreeCtrl::RebuildTipTools()
{
    m_tipToolCount = 0;
    HTREEITEM first = itemAt(QPoint(0, 0));
    m_tipRowHeight = first != nullptr ? visualItemRect(first).height() : m_rowHeight;
    if (m_tipRowHeight > 0) m_tipToolCount = viewport()->height() / m_tipRowHeight;
    emit initTooltip();
}

int CCheckTreeCtrl::DefaultTipWidth() const
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr) return kDefaultTipWidth;
    const int threeQuarters = width() * 3 / 4;
    return threeQuarters >= kDefaultTipWidth ? threeQuarters : parent->width() / 2;
}

QString CCheckTreeCtrl::WrapTipText(const QString& text, const QFont& font, int maxWidth)
{
    // The tip window draws a margin and a frame around its text: keep them
    // inside the width too.
    const QStyle* style = QApplication::style();
    const int frame = 1 + style->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, nullptr);
    const int lineWidth = std::max(1, maxWidth - 2 * frame - 4);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines.join(u'\n');
}

QString CCheckTreeCtrl::ProvideTipText(const QPoint& pos)
{
    if (m_tipRowHeight <= 0 || pos.y() < 0 || pos.y() / m_tipRowHeight >= m_tipToolCount)
        return {};
    unsigned flags = 0;
    HTREEITEM item = HitTest(pos, &flags);
    const CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || node->separator) return {};
    if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0) return {};
    if (node->textRight <= viewport()->width() - 3) return {};  // the label shows whole
    bool suppress = false;
    emit displayTooltip(item, &suppress);
    if (suppress) return {};
    return item->text(0).left(kTipTextMax);
}

bool CCheckTreeCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = m_useTooltips ? ProvideTipText(help->pos()) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), controls::PlainTip(WrapTipText(tip, QToolTip::font(), DefaultTipWidth())),
                               viewport());
        }
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

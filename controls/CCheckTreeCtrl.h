// The folder tree: a tree with tri-state check boxes, check propagation and its own label drawing (parts in CCheckTreeCtrl*.cpp).
#pragma once

#include "platform/qt/HandOver.h"
#include "platform/qt/PacedSteps.h"
#include "platform/qt/UiThread.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// Handle of one tree item, as the frame and the workers pass it around. Only
// compared and handed back to the tree: every operation below checks that
// the handle belongs to this tree before it touches the item.
using HTREEITEM = QTreeWidgetItem*;

class CCheckTreeBatch;
namespace controls {
class FocusFrame;
}

// Node record kept by the tree for each item.
struct CHECKTREEDATA {
    CHECKTREEDATA() = default;
    CHECKTREEDATA(const CHECKTREEDATA&) = default;
    CHECKTREEDATA& operator=(const CHECKTREEDATA&) = default;
    virtual ~CHECKTREEDATA() = default;

    int checked = 0;          // the item's own check value (0 or 1)
    int enabled = 1;          // disabled: not checkable, selectable or expandable by the user
    int separator = 0;        // a separator line: no check box, no text
    int expanded = 0;         // the tree's own record of expansion (ChangeExpansion, double click)
    int descendantCount = 0;  // items below, all levels
    int checkedCount = 0;     // checked items below, all levels
    int separatorCount = 0;   // separators below
    int textRight = 0;        // right edge of the label as last drawn (viewport coordinates)
    int level = 1;            // 1 for a root item, one more for each item above
    int row = 0;              // place among the parent's attached children, kept as they come,
                              // so that no one searches the siblings for it
};

class CCheckTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    // Positions for AddItem: parent at the top level, insert first or last.
    static inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0xFFFF});
    static inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0xFFFE});
    static inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0xFFFD});

    // ChangeExpansion codes.
    static constexpr unsigned TVE_COLLAPSE = 0x0001;
    static constexpr unsigned TVE_EXPAND = 0x0002;
    static constexpr unsigned TVE_TOGGLE = 0x0003;
    static constexpr unsigned TVE_COLLAPSERESET = 0x8000;

    // HitTest flags.
    static constexpr unsigned TVHT_NOWHERE = 0x0001;
    static constexpr unsigned TVHT_ONITEMICON = 0x0002;
    static constexpr unsigned TVHT_ONITEMLABEL = 0x0004;
    static constexpr unsigned TVHT_ONITEMINDENT = 0x0008;
    static constexpr unsigned TVHT_ONITEMBUTTON = 0x0010;
    static constexpr unsigned TVHT_ONITEMRIGHT = 0x0020;
    static constexpr unsigned TVHT_ONITEMSTATEICON = 0x0040;

    // Item state bits (GetItemState, SetItemState).
    static constexpr unsigned TVIS_SELECTED = 0x0002;
    static constexpr unsigned TVIS_DROPHILITED = 0x0008;
    static constexpr unsigned TVIS_EXPANDED = 0x0020;
    static constexpr unsigned TVIS_STATEIMAGEMASK = 0xF000;

    // State-image indices: 1 unchecked, 2 checked, 3 mixed; +4 disabled, +8 hot; 0 no box.
    static constexpr int kStateUnchecked = 1;
    static constexpr int kStateChecked = 2;
    static constexpr int kStateMixed = 3;
    static constexpr int kStateDisabled = 4;
    static constexpr int kStateHot = 8;
    static constexpr int kStateImageCount = 17;

    // Image index that shows no item image (AddItem with item images off).
    static constexpr int kNoImage = 0xfffe;

    // Items nest at most this deep (a root item is level 1). The view lays
    // out an expanded branch by recursing once per level: tens of thousands
    // of levels exhaust the stack. An entry path gives at most 512 levels.
    static constexpr int kMaxLevels = 1024;
    // ChangeExpansion opens items in the view above this level; deeper ones
    // take the expanded flag but stay closed in the view until the user opens
    // them. Every layout of the view walks from each open item up to the
    // root, so a deep open chain costs its depth squared at each of a
    // build's layouts.
    static constexpr int kShownLevels = 16;
    // What an item holds beside its text, at most (see ItemBytes).
    static constexpr std::uint64_t kItemBytes = 512;

    // The folder images, in the order of FolderImages().
    enum FolderImage {
        kImageArchive = 0,
        kImageCalendar = 1,
        kImageDrafts = 2,
        kImageInbox = 3,
        kImageJournal = 4,
        kImageNotes = 5,
        kImageOutbox = 6,
        kImageSent = 7,
        kImageTasks = 8,
        kImageOpenFolder = 9,
        kImageFolder = 10,
        kImageContacts = 11,
        kImageAccount = 12,
        kImageMailbox = 13,
        kImageJunk = 14,
        kImageSearch = 15,
        kImageDeleted = 16,
        kImageRss = 17,
        kFolderImageCount = 18
    };

    // Roles of the tree's own per-item values, all on column 0.
    enum Role {
        ItemDataRole = Qt::UserRole,  // quint64: SetItemData / GetItemData
        ImageRole,                    // int: index into the image list
        SelectedImageRole,            // int: image shown while the item is selected
        StateImageRole,               // int: state-image index (check box look)
        LabelWidthRole,               // int: width of the label text in the label font
        NameRole                      // QString: the whole text, which lookups and paths use;
                                      // the display role holds it cut to one line (ui::ToLine)
    };

    explicit CCheckTreeCtrl(QWidget* parent = nullptr);
    ~CCheckTreeCtrl() override;

    // ---- Set-up (user-interface thread) ------------------------------------

    // Empties the tree and starts over with check boxes and tooltips on or
    // off; propagation goes off, select-on-check on, check-box size 16.
    void Setup(bool checkBoxes, bool tooltips);
    void EnableCheckPropagation(bool on) { m_propagateChecks = on; }
    void EnableItemImages(bool on) { m_itemImages = on; }
    void SetChecksReadOnly(bool on) { m_checksReadOnly = on; }
    void SetSelectOnCheck(bool on) { m_selectOnCheck = on; }
    bool IsCheckPropagationEnabled() const { return m_propagateChecks; }
    bool AreItemImagesEnabled() const { return m_itemImages; }
    bool AreChecksReadOnly() const { return m_checksReadOnly; }

    // Receiver of folderClicked: folderClicked is emitted only while a notify
    // target is set (the frame sets itself; the tree keeps a guarded pointer).
    void SetNotifyWnd(QObject* target) { m_hNotifyWnd = target; }
    QObject* GetNotifyWnd() const { return m_hNotifyWnd; }

    // The item images (image indices of AddItem index this list); an empty
    // list turns item images off at the next paint.
    void SetImageList(const QList<QIcon>& images);
    const QList<QIcon>& GetImageList() const { return m_imageList; }

    // The 18 folder images of the "Folder List" pane, indexed by FolderImage.
    static QList<QIcon> FolderImages();

    // Image index for a folder node by its name, compared whole and ignoring
    // the case of A to Z only: "Inbox" 3, "Sent Items" 7 ..., other names 10.
    static int FolderImageIndex(QStringView name);

    // ---- Operations the workers call (any thread) ---------------------------
    // Each runs on the user-interface thread; a worker waits for it.

    // Adds an item below parent (TVI_ROOT or an item of this tree) after
    // insertAfter (TVI_FIRST, TVI_LAST or a child of parent); returns the new
    // item, or null when parent is not an item of this tree or already lies
    // kMaxLevels deep. The item keeps
    // the whole text (ItemText, FindChildItem); only its label is cut to one
    // line (ui::ToLine).
    HTREEITEM AddItem(const QString& text, int image, int selectedImage,
                      HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);

    // Sets the item's check value (0 or 1) and propagates it; emits
    // checkboxClicked. Nothing for a null, foreign, disabled or separator item.
    // Done whole before it returns, after any check still spreading.
    void ApplyCheck(HTREEITEM item, int check);

    // A check from the mouse or the space bar takes the item and its
    // ancestors at once, and spreads to the items below in steps, each
    // within the window's budget, with the window's own events between
    // them. The readers (IsItemChecked, CheckImageIndex, CountChecked,
    // GetItemState) and the program's own changes take any spread still
    // going to its end first; a scan's hand-over goes on with it instead.
    // Takes the spreads on within time; true when none is left.
    bool SpreadChecks(const ui::HandOverBudget& time);
    bool IsSpreading() const;
    // Steps taken by spreads so far (tests count them).
    std::uint64_t SpreadStepCount() const;
    // The time one step of a spread may take (tests make it small).
    void SetSpreadBudget(ui::HandOverClock::duration budget) { m_spreadPace.SetBudget(budget); }

    // Expands (TVE_EXPAND), collapses (TVE_COLLAPSE) or toggles (TVE_TOGGLE)
    // an item and keeps its expanded flag; returns false for no valid item.
    // An expand at kShownLevels or deeper sets the flag alone.
    bool ChangeExpansion(HTREEITEM item, unsigned code);

    // The item's whole text; empty for a null or foreign item.
    QString ItemText(HTREEITEM item) const;

    // The first child of parent (an item of this tree; TVI_ROOT or null for
    // the root items) whose whole text equals text exactly, or null. Constant time.
    HTREEITEM FindChildItem(const QString& text, HTREEITEM parent) const;

    // Groups many insertions, checks and expansions on the user-interface
    // thread: new items are built apart and attached below their parents in
    // one go when the outermost batch ends, so the view lays itself out and
    // tells screen readers once per batch rather than once per item; their
    // ancestors take the new counts once per batch too, not once per item
    // (a path of D new levels costs D ancestor updates, not D squared).
    // Meanwhile the readers answer as they will after it, from what the
    // batch holds and without changing anything; only the geometry of the
    // rows (NodeRect, HitTest) waits for the attach. Batches nest. Open one
    // within a single hand-over to the user-interface thread. In a large
    // tree the new items may wait past the batch's end, until an attach is
    // due (AttachDue); any operation on the view's rows attaches them first.
    class InsertBatch {
    public:
        explicit InsertBatch(CCheckTreeCtrl& tree);
        ~InsertBatch();
        InsertBatch(const InsertBatch&) = delete;
        InsertBatch& operator=(const InsertBatch&) = delete;

    private:
        CCheckTreeCtrl& m_tree;
    };

    // Whether the end of the next batch attaches the items waiting: every
    // attach lays the whole view out again, so in a large tree they wait
    // until they are a share of it or a second has passed.
    bool AttachDue() const;
    // Items waiting for an attach, and attaching them now.
    std::size_t WaitingItems() const;
    void AttachWaiting();
    // The longest items wait in a large tree (tests make it long).
    void SetAttachInterval(std::chrono::steady_clock::duration interval);

    // Empties the tree (all items and node records).
    void RemoveAllItems();

    // What the tree holds for an item of this text, all told (the item,
    // its record and lookups, its row and expansion in the view), and for
    // every item now: the build of a huge tree is kept within a bound.
    static std::uint64_t ItemBytes(const QString& text)
    {
        return kItemBytes + static_cast<std::uint64_t>(text.size()) * sizeof(char16_t);
    }
    std::uint64_t HeldBytes() const;

    // Makes room for count more items in the node records and the label
    // index at once: grown item by item, their ever larger rehashes fall
    // inside single insertions and hold the window still.
    void ReserveItems(std::size_t count);

    // The entry index that a folder node stands for; 0 until set.
    bool SetItemData(HTREEITEM item, quint64 data);
    quint64 GetItemData(HTREEITEM item) const;

    // Walks: null when there is no such item (or the handle is foreign).
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;  // TVI_ROOT or null: the first root item
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetDropHilightItem() const;
    bool ItemHasChildren(HTREEITEM item) const;
    int GetCount() const;

    // Selects an item as the tree does on input (not on a disabled item).
    void ChooseItem(HTREEITEM item);
    // Makes an item the drop-highlighted one (drawn as selected); null clears it.
    bool SelectDropTarget(HTREEITEM item);
    // TVIS_SELECTED, TVIS_DROPHILITED, TVIS_EXPANDED and the state-image bits.
    // This and the three check readers below take any spread still going to
    // its end first (see SpreadChecks), so they are not const.
    unsigned GetItemState(HTREEITEM item, unsigned mask);
    bool SetItemState(HTREEITEM item, unsigned state, unsigned mask);

    // 1 when the item shows checked (see the counts), else 0.
    int IsItemChecked(HTREEITEM item);
    // The state-image index the item's counts give (never with the hot bit).
    int CheckImageIndex(HTREEITEM item);
    // Number of items of the whole tree that IsItemChecked; 0 without check boxes.
    int CountChecked();
    // Ancestor count updates made so far: one per ancestor that takes the
    // counts of a change below it (tests count the work).
    std::uint64_t AncestorUpdateCount() const;
    // Expands an item and every item below it that has children.
    void ExpandSubtree(HTREEITEM item);

    // ---- User-interface thread only ------------------------------------------

    // The item under a viewport point and the TVHT_ flags of the hit.
    HTREEITEM HitTest(const QPoint& pos, unsigned* flags = nullptr) const;
    // The item's whole row, or with textOnly its label (ending at textRight).
    QRect NodeRect(HTREEITEM item, bool textOnly) const;
    // The node record of an item; null for none, and while the tree empties itself.
    const CHECKTREEDATA* FindNode(HTREEITEM item) const { return GetNode(item); }
    // Widest a tip may be: 200 for a tree without a parent, else three
    // quarters of the tree's width, or half the parent's when that is below 200.
    int DefaultTipWidth() const;
    // The check-box strip: slot n is the look of state-image index n.
    const QPixmap& CheckImages() const { return m_stateImages; }

    // Draws the 17 check-box slots of side size on background; with theme the
    // style's own check boxes, without (or when the style draws none) the
    // classic flat look. False for a size below 1.
    static bool BuildCheckStateImages(const QWidget* widget, const QStyle* theme, QPixmap& strip,
                                      int size, const QColor& background);

signals:
    // A click on an item's label (flags exactly TVHT_ONITEMLABEL), after the
    // item was selected and drop-highlighted, or Return or Enter on the selected
    // item; only while a notify target is set.
    void folderClicked(HTREEITEM item, unsigned hitFlags);
    // A right-button press in a non-empty tree; item null on empty space.
    void folderRClicked(HTREEITEM item, unsigned hitFlags);
    // End of every ApplyCheck that acted, also when the value did not change.
    void checkboxClicked(HTREEITEM item, int checked);
    // ChangeExpansion or a double click changed the item's expanded flag.
    void itemExpandedChanged(HTREEITEM item, int expanded);
    // Before a tip is shown for item; setting *suppress to true keeps it hidden.
    void displayTooltip(HTREEITEM item, bool* suppress);
    // The tooltip's row tools were rebuilt (after set-up and after a resize).
    void initTooltip();
    // The selection moved to newItem (once per move; never for a disabled item).
    void selectionNotified(HTREEITEM newItem, HTREEITEM oldItem);

protected:
    // Node record lookup: null for a null or foreign item and while deleting.
    CHECKTREEDATA* GetNode(HTREEITEM item) const;

    // Tip text for the point (viewport coordinates); empty for no tip.
    virtual QString ProvideTipText(const QPoint& pos);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Delegate;
    friend class CCheckTreeBatch;
    friend class CCheckTreeItem;

    // Gaps of the row layout, in pixels.
    static constexpr int kCellMargin = 1;  // before the check box
    static constexpr int kPartGap = 3;     // between check box, image and label
    static constexpr int kLabelPad = 2;    // label highlight beyond the text, each side
    static constexpr int kImageSize = 16;  // item images

    // Geometry of an item's row, shared by drawing and hit testing.
    struct ItemLayout {
        QRect row;    // the whole row
        QRect cell;   // right of the indentation
        QRect state;  // check box (empty without check boxes)
        QRect icon;   // item image (empty without one)
        QRect label;  // text with its padding
    };

    template <typename F>
    auto OnUiThread(F&& fn) const;
    HTREEITEM FirstChildOf(HTREEITEM parent) const;
    HTREEITEM SiblingOf(HTREEITEM item, int step) const;
    static int CheckedOf(const CHECKTREEDATA& node, bool propagate);
    int IndexOf(const CHECKTREEDATA& node) const;
    CHECKTREEDATA ReadNode(HTREEITEM item, const CHECKTREEDATA& node) const;
    void HoldRepaints();
    bool IsOwnItem(HTREEITEM item) const;
    HTREEITEM ParentOf(HTREEITEM item) const;
    bool HasChildren(HTREEITEM item) const;
    bool IsAttached(HTREEITEM item) const;
    void IndexChild(HTREEITEM parent, HTREEITEM item, bool appended);
    int RowOf(HTREEITEM item) const { return m_nodes.at(item)->row; }
    void Renumber(HTREEITEM parent, int from);
    HTREEITEM InsertNode(const QString& text, const QString& label, int image, int selectedImage,
                         HTREEITEM parent, HTREEITEM insertAfter);
    static QString NameOf(HTREEITEM item) { return item->data(0, NameRole).toString(); }
    static int AncestorStep(CHECKTREEDATA& node, int descendants, int delta);
    // A check change: the item's own and its ancestors' at its start, the
    // items below it (pending) in steps.
    struct Spread {
        HTREEITEM item;
        int value;
        bool hot;  // a click's: the item keeps the hot look
        bool started = false;
        std::vector<HTREEITEM> pending;
    };
    // What a started check tells: checkboxClicked, then the hot look.
    struct CheckNotice {
        HTREEITEM item;
        int checked;
        bool hot;
    };
    // Starts a spread; the notice to give when it acted. Emits nothing, so
    // the caller may hold the spread.
    std::optional<CheckNotice> StartCheck(Spread& spread);
    // Gives the notice. Its slots may change the spreads, or empty the tree.
    void Notify(const CheckNotice& notice);
    void QueueCheck(HTREEITEM item, bool hot);
    // Takes every spread still going to its end: the readers that call it
    // answer for the tree after the spreads, and so change it.
    void FinishSpreads();
    void NodeRule(HTREEITEM item, int value);
    void SetStateImage(HTREEITEM item, int index);
    void WriteStateImage(HTREEITEM item, int index);
    // The view repaints an attached item whose values changed.
    void ItemChanged(HTREEITEM item);
    int StateImage(HTREEITEM item) const;
    // openDeep: the view opens an item deeper than kShownLevels too (input).
    bool DoChangeExpansion(HTREEITEM item, unsigned code, bool openDeep = true);
    void DoChooseItem(HTREEITEM item);
    void DoApplyCheck(HTREEITEM item, int check);
    void DoExpandSubtree(HTREEITEM item);
    void DoRemoveAllItems();
    bool HandleSelChanged(HTREEITEM newItem, HTREEITEM oldItem);
    void OnClick(const QPoint& pos);
    void MarkHit(HTREEITEM item);
    void NotifyFolderClick(HTREEITEM item);
    bool HandleControlKey(QKeyEvent* event);
    void LoadColors();
    void MakeCheckImageList();
    void RebuildTipTools();
    ItemLayout LayoutOf(HTREEITEM item) const;
    void PaintItem(QPainter* painter, HTREEITEM item, const QRect& row) const;
    QSize ItemSizeHint(HTREEITEM item) const;
    void UpdateLabelFont();
    int LabelWidth(HTREEITEM item) const;
    void NoteContentWidth(HTREEITEM item);
    void NoteRowWidth(HTREEITEM item, int depth);
    void NoteShownBelow(const QModelIndex& parent, int depth);
    void NoteExpanded(const QModelIndex& index);
    void RecomputeContentWidth();
    void ApplyColumnWidth();

    // Node map: item to record. Touched on the user-interface thread only
    // (workers come in through ui::Send), so it needs no lock.
    // The records live in the items (CCheckTreeItem).
    std::unordered_map<HTREEITEM, CHECKTREEDATA*> m_nodes;
    std::uint64_t m_heldBytes = 0;    // ItemBytes of every item
    std::size_t m_shallowItems = 0;   // items no deeper than kShownLevels

    // Children by label: (parent, text) to the first child with that text;
    // the parent is null for the root items.
    struct ChildKey {
        HTREEITEM parent;
        QString text;
        bool operator==(const ChildKey&) const = default;
    };
    struct ChildKeyHash {
        std::size_t operator()(const ChildKey& key) const noexcept;
    };
    std::unordered_map<ChildKey, HTREEITEM, ChildKeyHash> m_childIndex;

    // Items built apart while a batch is open, their ancestors' counts, and their attach step.
    std::unique_ptr<CCheckTreeBatch> m_batch;
    std::uint64_t m_ancestorUpdates = 0;

    // Check changes still spreading, in the order they came, and their next step.
    std::deque<Spread> m_spreads;
    ui::PacedSteps m_spreadPace{ui::kHandOverBudget, [this](const ui::HandOverBudget& b) { return SpreadChecks(b); }};
    std::uint64_t m_spreadSteps = 0;
    bool m_spreading = false;

    bool m_checkBoxes = false;
    bool m_propagateChecks = false;
    bool m_checksReadOnly = false;
    bool m_selectOnCheck = true;
    bool m_itemImages = true;
    bool m_useTooltips = false;
    int m_checkImageSize = 16;
    bool m_deleting = false;
    QPointer<QObject> m_hNotifyWnd;

    HTREEITEM m_lastSelection = nullptr;  // compared only, never dereferenced
    HTREEITEM m_hotItem = nullptr;        // compared only, never dereferenced
    HTREEITEM m_dropHilite = nullptr;
    bool m_inDoubleClick = false;
    bool m_revertingSelection = false;

    QColor m_colorBackground;
    QColor m_colorText;
    QColor m_colorDisabled;
    QColor m_colorHighlight;
    QColor m_colorHighlightText;
    QColor m_colorSeparator;

    // Label font and its measures, kept so that layouts never measure text again.
    QFont m_labelFont;
    int m_rowHeight = 0;
    int m_contentWidth = 0;  // widest visible row content, indentation included

    QPixmap m_stateImages;
    QList<QIcon> m_imageList;
    controls::FocusFrame* m_focusFrame = nullptr;  // owned through QObject parent
    QTimer* m_repaintTimer = nullptr;  // ends a hold of repaints while workers stream changes
    int m_tipToolCount = 0;
    int m_tipRowHeight = 0;
    bool m_firstPaintPending = true;
};

// Runs fn on the tree's own (user-interface) thread; a worker waits for it.
// A const caller's fn sees the tree const.
template <typename F>
auto CCheckTreeCtrl::OnUiThread(F&& fn) const
{
    return ui::Send(this, std::forward<F>(fn));
}

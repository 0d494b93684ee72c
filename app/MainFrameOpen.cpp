// The Open command and the scan worker: the archive's entries into the folder tree.
#include "app/CCorvaneFileSettingDlg.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CTessalyApp.h"
#include "app/WorkerFaults.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/Text.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"
#include "reader/CToken.h"

#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kSelectValidPath[] = "Please select valid file path to start process.";
constexpr char16_t kSelectedForScanning[] = u" File is selected for scanning....";
constexpr char16_t kProcessStarts[] = u"Lumeris process starts.  ";
constexpr char16_t kClickOnFolder[] = u"Click on folder to see emails.";
constexpr char16_t kScanCompletedLog[] =
    u"Scanning process completed for selected file, click on folder to see email items.";
constexpr char kScanCompletedBox[] =
    "Scanning process completed for selected olm file, click on folder to see email items.";

// Before the first attach, what attaching an item and laying a row out take
// on a slow machine: the first step's attach is foreseen too.
constexpr auto kAttachPerItemAtFirst = std::chrono::microseconds(4);
constexpr auto kLayoutPerRowAtFirst = std::chrono::microseconds(1);

bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

} // namespace

void CMainFrame::OnFileOpen()
{
    if (RefuseWhileBusy()) return;
    {
        CCorvaneFileSettingDlg dialog(this);
        if (dialog.DoModal() != QDialog::Accepted) return;
    }
    const std::u16string path = theApp().m_strOlmPath;
    if (!platform::PathExists(path)) {
        ShowMessage(kSelectValidPath);
        return;
    }
    theApp().SetBusy(1);

    if (m_pFileViewer != nullptr) m_pFileViewer->ResetContents();
    if (m_pLogList != nullptr) m_pLogList->DeleteAllItems();
    if (m_pFolderTree != nullptr) m_pFolderTree->RemoveAllItems();
    if (m_pGrid != nullptr) {
        m_pGrid->RemoveAll();
        m_pGrid->viewport()->update();
    }
    DeleteFolderContents(GetTempFolder());

    OnShowOutputTab(CTabWnd::kLogWindowTab);
    OnSetCaptionText(path);
    OnAppendLogLine(path + kSelectedForScanning);
    OnAppendLogLine(kProcessStarts + LogTimeStamp());

    FreeRowLocators();
    m_itemReader.m_scanner.m_entries.clear();
    m_strArchivePath = path;
    ShowProgress(true);
    m_wndStatusBar->m_wndProgress->setValue(0);

    theApp().StartWorker([this] { ScanArchiveThreadProc(); });
}

int CMainFrame::ScanArchiveThreadProc()
{
    try {
        const std::u16string path = theApp().m_strOlmPath;  // read once, here
        COlmArchiveScanner& scanner = m_itemReader.m_scanner;
        scanner.m_hNotifyWnd = this;
        m_itemReader.SetOpenFlag(1);
        if (!scanner.Scan(path)) {
            theApp().SetBusy(0);
            ShowProgress(false);
            return 0;
        }

        AddArchiveNode(path);
        AddEntryFolders();
        ui::Send(this, [this] {
            if (m_pFolderTree != nullptr) m_pFolderTree->viewport()->update();
        });

        ShowProgress(false);
        theApp().SetBusy(0);
        OnSetCaptionText(kClickOnFolder);
        OnAppendLogLine(kScanCompletedLog);
        ShowMessage(kScanCompletedBox);
        return 1;
    } catch (...) {
        // A worker's exception would end the program: the scan ends as failed.
        theApp().SetBusy(0);
        ShowProgress(false);
        return 0;
    }
}

HTREEITEM CMainFrame::AddArchiveNode(const std::u16string& path)
{
    return ui::Send(this, [&]() -> HTREEITEM {
        if (m_pFolderTree == nullptr) return nullptr;
        return m_pFolderTree->AddItem(ui::ToQString(path), CCheckTreeCtrl::kImageArchive,
                                      CCheckTreeCtrl::kImageArchive, CCheckTreeCtrl::TVI_ROOT,
                                      CCheckTreeCtrl::TVI_LAST);
    });
}

bool CMainFrame::IsFolderEntryName(std::u16string_view name)
{
    if (Contains(name, u".rels")) return false;
    return !Contains(name, u".xml") && !Contains(name, u"com.microsoft.__Attachments");
}

// An entry path on its way into the folder tree: the tokens still to come
// and the node the next one goes below.
struct CMainFrame::FolderPath {
    FolderPath(const std::u16string& name, std::uint64_t entry) : tokens(name), index(entry)
    {
        tokens.SetDelimiter(u"/");
    }
    CToken tokens;
    std::uint64_t index;
    std::optional<HTREEITEM> parent;  // none yet: the archive node, looked up at the start
};

void CMainFrame::AddEntryFolders(ui::HandOverClock::duration budget, std::uint64_t fixedTreeBytes)
{
    using Clock = ui::HandOverClock;
    // Only this worker changes the entry list while the busy flag is set.
    const std::vector<OlmArchiveEntry>& entries = m_itemReader.m_scanner.m_entries;
    // The tree may hold what the folder entries' names weigh, by a factor,
    // beyond a fixed allowance. It makes room at once for a node per part of
    // their paths, as many as it may hold at most: grown as they come, its
    // tables would copy themselves whole within single steps.
    std::size_t folderEntries = 0;
    std::uint64_t nameBytes = 0;
    std::uint64_t parts = 0;
    for (const OlmArchiveEntry& entry : entries) {
        if (!IsFolderEntryName(entry.name)) continue;
        ++folderEntries;
        nameBytes += entry.name.size() * sizeof(char16_t);
        parts += static_cast<std::uint64_t>(std::count(entry.name.begin(), entry.name.end(), u'/')) + 1;
    }
    const std::uint64_t allowed = fixedTreeBytes + nameBytes * kTreeBytesPerNameByte / 10;
    std::size_t toReserve = static_cast<std::size_t>(std::min(parts, allowed / CCheckTreeCtrl::kItemBytes));
    std::size_t done = 0;               // folder entries whose whole path is in
    bool full = false;                  // the next node would pass what the tree may hold
    std::optional<FolderPath> current;  // the first waiting entry's path, begun in an earlier step
    bool finishing = false;             // the last step: what waits for an attach goes into the view
    // Attaching the waiting items to the view and laying the tree out come
    // at a step's end when an attach is due: their cost is foreseen from the
    // last attach (before the first, from what they cost on a slow machine),
    // the attach by the items waiting, the layout by the items in the tree.
    Clock::duration attachPerItem = kAttachPerItemAtFirst;
    Clock::duration layoutPerRow = kLayoutPerRowAtFirst;
    const auto take = [&](std::vector<std::size_t>& waiting, std::size_t next,
                          const ui::HandOverBudget& time) -> std::size_t {
        CCheckTreeCtrl* tree = m_pFolderTree;
        if (tree == nullptr) {
            current.reset();
            return waiting.size();
        }
        // A check the user made that still spreads goes on first, within the budget.
        if (!tree->SpreadChecks(time)) return next;
        tree->ReserveItems(std::exchange(toReserve, 0));
        std::size_t items = static_cast<std::size_t>(tree->GetCount());
        // A quarter of the budget goes to adding at least, or a huge
        // tree's layout alone would take every hand-over.
        const auto fits = [&] {
            if (!tree->AttachDue()) return time.Fits();
            const Clock::duration attach = attachPerItem * static_cast<Clock::rep>(tree->WaitingItems()) +
                                           layoutPerRow * static_cast<Clock::rep>(items);
            return time.Fits(std::min<Clock::duration>(attach, time.Total() * 3 / 4));
        };
        const auto room = [&](const QString& text) {
            full = full || tree->HeldBytes() + CCheckTreeCtrl::ItemBytes(text) > allowed;
            return !full;
        };
        const auto added = [&] {
            ++items;
            return fits();
        };
        Clock::time_point built;
        std::size_t waitingAtEnd = 0;
        {
            CCheckTreeCtrl::InsertBatch batch(*tree);
            // A Stop handled while the step was on its way ends the loop there.
            while (!finishing && theApp().IsBusy() != 0 && !full && next < waiting.size()) {
                if (!current) current.emplace(entries[waiting[next]].name, waiting[next]);
                if (!AddFolderNodes(*current, room, added)) break;
                current.reset();
                ++next;
                ++done;
                if (!fits()) break;
            }
            if (theApp().IsBusy() == 0 || full) {
                current.reset();
                next = waiting.size();
            }
            waitingAtEnd = tree->WaitingItems();
            built = Clock::now();
        }
        if (finishing) tree->AttachWaiting();
        const Clock::time_point attached = Clock::now();
        if (waitingAtEnd > 0 && tree->WaitingItems() == 0) {
            // Laid out now, within the budget, not by the view's own timer
            // right before the next step.
            tree->doItemsLayout();
            attachPerItem = (attached - built) / static_cast<Clock::rep>(waitingAtEnd);
            layoutPerRow = (Clock::now() - attached) / static_cast<Clock::rep>(std::max<std::size_t>(items, 1));
        }
        return next;
    };
    ui::HandOverQueue<std::vector<std::size_t>> queue(this, take, budget);
    // What waits for an attach goes into the view on every way out: the
    // end, a Stop, the tree's bound, and a fault that ends the worker.
    struct Finish {
        ui::HandOverQueue<std::vector<std::size_t>>& queue;
        bool& finishing;
        ~Finish()
        {
            finishing = true;
            queue.Step();
        }
    } finish{queue, finishing};
    for (std::size_t i = 0; i < entries.size() && theApp().IsBusy() != 0 && !full; ++i) {
        if (!IsFolderEntryName(entries[i].name)) continue;
        app::InjectWorkerFault(app::WorkerStep::FolderEntry, i);
        queue.Waiting().push_back(i);
        queue.StepIfDue();
    }
    while (queue.Left() > 0 && theApp().IsBusy() != 0 && !full) queue.Step();
    if (full) {
        const std::size_t left = folderEntries - done;
        OnAppendLogLine(u"The folder tree would take more memory than it may: " +
                        QString::number(static_cast<qulonglong>(left)).toStdU16String() + u" of " +
                        QString::number(static_cast<qulonglong>(folderEntries)).toStdU16String() +
                        u" folder entries were not added.");
    }
}

bool CMainFrame::AddFolderNodes(FolderPath& path, const std::function<bool(const QString&)>& room,
                                const std::function<bool()>& added)
{
    CCheckTreeCtrl* tree = m_pFolderTree;
    if (tree == nullptr) return true;
    if (!path.parent) path.parent = tree->GetRootItem();
    HTREEITEM& parent = *path.parent;
    while (path.tokens.HasTokensLeft(0)) {
        const std::u16string part = path.tokens.ReadToken();
        if (HTREEITEM child = FindChildItem(part, parent)) {
            parent = child;
            continue;
        }
        if (part.empty()) continue;
        const QString text = ui::ToQString(part);
        if (!room(text)) return false;
        const int image = CCheckTreeCtrl::FolderImageIndex(text);
        HTREEITEM item = tree->AddItem(text, image, image, parent, CCheckTreeCtrl::TVI_LAST);
        if (item == nullptr) return true;
        tree->SetItemData(item, path.index & 0xFFFF'FFFFu);
        tree->ApplyCheck(item, 1);
        tree->ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
        parent = item;
        if (!added()) return !path.tokens.HasTokensLeft(0);
    }
    return true;
}

HTREEITEM CMainFrame::FindChildItem(const std::u16string& text, HTREEITEM parent)
{
    return ui::Send(this, [&]() -> HTREEITEM {
        if (m_pFolderTree == nullptr) return nullptr;
        return m_pFolderTree->FindChildItem(ui::ToQString(text), parent);
    });
}

std::u16string CMainFrame::LogTimeStamp()
{
    return platform::AsciiToWide(platform::FormatCivil(platform::NowLocal(), "%b-%d-%Y(%I-%M-%S-%p)"));
}

// The main window: ribbon, caption bar, status bar with progress, the folder
// and output panes around the item view; the hub of the frame messages, the
// busy rule, the private temporary folder and closing.
#pragma once

#include "controls/CCheckTreeCtrl.h"
#include "platform/qt/HandOver.h"
#include "reader/COlmItemReader.h"
#include "reader/IScanNotify.h"

#include <QMainWindow>
#include <QMessageBox>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class CCaptionBar;
class CCorvaneAboutDlg;
class CCorvaneGridCtrl;
class CCorvaneListCtrl;
class CCorvaneStaticViewer;
class CFileView;
class COutputWnd;
class CRibbonBarCls;
class CRibbonStatusBarCls;
class CTabWnd;
class CTessalyView;
class QAction;
class QActionGroup;

class CMainFrame : public QMainWindow, public IScanNotify {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the view, splash, look, ribbon, status bar, panes and caption bar;
    // false when a bar or pane cannot be made. User-interface thread.
    bool Create();
    // Before the first show: lets the preview's browser get its drawing child,
    // at most maxWaitMs, so that the window shown is the one that paints (the
    // child's coming makes the window anew). Runs the event loop meanwhile,
    // without user input. User-interface thread.
    void PrepareFirstShow(int maxWaitMs);
    // The frame offers no menu of its docks and bars.
    QMenu* createPopupMenu() override { return nullptr; }

    // --- Panes and controls, registered by the panes when they are made.
    void SetOutputWnd(COutputWnd* pane) { m_pOutputWnd = pane; }
    COutputWnd* GetOutputWnd() const { return m_pOutputWnd; }
    // The output pane's controls, or null while no output pane is registered.
    CTabWnd* GetOutputTabs() const;
    CCorvaneListCtrl* GetLogList() const;
    CCorvaneStaticViewer* GetFileViewer() const;
    void SetFileView(CFileView* pane) { m_pFileView = pane; }
    CFileView* GetFileView() const { return m_pFileView; }
    // The folder pane's tree, or null while no folder pane is registered.
    CCheckTreeCtrl* GetFolderTree() const;
    void SetGridView(CTessalyView* view) { m_pGridView = view; }
    CTessalyView* GetGridView() const { return m_pGridView; }
    CCorvaneGridCtrl* GetGrid() const { return m_pGrid; }

    CRibbonBarCls* GetRibbonBar() const { return m_wndRibbonBar; }
    CRibbonStatusBarCls* GetStatusBar() const { return m_wndStatusBar; }
    CCaptionBar* GetCaptionBar() const { return m_wndCaptionBar; }
    // The command with the id (ribbon buttons, looks, caption bar), or null.
    QAction* GetCommand(int id) const;

    // --- Folder listing and item preview (their workers are friends below).
    // Dispatches every event waiting for this thread; user-interface thread.
    void FlushPendingMessages();
    // A record text for display: the one rule of Utf8ToCString; null gives "".
    static std::u16string Utf8ToString(const char* text);
    // The preview pane's Name/Value list from the reader's record: a
    // contact's or event's rows in one hand-over, a group's members in
    // paced hand-overs (ui::PacedHandOver) that a Stop ends; 0 when an
    // exception ended the build (its rows so far stay). The preview
    // worker's thread.
    int FillContactProperties();
    int FillCalendarProperties();
    int FillGroupMembers();
    // The grid rows hold their locators by value, so nothing is left to free;
    // the callers' order of steps stays. Always TRUE.
    bool FreeRowLocators() { return true; }

    // --- Frame messages. Any thread: the handler runs on the user-interface
    // thread and the caller waits for it (a direct call when already there).
    // WM_FOLDER_CLICKED: refused while work runs (0; the folder being listed
    // is selected again), else the folder's listing starts (1).
    int OnFolderClicked(HTREEITEM item, unsigned hitFlags);
    // WM_FOLDER_RCLICKED: nothing acts on it.
    void OnFolderRClicked();
    // WM_PROGRESS_RANGE: the range lo..hi (full values), position 0.
    void OnProgressRange(int lo, int hi) override;
    // WM_PROGRESS_POS: the position, only when pos > 0.
    void OnProgressPos(int pos) override;
    // Shows or hides the status bar's progress control (not a message: the
    // commands and workers do it themselves).
    void ShowProgress(bool visible);
    // The archive scanner's failures: a box with the exclamation icon.
    void OnScanMessage(const std::u16string& text) override;
    // WM_ITEM_CLICKED: refused while work runs (0), else the preview starts (1).
    int OnItemClicked(int rowId);
    // WM_ITEM_RCLICKED: while busy "Please wait for the running process." (0); else 1.
    int OnItemRClicked(int rowId);
    // WM_SHOW_OUTPUT_TAB: 0 "Log Window", 1 "File Viewer".
    void OnShowOutputTab(int tab);
    // WM_SET_CAPTION_TEXT, WM_SHOW_PREVIEW_FILE, WM_APPEND_LOG_LINE: the text
    // travels with the call.
    void OnSetCaptionText(const std::u16string& text);
    void OnShowPreviewFile(const std::u16string& path);
    void OnAppendLogLine(const std::u16string& line);

    // The item reader with the archive scanner and entry list, owned for the
    // frame's whole life; one worker at a time uses it (the busy rule).
    COlmItemReader m_itemReader;
    // The archive whose entries the entry list holds: set when Open starts a
    // scan and when a snapshot loads. The dialog's path (m_strOlmPath) can
    // move on without them, when an Open is refused or cancelled after its
    // choice. Written while no worker runs, or by the one worker that runs.
    std::u16string m_strArchivePath;
    // The window's time for each paced hand-over of the listing's and the
    // export's rows; set while no worker runs (tests make it tiny to count them).
    ui::HandOverClock::duration m_handOverBudget = ui::kHandOverBudget;
    // What a listing may hold for its rows besides 2.2 bytes for each byte of
    // the entries it read; set while no worker runs (tests make it small).
    std::uint64_t m_listingBaseBytes = std::uint64_t{512} << 20;

    // A message box over the frame (caption "Lumeris"); any thread, the caller
    // waits for the answer.
    QMessageBox::StandardButton ShowMessage(const QString& text,
                                            QMessageBox::Icon icon = QMessageBox::Information,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // The busy rule of every command that starts or changes work: true, after
    // "Please stop the running process to continue the process.", while an
    // operation runs or a stopped worker has not ended yet.
    bool RefuseWhileBusy();

    // --- Commands (user-interface thread).
    void OnApplicationLook(int id);
    void OnUpdateApplicationLook();
    void OnViewCaptionBar();
    void OnFileOpen();
    void OnStopProcess();
    void OnUpdateStopProcess();
    void OnSaveCheckedFolders();
    void OnExportHtml();
    void OnSaveLog();
    void OnLoadSnapshot();
    void OnSaveSnapshot();
    void OnOpenHelpPage();
    void OnAbout();
    // Closing: refused while busy, asked, then the stopped worker is awaited,
    // the temporary subfolder removed, the product page opened and the program
    // ended. true when it ended.
    bool OnClose();

    // --- Opening an archive: the scan worker and the folder tree it builds.
    // The scan worker's procedure (run through theApp().StartWorker): scans
    // the chosen archive into the entry list, builds the folder tree, clears
    // the busy flag and reports. 1 when the tree was built, 0 when the scan failed.
    int ScanArchiveThreadProc();
    // Any thread. The archive node: a root-level item labelled with path,
    // image 0, after the last one; item data 0.
    HTREEITEM AddArchiveNode(const std::u16string& path);
    // Whether an entry's name gives folder nodes: it contains none of ".rels",
    // ".xml" and "com.microsoft.__Attachments" (case-sensitive substrings).
    static bool IsFolderEntryName(std::u16string_view name);
    // Any thread (the scan and snapshot workers). For each entry of the
    // entry list that IsFolderEntryName, in list order, while the busy flag
    // is set: the missing folder nodes of its "/"-separated path below the
    // archive node (the first root item), a node per token not yet present
    // (empty tokens skipped; a name without "/" adds nothing), with the folder
    // image of its name, item data the entry index (low 32 bits), checked, its
    // parent expanded; existing nodes keep their item data. Stop ends it at
    // the next entry, the nodes added so far stay.
    // The paths go to the tree in steps through a ui::HandOverQueue, each
    // holding the user-interface thread no longer than budget; a deep path
    // goes on in the next step where its time runs out. Folders that wait
    // for an attach go into the view on every way out, an exception's too.
    // A tree that would hold more than 512 MiB beside 2.2 bytes for each
    // byte of the folder entries' names ends the build as a Stop does, with
    // a log line that says how many folder entries were not added.
    static constexpr std::uint64_t kTreeFixedBytes = std::uint64_t{512} << 20;
    static constexpr std::uint64_t kTreeBytesPerNameByte = 22;  // tenths
    void AddEntryFolders(ui::HandOverClock::duration budget = ui::kHandOverBudget,
                         std::uint64_t fixedTreeBytes = kTreeFixedBytes);
    // Any thread. The first child of parent whose text equals text exactly
    // (case-sensitive), or null; a null parent looks among the root items.
    // Constant time.
    HTREEITEM FindChildItem(const std::u16string& text, HTREEITEM parent);
    // The local time as the time-stamped log lines end: "Jun-21-2018(03-26-46-AM)".
    static std::u16string LogTimeStamp();

    // The About box, owned by the frame for its whole life and shown at every About.
    CCorvaneAboutDlg* m_dlgAbout = nullptr;

    // --- Recovery snapshots: the workers of the snapshot Save and Load
    // commands (run through theApp().StartWorker). Each shows its file prompt
    // on the user-interface thread, logs, and ends with a box; 1 when it ran
    // to its end, 0 when it stopped early (prompt cancelled, file errors, a
    // damaged snapshot, an archive that cannot be opened).
    int SaveSnapshotThreadProc();
    int LoadSnapshotThreadProc();

    // --- The private temporary subfolder. Any thread.
    // Its path ending in '/', created (for this user alone) when missing. Empty,
    // after telling the user once, when it exists but may not be used (a link,
    // not a folder, another user's).
    std::u16string GetTempFolder();
    // Deletes everything inside folder, links removed and never followed.
    void DeleteFolderContents(const std::u16string& folder);
    // Removes the subfolder with everything in it.
    void RemoveTempFolder();
    // A fresh blank page "Tmp<hex>.html" in the subfolder; its path even when
    // writing failed, empty when the subfolder may not be used.
    std::u16string CreateBlankPreviewFile();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend int LoadFolderItemsThreadProc(CMainFrame* frame);
    friend int PreviewItemThreadProc(CMainFrame* frame);

    QAction* AddCommand(int id, const QString& text, const QString& tooltip, void (CMainFrame::*handler)());
    void CreateCommands();
    void InitRibbon();
    bool CreateDockingWindows();
    void SetDockingWindowIcons(bool hiColorIcons);
    bool CreateCaptionBar();
    void SetKeyboardOrder();
    void ShowSplash();
    bool TreeHolds(HTREEITEM item) const;
    // User-interface thread. The next nodes of an entry path on its way into
    // the folder tree, as AddEntryFolders adds them; added is asked after each
    // new node whether more fit now. true when the path is done.
    struct FolderPath;
    // room(text) is asked before each new node whether the tree may take it.
    bool AddFolderNodes(FolderPath& path, const std::function<bool(const QString&)>& room,
                        const std::function<bool()>& added);

    CRibbonBarCls* m_wndRibbonBar = nullptr;
    CRibbonStatusBarCls* m_wndStatusBar = nullptr;
    COutputWnd* m_wndOutput = nullptr;
    CCaptionBar* m_wndCaptionBar = nullptr;
    CFileView* m_wndFileView = nullptr;
    QWidget* m_topBars = nullptr;  // the ribbon and the caption bar, stacked

    COutputWnd* m_pOutputWnd = nullptr;
    CFileView* m_pFileView = nullptr;
    CTessalyView* m_pGridView = nullptr;
    // Cached at the end of creation; they never change afterwards.
    CCorvaneStaticViewer* m_pFileViewer = nullptr;
    CCorvaneListCtrl* m_pLogList = nullptr;
    CTabWnd* m_pOutputTabs = nullptr;
    CCorvaneGridCtrl* m_pGrid = nullptr;
    CCheckTreeCtrl* m_pFolderTree = nullptr;
    // The folder listed or being listed; may outlive its tree item, so it is
    // only compared, never followed, until the tree is known to hold it.
    HTREEITEM m_hListedFolder = nullptr;
    int m_nSelectedRow = 0;  // grid row id handed to the preview

    std::map<int, QAction*> m_commands;
    QActionGroup* m_looks = nullptr;
    bool m_bClosing = false;
    bool m_bDocksSized = false;
    QWidget* m_keyboardStart = nullptr;  // the first stop of Tab, focused at start

    std::mutex m_tempFolderMutex;
    std::u16string m_strReportedTempFolder;  // guarded by m_tempFolderMutex
    std::u16string m_strPreviewFolder;       // guarded by m_tempFolderMutex
};

// The folder listing's worker: lists the items of the frame's listed folder
// into the grid. 1, or 0 when it ended at the top-level "Local" folder.
int LoadFolderItemsThreadProc(CMainFrame* frame);
// The item preview's worker: shows the frame's selected grid row in the
// preview pane. 1, or 0 when it ended after "Exception Thrown".
int PreviewItemThreadProc(CMainFrame* frame);

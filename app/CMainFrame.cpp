// The main window: creation of its bars and panes, the frame messages, the
// busy rule and closing.
#include "app/CMainFrame.h"

#include "app/AppLook.h"
#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CCaptionBar.h"
#include "app/CCorvaneAboutDlg.h"
#include "app/CFileView.h"
#include "app/COutputWnd.h"
#include "app/CRibbonBarCls.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CTessalyApp.h"
#include "app/CTessalyView.h"
#include "app/CommandIds.h"
#include "app/FrameMessages.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "controls/CSplashWnd.h"
#include "controls/CTabWnd.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QIcon>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

using namespace app;

namespace {

// The ribbon's large images, by index; index 3 is not used by any button.
constexpr const char* kLargeImages[] = {
    ":/images/ribbon-open.svg",          ":/images/ribbon-stop.svg",
    ":/images/ribbon-save.svg",          nullptr,
    ":/images/ribbon-export.svg",        ":/images/ribbon-log.svg",
    ":/images/ribbon-snapshot-load.svg", ":/images/ribbon-snapshot-save.svg",
    ":/images/ribbon-help.svg",          ":/images/ribbon-about.svg",
};

// The panels' icons, by index.
constexpr const char* kPanelImages[] = {
    nullptr,
    ":/images/ribbon-panel-lumeris.svg",
    ":/images/ribbon-panel-snapshots.svg",
};

// A ribbon panel's title and the index of its icon in kPanelImages.
struct RibbonPanel {
    const char* title;
    int icon;
};

// A panel's position in this array is the number that kButtons uses in its panel field; the third
// panel reuses icon 1.
constexpr RibbonPanel kPanels[] = {
    {"Lumeris", 1},
    {"Recovery Snapshots", 2},
    {"About Lumeris", 1},
};

// panel indexes kPanels, command is the action's id and image indexes kLargeImages.
struct RibbonButton {
    int panel;
    int command;
    const char* label;
    int image;
    const char* tooltip;
};

// This order is the order of the ribbon's buttons and the start of the keyboard order; each
// command here needs an entry in the handler map of CreateCommands, or handlers.at throws
// std::out_of_range.
constexpr RibbonButton kButtons[] = {
    {0, ID_RIBBON_OPEN, "Open", 0, "Select file."},
    {0, ID_RIBBON_STOP, "Stop", 1, "Stop the process."},
    {0, ID_RIBBON_SAVE, "Save", 2, "Select folders to save data."},
    {0, ID_RIBBON_EXPORT, "Export", 4, "Save list data to HTML file.."},
    {0, ID_RIBBON_LOG, "Log", 5, "Save log file for the recovery process."},
    {1, ID_RIBBON_SNAPSHOT_LOAD, "Load", 6, "Load Lumeris Snapshot."},
    {1, ID_RIBBON_SNAPSHOT_SAVE, "Save", 7, "Save Lumeris Snapshot."},
    {2, ID_RIBBON_HELP, "Help", 8, "Help for Lumeris."},
    {2, ID_RIBBON_ABOUT, "About", 9, "About Lumeris."},
};

// A frame message's handler: runs on the user-interface thread while the
// sender waits; an exception ends it quietly, with what was done so far.
template <typename F>
void HandleQuietly(QObject* frame, F&& handler)
{
    // The lambda and handler are captured by reference; this holds only because Send makes the
    // sender wait until the handler has run.
    ui::Send(frame, [&] {
        try {
            handler();
        } catch (...) {
        }
    });
}

// Gives an empty icon for a negative or too large index, or a null entry: image 3 of kLargeImages
// and icon 0 of kPanelImages both give an empty icon.
QIcon ImageAt(const char* const* images, std::size_t count, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count || images[index] == nullptr) return {};
    return QIcon(images[index]);
}

} // namespace

CMainFrame::CMainFrame()
{
    setObjectName("MainFrame");
    setWindowTitle(text::kProductTitle);
    theApp().m_nAppLook = LoadApplicationLook();
    // The busy flag is cleared before CreateCommands connects busyChanged and reads the flag once
    // for the Stop command's state.
    theApp().SetBusy(0);
    CreateCommands();
    m_dlgAbout = new CCorvaneAboutDlg(this);
}

CMainFrame::~CMainFrame()
{
    RemoveTempFolder();
}

// The command id is kept in the action's data and the tooltip also serves as status tip; the
// action is stored under id in m_commands, replacing any earlier one with that id.
QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& tooltip,
                                void (CMainFrame::*handler)())
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setToolTip(tooltip);
    action->setStatusTip(tooltip);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    m_commands[id] = action;
    return action;
}

void CMainFrame::CreateCommands()
{
    using Handler = void (CMainFrame::*)();
    const std::map<int, Handler> handlers = {
        {ID_RIBBON_OPEN, &CMainFrame::OnFileOpen},
        {ID_RIBBON_STOP, &CMainFrame::OnStopProcess},
        {ID_RIBBON_SAVE, &CMainFrame::OnSaveCheckedFolders},
        {ID_RIBBON_EXPORT, &CMainFrame::OnExportHtml},
        {ID_RIBBON_LOG, &CMainFrame::OnSaveLog},
        {ID_RIBBON_SNAPSHOT_LOAD, &CMainFrame::OnLoadSnapshot},
        {ID_RIBBON_SNAPSHOT_SAVE, &CMainFrame::OnSaveSnapshot},
        {ID_RIBBON_HELP, &CMainFrame::OnOpenHelpPage},
        {ID_RIBBON_ABOUT, &CMainFrame::OnAbout},
    };
    for (const RibbonButton& b : kButtons) {
        // A button whose command has no handler throws here, out of the constructor.
        QAction* action = AddCommand(b.command, b.label, b.tooltip, handlers.at(b.command));
        action->setIcon(ImageAt(kLargeImages, std::size(kLargeImages), b.image));
    }

    // The looks and the caption bar: no ribbon element carries them.
    m_looks = new QActionGroup(this);
    // The group is exclusive, so checking one look unchecks the others; each look is labelled with
    // its id, as in "Look 5" for id 5.
    for (int id = ID_VIEW_APPLOOK_FIRST; id <= ID_VIEW_APPLOOK_LAST; ++id) {
        auto* look = new QAction(QStringLiteral("Look %1").arg(id), m_looks);
        look->setData(id);
        look->setCheckable(true);
        connect(look, &QAction::triggered, this, [this, id] { OnApplicationLook(id); });
        // Registered so GetCommand and OnUpdateApplicationLook can reach it like the ribbon's
        // commands.
        m_commands[id] = look;
    }
    AddCommand(ID_VIEW_CAPTION_BAR, "Caption Bar", {}, &CMainFrame::OnViewCaptionBar);

    connect(&theApp(), &CTessalyApp::busyChanged, this, &CMainFrame::OnUpdateStopProcess);
    // Called once by hand so the Stop command matches the current busy flag before any change is
    // signalled.
    OnUpdateStopProcess();
}

CTabWnd* CMainFrame::GetOutputTabs() const
{
    // These getters give null until CreateDockingWindows has made the panes.
    return m_pOutputWnd != nullptr ? m_pOutputWnd->GetTabs() : nullptr;
}

CCheckTreeCtrl* CMainFrame::GetFolderTree() const
{
    return m_pFileView != nullptr ? m_pFileView->GetTree() : nullptr;
}

CCorvaneListCtrl* CMainFrame::GetLogList() const
{
    return m_pOutputWnd != nullptr ? m_pOutputWnd->GetLogList() : nullptr;
}

CCorvaneStaticViewer* CMainFrame::GetFileViewer() const
{
    return m_pOutputWnd != nullptr ? m_pOutputWnd->GetFileViewer() : nullptr;
}

QAction* CMainFrame::GetCommand(int id) const
{
    const auto it = m_commands.find(id);
    // Unknown ids give null; InitRibbon hands the result to AddButton as it is.
    return it == m_commands.end() ? nullptr : it->second;
}

// The order matters: the top bars must exist before CreateCaptionBar adds to their layout, and the
// cached child pointers below can only be read once the docks exist. A failed step or any
// exception returns false, and whatever was built stays.
bool CMainFrame::Create()
{
    try {
        auto* view = new CTessalyView(this);
        setCentralWidget(view);
        if (!view->Create()) return false;

        ShowSplash();
        OnApplicationLook(ID_VIEW_APPLOOK_VS_2010);
        setStyleSheet(FrameStyleSheet());

        // A vertical stack with no margins or spacing: the ribbon first, then the caption bar that
        // CreateCaptionBar appends.
        m_topBars = new QWidget;
        m_topBars->setObjectName("TopBars");
        auto* topLayout = new QVBoxLayout(m_topBars);
        topLayout->setContentsMargins(0, 0, 0, 0);
        topLayout->setSpacing(0);
        m_wndRibbonBar = new CRibbonBarCls;
        topLayout->addWidget(m_wndRibbonBar);
        setMenuWidget(m_topBars);
        InitRibbon();
        // The main window does not hold its menu widget to its minimum width:
        // keep the ribbon's buttons from being squeezed over each other.
        setMinimumWidth(m_topBars->minimumSizeHint().width());

        m_wndStatusBar = new CRibbonStatusBarCls;
        setStatusBar(m_wndStatusBar);
        m_wndStatusBar->AddPane(ID_STATUSBAR_PANE1, text::kProductTitle);

        // The folder pane takes the whole left side; the output pane sits under the view.
        setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
        setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
        if (!CreateDockingWindows()) return false;
        if (!CreateCaptionBar()) return false;

        // Cached once here; these read the panes just made by CreateDockingWindows.
        m_pFolderTree = GetFolderTree();
        m_pFileViewer = GetFileViewer();
        m_pLogList = GetLogList();
        m_pOutputTabs = GetOutputTabs();
        m_pGrid = view->GetGridCtrl();
        // The grid reports its clicks to the main window.
        connect(m_pGrid, &CCorvaneGridCtrl::itemClicked, this, [this](int row) { OnItemClicked(row); });
        connect(m_pGrid, &CCorvaneGridCtrl::itemRClicked, this, [this](int row) { OnItemRClicked(row); });

        // The progress bar stays hidden until ShowProgress(true).
        m_wndStatusBar->m_wndProgress->hide();
        OnShowOutputTab(CTabWnd::kFileViewerTab);
        SetKeyboardOrder();
        return true;
    } catch (...) {
        return false;
    }
}

// Waits for the browser's surface, at most maxWaitMs: the loop ends on surfaceReady or on the
// timer, whichever comes first. There is no wait when there is no browser or its surface exists
// already. User input is held back while the loop runs.
void CMainFrame::PrepareFirstShow(int maxWaitMs)
{
    CCorvaneWebBrowser* browser = m_pFileViewer != nullptr ? m_pFileViewer->Browser() : nullptr;
    if (browser == nullptr || browser->HasSurface()) return;
    QEventLoop loop;
    // Queued: the child is still being built when it is announced.
    connect(browser, &CCorvaneWebBrowser::surfaceReady, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(maxWaitMs, &loop, &QEventLoop::quit);
    browser->PrepareSurface();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The page may have taken the focus as it came: the keyboard starts on Open.
    if (m_keyboardStart != nullptr) m_keyboardStart->setFocus();
}

// Tab walks the window in the order of the work: the ribbon's commands, the
// folders, the items and their filters, then the output pane. The keyboard
// starts on Open.
void CMainFrame::SetKeyboardOrder()
{
    std::vector<QWidget*> order;
    for (const RibbonButton& b : kButtons) {
        // Buttons are found by the object name "RibbonButton" followed by the command id; a button
        // that is not found is left out.
        if (auto* button = m_wndRibbonBar->findChild<QToolButton*>(QStringLiteral("RibbonButton%1").arg(b.command)))
            order.push_back(button);
    }
    if (!order.empty()) {
        m_keyboardStart = order.front();
        m_keyboardStart->setFocus();
    }
    order.push_back(m_pFolderTree);
    order.push_back(m_pGrid);
    for (int column : {CCorvaneGridCtrl::ColTo, CCorvaneGridCtrl::ColFrom, CCorvaneGridCtrl::ColSubject})
        order.push_back(m_pGrid != nullptr ? m_pGrid->FilterEdit(column) : nullptr);
    order.push_back(m_pOutputTabs);
    // Removing the nulls keeps setTabOrder from being given a missing widget.
    std::erase(order, nullptr);
    // Chains neighbours pairwise: five widgets give four setTabOrder calls.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void CMainFrame::ShowSplash()
{
    // It deletes itself once its time is up; the frame keeps no pointer to it.
    auto* splash = new CSplashWnd;
    // The splash gets 2000 milliseconds of showing time.
    splash->CreateSplashWindow(this, QString(), 2000, CSplashWnd::kAllStyles);
    if (splash->LoadSplashBitmap(":/images/splash-picture.svg", 255, 0, 255)) {
        splash->ShowSplash();
    } else {
        // A splash whose picture does not load is never shown, so it cannot end its own time and
        // is deleted here.
        splash->deleteLater();
    }
}

// Builds one category, then the panels in kPanels order, so panels[b.panel] is the panel that
// kButtons names. Each button takes the action that CreateCommands registered under its command.
void CMainFrame::InitRibbon()
{
    try {
        m_wndRibbonBar->SetApplicationButton(QIcon(":/images/ribbon-app-button.svg"), text::kProductTitle);
        m_wndRibbonBar->AddCategory(text::kProductTitle);
        std::vector<QWidget*> panels;
        for (const RibbonPanel& p : kPanels) {
            panels.push_back(m_wndRibbonBar->AddPanel(
                p.title, ImageAt(kPanelImages, std::size(kPanelImages), p.icon)));
        }
        for (const RibbonButton& b : kButtons) {
            // b.panel must be an index into kPanels.
            m_wndRibbonBar->AddButton(panels[static_cast<std::size_t>(b.panel)], GetCommand(b.command));
        }
    } catch (...) {
        // What was built stays.
    }
}

// The folder pane goes to the left area and the output pane to the bottom; a pane whose Create
// fails makes the whole call, and so Create, fail.
bool CMainFrame::CreateDockingWindows()
{
    try {
        m_wndFileView = new CFileView(this);
        if (!m_wndFileView->Create()) return false;
        addDockWidget(Qt::LeftDockWidgetArea, m_wndFileView);

        m_wndOutput = new COutputWnd(this);
        if (!m_wndOutput->Create()) return false;
        addDockWidget(Qt::BottomDockWidgetArea, m_wndOutput);

        // Only the output pane gets an icon: the coloured one when m_bHiColorIcons is non-zero.
        SetDockingWindowIcons(theApp().m_bHiColorIcons != 0);
        return true;
    } catch (...) {
        return false;
    }
}

void CMainFrame::SetDockingWindowIcons(bool hiColorIcons)
{
    m_wndOutput->setWindowIcon(QIcon(hiColorIcons ? ":/images/app-output-pane.svg"
                                                  : ":/images/app-output-pane-plain.svg"));
}

bool CMainFrame::CreateCaptionBar()
{
    try {
        m_wndCaptionBar = new CCaptionBar;
        m_topBars->layout()->addWidget(m_wndCaptionBar);
        // The caption starts as "Lumeris" and is then shown.
        OnSetCaptionText(u"Lumeris");
        OnViewCaptionBar();
        return true;
    } catch (...) {
        return false;
    }
}

// --- Looks and caption bar

void CMainFrame::OnApplicationLook(int id)
{
    // Stored before ApplyLook, which is handed the application; then it is saved and the check
    // marks are updated. An exception after this line leaves the id stored.
    theApp().m_nAppLook = static_cast<unsigned>(id);
    try {
        // Every look id gets the one look the program has.
        ApplyLook(theApp());
        update();
        StoreApplicationLook(static_cast<unsigned>(id));
        OnUpdateApplicationLook();
    } catch (...) {
    }
}

void CMainFrame::OnUpdateApplicationLook()
{
    for (QAction* look : m_looks->actions()) {
        // Only the action whose id equals the current look is checked; after
        // OnApplicationLook(ID_VIEW_APPLOOK_VS_2010) that is the one for ID_VIEW_APPLOOK_VS_2010.
        look->setChecked(look->data().toUInt() == theApp().m_nAppLook);
    }
}

void CMainFrame::OnViewCaptionBar()
{
    try {
        // Only shows the bar; no path here hides it again.
        if (m_wndCaptionBar != nullptr) m_wndCaptionBar->show();
    } catch (...) {
    }
}

// --- Frame messages

bool CMainFrame::TreeHolds(HTREEITEM item) const
{
    // A null handle or a missing tree gives false; otherwise every item of the tree is visited
    // until one matches, so the cost grows with the tree's size.
    if (item == nullptr || m_pFolderTree == nullptr) return false;
    for (QTreeWidgetItemIterator it(m_pFolderTree); *it != nullptr; ++it) {
        if (*it == item) return true;
    }
    return false;
}

// Right clicks on folders reach the frame but have no effect.
void CMainFrame::OnFolderRClicked()
{
}

void CMainFrame::OnProgressRange(int lo, int hi)
{
    // The position goes back to 0 each time a range is set.
    HandleQuietly(this, [&] {
        QProgressBar* progress = m_wndStatusBar->m_wndProgress;
        progress->setRange(lo, hi);
        progress->setValue(0);
    });
}

void CMainFrame::OnProgressPos(int pos)
{
    // Zero and negative positions are dropped, so after a range change the bar stays at 0 until a
    // positive position comes. This call is not wrapped in HandleQuietly.
    if (pos <= 0) return;
    ui::Send(this, [&] { m_wndStatusBar->m_wndProgress->setValue(pos); });
}

void CMainFrame::ShowProgress(bool visible)
{
    // visible is captured by reference, which holds because Send waits.
    ui::Send(this, [&] { m_wndStatusBar->m_wndProgress->setVisible(visible); });
}

void CMainFrame::OnScanMessage(const std::u16string& text)
{
    // Scan messages always show as warning boxes.
    ShowMessage(ui::ToQString(text), QMessageBox::Warning);
}

int CMainFrame::OnItemRClicked(int /*rowId*/)
{
    // The grid's right click is allowed (1) only while the app is not busy; otherwise the user is
    // asked to wait and 0 is returned.
    return ui::Send(this, [&] {
        if (theApp().IsBusy() == 0) return 1;
        ShowMessage(text::kWaitForProcess);
        return 0;
    });
}

void CMainFrame::OnShowOutputTab(int tab)
{
    HandleQuietly(this, [&] {
        if (m_pOutputTabs != nullptr) m_pOutputTabs->SetActiveTab(tab);
    });
}

void CMainFrame::OnSetCaptionText(const std::u16string& text)
{
    HandleQuietly(this, [&] {
        if (m_wndCaptionBar != nullptr) m_wndCaptionBar->SetText(ui::ToQString(text));
    });
}

void CMainFrame::OnShowPreviewFile(const std::u16string& path)
{
    HandleQuietly(this, [&] {
        // Without a viewer the path is ignored.
        if (m_pFileViewer == nullptr) return;
        m_pFileViewer->ShowDocument(ui::ToQString(path));
        m_pFileViewer->update();
    });
}

void CMainFrame::OnAppendLogLine(const std::u16string& line)
{
    HandleQuietly(this, [&] {
        if (m_pLogList != nullptr) m_pLogList->AddLine(ui::ToQString(line));
    });
}

// --- Message boxes and the busy rule

QMessageBox::StandardButton CMainFrame::ShowMessage(const QString& text, QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons)
{
    // Every box of the frame goes through the application, with the frame as parent.
    return theApp().MessageBox(this, text, icon, buttons);
}

bool CMainFrame::RefuseWhileBusy()
{
    // Uses IsWorkPending, not IsBusy; true tells the caller to stop, after the user has been told
    // why.
    if (!theApp().IsWorkPending()) return false;
    ShowMessage(text::kStopToContinue);
    return true;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The docks are sized on the first showing only, so later showings keep the sizes the user
    // chose.
    if (m_bDocksSized) return;
    m_bDocksSized = true;
    // Room for the folder names, and for the preview under the grid.
    resizeDocks({m_wndFileView}, {280}, Qt::Horizontal);
    // The output pane gets two fifths of the window height, at least 240 pixels: 900 gives 360 and
    // 500 gives 240.
    resizeDocks({m_wndOutput}, {std::max(240, height() * 2 / 5)}, Qt::Vertical);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();  // the frame shows no context menu
}

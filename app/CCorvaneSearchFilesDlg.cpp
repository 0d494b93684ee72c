// The dialog "Search OLM files" and its folder walk.
#include "app/CCorvaneSearchFilesDlg.h"

#include "app/AppTexts.h"
#include "app/CTessalyApp.h"
#include "controls/CImageButton.h"
#include "controls/PlainTip.h"
#include "platform/File.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace fs = std::filesystem;

namespace {

constexpr char kCaption[] = "Search OLM files";
constexpr char kInitialStatus[] =
    "Click Browse button to select path for OLM file. After selecting path for OLM file, "
    "click search button to find OLM file.";
constexpr char kSearchTip[] = "Search file(s)...";
constexpr char kStopTip[] = "Stop the running process.";
constexpr char kFolderPromptTitle[] = "Select folder to search file(s)";
constexpr char kInvalidFolder[] = "Please select valid folder path.";
constexpr char kNoSearchFolder[] = "Please select folder path to search the files.";
constexpr char kFilesFound[] = "Number of files found: ";
constexpr char kNoneFound[] = "No olm file found. Please select another path to search olm files.";
constexpr char kSearchFirst[] = "Please search OLM file to continue the process.";
constexpr char kSelectFirst[] = "Please select OLM file to continue the process.";
// The timer adds one step per tick and wraps to 0 at the end, so the bar shows activity, not a
// fraction of the work done.
constexpr int kProgressEnd = 1000;
// Rows go into the list this many at a time: the view answers each insertion.
constexpr std::size_t kRowsPerChunk = 256;

// The text after the last "." of a file name equals extension, any case.
bool HasExtension(const QString& name, const QString& extension)
{
    // The last dot decides: in "Box.backup.OLM" the text after it is "OLM", which matches "olm". A
    // name without a dot, or ending in a dot, does not match.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && QStringView(name).mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0;
}

} // namespace

// Shared by the dialog and its worker; the worker keeps it alive, so it may
// outlive the dialog.
struct CCorvaneSearchFilesDlg::SearchState {
    // A QPointer turns null when the dialog is destroyed, so the worker never reaches a deleted
    // dialog through it.
    QPointer<CCorvaneSearchFilesDlg> dialog;  // user-interface thread only
    std::mutex mutex;
    QString visiting;  // guarded by mutex: the path the walk is at

    // Runs fn with the dialog on the user-interface thread while the worker
    // waits; false when the dialog is gone.
    template <typename F>
    bool OnDialog(F&& fn)
    {
        return ui::Send(&theApp(), [&] {
            // The pointer is read on the user-interface thread, where the dialog can be deleted,
            // and not on the worker.
            if (dialog.isNull()) return false;
            fn(*dialog);
            return true;
        });
    }
    void Visit(const QString& path)
    {
        const std::lock_guard lock(mutex);
        // Only the latest path is kept; the timer takes whatever is there at each tick.
        visiting = path;
    }
    QString TakeVisiting()
    {
        const std::lock_guard lock(mutex);
        // The field is left empty, so a tick with no new path leaves the status line as it is.
        return std::exchange(visiting, QString());
    }
};

// The worker's side of one walk: the archives found go to the dialog in
// paced hand-overs, each bounded by the window's time.
struct CCorvaneSearchFilesDlg::Walk {
    // The queue runs the step on the application's thread. The step returns the index up to which
    // paths were taken; with the dialog gone it returns paths.size(), so every waiting path counts
    // as taken and is dropped.
    explicit Walk(SearchState& shared)
        : state(shared),
          found(&theApp(), [this](std::vector<QString>& paths, std::size_t next, const ui::HandOverBudget& budget) {
              const QPointer<CCorvaneSearchFilesDlg>& dialog = state.dialog;
              return dialog.isNull() ? paths.size() : dialog->AddFoundWithin(paths, next, budget);
          })
    {
    }

    // The path only waits here; the next due hand-over brings it to the list.
    void Found(QString path) { found.Waiting().push_back(std::move(path)); }
    // Before each entry: what was found reaches the list while the walk goes on.
    void HandOverDue() { found.StepIfDue(); }
    // Whatever was found, also after Stop: Stop keeps what the walk found.
    void HandOverAll() { found.StepAll(); }

    SearchState& state;

private:
    ui::HandOverQueue<std::vector<QString>> found;
};

// The state is created once per dialog and shared with each worker through a copy of the
// shared_ptr.
CCorvaneSearchFilesDlg::CCorvaneSearchFilesDlg(QWidget* parent)
    : CCorvaneDialog(parent), m_state(std::make_shared<SearchState>())
{
    m_state->dialog = this;
    setObjectName("IDD_SEARCH_FILES");
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    setWindowIcon(QIcon(":/images/app-search.svg"));

    // Word wrap and a minimum height of 30 dialog units leave room for the long instructions and
    // for long paths.
    m_lblStatus = controls::AsPlainText(new QLabel); // shows the paths it visits
    m_lblStatus->setObjectName("IDC_SEARCH_STATUS");
    m_lblStatus->setAccessibleName("Search status");
    m_lblStatus->setWordWrap(true);
    m_lblStatus->setMinimumHeight(DialogUnits(0, 30).height());
    m_lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_editFolder = new QLineEdit;
    m_editFolder->setObjectName("IDC_SEARCH_FOLDER");
    m_editFolder->setAccessibleName("Folder to search");
    m_btnBrowse = MakeButton("...", "IDC_BROWSE_FOLDER", "Browse for folder to search");
    m_btnBrowse->setFixedWidth(DialogUnits(18, 0).width());
    m_btnSearch = new CImageButton;
    m_btnSearch->setObjectName("IDC_START_SEARCH");
    m_btnSearch->setAccessibleName("Search OLM files");
    m_btnStop = MakeButton("Stop", "IDC_STOP_SEARCH", "Stop the search");
    m_btnStop->setIcon(QIcon(":/images/ribbon-stop.svg"));
    m_btnStop->setToolTip(kStopTip);
    m_btnStop->setMinimumWidth(DialogUnits(50, 0).width());

    m_progress = new QProgressBar;
    m_progress->setObjectName("IDC_SEARCH_PROGRESS");
    m_progress->setAccessibleName("Search progress");
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(DialogUnits(0, 10).height());

    // One column holding each archive's full path.
    m_listFound = new QTableWidget(0, 1);
    m_listFound->setObjectName("IDC_FOUND_LIST");
    m_listFound->setAccessibleName("Found OLM files");
    m_listFound->setHorizontalHeaderLabels({"File Name"});
    m_listFound->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listFound->horizontalHeader()->setStretchLastSection(true);
    m_listFound->setColumnWidth(0, 300);
    m_listFound->verticalHeader()->hide();
    m_listFound->setShowGrid(true);
    m_listFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listFound->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long paths are cut in the middle, so both the start and the file name stay visible.
    m_listFound->setTextElideMode(Qt::ElideMiddle);
    m_listFound->setWordWrap(false);

    m_btnOk = MakeButton("OK", "IDOK", "OK");
    m_btnOk->setDefault(true);
    m_btnCancel = MakeButton("Cancel", "IDCANCEL", "Cancel");

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_editFolder, 1);
    folderRow->addWidget(m_btnBrowse);
    folderRow->addWidget(m_btnSearch);
    folderRow->addWidget(m_btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblStatus);
    layout->addLayout(folderRow);
    layout->addWidget(m_progress);
    layout->addWidget(m_listFound, 1);
    layout->addLayout(CenteredButtons({m_btnOk, m_btnCancel}, 55));
    resize(DialogUnits(370, 242).expandedTo(sizeHint()));

    connect(m_btnBrowse, &QPushButton::clicked, this, &CCorvaneSearchFilesDlg::OnBrowse);
    connect(m_btnSearch, &QPushButton::clicked, this, &CCorvaneSearchFilesDlg::OnSearch);
    connect(m_btnStop, &QPushButton::clicked, this, &CCorvaneSearchFilesDlg::OnStop);
    connect(m_btnOk, &QPushButton::clicked, this, &CCorvaneSearchFilesDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CCorvaneSearchFilesDlg::OnCancel);
    // Called here so the controls are in their starting state from the first moment; DoModal calls
    // it again at each showing.
    OnInitDialog();
}

CCorvaneSearchFilesDlg::~CCorvaneSearchFilesDlg()
{
    // A walk still running finds the dialog gone at its next hand-over.
    m_state->dialog = nullptr;
}

bool CCorvaneSearchFilesDlg::OnInitDialog()
{
    // Ends the timer and drops any visiting path left from an earlier search.
    StopProgress();
    m_lblStatus->setText(kInitialStatus);
    m_editFolder->clear();
    m_listFound->setRowCount(0);
    // m_listed is the filter against duplicates; clearing it together with the rows lets a new
    // search list the same paths again.
    m_listed.clear();
    m_progress->setRange(0, kProgressEnd);
    m_progress->setValue(0);
    m_btnSearch->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Darker);
    m_btnSearch->AssignTooltip(kSearchTip, true);
    m_btnSearch->UseParentBackground(false);
    SetSearching(false);
    return true;
}

// During a search everything except Stop is disabled, and Stop takes the search button's place in
// the row. With Cancel disabled, OnCloseBox ignores the close box.
void CCorvaneSearchFilesDlg::SetSearching(bool searching)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_btnOk, m_btnCancel, m_btnSearch,
                                                            m_editFolder, m_btnBrowse}) {
        control->setEnabled(!searching);
    }
    m_btnSearch->setVisible(!searching);
    m_btnStop->setVisible(searching);
}

void CCorvaneSearchFilesDlg::StopProgress()
{
    // An id of 0 means that no timer is running.
    if (m_timerId != 0) killTimer(m_timerId);
    m_timerId = 0;
    m_progress->hide();
    // Prevents a later tick from showing a path from a search that has ended.
    m_state->TakeVisiting();
}

void CCorvaneSearchFilesDlg::OnBrowse()
{
    CTessalyApp::PathRequest request;
    request.kind = CTessalyApp::PathPrompt::Folder;
    request.title = kFolderPromptTitle;
    const QString path = theApp().AskPath(this, request).trimmed();
    if (!path.isEmpty()) {
        m_editFolder->setText(path);
        m_lblStatus->setText(path);
    }
    if (!platform::PathExists(ui::FromQString(path))) ShowMessage(kInvalidFolder);
}

void CCorvaneSearchFilesDlg::OnSearch()
{
    // Only existence is checked here; the worker checks that the path is a folder.
    if (!platform::PathExists(ui::FromQString(m_editFolder->text()))) {
        ShowMessage(kNoSearchFolder);
        return;
    }
    m_progress->show();
    m_progress->setRange(0, kProgressEnd);
    // The timer starts only when none is running, so a second Search keeps the same timer.
    if (m_timerId == 0) m_timerId = startTimer(kProgressPeriodMs);
    // The worker holds its own copy of the shared state, which keeps that state alive even if the
    // dialog is deleted during the walk.
    theApp().StartWorker([state = m_state] { SearchThreadProc(state); });
}

int CCorvaneSearchFilesDlg::SearchThreadProc(std::shared_ptr<SearchState> state)
{
    std::u16string folder;
    bool walkable = false;
    // The folder is read from the edit on the user-interface thread; the worker never touches the
    // widgets directly.
    state->OnDialog([&](CCorvaneSearchFilesDlg& dialog) {
        folder = ui::FromQString(dialog.m_editFolder->text());
        // Cancelled meanwhile, or not a folder: nothing to walk.
        walkable = dialog.isVisible() && platform::IsFolder(folder);
        if (!walkable) dialog.StopProgress();
    });
    // Also taken when the dialog was already gone, because walkable then stays false.
    if (!walkable) return 0;

    // SearchFolder stops as soon as IsBusy() returns 0, which Stop sets.
    theApp().SetBusy(1);
    // If the dialog vanished between the two calls, the busy mark is reset and nothing is walked.
    if (!state->OnDialog([](CCorvaneSearchFilesDlg& dialog) { dialog.SetSearching(true); })) {
        theApp().SetBusy(0);
        return 0;
    }
    Walk walk(*state);
    try {
        // The extension is given without the dot, because it is compared with the text after a
        // name's last dot.
        SearchFolder(walk, platform::ToPath(folder), u"olm");
    } catch (...) {
        // The walk ends; the controls are restored below.
    }
    // Runs even after Stop or an exception, so every path found so far reaches the list.
    walk.HandOverAll();
    theApp().SetBusy(0);
    state->OnDialog([](CCorvaneSearchFilesDlg& dialog) {
        dialog.SetSearching(false);
        dialog.StopProgress();
        const int rows = dialog.m_listFound->rowCount();
        // With 3 rows the status reads "Number of files found: 3".
        dialog.m_lblStatus->setText(rows > 0 ? QString("%1%2").arg(kFilesFound).arg(rows)
                                             : QString(kNoneFound));
    });
    // 1 when a walk ran, 0 when none did.
    return 1;
}

void CCorvaneSearchFilesDlg::SearchFolder(Walk& walk, const fs::path& folder, const std::u16string& extension)
{
    try {
        const QString wanted = ui::ToQString(extension);
        std::error_code error;
        // The error_code form throws nothing: a folder that cannot be opened sets error and the
        // loop never runs, and skip_permission_denied passes over entries that cannot be read.
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        // An error while stepping ends this folder's loop, keeping what was found before it.
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            walk.HandOverDue();
            // Checked at every entry of every level, so Stop takes effect at the next entry, and
            // each level of the recursion returns in turn.
            if (theApp().IsBusy() == 0) return;
            const fs::directory_entry& entry = *it;
            const QString path = ui::ToQString(platform::FromPath(entry.path()));
            walk.state.Visit(path);
            std::error_code ignored;
            // is_directory follows links, so the symlink test is what keeps a linked folder out of
            // the walk. A linked file is still matched by its name.
            if (entry.is_directory(ignored)) {
                // A linked folder may lead back up the tree: never followed.
                if (!entry.is_symlink(ignored)) SearchFolder(walk, entry.path(), extension);
                continue;
            }
            const QString name = ui::ToQString(platform::FromPath(entry.path().filename()));
            // The full path is kept, not just the file name.
            if (HasExtension(name, wanted)) walk.Found(path);
        }
    } catch (...) {
        // This level ends; the caller's goes on.
    }
}

// Takes paths from next on, in chunks of up to 256. It skips any path already listed, adds each
// chunk's new rows together, and goes on while budget.Fits(). With 600 waiting and next 0, the
// first chunk takes 0 to 255; if time is up, 256 is returned and the rest comes at a later
// hand-over.
std::size_t CCorvaneSearchFilesDlg::AddFoundWithin(const std::vector<QString>& found, std::size_t next,
                                                   const ui::HandOverBudget& budget)
{
    std::size_t taken = next;
    do {
        const std::size_t end = std::min(found.size(), taken + kRowsPerChunk);
        QStringList rows;
        for (; taken < end; ++taken) {
            if (!IsNotListed(found[taken])) continue;
            m_listed.insert(found[taken]);
            rows << found[taken];
        }
        // continue in a do-while jumps to the loop condition, so a chunk of only duplicates still
        // moves on.
        if (rows.isEmpty()) continue;
        const int first = m_listFound->rowCount();
        // One setRowCount per chunk instead of one per row.
        m_listFound->setRowCount(first + static_cast<int>(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            auto* item = new QTableWidgetItem(rows[i]);
            item->setToolTip(rows[i]);
            m_listFound->setItem(first + i, 0, item);
        }
    } while (taken < found.size() && budget.Fits());
    if (taken > next) {
        m_listFound->scrollToBottom();
        // Shows the last path taken, even if it was a duplicate that was skipped.
        m_lblStatus->setText(found[taken - 1]);
    }
    return taken;
}

bool CCorvaneSearchFilesDlg::IsNotListed(const QString& path) const
{
    return !m_listed.contains(path);
}

void CCorvaneSearchFilesDlg::OnStop()
{
    // Only Yes clears the busy mark; the walk notices at its next entry.
    if (ShowMessage(app::text::kAskStop, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        theApp().SetBusy(0);
    }
}

void CCorvaneSearchFilesDlg::timerEvent(QTimerEvent* event)
{
    // Only this dialog's progress timer is handled here; any other timer goes to the base class.
    if (event->timerId() == m_timerId && m_timerId != 0) {
        OnTimer();
        return;
    }
    CCorvaneDialog::timerEvent(event);
}

void CCorvaneSearchFilesDlg::OnTimer()
{
    const int position = m_progress->value();
    // At 1000 the bar wraps to 0; below that it climbs by one step per tick.
    if (position >= kProgressEnd) {
        m_progress->setRange(0, kProgressEnd);
        m_progress->setValue(0);
    } else {
        m_progress->setValue(position + 1);
    }
    // The walk visits paths far faster than anyone reads them: the status
    // line shows where it is at each tick.
    const QString visiting = m_state->TakeVisiting();
    if (!visiting.isEmpty()) m_lblStatus->setText(visiting);
}

int CCorvaneSearchFilesDlg::SelectionMark() const
{
    // -1 when nothing is selected, even if a row is still current.
    if (!m_listFound->selectionModel()->hasSelection()) return -1;
    return m_listFound->currentRow();
}

void CCorvaneSearchFilesDlg::OnOK()
{
    if (m_listFound->rowCount() == 0) {
        ShowMessage(kSearchFirst);
        return;
    }
    const int mark = SelectionMark();
    // A row without an item is handled the same way as no selection.
    const QTableWidgetItem* item = mark >= 0 ? m_listFound->item(mark, 0) : nullptr;
    if (item == nullptr) {
        ShowMessage(kSelectFirst);
        return;
    }
    // The item's text is the full path that was found.
    theApp().m_strOlmPath = ui::FromQString(item->text());
    accept();
}

void CCorvaneSearchFilesDlg::OnCancel()
{
    // Cancel clears the stored archive path.
    theApp().m_strOlmPath.clear();
    reject();
}

void CCorvaneSearchFilesDlg::OnCloseBox()
{
    // While a search runs Cancel is disabled, so the close box does nothing; the dialog stays
    // visible, and the base closeEvent ignores the close.
    if (m_btnCancel->isEnabled()) OnCancel();
}

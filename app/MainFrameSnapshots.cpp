// The main window's recovery snapshots: saving the entry list to an ".OLMKEEP"
// file and loading it again, rebuilding the folder tree without a scan.
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "platform/qt/QtText.h"
#include "reader/RecoverySnapshot.h"

namespace {

constexpr char kSelectFileToContinue[] = "Please select file to continue the process.";
constexpr char kNoSnapshotPath[] = "Please select valid file path to save snapshot.";
constexpr char16_t kSavingSnapshot[] = u" file is saving for snapshot.    ";
constexpr char kSnapshotSaved[] = "Saving of Snapshot has been completed successfully.";
constexpr char16_t kSnapshotSavedLog[] = u"Saving of Snapshot has been completed successfully.    ";
constexpr char kCannotCreateSnapshot[] = "Failed to create snapshot file to save recovery snapshot.";
constexpr char kCannotWriteSnapshot[] = "Failed to write snapshot file to save recovery snapshot.";

constexpr char kCannotOpenSnapshot[] = "Failed to open snapshot file to load recovery snapshot.";
constexpr char kDamagedSnapshot[] =
    "Failed to load recovery snapshot: the file is damaged or is not a snapshot file.";
constexpr char kSnapshotLoadFailed[] = "Failed to load recovery snapshot.";
constexpr char kForeignArchive[] =
    "Failed to load recovery snapshot: the archive %1 is not the file the snapshot was saved from; "
    "it has been changed or replaced since. Open the archive to scan it again.";
constexpr char16_t kSnapshotSelected[] = u" file is selected to load snapshot.";
constexpr char16_t kOpenSnapshot[] = u"Open snapshot file. ";
constexpr char16_t kReadingSnapshot[] = u"Reading snapshot file. ";
constexpr char16_t kDisplayingTree[] = u"Displaying folder structure in tree.";
constexpr char kSnapshotLoaded[] = "Loading snapshot process completed.";

CTessalyApp::PathRequest SnapshotPrompt(CTessalyApp::PathPrompt kind)
{
    CTessalyApp::PathRequest request;
    request.kind = kind;
    request.filter = QStringLiteral(".CorvaneOLM Files (*.%1)").arg(reader::kSnapshotExtension);
    if (kind == CTessalyApp::PathPrompt::SaveFile) request.defaultSuffix = reader::kSnapshotExtension;
    return request;
}

// Runs a snapshot worker. Out of memory for a huge entry list and the like
// ends it with what it has done, the flag cleared and the user told.
void RunSnapshotWorker(CMainFrame& frame, int (CMainFrame::*proc)(), const char* failure)
{
    try {
        (frame.*proc)();
    } catch (...) {
        theApp().SetBusy(0);
        frame.OnAppendLogLine(platform::AsciiToWide(failure));
        frame.ShowMessage(failure);
    }
}

} // namespace

void CMainFrame::OnSaveSnapshot()
{
    if (RefuseWhileBusy()) return;
    if (GetFolderTree()->GetCount() == 0) {
        ShowMessage(kSelectFileToContinue);
        return;
    }
    theApp().StartWorker(
        [this] { RunSnapshotWorker(*this, &CMainFrame::SaveSnapshotThreadProc, kCannotWriteSnapshot); });
}

void CMainFrame::OnLoadSnapshot()
{
    if (RefuseWhileBusy()) return;
    theApp().StartWorker(
        [this] { RunSnapshotWorker(*this, &CMainFrame::LoadSnapshotThreadProc, kSnapshotLoadFailed); });
}

int CMainFrame::SaveSnapshotThreadProc()
{
    theApp().SetBusy(1);
    const QString chosen = theApp().AskPath(this, SnapshotPrompt(CTessalyApp::PathPrompt::SaveFile));
    if (chosen.isEmpty()) {
        theApp().SetBusy(0);
        ShowMessage(kNoSnapshotPath);
        return 0;
    }
    const std::u16string path = ui::FromQString(chosen);
    OnAppendLogLine(path + kSavingSnapshot + LogTimeStamp());
    theApp().SetBusy(1);
    OnShowOutputTab(CTabWnd::kLogWindowTab);

    // The snapshot names the archive its entries come from, so that it is
    // never loaded against another file put at that path.
    const platform::CFile& archive = m_itemReader.m_scanner.m_archiveFile;
    std::optional<reader::ArchiveIdentity> identity;
    if (archive.IsOpen()) identity = reader::IdentifyArchive(archive);

    bool createFailed = false;
    std::string reason;
    if (!reader::WriteRecoverySnapshot(platform::ToPath(path), m_strArchivePath, m_itemReader.m_scanner.m_entries,
                                       identity, &createFailed, &reason)) {
        theApp().SetBusy(0);
        const QString text = QString::fromUtf8(createFailed ? kCannotCreateSnapshot : kCannotWriteSnapshot);
        OnAppendLogLine(ui::FromQString(text));
        ShowMessage(text + "\n" + QString::fromStdString(reason));
        return 0;
    }

    theApp().SetBusy(0);
    OnAppendLogLine(kSnapshotSavedLog + LogTimeStamp());
    CCorvaneListCtrl* log = GetLogList();
    if (const int rows = log->GetItemCount(); rows > 0) log->EnsureVisible(rows - 1);
    ShowMessage(kSnapshotSaved);
    return 1;
}

int CMainFrame::LoadSnapshotThreadProc()
{
    const QString chosen = theApp().AskPath(this, SnapshotPrompt(CTessalyApp::PathPrompt::OpenFile));
    if (chosen.isEmpty()) return 0;
    const std::u16string path = ui::FromQString(chosen);

    theApp().SetBusy(1);
    COlmArchiveScanner& scanner = m_itemReader.m_scanner;
    // The view goes once the snapshot is known to be of use, or when the
    // snapshot or its archive cannot be read at all; a snapshot of another
    // file than the archive at its path leaves the view as it was.
    const auto clearView = [&] {
        GetFolderTree()->RemoveAllItems();
        GetGrid()->RemoveAll();
        DeleteFolderContents(GetTempFolder());
        GetFileViewer()->ResetContents();
        OnShowPreviewFile(CreateBlankPreviewFile());
        OnShowOutputTab(CTabWnd::kLogWindowTab);
        FreeRowLocators();
        scanner.m_entries.clear();
        m_strArchivePath.clear();
    };

    platform::CFile file;
    if (!file.Open(platform::ToPath(path))) {
        clearView();
        theApp().SetBusy(0);
        OnAppendLogLine(platform::AsciiToWide(kCannotOpenSnapshot));
        ShowMessage(kCannotOpenSnapshot);
        return 0;
    }
    OnAppendLogLine(path + kSnapshotSelected + LogTimeStamp());
    OnShowOutputTab(CTabWnd::kLogWindowTab);
    OnAppendLogLine(kOpenSnapshot);
    OnAppendLogLine(kReadingSnapshot);

    // The whole file is read and checked before the archive is touched: a
    // damaged one leaves the archive opened before open.
    RecoverySnapshot snapshot;
    if (const reader::SnapshotError error = reader::ReadRecoverySnapshot(file, snapshot)) {
        clearView();
        theApp().SetBusy(0);
        const QString text = QString::fromUtf8(kDamagedSnapshot) + ' ' + QString::fromStdString(error.detail);
        OnAppendLogLine(ui::FromQString(text));
        ShowMessage(text);
        return 0;
    }
    file.Close();

    platform::CFile archive;
    if (!archive.Open(platform::ToPath(snapshot.archivePath))) {
        clearView();
        scanner.m_archiveFile.Close();
        theApp().SetBusy(0);
        return 0;
    }
    // Offsets and sizes hold only for the file they were taken from. Older
    // snapshots do not name it and are taken on trust.
    if (snapshot.archive && reader::IdentifyArchive(archive) != *snapshot.archive) {
        theApp().SetBusy(0);
        const QString text = QString::fromUtf8(kForeignArchive).arg(ui::ToQString(snapshot.archivePath));
        OnAppendLogLine(ui::FromQString(text));
        ShowMessage(text);
        return 0;
    }

    clearView();
    scanner.m_archiveFile.Swap(archive);
    archive.Close();
    scanner.m_entries = std::move(snapshot.entries);
    m_strArchivePath = snapshot.archivePath;

    AddArchiveNode(snapshot.archivePath);
    theApp().m_strOlmPath = snapshot.archivePath;
    OnAppendLogLine(kDisplayingTree);
    AddEntryFolders();

    theApp().SetBusy(0);
    OnAppendLogLine(platform::AsciiToWide(kSnapshotLoaded));
    ShowMessage(kSnapshotLoaded);
    return 1;
}

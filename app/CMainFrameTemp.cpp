// The main window's private temporary subfolder.
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/TempFolder.h"
#include "controls/CCorvaneStaticViewer.h"
#include "platform/File.h"
#include "platform/qt/QtText.h"

namespace fs = std::filesystem;

// Resolves the private subfolder below the application's temporary folder and makes sure it
// exists. A usable folder is returned with a trailing '/', and the record of a reported folder is
// cleared, so a later unusable state is told again. An unsafe folder gives empty, with one box per
// path. Any exception also gives empty.
std::u16string CMainFrame::GetTempFolder()
{
    try {
        const fs::path folder = app::PrivateFolderPath(theApp().m_strTempFolder);
        const std::u16string path = platform::FromPath(folder) + u'/';
        if (app::EnsurePrivateFolder(folder) != app::FolderState::Unsafe) {
            bool moved = false;
            {
                const std::lock_guard lock(m_tempFolderMutex);
                m_strReportedTempFolder.clear();
                // The preview viewer is told only when the path differs from the last one
                // recorded, not at every call.
                moved = m_strPreviewFolder != path;
                m_strPreviewFolder = path;
            }
            // The preview's browser may load files from this folder only.
            if (moved && m_pFileViewer != nullptr) m_pFileViewer->SetPreviewFolder(ui::ToQString(path));
            return path;
        }
        {
            // Told once, not at every use while the folder stays unusable.
            const std::lock_guard lock(m_tempFolderMutex);
            // The check and the update happen under the lock, so two threads that find the same
            // unsafe path show only one box between them.
            if (m_strReportedTempFolder == path) return {};
            m_strReportedTempFolder = path;
        }
        ShowMessage(QStringLiteral("The temporary folder %1 cannot be used: it is a symbolic link, "
                                   "not a folder, or it belongs to another user.")
                        .arg(ui::ToQString(path)));
        return {};
    } catch (...) {
        return {};
    }
}

void CMainFrame::DeleteFolderContents(const std::u16string& folder)
{
    if (folder.empty()) return;
    app::DeleteFolderContents(platform::ToPath(folder));
}

// Goes through GetTempFolder, so an unusable subfolder is left in place and reported rather than
// removed.
void CMainFrame::RemoveTempFolder()
{
    const std::u16string folder = GetTempFolder();
    if (folder.empty()) return;
    const fs::path path = platform::ToPath(folder);
    // The contents go first because fs::remove deletes only an empty folder. Its failure is
    // ignored.
    app::DeleteFolderContents(path);
    std::error_code ignored;
    fs::remove(path, ignored);
    app::RemoveMadeTempFolder();
}

// Empty when the subfolder may not be used; otherwise whatever path CreateBlankPage returns.
std::u16string CMainFrame::CreateBlankPreviewFile()
{
    const std::u16string folder = GetTempFolder();
    if (folder.empty()) return {};
    return platform::FromPath(app::CreateBlankPage(platform::ToPath(folder)));
}

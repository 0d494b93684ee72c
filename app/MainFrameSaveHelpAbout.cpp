// The main window's Save, Help and About commands.
#include "app/AppSettings.h"
#include "app/CCorvaneAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"

namespace {

constexpr char kSelectFile[] = "Please select file.";
constexpr char kSelectFolders[] = "Please select folder(s) to save.";

} // namespace

void CMainFrame::OnSaveCheckedFolders()
{
    if (RefuseWhileBusy()) return;
    if (m_pFolderTree == nullptr || m_pFolderTree->GetCount() == 0) {
        ShowMessage(kSelectFile);
        return;
    }
    if (m_pFolderTree->CountChecked() == 0) {
        ShowMessage(kSelectFolders);
        return;
    }
    // Writing the checked folders' items is not part of this program.
}

void CMainFrame::OnOpenHelpPage()
{
    theApp().OpenUrl(app::HelpPageUrl());
}

void CMainFrame::OnAbout()
{
    m_dlgAbout->DoModal();
}

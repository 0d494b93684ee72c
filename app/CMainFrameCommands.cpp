// The main window's ribbon commands and closing.
#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/CommandIds.h"

#include <QAction>
#include <QCloseEvent>

using namespace app;

void CMainFrame::OnStopProcess()
{
    if (theApp().IsBusy() == 0) return;
    if (ShowMessage(text::kAskStop, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes) {
        theApp().SetBusy(0);
    }
}

void CMainFrame::OnUpdateStopProcess()
{
    if (QAction* stop = GetCommand(ID_RIBBON_STOP)) stop->setEnabled(theApp().IsBusy() != 0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The program ends through OnClose only; the window never closes by itself.
    event->ignore();
    OnClose();
}

bool CMainFrame::OnClose()
{
    if (m_bClosing) return false;
    if (theApp().IsBusy() != 0) {
        ShowMessage(text::kStopToClose);
        return false;
    }
    if (ShowMessage(text::kAskClose, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes) {
        return false;
    }
    m_bClosing = true;
    try {
        // A stopped worker may still be finishing (and may still write into the
        // temporary subfolder): wait for it with the event loop running.
        theApp().WaitForWorkers();
        RemoveTempFolder();
        OnAppendLogLine(u"Application has been closed.");
        theApp().OpenUrl(WebPageUrl());
        theApp().m_shell.endProcess(0);
        return true;
    } catch (...) {
        m_bClosing = false;
        return false;
    }
}

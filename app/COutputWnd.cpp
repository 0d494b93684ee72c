// The output pane at the bottom.
#include "app/COutputWnd.h"

#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "controls/CCorvaneListCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CTabWnd.h"

#include <QContextMenuEvent>
#include <QFontDatabase>

// A dock with NoDockWidgetFeatures cannot be moved, floated or closed by the user. The
// single-space title is never shown because of the title-bar widget below.
COutputWnd::COutputWnd(CMainFrame* frame)
    : QDockWidget(QStringLiteral(" "), frame), m_pFrame(frame)
{
    setObjectName("OutputPane");
    setAccessibleName("Output");
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    // No caption: an empty title-bar widget takes the title bar's place.
    setTitleBarWidget(new QWidget);
}

// The log list is added first, so the "Log Window" is tab 0 and the "File Viewer" is tab 1, the
// numbers OnShowOutputTab uses. The pane registers with the frame only after its controls exist.
// This code always returns true.
bool COutputWnd::Create()
{
    m_Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);

    m_wndTabs = new CTabWnd;
    m_wndTabs->setObjectName("OutputTabs");
    setWidget(m_wndTabs);

    m_wndFileViewer = new CCorvaneStaticViewer(m_wndTabs);
    m_wndFileViewer->setObjectName("FileViewer");
    m_wndFileViewer->setWindowTitle("Preview");
    m_wndFileViewer->setFont(m_Font);

    m_wndLog = new CCorvaneListCtrl(m_wndTabs);
    m_wndLog->setObjectName("LogList");
    m_wndLog->setFont(m_Font);

    m_wndTabs->AddTab(m_wndLog, app::text::kLogWindow);
    m_wndTabs->AddTab(m_wndFileViewer, app::text::kFileViewer);
    m_wndTabs->SetActiveTab(CTabWnd::kLogWindowTab);
    m_pFrame->SetOutputWnd(this);
    return true;
}

void COutputWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from reaching the frame, so right-clicking the pane opens no
    // menu.
    event->accept();
}

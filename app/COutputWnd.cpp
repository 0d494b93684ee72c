// The output pane at the bottom.
#include "app/COutputWnd.h"

#include "app/CMainFrame.h"

#include <QContextMenuEvent>
#include <QFontDatabase>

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

bool COutputWnd::Create()
{
    m_Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_pFrame->SetOutputWnd(this);
    return true;
}

void COutputWnd::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

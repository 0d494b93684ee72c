// The output pane's tab window: flat tabs at the bottom, no close buttons.
#include "controls/CTabWnd.h"

#include "platform/qt/UiThread.h"

#include <QTabBar>

CTabWnd::CTabWnd(QWidget* parent) : QTabWidget(parent)
{
    setAccessibleName("Output tabs");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);  // flat: no frame around the pages
    setTabsClosable(false);
    setMovable(false);
    tabBar()->setAccessibleName("Output tabs");
    tabBar()->setExpanding(false);
    tabBar()->setDrawBase(true);
    // No context menu, and the request is not passed on to the parent either.
    setContextMenuPolicy(Qt::PreventContextMenu);
    tabBar()->setContextMenuPolicy(Qt::PreventContextMenu);
}

CTabWnd::~CTabWnd() = default;

int CTabWnd::AddTab(QWidget* page, const QString& label)
{
    if (page->accessibleName().isEmpty()) page->setAccessibleName(label);
    return addTab(page, label);
}

void CTabWnd::SetActiveTab(int index)
{
    ui::Send(this, [this, index] {
        if (index >= 0 && index < count()) setCurrentIndex(index);
    });
}

int CTabWnd::GetActiveTab() const
{
    return ui::Send(this, [this] { return currentIndex(); });
}

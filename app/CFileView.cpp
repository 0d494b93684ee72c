// The "Folder List" pane.
#include "app/CFileView.h"

#include "app/AppTexts.h"
#include "app/CMainFrame.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>

namespace {

// Draws the one-pixel shadow-coloured frame around the tree and keeps the
// tree inside it.
class TreeHost : public QWidget {
public:
    explicit TreeHost(CFileView* pane) : m_pane(pane) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_pane->AdjustLayout();
    }

private:
    CFileView* m_pane;
};

} // namespace

CFileView::CFileView(CMainFrame* frame)
    : QDockWidget(app::text::kFolderList, frame), m_pFrame(frame), m_host(new TreeHost(this))
{
    setObjectName("FolderListPane");
    setAccessibleName(app::text::kFolderList);
    // Resizable only: no close, float or auto-hide.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::LeftDockWidgetArea);
    auto* title = new QLabel(app::text::kFolderList);
    title->setObjectName("PaneTitle");
    setTitleBarWidget(title);
    m_host->setObjectName("FolderListHost");
    setWidget(m_host);
}

bool CFileView::Create()
{
    m_pFrame->SetFileView(this);
    AdjustLayout();
    return true;
}

void CFileView::AdjustLayout()
{
    if (m_tree != nullptr) m_tree->setGeometry(m_host->rect().adjusted(1, 1, -1, -1));
}

void CFileView::focusInEvent(QFocusEvent* event)
{
    QDockWidget::focusInEvent(event);
    if (m_tree != nullptr) m_tree->setFocus();
}

void CFileView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

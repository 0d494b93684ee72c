// The "Folder List" pane.
#include "app/CFileView.h"

#include "app/AppTexts.h"
#include "app/CMainFrame.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/PlainTip.h"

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
        // The pen's pixel falls right of and below the rectangle, so its right and bottom edges
        // are pulled in by one: a 280 by 600 host is framed from (0,0) to (279,599).
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Each resize lays the tree out again, so it keeps its one-pixel inset inside the frame
        // drawn above.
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
    auto* title = controls::AsPlainText(new QLabel(app::text::kFolderList));
    title->setObjectName("PaneTitle");
    setTitleBarWidget(title);
    m_host->setObjectName("FolderListHost");
    setWidget(m_host);
}

bool CFileView::Create()
{
    m_wndFolderTree = new CCheckTreeCtrl(m_host);
    m_wndFolderTree->setObjectName("FolderTree");
    m_wndFolderTree->setAccessibleName(app::text::kFolderList);
    m_wndFolderTree->setFrameShape(QFrame::NoFrame);
    m_wndFolderTree->SetImageList(CCheckTreeCtrl::FolderImages());
    m_wndFolderTree->Setup(true, true);
    m_wndFolderTree->EnableCheckPropagation(true);
    m_wndFolderTree->EnableItemImages(true);
    m_wndFolderTree->SetChecksReadOnly(false);

    // Folder clicks go to the frame; so do right clicks, on which nothing acts.
    m_wndFolderTree->SetNotifyWnd(m_pFrame);
    connect(m_wndFolderTree, &CCheckTreeCtrl::folderClicked, m_pFrame,
            [this](HTREEITEM item, unsigned flags) { m_pFrame->OnFolderClicked(item, flags); });
    connect(m_wndFolderTree, &CCheckTreeCtrl::folderRClicked, m_pFrame,
            [this](HTREEITEM, unsigned) { m_pFrame->OnFolderRClicked(); });
    // Focus given to the pane passes on to the tree.
    setFocusProxy(m_wndFolderTree);

    m_pFrame->SetFileView(this);
    AdjustLayout();
    return true;
}

void CFileView::AdjustLayout()
{
    // For a 280 by 600 host the tree sits at (1,1) and measures 278 by 598, leaving one frame
    // pixel free on each side.
    if (m_wndFolderTree != nullptr) m_wndFolderTree->setGeometry(m_host->rect().adjusted(1, 1, -1, -1));
}

void CFileView::focusInEvent(QFocusEvent* event)
{
    QDockWidget::focusInEvent(event);
    // The null test covers focus that arrives before Create has built the tree.
    if (m_wndFolderTree != nullptr) m_wndFolderTree->setFocus();
}

void CFileView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event stops it from travelling on to the main window; no menu is shown.
    event->accept();
}

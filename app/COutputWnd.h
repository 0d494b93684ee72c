// The output pane at the bottom: a tab window with the "Log Window" list and
// the "File Viewer" preview pane; it shows no title bar.
#pragma once

#include <QDockWidget>
#include <QFont>

class CCorvaneListCtrl;
class CCorvaneStaticViewer;
class CMainFrame;
class CTabWnd;

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputWnd(CMainFrame* frame);

    // Builds the tabs, the log list and the preview pane and registers the
    // pane with the frame; false when the tabs or the log list cannot be made.
    bool Create();

    CTabWnd* GetTabs() const { return m_wndTabs; }
    CCorvaneListCtrl* GetLogList() const { return m_wndLog; }
    CCorvaneStaticViewer* GetFileViewer() const { return m_wndFileViewer; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMainFrame* m_pFrame;
    QFont m_Font;
    CTabWnd* m_wndTabs = nullptr;
    CCorvaneListCtrl* m_wndLog = nullptr;
    CCorvaneStaticViewer* m_wndFileViewer = nullptr;
};

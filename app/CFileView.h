// The "Folder List" pane on the left: hosts the folder tree inside a
// one-pixel shadow border.
#pragma once

#include <QDockWidget>

class CCheckTreeCtrl;
class CMainFrame;

class CFileView : public QDockWidget {
    Q_OBJECT
public:
    explicit CFileView(CMainFrame* frame);

    // Builds the tree with its images and options, points its folder clicks at
    // the frame and registers the pane with it; false when the tree cannot be made.
    bool Create();
    CCheckTreeCtrl* GetTree() const { return m_wndFolderTree; }

    // The tree at the host's rectangle inset by one pixel on every side.
    void AdjustLayout();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMainFrame* m_pFrame;
    QWidget* m_host;
    CCheckTreeCtrl* m_wndFolderTree = nullptr;
};

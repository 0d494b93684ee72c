// The view in the centre of the frame: hosts the item grid.
#pragma once

#include <QWidget>

class CCorvaneGridCtrl;
class CMainFrame;

class CTessalyView : public QWidget {
    Q_OBJECT
public:
    explicit CTessalyView(CMainFrame* frame);

    // Creates the grid and registers the view with the frame.
    bool Create();
    // The grid-creation step: a new item grid, owned by the view.
    CCorvaneGridCtrl* CreateGrid();
    CCorvaneGridCtrl* GetGridCtrl() const { return m_pGrid; }

private:
    CMainFrame* m_pFrame;
    CCorvaneGridCtrl* m_pGrid = nullptr;
};

// The view in the centre of the frame.
#include "app/CTessalyView.h"

#include "app/CMainFrame.h"
#include "controls/CCorvaneGridCtrl.h"

#include <QVBoxLayout>

CTessalyView::CTessalyView(CMainFrame* frame) : QWidget(frame), m_pFrame(frame)
{
    setObjectName("ItemView");
    // With zero margins the grid fills the whole view once Create adds it through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CCorvaneGridCtrl* CTessalyView::CreateGrid()
{
    return new CCorvaneGridCtrl(this);
}

bool CTessalyView::Create()
{
    m_pGrid = CreateGrid();
    m_pGrid->setObjectName("ItemGrid");
    layout()->addWidget(m_pGrid);
    // The frame is told of the view only after the grid sits in the layout, so it never sees a
    // view without its grid.
    m_pFrame->SetGridView(this);
    return true;
}

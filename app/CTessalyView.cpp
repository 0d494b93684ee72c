// The view in the centre of the frame.
#include "app/CTessalyView.h"

#include "app/CMainFrame.h"

#include <QVBoxLayout>

CTessalyView::CTessalyView(CMainFrame* frame) : QWidget(frame), m_pFrame(frame)
{
    setObjectName("ItemView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool CTessalyView::Create()
{
    m_pFrame->SetGridView(this);
    return true;
}

// The view in the centre of the frame: hosts the item grid.
#pragma once

#include <QWidget>

class CMainFrame;

class CTessalyView : public QWidget {
    Q_OBJECT
public:
    explicit CTessalyView(CMainFrame* frame);

    // Creates the grid and registers the view with the frame.
    bool Create();

private:
    CMainFrame* m_pFrame;
};

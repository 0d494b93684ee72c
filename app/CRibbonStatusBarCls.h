// The status bar: the product title pane and a progress control across the
// middle of the bar, hidden while no operation shows progress.
#pragma once

#include <QStatusBar>

class QLabel;
class QProgressBar;

class CRibbonStatusBarCls : public QStatusBar {
    Q_OBJECT
public:
    explicit CRibbonStatusBarCls(QWidget* parent = nullptr);

    // A static pane with the text; id names it ("StatusPane<id>").
    QLabel* AddPane(int id, const QString& text);

    // The progress control: spans x 280 .. width - 280, y 3 .. 20.
    QProgressBar* m_wndProgress;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

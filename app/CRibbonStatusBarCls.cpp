// The status bar with the title pane and the progress control.
#include "app/CRibbonStatusBarCls.h"

#include "controls/PlainTip.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace {

// Both sides are inset by 280 pixels, and rows 3 to 20 give the control a height of 17. On a bar
// 800 wide it starts at x 280 and spans 240.
constexpr int kProgressInset = 280;
constexpr int kProgressTop = 3;
constexpr int kProgressBottom = 20;

} // namespace

CRibbonStatusBarCls::CRibbonStatusBarCls(QWidget* parent)
    : QStatusBar(parent), m_wndProgress(new QProgressBar(this))
{
    setObjectName("StatusBar");
    setAccessibleName("Status bar");
    setSizeGripEnabled(false);
    setMinimumHeight(24);
    // Placed by hand, not by the bar's layout, at the same place as ever.
    m_wndProgress->setObjectName("StatusProgress");
    m_wndProgress->setAccessibleName("Progress");
    m_wndProgress->setTextVisible(false);
    // A 0..0 range shows a busy indicator until a real range is set.
    m_wndProgress->setRange(0, 0);
}

QLabel* CRibbonStatusBarCls::AddPane(int id, const QString& text)
{
    auto* pane = controls::AsPlainText(new QLabel(text));
    pane->setObjectName(QStringLiteral("StatusPane%1").arg(id));
    pane->setAccessibleName(text);
    pane->setContentsMargins(8, 0, 8, 0);
    addWidget(pane);
    return pane;
}

void CRibbonStatusBarCls::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    // std::max keeps the width at 0 on a bar narrower than 560, so the control shrinks away
    // instead of getting a negative width.
    const int width = std::max(0, this->width() - 2 * kProgressInset);
    m_wndProgress->setGeometry(kProgressInset, kProgressTop, width, kProgressBottom - kProgressTop);
    m_wndProgress->update();
}

void CRibbonStatusBarCls::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event stops it from reaching the parent, so no menu opens over the bar.
    event->accept();
}

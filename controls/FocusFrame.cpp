// The dotted frame round a focused item view with no current item.
#include "controls/FocusFrame.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

namespace controls {

// The view is the parent, so the frame is deleted with it. The filter sits on the view itself,
// which is what receives the focus events.
FocusFrame::FocusFrame(QAbstractItemView* view, Empty empty) : QObject(view), m_view(view), m_empty(empty)
{
    view->installEventFilter(this);
}

void FocusFrame::Paint(const QColor& color) const
{
    // Drawn only while the view has focus and no item is current. With Plain, it is also not drawn
    // when there is no model or there are zero rows.
    if (!m_view->hasFocus() || m_view->currentIndex().isValid()) return;
    if (m_empty == Empty::Plain && (m_view->model() == nullptr || m_view->model()->rowCount() == 0)) return;
    QPainter painter(m_view->viewport());
    painter.setPen(QPen(color, 1, Qt::DotLine));
    painter.drawRect(m_view->viewport()->rect().adjusted(0, 0, -1, -1));
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A focus change repaints the viewport so the frame appears or vanishes. The event is still
    // passed on, not consumed.
    if (watched == m_view && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_view->viewport()->update();
    return QObject::eventFilter(watched, event);
}

} // namespace controls

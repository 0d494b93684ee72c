// The dotted frame round a focused item view that has no current item to mark.
#pragma once

#include <QObject>

class QAbstractItemView;
class QColor;

namespace controls {

// Shows where the keys act when no item is current: a dotted frame round the
// view's viewport while the view has the focus. It repaints the viewport as
// the focus comes and goes; the view calls Paint at the end of its paintEvent.
class FocusFrame : public QObject {
public:
    // Whether a view without rows gets the frame too.
    enum class Empty { Framed, Plain };

    FocusFrame(QAbstractItemView* view, Empty empty);
    void Paint(const QColor& color) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_view;
    Empty m_empty;
};

} // namespace controls

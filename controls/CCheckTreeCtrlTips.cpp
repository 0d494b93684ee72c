// The folder tree's tooltips: one tool per visible row, and the text of a cut-off label.
#include "controls/CCheckTreeCtrl.h"

#include "controls/TipText.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

constexpr int kTipTextMax = 78;        // characters of a tip
constexpr int kDefaultTipWidth = 200;  // widest tip of a tree without a parent, in pixels

} // namespace

// One tool per fully visible row, as the tips are looked up by row.
void CCheckTreeCtrl::RebuildTipTools()
{
    m_tipToolCount = 0;
    HTREEITEM first = itemAt(QPoint(0, 0));
    m_tipRowHeight = first != nullptr ? visualItemRect(first).height() : m_rowHeight;
    if (m_tipRowHeight > 0) m_tipToolCount = viewport()->height() / m_tipRowHeight;
    emit initTooltip();
}

int CCheckTreeCtrl::DefaultTipWidth() const
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr) return kDefaultTipWidth;
    const int threeQuarters = width() * 3 / 4;
    return threeQuarters >= kDefaultTipWidth ? threeQuarters : parent->width() / 2;
}

QString CCheckTreeCtrl::ProvideTipText(const QPoint& pos)
{
    if (m_tipRowHeight <= 0 || pos.y() < 0 || pos.y() / m_tipRowHeight >= m_tipToolCount)
        return {};
    unsigned flags = 0;
    HTREEITEM item = HitTest(pos, &flags);
    const CHECKTREEDATA* node = GetNode(item);
    if (node == nullptr || node->separator) return {};
    if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0) return {};
    if (node->textRight <= viewport()->width() - 3) return {};  // the label shows whole
    bool suppress = false;
    emit displayTooltip(item, &suppress);
    if (suppress) return {};
    return NameOf(item).left(kTipTextMax);
}

bool CCheckTreeCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = m_useTooltips ? ProvideTipText(help->pos()) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            const int lineWidth = controls::TipLineWidth(DefaultTipWidth());
            QToolTip::showText(help->globalPos(), controls::WrapTipLines(tip, QToolTip::font(), lineWidth), viewport());
        }
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

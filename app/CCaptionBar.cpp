// The caption bar below the ribbon.
#include "app/CCaptionBar.h"

#include "controls/PlainTip.h"
#include "platform/qt/QtText.h"

#include <QHBoxLayout>
#include <QLabel>

// The label is a child of the bar, so Qt deletes it together with the bar.
CCaptionBar::CCaptionBar(QWidget* parent) : QFrame(parent), m_label(controls::AsPlainText(new QLabel(this)))
{
    setObjectName("CaptionBar");
    setAccessibleName("Caption bar");
    m_label->setObjectName("CaptionBarText");
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text can be selected with the mouse for copying but not edited.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long archive paths are cut, not grown into the window's minimum width.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(m_label);
    // With 4 pixel margins above and below, the fixed 30 pixel height leaves 22 pixels for the
    // line of text.
    setFixedHeight(30);
}

void CCaptionBar::SetText(const QString& fullText)
{
    // The tooltip gets the same line, so a path cut off at the label's width can still be read in
    // full.
    const QString text = ui::ToLine(fullText);
    m_label->setText(text);
    m_label->setToolTip(text);
    // repaint paints at once rather than at the next pass of the event loop, so text set during a
    // long step shows immediately.
    repaint();
}

QString CCaptionBar::Text() const
{
    return m_label->text();
}

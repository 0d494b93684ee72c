// Tooltip texts: broken into lines that fit the tip.
#include "controls/TipText.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace controls {

// Each paragraph between the text's own line breaks is laid out on its own, so those breaks always
// survive. A paragraph for which the layout yields no line still adds one empty line, so "a\n\nb"
// keeps its blank middle line.
QString WrapTipLines(const QString& text, const QFont& font, int lineWidth)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            // A line broken at a blank ends with that blank, so trailing white space is chopped
            // before the line is kept.
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
            lines.append(part);
            any = true;
        }
        layout.endLayout();
        if (!any) lines.append(QString());
    }
    return lines.join(u'\n');
}

// The frame is the style's tooltip frame width plus one, taken on both sides, and 4 pixels more
// are kept for the margin. With a frame metric of 1, a 300-pixel window leaves 300 - 4 - 4 = 292.
// The result is never below 1, so a very narrow window still gives a usable width.
int TipLineWidth(int windowWidth)
{
    const int frame = 1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, nullptr);
    return std::max(1, windowWidth - 2 * frame - 4);
}

} // namespace controls

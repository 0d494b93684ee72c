// Tooltip texts: broken into lines that fit the tip, and shown as plain text.
#pragma once

#include <QFont>
#include <QString>

namespace controls {

// text broken into lines of at most lineWidth pixels in font: at word
// boundaries, inside a word only when it alone is wider. Its own line breaks
// stay; blanks that end a line go.
QString WrapTipLines(const QString& text, const QFont& font, int lineWidth);

// The width left for text in a tip window windowWidth pixels wide: the
// window draws a frame and a margin round its text.
int TipLineWidth(int windowWidth);

// The text a tooltip is given: wrapped as above and escaped where it would
// read as markup (PlainTip).
QString TipText(const QString& text, const QFont& font, int lineWidth);

} // namespace controls

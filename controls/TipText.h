// Tooltip texts: broken into lines that fit the tip.
#pragma once

#include <QFont>
#include <QString>

namespace controls {

// text broken into lines of at most lineWidth pixels in font: at word
// boundaries, inside a word only when it alone is wider. Its own line breaks
// stay; blanks that end a line go. Tooltips show it as plain text (PlainTextGuard).
QString WrapTipLines(const QString& text, const QFont& font, int lineWidth);

// The width left for text in a tip window windowWidth pixels wide: the
// window draws a frame and a margin round its text.
int TipLineWidth(int windowWidth);

} // namespace controls

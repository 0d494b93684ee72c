// Tooltips that show their text as it is.
#pragma once

#include <QString>
#include <QTextDocument>

namespace controls {

// A tooltip renders its text as markup when the text looks like markup, so a
// folder or attachment name such as "<img src=…>" would draw (and load) what
// it names. Such a text is escaped, blanks and line breaks kept; any other text is
// returned unchanged.
inline QString PlainTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace controls

// Tooltips and labels that show their text as it is.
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

// Labels and message boxes guess markup the same way: widget (a QLabel or a
// QMessageBox) is set to show every text it is given as it is.
template <typename TextWidget>
TextWidget* AsPlainText(TextWidget* widget)
{
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

} // namespace controls

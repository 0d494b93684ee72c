// Labels and message boxes that show their text as it is.
#pragma once

#include <qnamespace.h>

namespace controls {

// A label or a message box guesses markup from its text, so an archive or
// file name such as "<img src=…>" would draw (and load) what it names:
// widget (a QLabel or a QMessageBox) is set to show every text as it is.
// Tooltips need no such step: PlainTextGuard makes them all plain.
template <typename TextWidget>
TextWidget* AsPlainText(TextWidget* widget)
{
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

} // namespace controls

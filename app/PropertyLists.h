// The Name/Value rows of the preview pane for a contact, a calendar event and
// a contact group.
#pragma once

#include "controls/CCorvaneStaticViewer.h"
#include "reader/CalendarRecord.h"
#include "reader/ContactRecord.h"

#include <QList>

namespace app {

using PropertyRows = QList<CCorvaneStaticViewer::PropertyRow>;

// Each appends its rows to rows in list order and changes nothing else. The
// fixed tables (66 contact rows, 15 event rows) have a row for every label,
// with an empty value where the record holds none. Texts are decoded by the
// one display rule (DisplayText), dates shown local ("Invalid DateTime" when
// a date cannot be converted). An exception (out of memory) leaves the rows
// appended so far.
void AppendContactProperties(const ContactRecord& contact, PropertyRows& rows);
void AppendCalendarProperties(const CalendarRecord& event, PropertyRows& rows);

} // namespace app

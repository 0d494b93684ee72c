// The item reader: calendar events with their recurrence.
#include "reader/COlmItemReader.h"

#include "reader/ItemValues.h"

namespace reader {
namespace {

using Row = ElementRow<CalendarRecord>;

// The recurrence pattern's fields go into the same record as the event itself; this table is
// reached only through the "OPFRecurrencePattern" row of kRecurrenceRows.
const Row kPatternRows[] = {
    {"OPFRecurrencePatternInterval", IntegerRow<&CalendarRecord::patternInterval>},
    {"OPFRecurrencePatternType", TextRow<&CalendarRecord::patternType>},
    {"OPFRecurrencePatternWeek", IntegerRow<&CalendarRecord::patternWeek>},
};

// A row handler of the form (record, element), used in a table in place of a typed row, so that a
// nested element is read with its own table.
void ReadPattern(CalendarRecord& record, TiXmlElement& element)
{
    // With PassOver, a child whose name is not in kPatternRows is left alone rather than searched
    // for fields.
    ReadChildElements(element, record, kPatternRows, UnmatchedElements::PassOver);
}

// The start and end dates here fill startDate and endDate, fields apart from the event's own
// startTime and endTime.
const Row kRecurrenceRows[] = {
    {"OPFRecurrenceCopyEndDate", DateRow<&CalendarRecord::endDate>},
    {"OPFRecurrenceCopyStartDate", DateRow<&CalendarRecord::startDate>},
    {"OPFRecurrenceGetOccurenceCount", IntegerRow<&CalendarRecord::occurenceCount>},
    {"OPFRecurrenceHasEndDate", IntegerRow<&CalendarRecord::hasEndDate>},
    {"OPFRecurrenceIsNoEnd", IntegerRow<&CalendarRecord::isNoEnd>},
    {"OPFRecurrenceIsNumbered", IntegerRow<&CalendarRecord::isNumbered>},
    {"OPFRecurrencePattern", ReadPattern},
};

// Reads the recurrence element, descending into the pattern element through ReadPattern.
void ReadRecurrence(CalendarRecord& record, TiXmlElement& element)
{
    ReadChildElements(element, record, kRecurrenceRows, UnmatchedElements::PassOver);
}

// Each row joins an element name to the field it fills; a counted text row also fills a length
// field beside the text.
const Row kEventRows[] = {
    {"OPFCalendarEventCopyAttendeeList", AttendeeListRow<&CalendarRecord::attendeeList>},
    {"OPFCalendarEventCopyDescription",
        CountedTextRow<&CalendarRecord::description, &CalendarRecord::descriptionLength>},
    {"OPFCalendarEventCopyDescriptionPlain",
        CountedTextRow<&CalendarRecord::descriptionPlain, &CalendarRecord::descriptionPlainLength>},
    {"OPFCalendarEventCopyFreeBusyStatus", IntegerRow<&CalendarRecord::freeBusyStatus>},
    {"OPFCalendarEventGetIsAllDayEvent", IntegerRow<&CalendarRecord::isAllDayEvent>},
    {"OPFCalendarEventGetHasReminder", IntegerRow<&CalendarRecord::hasReminder>},
    {"OPFCalendarEventIsRecurring", IntegerRow<&CalendarRecord::isRecurring>},
    {"OPFCalendarEventCopyReminderDelta", IntegerRow<&CalendarRecord::reminderDelta>},
    {"OPFCalendarEventCopyEndTime", DateRow<&CalendarRecord::endTime>},
    {"OPFCalendarEventCopyStartTime", DateRow<&CalendarRecord::startTime>},
    {"OPFCalendarEventCopyModDate", DateRow<&CalendarRecord::modDate>},
    {"OPFCalendarEventCopyLocation", TextRow<&CalendarRecord::location>},
    {"OPFCalendarEventCopyOrganizer", TextRow<&CalendarRecord::organizer>},
    {"OPFCalendarEventCopySummary", TextRow<&CalendarRecord::summary>},
    {"OPFCalendarEventCopyTimeZone", TextRow<&CalendarRecord::timeZone>},
    {"OPFCalendarEventCopyRecurrence", ReadRecurrence},
};

} // namespace
} // namespace reader

int COlmItemReader::ReadCalendarElements(TiXmlElement* element)
{
    // Descend, unlike the nested tables: children of names outside kEventRows are searched for the
    // fields too.
    return reader::ReadElement(element, m_calendar, reader::kEventRows, reader::UnmatchedElements::Descend);
}

int COlmItemReader::FreeCalendarRecord(CalendarRecord* record)
{
    // Assigning a value-initialised record empties every field at once; a null record is passed
    // over and still gives 1.
    if (record != nullptr) *record = CalendarRecord{};
    return 1;
}

// The record of one calendar event.
#pragma once

#include "platform/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>

// Filled by COlmItemReader::ReadCalendarElements (one event of
// "Calendar.xml"), its recurrence and recurrence pattern included; a
// default-constructed record is the empty one.
// - A text or date is null when its element was absent or had no text; the
//   attendee list is null when its element was absent and "" when it had no
//   children. An integer is 0 when its element was absent or had no text.
// - Texts hold the bytes the XML parser delivers (UTF-8 in the archive's
//   documents; decode them for display with Utf8ToCString); the attendee
//   list is joined as "name<address>,name<address>".
// - Dates are the wall-clock time written in the file, taken as UTC; a date
//   that does not parse stays null.
// - A length field is set together with its text: the text's size in bytes.
// - An element that occurs again replaces the earlier value.
// The record owns all its values and may be copied freely.
struct CalendarRecord {
    std::optional<platform::FILETIME> endTime;    // end of the event
    std::optional<platform::FILETIME> modDate;    // modification date
    std::optional<std::string> description;       // description (rich form)
    std::uint32_t descriptionLength = 0;
    std::optional<std::string> descriptionPlain;  // description as plain text
    std::optional<std::string> summary;           // summary (title) of the event
    std::uint32_t descriptionPlainLength = 0;
    std::optional<std::string> organizer;
    std::int32_t freeBusyStatus = 0;              // show-as state
    std::int32_t isRecurring = 0;
    std::optional<std::string> location;
    std::int32_t hasReminder = 0;
    std::int32_t reminderDelta = 0;               // reminder lead time in minutes
    std::optional<platform::FILETIME> startTime;  // start of the event
    std::optional<std::string> timeZone;          // time-zone text
    std::int32_t isAllDayEvent = 0;
    std::optional<platform::FILETIME> startDate;  // first day of the recurrence
    std::optional<platform::FILETIME> endDate;    // last day of the recurrence
    std::optional<std::string> attendeeList;      // attendees
    std::int32_t occurenceCount = 0;              // occurrences of the recurrence
    std::int32_t hasEndDate = 0;                  // the recurrence has an end date
    std::int32_t isNoEnd = 0;                     // the recurrence has no end
    std::int32_t isNumbered = 0;                  // the recurrence ends after a number of occurrences
    std::int32_t patternInterval = 0;             // interval of the recurrence pattern
    std::optional<std::string> patternType;       // kind of the recurrence pattern
    std::int32_t patternWeek = 0;                 // week of the recurrence pattern
    friend bool operator==(const CalendarRecord&, const CalendarRecord&) = default;
};

// Calls visit(fieldName, field) for every field, in declaration order.
template <class Visitor>
void ForEachField(const CalendarRecord& record, Visitor&& visit)
{
    visit("endTime", record.endTime);
    visit("modDate", record.modDate);
    visit("description", record.description);
    visit("descriptionLength", record.descriptionLength);
    visit("descriptionPlain", record.descriptionPlain);
    visit("summary", record.summary);
    visit("descriptionPlainLength", record.descriptionPlainLength);
    visit("organizer", record.organizer);
    visit("freeBusyStatus", record.freeBusyStatus);
    visit("isRecurring", record.isRecurring);
    visit("location", record.location);
    visit("hasReminder", record.hasReminder);
    visit("reminderDelta", record.reminderDelta);
    visit("startTime", record.startTime);
    visit("timeZone", record.timeZone);
    visit("isAllDayEvent", record.isAllDayEvent);
    visit("startDate", record.startDate);
    visit("endDate", record.endDate);
    visit("attendeeList", record.attendeeList);
    visit("occurenceCount", record.occurenceCount);
    visit("hasEndDate", record.hasEndDate);
    visit("isNoEnd", record.isNoEnd);
    visit("isNumbered", record.isNumbered);
    visit("patternInterval", record.patternInterval);
    visit("patternType", record.patternType);
    visit("patternWeek", record.patternWeek);
}

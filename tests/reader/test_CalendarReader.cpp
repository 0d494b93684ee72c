// Calendar-event records: the event reader with its recurrence, and release.
#include "ItemXmlFixture.h"

#include <gtest/gtest.h>

using itemtest::Parse;

namespace {

platform::FILETIME At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return *platform::CivilToFileTime({y, mo, d, h, mi, 0, 0, 0});
}

const char* const kCalendar =
    "<appointments xml:space=\"preserve\">\r\n"
    "<appointment xml:space=\"preserve\">\r\n"
    "<OPFCalendarEventCopyAttendeeList xml:space=\"preserve\">\r\n"
    "<appointmentAttendee OPFCalendarAttendeeAddress=\"taro.yamada@example.jp\" "
    "OPFCalendarAttendeeName=\"Taro Yamada\" xml:space=\"preserve\"/>\r\n"
    "<appointmentAttendee OPFCalendarAttendeeAddress=\"anna.berg@example.com\" "
    "OPFCalendarAttendeeName=\"Anna Berg\" xml:space=\"preserve\"/>\r\n"
    "</OPFCalendarEventCopyAttendeeList>\r\n"
    "<OPFCalendarEventCopyDescription xml:space=\"preserve\">&lt;p&gt;Agenda&lt;/p&gt;</OPFCalendarEventCopyDescription>\r\n"
    "<OPFCalendarEventCopyDescriptionPlain xml:space=\"preserve\">Agenda and minutes</OPFCalendarEventCopyDescriptionPlain>\r\n"
    "<OPFCalendarEventCopyEndTime xml:space=\"preserve\">2018-06-21T10:30:00</OPFCalendarEventCopyEndTime>\r\n"
    "<OPFCalendarEventCopyFreeBusyStatus xml:space=\"preserve\">2E0</OPFCalendarEventCopyFreeBusyStatus>\r\n"
    "<OPFCalendarEventCopyLocation xml:space=\"preserve\">Room 4.12</OPFCalendarEventCopyLocation>\r\n"
    "<OPFCalendarEventCopyModDate xml:space=\"preserve\">2018-06-01T08:00:00</OPFCalendarEventCopyModDate>\r\n"
    "<OPFCalendarEventCopyOrganizer xml:space=\"preserve\">anna.berg@example.com</OPFCalendarEventCopyOrganizer>\r\n"
    "<OPFCalendarEventCopyRecurrence xml:space=\"preserve\">\r\n"
    "<OPFRecurrenceCopyEndDate xml:space=\"preserve\">2018-12-20T00:00:00</OPFRecurrenceCopyEndDate>\r\n"
    "<OPFRecurrenceCopyStartDate xml:space=\"preserve\">2018-06-21T00:00:00</OPFRecurrenceCopyStartDate>\r\n"
    "<OPFRecurrenceGetOccurenceCount xml:space=\"preserve\">2.7E1</OPFRecurrenceGetOccurenceCount>\r\n"
    "<OPFRecurrenceHasEndDate xml:space=\"preserve\">1E0</OPFRecurrenceHasEndDate>\r\n"
    "<OPFRecurrenceIsNoEnd xml:space=\"preserve\">0E0</OPFRecurrenceIsNoEnd>\r\n"
    "<OPFRecurrenceIsNumbered xml:space=\"preserve\">1E0</OPFRecurrenceIsNumbered>\r\n"
    "<OPFRecurrencePattern xml:space=\"preserve\">\r\n"
    "<OPFRecurrencePatternInterval xml:space=\"preserve\">1E0</OPFRecurrencePatternInterval>\r\n"
    "<OPFRecurrencePatternType xml:space=\"preserve\">Weekly</OPFRecurrencePatternType>\r\n"
    "<OPFRecurrencePatternWeek xml:space=\"preserve\">3E0</OPFRecurrencePatternWeek>\r\n"
    "<OPFRecurrencePatternDaysOfWeek xml:space=\"preserve\">Thursday</OPFRecurrencePatternDaysOfWeek>\r\n"
    "</OPFRecurrencePattern>\r\n"
    "<wrapper><OPFRecurrenceIsNoEnd>1E0</OPFRecurrenceIsNoEnd></wrapper>\r\n"
    "</OPFCalendarEventCopyRecurrence>\r\n"
    "<OPFCalendarEventCopyReminderDelta xml:space=\"preserve\">1.5E1</OPFCalendarEventCopyReminderDelta>\r\n"
    "<OPFCalendarEventCopyStartTime xml:space=\"preserve\">2018-06-21T09:00:00</OPFCalendarEventCopyStartTime>\r\n"
    "<OPFCalendarEventCopySummary xml:space=\"preserve\">\xD7\xA2\xD7\x93\xD7\x9B\xD7\x95\xD7\x9F</OPFCalendarEventCopySummary>\r\n"
    "<OPFCalendarEventCopyTimeZone xml:space=\"preserve\">Europe/Berlin</OPFCalendarEventCopyTimeZone>\r\n"
    "<OPFCalendarEventGetHasReminder xml:space=\"preserve\">1E0</OPFCalendarEventGetHasReminder>\r\n"
    "<OPFCalendarEventGetIsAllDayEvent xml:space=\"preserve\">0E0</OPFCalendarEventGetIsAllDayEvent>\r\n"
    "<OPFCalendarEventIsRecurring xml:space=\"preserve\">1E0</OPFCalendarEventIsRecurring>\r\n"
    "</appointment>\r\n"
    "<appointment><w><OPFCalendarEventCopySummary>wrapped</OPFCalendarEventCopySummary>"
    "<OPFCalendarEventCopyAttendeeList/></w></appointment>\r\n"
    "</appointments>\r\n";

// Parses the whole sample, reads the first appointment, and checks every field of the calendar
// record at once.
TEST(CalendarReader, ReadsAnEventWithItsRecurrence)
{
    COlmItemReader reader;
    // Parse is expected to return 1 when the XML text is accepted.
    ASSERT_EQ(Parse(reader, kCalendar), 1);
    // Item numbering starts at 1, so this is the first appointment. The other test passes 2 to
    // reach the wrapped one.
    ASSERT_EQ(reader.ReadCalendarElements(itemtest::Item(reader, 1)), 1);
    CalendarRecord expected;
    expected.endTime = At(2018, 6, 21, 10, 30);
    expected.modDate = At(2018, 6, 1, 8);
    // The entity-escaped text is stored unescaped. Its length of 13 is the count of characters in
    // the decoded markup (3 + 6 + 4).
    expected.description = "<p>Agenda</p>";
    expected.descriptionLength = 13;
    expected.descriptionPlain = "Agenda and minutes";
    // The summary bytes are expected back exactly as they appear in the XML, with no re-encoding.
    expected.summary = "\xD7\xA2\xD7\x93\xD7\x9B\xD7\x95\xD7\x9F";
    // The 18 here counts "Agenda and minutes": 6 + 1 + 3 + 1 + 7.
    expected.descriptionPlainLength = 18;
    expected.organizer = "anna.berg@example.com";
    // Numbers come from exponent notation, so "2E0" reads as 2. Likewise "1.5E1" gives the
    // reminder delta of 15, and "2.7E1" gives the occurrence count of 27.
    expected.freeBusyStatus = 2;
    expected.isRecurring = 1;
    expected.location = "Room 4.12";
    expected.hasReminder = 1;
    expected.reminderDelta = 15;
    expected.startTime = At(2018, 6, 21, 9);
    expected.timeZone = "Europe/Berlin";
    expected.isAllDayEvent = 0;
    // The recurrence start and end dates come from the nested recurrence element and are held
    // apart from the event's own start and end times.
    expected.startDate = At(2018, 6, 21);
    expected.endDate = At(2018, 12, 20);
    // Attendees are joined in document order as Name<address>, separated by a comma with no space.
    expected.attendeeList = "Taro Yamada<taro.yamada@example.jp>,Anna Berg<anna.berg@example.com>";
    expected.occurenceCount = 27;
    expected.hasEndDate = 1;
    expected.isNoEnd = 0;  // the wrapped value is passed over
    expected.isNumbered = 1;
    expected.patternInterval = 1;
    expected.patternType = "Weekly";
    expected.patternWeek = 3;
    // The whole record is compared, so any field not set above must keep its default value after
    // the read.
    EXPECT_EQ(reader.m_calendar, expected);

    // Freeing is expected to return 1 and to reset every field to the default-constructed state.
    EXPECT_EQ(COlmItemReader::FreeCalendarRecord(&reader.m_calendar), 1);
    EXPECT_EQ(reader.m_calendar, CalendarRecord{});
    // A null record pointer is accepted and still reports success.
    EXPECT_EQ(COlmItemReader::FreeCalendarRecord(nullptr), 1);
}

// Reads the second appointment, whose summary and attendee list sit inside an extra <w> element.
TEST(CalendarReader, EventFieldsAreFoundThroughWrappers)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, kCalendar), 1);
    ASSERT_EQ(reader.ReadCalendarElements(itemtest::Item(reader, 2)), 1);
    // The summary is found even though it is a grandchild of the appointment, not a direct child.
    EXPECT_EQ(reader.m_calendar.summary, "wrapped");
    EXPECT_EQ(reader.m_calendar.attendeeList, "") << "an attendee list without children is empty, not null";
}

} // namespace

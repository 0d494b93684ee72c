// The Name/Value rows of the preview pane for a contact, a calendar event and
// a contact group, and the frame's builders that show them.
#include "app/PropertyLists.h"

#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/ItemDisplay.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/QtText.h"

#include <optional>
#include <string>

namespace app {
namespace {

// Appends rows of one fixed table, each label with its value or empty.
class RowWriter {
public:
    explicit RowWriter(PropertyRows& rows) : m_rows(rows) {}

    // Each call appends exactly one row, even when the value is empty, so a table's row count
    // equals its number of calls. That is how the fixed counts in the header hold. The label is
    // converted as Latin-1.
    void Value(const char* name, const QString& value) { m_rows.push_back({QString::fromLatin1(name), value}); }
    // Every text row goes through DisplayLine, so all text values share one display rule.
    void Text(const char* name, const std::optional<std::string>& text) { Value(name, DisplayLine(text)); }
    // An absent date gives an empty value rather than a skipped row, keeping the table at its
    // fixed length.
    void Day(const char* name, const std::optional<platform::FILETIME>& date)
    {
        Value(name, date ? DayFormat(*date) : QString());
    }
    // Same as Day but formatted by StampFormat, for values that carry a time as well as a day.
    void Stamp(const char* name, const std::optional<platform::FILETIME>& date)
    {
        Value(name, date ? StampFormat(*date) : QString());
    }
    void Number(const char* name, int value) { Value(name, QString::number(value)); }
    // Empty for 0.
    void NonZero(const char* name, int value) { Value(name, value != 0 ? QString::number(value) : QString()); }

private:
    PropertyRows& m_rows;
};

// The parts are passed as pointers to the record's own fields, in order: display name, first,
// middle, last, suffix. DisplayLineOfParts does the joining.
QString FullName(const ContactRecord& c)
{
    return DisplayLineOfParts({&c.displayName, &c.firstName, &c.middleName, &c.lastName, &c.setNameSuffix});
}

// Codes 2 and 3 both give CONFIRMED. Any other value, such as -1 or 4, gives an empty value, but
// the Show As row is still appended.
QString ShowAs(int freeBusyStatus)
{
    switch (freeBusyStatus) {
    case 0: return QStringLiteral("TRANSP:TRANSPARENT");
    case 1: return QStringLiteral("STATUS:TENTATIVE");
    case 2:
    case 3: return QStringLiteral("STATUS:CONFIRMED");
    default: return {};
    }
}

// Fills the pane's Name/Value list with the rows build appends, in one
// hand-over; the rows made before an exception are shown all the same.
template <typename Build>
int ShowRows(CCorvaneStaticViewer* viewer, Build&& build)
{
    // The build runs into a local list, so a build that throws part-way still leaves its earlier
    // rows here to be shown.
    PropertyRows rows;
    // The result is 0 if either the build or the hand-over throws, otherwise 1. With a null viewer
    // or no rows, nothing is appended and the result stays 1.
    int result = 1;
    try {
        build(rows);
    } catch (...) {
        result = 0;
    }
    // This is a separate try from the build's, so a failed build does not stop its partial rows
    // from reaching the pane.
    try {
        if (viewer != nullptr && !rows.isEmpty()) viewer->AppendProperties(rows);
    } catch (...) {
        result = 0;
    }
    return result;
}

} // namespace

void AppendContactProperties(const ContactRecord& c, PropertyRows& rows)
{
    RowWriter row(rows);
    row.Value("Full Name", FullName(c));
    row.Text("Company", c.businessCompany);
    row.Text("Job Title", c.businessTitle);
    row.Text("Email Address1", c.emailAddress1);
    row.Text("Email Address2", c.emailAddress2);
    row.Text("Email Address3", c.emailAddress3);
    row.Text("Home Page", c.businessHomePage);
    // Receives the visible part of the note from ReadableText. It is local and dropped, because
    // the row needs only the returned text.
    std::optional<std::string> visibleNote;
    // The note prefers the rich text and falls back to the plain twin, the same choice the
    // preview's text box makes.
    row.Text("Note", ReadableText(c.notes ? c.notes : c.notesPlain, c.notesPlain, visibleNote));
    row.Text("Business Fax Number", c.businessFax);
    row.Text("Business Phone Number", c.businessPhone);
    row.Text("Business Phone Number 2", c.businessPhone2);
    row.Text("Car Phone Number", c.carPhone);
    row.Text("Home Fax Number", c.homeFax);
    row.Text("Home Phone Number", c.homePhone);
    row.Text("Home Phone Number 2", c.homePhone2);
    row.Text("ISDN Phone Number", c.isdnPhone);
    row.Text("Mobile Phone Number", c.cellPhone);
    row.Text("Other Phone Number", c.otherPhone);
    row.Text("Pager phone Number", c.pager);
    row.Text("Primary Fax Number", c.primaryFax);
    row.Text("Primary Phone Number", c.mainPhone);
    row.Text("Radio Phone Number", c.radioPhone);
    row.Text("Telex Number", c.telex);
    row.Text("TTY/TDD Number", c.ttyTddPhone);
    row.Text("Callback Number", c.callbackPhone);
    row.Text("Company Main Phone Number", c.companyMainPhone);
    row.Text("Assistant Phone Number", c.assistantPhone);
    row.Text("Home Street", c.homeStreetAddress);
    row.Text("Home City", c.homeCity);
    row.Text("Home State", c.homeState);
    row.Text("Home Postal Code", c.homeZip);
    row.Text("Home Country", c.homeCountry);
    row.Text("Business Street", c.businessStreetAddress);
    row.Text("Business City", c.businessCity);
    row.Text("Business State", c.businessState);
    row.Text("Business Postal Code", c.businessZip);
    row.Text("Business Country", c.businessCountry);
    row.Text("Other Street", c.otherStreetAddress);
    row.Text("Other City", c.otherCity);
    row.Text("Other State", c.otherState);
    row.Text("Other Postal Code", c.otherZip);
    row.Text("Other Country", c.otherCountry);
    row.Text("Department", c.businessDepartment);
    row.Text("Manager Name", c.managerName);
    row.Text("Assistant Name", c.assistantName);
    row.Text("Office Location", c.businessOffice);
    row.Text("Profession", c.profession);
    row.Text("NickName", c.nickName);
    row.Text("Spouse/Partner Name", c.spousesName);
    row.Text("Display Name prefix", c.displayName);
    row.Text("Display Name Suffix", c.setNameSuffix);
    row.Day("Birthday", c.birthday);
    row.Day("Wedding Anniversary", c.anniversary);
    row.Text("Internet Free Busy Address", c.internetFreeBusyAddress);
    row.Text("IM Address", c.defaultIMAddress);
    row.Text("Group Name", c.groupName);
    row.Text("Email Address home", c.emailAddressHome);
    row.Text("Email Address work", c.emailAddressWork);
    // An age of 0 shows as an empty value, not "0".
    row.NonZero("Age", c.age);
    row.Text("Astrological sign", c.astrologySign);
    row.Text("Blood Group", c.bloodType);
    row.Text("Categories", c.categoryList);
    row.Text("Customphone1", c.customPhone1);
    row.Text("Customphone2", c.customPhone2);
    row.Text("Customphone3", c.customPhone3);
    row.Text("Customphone4", c.customPhone4);
}

void AppendCalendarProperties(const CalendarRecord& e, PropertyRows& rows)
{
    RowWriter row(rows);
    row.Text("Time Zone String", e.timeZone);
    row.Stamp("Appointment Start", e.startTime);
    row.Stamp("Appointment End", e.endTime);
    row.Text("Location", e.location);
    row.Value("Show As", ShowAs(e.freeBusyStatus));
    row.Text("Organizer", e.organizer);
    // No reminder (0 minutes) shows as empty.
    row.NonZero("Alarm Minutes", e.reminderDelta);
    row.Text("To Attendee's", e.attendeeList);
    row.Text("Summary", e.summary);
    std::optional<std::string> visibleDescription;
    // Only the plain description is used here, with no twin, whereas the text box prefers the rich
    // description.
    row.Text("Description", ReadableText(e.descriptionPlain, std::nullopt, visibleDescription));
    row.Day("Modify date", e.modDate);
    // Number, unlike NonZero, shows 0 as "0", so a non-recurring event reads "0" rather than
    // blank.
    row.Number("Is Recurring", e.isRecurring);
    row.Day("Recurrence Start Date", e.startDate);
    row.Day("Recurrence End Date", e.endDate);
    row.Number("All Day Event", e.isAllDayEvent);
}

} // namespace app

// Reads the reader's current contact record, so it is meaningful only after a contact has been
// read. The preview calls it only when that read returned 1.
int CMainFrame::FillContactProperties()
{
    return app::ShowRows(m_pFileViewer,
                         [this](app::PropertyRows& rows) { app::AppendContactProperties(m_itemReader.m_contact, rows); });
}

int CMainFrame::FillCalendarProperties()
{
    // Reads the reader's current calendar record, under the same ordering as the contact list.
    return app::ShowRows(m_pFileViewer,
                         [this](app::PropertyRows& rows) { app::AppendCalendarProperties(m_itemReader.m_calendar, rows); });
}

int CMainFrame::FillGroupMembers()
{
    try {
        const ContactRecord& group = m_itemReader.m_contact;
        CCorvaneStaticViewer* viewer = m_pFileViewer;
        // A group with no member list, or no viewer, succeeds with nothing shown.
        if (!group.members || viewer == nullptr) return 1;
        // The rows go over as the window's time lets: a group of a million
        // members would hold it for seconds in one hand-over. A Stop handled
        // meanwhile ends the list there.
        ui::HandOverInSteps<controls::PropertyTexts>(
            viewer, *group.members,
            [](const EmailAddressEntry& member, controls::PropertyTexts& rows) {
                // One row per member: the name as the label, and the type, a comma and the address
                // as the value.
                rows.Append(member.name, {member.type, u",", member.address});
                return true;
            },
            [] { return theApp().IsBusy() != 0; },
            [viewer](const controls::PropertyTexts& rows, std::size_t next, const ui::HandOverBudget& budget) {
                return viewer->TakeProperties(rows, next, budget);
            });
        return 1;
    } catch (...) {
        return 0;
    }
}

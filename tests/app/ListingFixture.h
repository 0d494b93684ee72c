// A small archive with every kind of item and the folder layouts the listing
// and the preview must handle, opened in the main window.
#pragma once

#include "DialogDriver.h"

#include "app/CMainFrame.h"
#include "controls/CCheckTreeCtrl.h"
#include "controls/CCorvaneGridCtrl.h"
#include "platform/File.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace listingtest {

using testsupport::XmlNode;

// Central European time with its summer rule, for every year: dates show
// +1 h in January and +2 h in July whatever the date is today.
inline void UseCentralEuropeanTime()
{
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
}

inline XmlNode& AddAddress(XmlNode& parent, const char* list, const std::string& name, const std::string& address)
{
    XmlNode* node = nullptr;
    for (XmlNode& child : parent.children)
        if (child.name == list) node = &child;
    if (node == nullptr) node = &parent.Add(list);
    node->Add("emailAddress")
        .Attr("OPFContactEmailAddressAddress", address)
        .Attr("OPFContactEmailAddressName", name)
        .Attr("OPFContactEmailAddressType", "0");
    return parent;
}

inline std::string Document(XmlNode root)
{
    return testsupport::SerializeOlmXml(root);
}

inline std::string MailDocument(XmlNode email)
{
    XmlNode root("emails");
    root.Attr("elementCount", "1");
    root.children.push_back(std::move(email));
    return Document(std::move(root));
}

// Mail A: priority 4, read, three attachments (one without a name), an
// HTML body with a non-ASCII letter; modified in summer.
inline std::string MailA()
{
    XmlNode email("email");
    XmlNode& list = email.Add("OPFMessageCopyAttachmentList");
    list.Add("messageAttachment")
        .Attr("OPFAttachmentName", "Quarterly report.pdf")
        .Attr("OPFAttachmentContentType", "application/pdf")
        .Attr("OPFAttachmentURL", "com.microsoft.__Attachments/a1");
    list.Add("messageAttachment").Attr("OPFAttachmentContentType", "image/png");
    list.Add("messageAttachment")
        .Attr("OPFAttachmentName", "Budget \xC3\x9C" "bersicht.xlsx")
        .Attr("OPFAttachmentContentType", "application/octet-stream");
    email.Add("OPFMessageCopyHTMLBody", "<html><body><p>Caf\xC3\xA9 at noon</p></body></html>");
    email.Add("OPFMessageCopyBody", "Cafe at noon");
    AddAddress(email, "OPFMessageCopyFromAddresses", "Anna Berg", "anna@example.com");
    AddAddress(email, "OPFMessageCopyToAddresses", "Jan M\xC3\xBCller", "jan@example.de");
    AddAddress(email, "OPFMessageCopyToAddresses", "Eva", "eva@example.org");
    email.Add("OPFMessageCopySubject", "Lunch plans");
    email.Add("OPFMessageCopyModDate", "2018-06-21T10:30:00");
    email.Add("OPFMessageGetIsRead", "1E0");
    email.Add("OPFMessageGetPriority", "4E0");
    return MailDocument(std::move(email));
}

// Mail B: priority 2, unread, no attachment list, a UTF-8 subject; modified in winter.
inline std::string MailB()
{
    XmlNode email("email");
    email.Add("OPFMessageCopyHTMLBody", "<p>B</p>");
    AddAddress(email, "OPFMessageCopyFromAddresses", "Jan M\xC3\xBCller", "jan@example.de");
    AddAddress(email, "OPFMessageCopyToAddresses", "Anna Berg", "anna@example.com");
    email.Add("OPFMessageCopySubject", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln");
    email.Add("OPFMessageCopyModDate", "2018-01-15T10:30:00");
    email.Add("OPFMessageGetIsRead", "0E0");
    email.Add("OPFMessageGetPriority", "2E0");
    return MailDocument(std::move(email));
}

// Mail C: priority 1, an empty attachment list, no date, a plain body only.
inline std::string MailC()
{
    XmlNode email("email");
    email.Add("OPFMessageCopyAttachmentList");
    email.Add("OPFMessageCopyBody", "Only plain text");
    email.Add("OPFMessageCopySubject", "No date");
    email.Add("OPFMessageGetPriority", "1E0");
    return MailDocument(std::move(email));
}

inline std::string SimpleMail(const std::string& subject, const std::string& modDate = "2018-03-01T09:00:00")
{
    XmlNode email("email");
    email.Add("OPFMessageCopyHTMLBody", "<p>" + subject + "</p>");
    AddAddress(email, "OPFMessageCopyFromAddresses", "Sender", "sender@example.com");
    email.Add("OPFMessageCopySubject", subject);
    email.Add("OPFMessageCopyModDate", modDate);
    email.Add("OPFMessageGetIsRead", "1E0");
    email.Add("OPFMessageGetPriority", "3E0");
    return MailDocument(std::move(email));
}

// Three contacts: a full one with a picture and a 1965 birthday; one with a
// display name and a last name only; one without any name or date.
inline std::string ContactsDocument()
{
    XmlNode root("contacts");
    XmlNode& full = root.Add("contact");
    full.Add("OPFContactCopyFirstName", "Ann");
    full.Add("OPFContactCopyLastName", "Berg");
    full.Add("OPFContactCopyDisplayName", "Ann Berg");
    full.Add("OPFContactCopyBusinessCompany", "Berg & S\xC3\xB6hne");
    full.Add("OPFContactCopyCellPhone", "+49 170 1234567");
    full.Add("OPFContactCopyBirthday", "1965-07-04T00:00:00");
    full.Add("OPFContactCopyAnniversary", "4501-05-06T00:00:00");
    full.Add("OPFContactCopyAge", "5.3E1");
    full.Add("OPFContactCopyModDate", "2018-06-21T10:30:00");
    full.Add("OPFContactCopyNotesPlain", "Met at the fair in M\xC3\xBCnchen");
    full.Add("OPFContactAddPicture", "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsK");
    XmlNode& list = full.Add("OPFMessageCopyCategoryList");
    list.Add("category").Attr("OPFCategoryCopyName", "Family");
    list.Add("category").Attr("OPFCategoryCopyName", "Work");

    XmlNode& partial = root.Add("contact");
    partial.Add("OPFContactCopyDisplayName", "Dr. Eva");
    partial.Add("OPFContactCopyLastName", "Nilsson");
    partial.Add("OPFContactCopyModDate", "2018-01-15T10:30:00");

    XmlNode& bare = root.Add("contact");
    bare.Add("OPFContactCopyBusinessCompany", "Nobody Inc.");
    return Document(std::move(root));
}

// Two groups: two members; and one without a member list.
inline std::string GroupsDocument()
{
    XmlNode root("groups");
    XmlNode& team = root.Add("group");
    team.Add("OPFGroupCopyDisplayName", "Team");
    team.Add("OPFGroupCopyDueDateTime", "2018-06-21T10:30:00");
    team.Add("OPFGroupCopyNotesPlain", "The project team");
    XmlNode& members = team.Add("OPFGroupCopyMemberList");
    members.Add("groupMember")
        .Attr("OPFContactEmailAddressAddress", "anna@example.com")
        .Attr("OPFContactEmailAddressName", "Anna Berg")
        .Attr("OPFContactEmailAddressType", "0");
    members.Add("groupMember")
        .Attr("OPFContactEmailAddressAddress", "jan@example.de")
        .Attr("OPFContactEmailAddressName", "Jan M\xC3\xBCller")
        .Attr("OPFContactEmailAddressType", "0");
    root.Add("group").Add("OPFGroupCopyDisplayName", "Empty group");
    return Document(std::move(root));
}

// Two events: a full one with non-ASCII summary and location and free/busy
// 3; one with free/busy 4, no reminder and a date past the year 9999 once local.
inline std::string CalendarDocument()
{
    XmlNode root("appointments");
    XmlNode& full = root.Add("appointment");
    full.Add("OPFCalendarEventCopySummary", "R\xC3\xA9union d'\xC3\xA9quipe");
    full.Add("OPFCalendarEventCopyLocation", "Salle \xC3\xA0 Z\xC3\xBCrich");
    full.Add("OPFCalendarEventCopyStartTime", "2018-07-04T14:30:00");
    full.Add("OPFCalendarEventCopyEndTime", "2018-07-04T15:30:00");
    full.Add("OPFCalendarEventCopyModDate", "2018-06-21T10:30:00");
    full.Add("OPFCalendarEventCopyOrganizer", "anna@example.com");
    full.Add("OPFCalendarEventCopyDescriptionPlain", "Plain description");
    full.Add("OPFCalendarEventCopyDescription", "<p>Rich description</p>");
    full.Add("OPFCalendarEventCopyTimeZone", "Europe/Berlin");
    full.Add("OPFCalendarEventCopyFreeBusyStatus", "3E0");
    full.Add("OPFCalendarEventCopyReminderDelta", "1.5E1");
    full.Add("OPFCalendarEventIsRecurring", "1E0");
    XmlNode& recurrence = full.Add("OPFCalendarEventCopyRecurrence");
    recurrence.Add("OPFRecurrenceCopyStartDate", "1965-07-04T00:00:00");
    XmlNode& attendees = full.Add("OPFCalendarEventCopyAttendeeList");
    attendees.Add("appointmentAttendee")
        .Attr("OPFCalendarAttendeeAddress", "jan@example.de")
        .Attr("OPFCalendarAttendeeName", "Jan");

    XmlNode& odd = root.Add("appointment");
    odd.Add("OPFCalendarEventCopySummary", "Odd");
    odd.Add("OPFCalendarEventCopyStartTime", "9999-12-31T23:30:00");
    odd.Add("OPFCalendarEventCopyModDate", "9999-12-31T23:30:00");
    odd.Add("OPFCalendarEventCopyFreeBusyStatus", "4E0");
    return Document(std::move(root));
}

inline std::string NotesDocument()
{
    XmlNode root("notes");
    XmlNode& first = root.Add("note");
    first.Add("OPFNoteCopyTitle", "Shopping");
    first.Add("OPFNoteCopyNonHTMLText", "Milk, K\xC3\xA4se, bread");
    first.Add("OPFNoteCopyText", "<p>Milk</p>");
    first.Add("OPFNoteCopyModDate", "2018-06-21T10:30:00");
    XmlNode& second = root.Add("note");
    second.Add("OPFNoteCopyTitle", "Rich only");
    second.Add("OPFNoteCopyText", "<p>Rich</p>");
    return Document(std::move(root));
}

// The entries, in archive order. Entry indices the tests rely on are named.
struct Layout {
    static constexpr int kLocal = 0;
    static constexpr int kInboxMailA = 6;
    static constexpr int kInboxMailB = 7;
    static constexpr int kInboxMailC = 9;
    static constexpr int kAddressBookContacts = 12;
    static constexpr int kCalendarFile = 15;
    static constexpr int kMixedContacts = 22;
    static constexpr int kBigMails = 25;
    static constexpr int kPlaceholderMails = 51;  // three, in "Q%1 plan"
    static constexpr int kManyFirst = 57;         // the first of "Local/Many/"'s files
    static constexpr int kManyFiles = 400;
    // Of every ten files three are damaged, and of every forty one is each
    // kind of collection: 240 mails, 10 x (3 contacts + 2 events + 2 notes + 2 groups).
    static constexpr int kManyRows = 330;
};

// File i of "Local/Many/": damaged in three ways, a collection of each kind,
// or a mail, deflated or stored.
inline void AddManyFile(testsupport::ZipWriter& zip, int i)
{
    testsupport::ZipEntryOptions o;
    o.zip64 = true;
    const std::string name = "Local/Many/" + std::to_string(i);
    switch (i % 10) {
    case 3:
        zip.Add(name + ".xml", "not < xml &", o);
        return;
    case 5:  // sizes that differ: inflated, but not deflate data
        o.zip64UncompressedSize = 300;
        zip.Add(name + ".xml", "\x01\xff garbage that is no deflate stream", o);
        return;
    case 7:  // more than any entry may give
        o.zip64UncompressedSize = std::uint64_t{3} << 30;
        zip.Add(name + ".xml", SimpleMail("Too big"), o);
        return;
    }
    switch (i % 40) {
    case 1: zip.Add(name + " Contacts.xml", ContactsDocument(), o); return;
    case 11: zip.Add(name + " Calendar.xml", CalendarDocument(), o); return;
    case 21: zip.Add(name + " Notes.xml", NotesDocument(), o); return;
    case 31: zip.Add(name + " Groups.xml", GroupsDocument(), o); return;
    }
    if (i % 2 == 1) o.method = testsupport::ZipMethod::Deflated;
    zip.Add(name + ".xml", SimpleMail("Many " + std::to_string(i)), o);
}

// Writes the archive: stored ZIP64 entries, as exports write them.
inline void WriteArchive(const std::filesystem::path& path)
{
    testsupport::ZipWriter zip(path);
    testsupport::ZipEntryOptions o;
    o.zip64 = true;
    zip.Add("Local/", "", o);                                               // 0
    zip.Add("Calendar.xml", CalendarDocument(), o);                         // 1: top level, listed as a mail
    zip.Add("Notes.xml", NotesDocument(), o);                               // 2: top level, listed as notes
    zip.Add("Local/Inbox/", "", o);                                         // 3
    zip.Add("Local/Inbox/com.microsoft.__Attachments/", "", o);             // 4
    zip.Add("Local/Inbox/com.microsoft.__Attachments/a1", "%PDF-1.4", o);   // 5
    zip.Add("Local/Inbox/message_00000.xml", MailA(), o);                   // 6
    zip.Add("Local/Inbox/message_00001.xml", MailB(), o);                   // 7
    zip.Add("Local/Inbox/com.microsoft.__Attachments/a2", "\x89PNG", o);    // 8: between the mails
    zip.Add("Local/Inbox/message_00002.xml", MailC(), o);                   // 9
    zip.Add("Local/Inbox/message_00003.xml", "not < xml &", o);             // 10: does not parse
    zip.Add("Local/Address Book/", "", o);                                  // 11
    zip.Add("Local/Address Book/Contacts.xml", ContactsDocument(), o);      // 12
    zip.Add("Local/Address Book/Groups.xml", GroupsDocument(), o);          // 13
    zip.Add("Local/Calendar/", "", o);                                      // 14
    zip.Add("Local/Calendar/Calendar.xml", CalendarDocument(), o);          // 15
    zip.Add("Local/Notes/", "", o);                                         // 16
    zip.Add("Local/Notes/Notes.xml", NotesDocument(), o);                   // 17
    zip.Add("Local/Empty/", "", o);                                         // 18
    zip.Add("Local/Mixed/", "", o);                                         // 19
    zip.Add("Local/Mixed/m1.xml", SimpleMail("First"), o);                  // 20
    zip.Add("Local/Mixed/m2.xml", SimpleMail("Second"), o);                 // 21
    zip.Add("Local/Mixed/Contacts.xml", ContactsDocument(), o);             // 22
    zip.Add("Local/Big/", "", o);                                           // 23
    zip.Add("Local/Big/com.microsoft.__Attachments/", "", o);               // 24
    for (int i = 0; i < Layout::kBigMails; ++i) {                           // 25 ...
        char name[64];
        std::snprintf(name, sizeof name, "Local/Big/message_%05d.xml", i);
        zip.Add(name, SimpleMail("Big " + std::to_string(i + 1)), o);
    }
    zip.Add("Local/Q%1 plan/", "", o);                                      // 50
    zip.Add("Local/Q%1 plan/%2.xml", SimpleMail("%1 %2"), o);               // 51
    zip.Add("Local/Q%1 plan/%1.xml", SimpleMail("%2 %1"), o);               // 52
    zip.Add("Local/Q%1 plan/%0.xml", SimpleMail("%0"), o);                  // 53
    zip.Add("Local/Many/", "", o);                                          // 54
    zip.Add("Local/Many/com.microsoft.__Attachments/", "", o);              // 55
    zip.Add("Local/Many/com.microsoft.__Attachments/a", "x", o);            // 56
    for (int i = 0; i < Layout::kManyFiles; ++i) AddManyFile(zip, i);       // 57 ...
    zip.Finish();
}

// Starts the main window under tag (central European time), writes the
// archive into the test's folder as name and opens it with the ribbon's Open;
// null on a failure.
inline std::unique_ptr<CInstanceMutex> StartWithArchive(const char* tag, const char* name,
                                                        std::filesystem::path& archive)
{
    UseCentralEuropeanTime();
    auto instance = apptest::StartMainWindow(tag);
    if (instance == nullptr) return nullptr;
    CMainFrame* frame = theApp().GetMainFrame();
    archive = std::filesystem::path(apptest::TempBase().path().toStdString()) / name;
    WriteArchive(archive);
    if (!QTest::qWaitForWindowExposed(frame)) return nullptr;
    apptest::OpenArchive(QString::fromStdString(archive.string()));
    if (QTest::currentTestFailed() || frame->GetFolderTree()->GetCount() == 0) return nullptr;
    return instance;
}

// The tree item at the labels' path below the archive node; null when missing.
inline HTREEITEM FindFolder(CCheckTreeCtrl* tree, const QStringList& labels)
{
    HTREEITEM item = tree->GetRootItem();
    for (const QString& label : labels) {
        item = tree->GetChildItem(item);
        while (item != nullptr && tree->ItemText(item) != label) item = tree->GetNextSiblingItem(item);
        if (item == nullptr) return nullptr;
    }
    return item;
}

// A user's click on the folder's label.
inline void ClickFolderLabel(CCheckTreeCtrl* tree, HTREEITEM item)
{
    tree->scrollToItem(item);
    const QRect row = tree->NodeRect(item, false);
    for (int x = 0; x < tree->viewport()->width(); ++x) {
        unsigned flags = 0;
        const QPoint pos(x, row.center().y());
        if (tree->HitTest(pos, &flags) == item && flags == CCheckTreeCtrl::TVHT_ONITEMLABEL) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pos + QPoint(3, 0));
            return;
        }
    }
    QFAIL("no point on the folder's label");
}

// A user's click on a grid row, by its id.
inline void ClickRow(CCorvaneGridCtrl* grid, int rowId)
{
    const std::vector<int> shown = grid->ShownRowIds();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != rowId) continue;
        const QModelIndex index = grid->model()->index(static_cast<int>(i), CCorvaneGridCtrl::ColSubject);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        return;
    }
    QFAIL("row not shown");
}

// Runs the event loop until the operation started last has ended (no
// polling: each hand-over of its worker is served at once); false when it
// has not ended within timeoutMs.
inline bool WaitForWork(int timeoutMs = 10000)
{
    QEventLoop loop;
    QObject::connect(&theApp(), &CTessalyApp::workerEnded, &loop, [&loop] {
        if (!theApp().IsWorkPending()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (theApp().IsWorkPending()) loop.exec();
    return !theApp().IsWorkPending();
}

// Clicks the label of the folder at labels (the archive node for none) and
// waits until its listing has ended.
inline void ListFolder(CMainFrame* frame, const QStringList& labels)
{
    const HTREEITEM folder = FindFolder(frame->GetFolderTree(), labels);
    QVERIFY2(folder != nullptr, qPrintable(labels.join('/')));
    ClickFolderLabel(frame->GetFolderTree(), folder);
    QVERIFY(WaitForWork());
}

} // namespace listingtest

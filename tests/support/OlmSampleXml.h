// Item XML as real OLM exports write it, and sample content for fixtures:
// mails, contacts, groups, calendar events, notes, tasks and categories.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// One element of an item file. Serialized the way exports write them: no XML
// declaration, CR LF line ends, xml:space="preserve" on every element,
// children in alphabetical (byte) order of their names, texts and attribute
// values entity-escaped.
struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // written in this order
    std::string text;
    std::vector<XmlNode> children;

    explicit XmlNode(std::string elementName = {}) : name(std::move(elementName)) {}
    // Appends a child and returns it.
    XmlNode& Add(std::string childName, std::string childText = {});
    XmlNode& Attr(std::string attrName, std::string value);
};

std::string EscapeXml(std::string_view text);
std::string SerializeOlmXml(const XmlNode& root);

// `piece` `count` times, made by doubling: hundreds of megabytes in a
// moment, also in a sanitizer's build.
std::string Repeated(std::string_view piece, std::size_t count);

// A small deterministic generator (splitmix64), the same on every platform.
class SampleRandom {
public:
    explicit SampleRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [lo, hi].
    int Between(int lo, int hi);
    template <typename T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }
    void Fill(char* out, std::size_t size);

private:
    std::uint64_t m_state;
};

// "2018-06-21T03:26:46": the export's date form (UTC, no zone).
std::string OlmDate(int year, int month, int day, int hour, int minute, int second);
// Flags and counts in the export's number form: 1 -> "1E0", 27 -> "2.7E1".
std::string OlmNumber(long value);

struct SampleAddress {
    std::string name;
    std::string address;
};

struct SampleAttachment {
    std::string name;         // shown name, e.g. "Quarterly report.pdf"
    std::string contentType;
    std::string url;          // where the file lies beside the messages
    std::string contentId;    // empty: not written
};

struct SampleMail {
    std::string messageId;
    std::string subject;
    std::string threadTopic;
    SampleAddress from;
    std::vector<SampleAddress> to;
    std::vector<SampleAddress> cc;
    std::vector<SampleAddress> bcc;
    std::string sentTime;      // OlmDate form
    std::string receivedTime;
    std::string modDate;
    std::string body;          // plain text, CR LF line ends
    std::string htmlBody;      // HTML source; escaped when written
    std::string inReplyTo;
    std::vector<std::string> categories;
    std::vector<SampleAttachment> attachments;
    int isRead = 1;
    int priority = 3;
    int flagStatus = 0;
};

struct SamplePostalAddress {
    std::string street;
    std::string city;
    std::string state;
    std::string zip;
    std::string country;
};

struct SampleContact {
    std::string firstName;
    std::string lastName;
    std::string company;
    std::string email;                    // the default address, first in the e-mail list
    std::vector<std::string> moreEmails;  // further addresses of the e-mail list
    std::string cellPhone;
    std::string modDate;
    std::string notes;                    // plain text
    std::string notesHtml;
    std::string middleName;
    std::string nickName;
    std::string nameSuffix;
    std::string jobTitle;
    std::string department;
    std::string office;
    SamplePostalAddress business;
    SamplePostalAddress home;
    std::string businessPhone;
    std::string businessFax;
    std::string homePhone;
    std::string pager;
    std::string businessHomePage;
    std::string homeWebPage;
    std::string imAddress;
    std::string birthday;                 // OlmDate form
    std::string anniversary;
    std::string spouse;
    std::vector<std::string> children;
    std::vector<std::string> categories;
    std::string custom1;
    std::string picture;                  // base64 JPEG, as the element text holds it
};

struct SampleGroup {
    std::string name;
    std::vector<SampleAddress> members;
    std::string notes;      // plain text
    std::string notesHtml;
    std::string dueDate;    // OlmDate form
};

struct SampleRecurrence {
    std::string patternType;  // "Daily", "Weekly", "Monthly", "Yearly"
    int interval = 1;
    int week = 0;
    std::string startDate;    // OlmDate form
    std::string endDate;      // empty: no end
    int occurrences = 0;      // > 0: ends after that many
};

struct SampleEvent {
    std::string summary;
    std::string location;
    std::string startTime;
    std::string endTime;
    std::string modDate;
    SampleAddress organizer;
    std::vector<SampleAddress> attendees;
    std::string descriptionPlain;
    std::string descriptionHtml;
    std::string timeZone;
    bool allDay = false;
    int reminderMinutes = 0;  // 0: no reminder
    bool recurring = false;
    SampleRecurrence recurrence;
};

struct SampleNote {
    std::string title;
    std::string text;  // plain text
    std::string creationDate;
    std::string modDate;
};

struct SampleTask {
    std::string name;
    std::string dueDate;
    bool completed = false;
};

// Documents, rooted as exports root them.
std::string MailXml(const SampleMail& mail);                          // <emails elementCount="1"><email>
std::string ContactsXml(const std::vector<SampleContact>& contacts);  // <contacts><contact>
std::string GroupsXml(const std::vector<SampleGroup>& groups);        // <groups><group>
std::string CalendarXml(const std::vector<SampleEvent>& events);      // <appointments><appointment>
std::string NotesXml(const std::vector<SampleNote>& notes);           // <notes><note>
std::string TasksXml(const std::vector<SampleTask>& tasks);           // <tasks><task>
std::string CategoriesXml(const std::vector<std::string>& names);     // <categories><category>

// Sample content. A mail's size grows with its body: bodyParagraphs of about
// 400 bytes each, in plain text and HTML (one mail in seven has only the
// plain body).
SampleMail MakeSampleMail(SampleRandom& random, int index, int bodyParagraphs);
std::vector<SampleContact> MakeSampleContacts(SampleRandom& random, int count);
std::vector<SampleGroup> MakeSampleGroups(SampleRandom& random, int count);
std::vector<SampleEvent> MakeSampleEvents(SampleRandom& random, int count);
std::vector<SampleNote> MakeSampleNotes(SampleRandom& random, int count);
std::vector<SampleTask> MakeSampleTasks(SampleRandom& random, int count);
const std::vector<std::string>& SampleCategoryNames();

// A contacts file of count sample contacts holding only their names, date
// and (withEmail) address, made in chunks: millions of them in a few
// hundred megabytes of text.
std::string PlainContactsXml(SampleRandom& random, int count, bool withEmail);

} // namespace testsupport

// Item XML as real OLM exports write it, and sample content for fixtures.
#include "tests/support/OlmSampleXml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testsupport {
namespace {

// Every element, whether it opens, closes or is self-closing, ends its line with CRLF.
constexpr const char* kEol = "\r\n";

// Serializes a node depth-first: the name, its attributes in insertion order with escaped values,
// then either a self-closing tag or its escaped text followed by its children.
void Write(std::string& out, const XmlNode& node)
{
    out += '<';
    out += node.name;
    for (const auto& [key, value] : node.attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        out += EscapeXml(value);
        out += '"';
    }
    // Every element gets this attribute, the root and self-closing elements included.
    out += " xml:space=\"preserve\"";
    // A node counts as empty only if its text is empty and it has no children; text of a single
    // blank keeps open and close tags.
    if (node.text.empty() && node.children.empty()) {
        out += "/>";
        out += kEol;
        return;
    }
    out += '>';
    // Text comes directly after the start tag; a node with text and children writes the text
    // first, then a CRLF, then the children.
    out += EscapeXml(node.text);
    if (!node.children.empty()) {
        out += kEol;
        // Children are sorted through pointers, so the node itself keeps its Add order. Whatever
        // order MailXml adds elements in, they come out in name order.
        std::vector<const XmlNode*> sorted;
        sorted.reserve(node.children.size());
        for (const XmlNode& child : node.children) sorted.push_back(&child);
        // The sort is stable, so siblings with the same name, such as a list of category elements,
        // stay in the order they were added.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const XmlNode* a, const XmlNode* b) { return a->name < b->name; });
        for (const XmlNode* child : sorted) Write(out, *child);
    }
    out += "</";
    out += node.name;
    out += '>';
    out += kEol;
}

// An empty list writes no element at all; otherwise one emailAddress per entry with address, name
// and a type of "0".
void AddAddressList(XmlNode& parent, const char* element, const std::vector<SampleAddress>& list)
{
    if (list.empty()) return;
    XmlNode& node = parent.Add(element);
    for (const SampleAddress& a : list)
        node.Add("emailAddress")
            .Attr("OPFContactEmailAddressAddress", a.address)
            .Attr("OPFContactEmailAddressName", a.name)
            .Attr("OPFContactEmailAddressType", "0");
}

// A note as Word writes it into an export: Office namespaces, a head with a
// style sheet and document properties, MsoNormal paragraphs, &nbsp; lines.
std::string WordHtml(const std::string& text)
{
    // Only text is escaped; the rest is fixed markup, and the result is later escaped again as
    // element text.
    return "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:w=\"urn:schemas-microsoft-com:office:word\" xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
           "<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
           "<meta name=Generator content=\"Microsoft Word 15 (filtered medium)\">\r\n"
           "<style><!--\r\np.MsoNormal, li.MsoNormal, div.MsoNormal\r\n\t{margin:0cm;\r\n\tfont-size:11.0pt;\r\n"
           "\tfont-family:\"Calibri\",sans-serif;}\r\n--></style><!--[if gte mso 9]><xml>\r\n"
           "<o:shapedefaults v:ext=\"edit\" spidmax=\"1026\" />\r\n</xml><![endif]-->\r\n</head>\r\n"
           "<body lang=EN-GB link=\"#0563C1\" vlink=\"#954F72\">\r\n<div class=WordSection1>\r\n"
           "<p class=MsoNormal>" + EscapeXml(text) + "<o:p></o:p></p>\r\n"
           "<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n"
           "<p class=MsoNormal>Best regards<o:p></o:p></p>\r\n</div>\r\n</body>\r\n</html>\r\n";
}

// Empty text omits the element, so unset fields leave no trace in the output.
void AddIfSet(XmlNode& parent, const char* element, const std::string& text)
{
    if (!text.empty()) parent.Add(element, text);
}

// A collection file: one item element per value, filled by fill(node, value).
template <typename T, typename Fill>
std::string Collection(const char* root, const char* item, const std::vector<T>& values, Fill fill)
{
    // Each value gets one item element under the root, filled in value order, and the root is
    // serialized with the same rules as all other XML here.
    XmlNode doc(root);
    for (const T& value : values) fill(doc.Add(item), value);
    return SerializeOlmXml(doc);
}

// One address of a contact's address lists; isDefault null: not written.
void AddContactAddress(XmlNode& list, const char* element, const std::string& address, const char* isDefault)
{
    // Attributes are written in the order address, default flag, type.
    XmlNode& entry = list.Add(element).Attr("OPFContactEmailAddressAddress", address);
    if (isDefault != nullptr) entry.Attr("OPFContactEmailAddressIsDefault", isDefault);
    entry.Attr("OPFContactEmailAddressType", "0");
}

// Nine people; contacts pick them by index modulo this size, and mails, groups and events pick
// them at random.
const std::vector<SampleAddress>& People()
{
    static const std::vector<SampleAddress> people = {
        {"Anna Berg", "anna.berg@example.com"},
        {"J\xC3\xBCrgen M\xC3\xBCller", "j.mueller@example.de"},
        {"S\xC3\xB8ren Lund", "soren.lund@example.dk"},
        {"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E", "taro.yamada@example.jp"},
        {"\xD7\x93\xD7\xA0\xD7\x94 \xD7\x9B\xD7\x94\xD7\x9F", "dana.cohen@example.co.il"},
        {"\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80", "minjun.kim@example.kr"},
        {"Fran\xC3\xA7oise Dupont", "f.dupont@example.fr"},
        {"Mike O'Neil", "mike.oneil@example.com"},
        {"Priya & Co. Support", "support@example.in"},
    };
    return people;
}

// Several subjects hold characters XML must escape, such as "<", ">", "&" and "'".
const std::vector<std::string>& Subjects()
{
    static const std::vector<std::string> subjects = {
        "Quarterly report",
        "Re: Budget 2018 <draft>",
        "Fwd: Travel plans & tickets",
        "Besprechung: \xC3\x9C" "bersicht der Projekte",
        "R\xC3\xA9union d'\xC3\xA9quipe",
        "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B",
        "\xD7\xA2\xD7\x93\xD7\x9B\xD7\x95\xD7\x9F \xD7\xA9\xD7\x91\xD7\x95\xD7\xA2\xD7\x99",
        "\xED\x9A\x8C\xEC\x9D\x98 \xEC\x9D\xBC\xEC\xA0\x95",
        "Invoice #4711",
        "Lunch on Friday?",
    };
    return subjects;
}

const std::vector<std::string>& Words()
{
    static const std::vector<std::string> words = {
        "the", "report", "meeting", "schedule", "please", "review", "attached", "numbers",
        "quarter", "budget", "team", "project", "deadline", "thanks", "regards", "update",
        "customer", "contract", "draft", "final", "Monday", "Friday", "office", "travel",
        "\xC3\xBC" "ber", "caf\xC3\xA9", "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC",
    };
    return words;
}

// Joins 8 to 16 random words with blanks and ends with a period. Only an ASCII lowercase first
// letter is capitalized; a word starting with a non-ASCII byte stays as it is.
std::string Sentence(SampleRandom& random)
{
    std::string s;
    const int n = random.Between(8, 16);
    for (int i = 0; i < n; ++i) {
        if (i > 0) s += ' ';
        s += random.Pick(Words());
    }
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s + '.';
}

// Appends sentences until at least 360 characters, so a paragraph ends a little beyond that, by as
// much as its last sentence.
std::string Paragraph(SampleRandom& random)
{
    std::string p;
    while (p.size() < 360) {
        if (!p.empty()) p += ' ';
        p += Sentence(random);
    }
    return p;
}

// Day is capped at 28 so every month gives a valid date; six draws are made in the order year,
// month, day, hour, minute, second.
std::string RandomDate(SampleRandom& random)
{
    return OlmDate(random.Between(2015, 2019), random.Between(1, 12), random.Between(1, 28),
                   random.Between(0, 23), random.Between(0, 59), random.Between(0, 59));
}

// Each digit costs one Next call and uses its low four bits, so longer ids consume more of the
// sequence.
std::string HexId(SampleRandom& random, int digits)
{
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < digits; ++i) s += hex[random.Next() % 16];
    return s;
}

// count values made one after another by make(i).
template <typename Make>
auto MakeMany(int count, Make make)
{
    // The element type is whatever make returns; make is called with 0, 1, ... in order, so random
    // draws happen in index order.
    std::vector<decltype(make(0))> out;
    for (int i = 0; i < count; ++i) out.push_back(make(i));
    return out;
}

} // namespace

// Returns the new child rather than this node, so chained Attr calls set the child's attributes.
XmlNode& XmlNode::Add(std::string childName, std::string childText)
{
    children.emplace_back(std::move(childName));
    children.back().text = std::move(childText);
    return children.back();
}

// Returns this node so calls can be chained; duplicate names are kept, not replaced.
XmlNode& XmlNode::Attr(std::string attrName, std::string value)
{
    attributes.emplace_back(std::move(attrName), std::move(value));
    return *this;
}

// Builds the result by doubling: "ab" with count 3 has total 6; out grows "ab" to "abab" to
// "ababab", each step copying at most what remains. A count of 0 or an empty piece gives an empty
// string.
std::string Repeated(std::string_view piece, std::size_t count)
{
    const std::size_t total = piece.size() * count;
    std::string out;
    out.reserve(total);
    if (count > 0) out = piece;
    while (out.size() < total) out.append(out, 0, std::min(out.size(), total - out.size()));
    return out;
}

// Replaces the five XML special characters with entities, e.g. "R&D" becomes "R&amp;D"; all other
// bytes, UTF-8 sequences included, pass through unchanged.
std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The output starts directly with the root's start tag; nothing is written before it.
std::string SerializeOlmXml(const XmlNode& root)
{
    std::string out;
    Write(out, root);
    return out;
}

// Each call adds a fixed constant to the state and mixes the sum with xor-shifts and
// multiplications, so the sequence depends only on the seed and the number of calls.
std::uint64_t SampleRandom::Next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Both bounds are inclusive: Between(1, 2) gives 1 + Next() % 2. When hi is not above lo, lo is
// returned without consuming a value.
int SampleRandom::Between(int lo, int hi)
{
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

// Fills eight bytes per value in the host's byte order; a tail is taken from the front of one more
// value, so 13 bytes use two values.
void SampleRandom::Fill(char* out, std::size_t size)
{
    while (size >= 8) {
        const std::uint64_t v = Next();
        std::memcpy(out, &v, 8);
        out += 8;
        size -= 8;
    }
    if (size > 0) {
        const std::uint64_t v = Next();
        std::memcpy(out, &v, size);
    }
}

// Fixed-width fields with no zone, e.g. 2018, 6, 1, 9, 5, 0 gives "2018-06-01T09:05:00".
std::string OlmDate(int year, int month, int day, int hour, int minute, int second)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

std::string OlmNumber(long value)
{
    // Scientific form with the fewest digits: 0 -> 0E0, 27 -> 2.7E1, 300 -> 3E2.
    if (value == 0) return "0E0";
    // The exponent comes from the digit count before trailing zeros are dropped: 1200 has four
    // digits, so exponent 3, then "12" gives "1.2E3"; -300 gives "-3E2".
    std::string digits = std::to_string(value < 0 ? -value : value);
    const int exponent = static_cast<int>(digits.size()) - 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exponent);
}

// Builds one email element inside an "emails" root with elementCount 1. Optional parts are skipped
// when empty, while the read, priority, flag, HTML and size fields are always written as OlmNumber
// values.
std::string MailXml(const SampleMail& m)
{
    XmlNode email("email");
    if (!m.attachments.empty()) {
        XmlNode& list = email.Add("OPFMessageCopyAttachmentList");
        for (const SampleAttachment& a : m.attachments) {
            XmlNode& node = list.Add("messageAttachment")
                                .Attr("OPFAttachmentName", a.name)
                                .Attr("OPFAttachmentContentType", a.contentType)
                                .Attr("OPFAttachmentURL", a.url);
            if (!a.contentId.empty()) node.Attr("OPFAttachmentContentID", a.contentId);
        }
    }
    AddIfSet(email, "OPFMessageCopyBody", m.body);
    AddIfSet(email, "OPFMessageCopyHTMLBody", m.htmlBody);
    // The sender is wrapped in a one-element list, so the from element is always written.
    AddAddressList(email, "OPFMessageCopyFromAddresses", {m.from});
    AddAddressList(email, "OPFMessageCopyToAddresses", m.to);
    AddAddressList(email, "OPFMessageCopyCCAddresses", m.cc);
    AddAddressList(email, "OPFMessageCopyBCCAddresses", m.bcc);
    if (!m.categories.empty()) {
        XmlNode& list = email.Add("OPFMessageCopyCategoryList");
        for (const std::string& c : m.categories) list.Add("category").Attr("OPFCategoryCopyName", c);
    }
    std::string displayTo;
    // To names joined by "; ", e.g. two recipients give "Anna Berg; Mike O'Neil"; no recipients
    // means no element.
    for (const SampleAddress& a : m.to) displayTo += (displayTo.empty() ? "" : "; ") + a.name;
    AddIfSet(email, "OPFMessageCopyDisplayTo", displayTo);
    // Always written, since the angle brackets make the text non-empty even for an empty id.
    AddIfSet(email, "OPFMessageCopyMessageID", "<" + m.messageId + ">");
    AddIfSet(email, "OPFMessageCopySubject", m.subject);
    AddIfSet(email, "OPFMessageCopyThreadTopic", m.threadTopic);
    AddIfSet(email, "OPFMessageCopySentTime", m.sentTime);
    AddIfSet(email, "OPFMessageCopyReceivedTime", m.receivedTime);
    AddIfSet(email, "OPFMessageCopyModDate", m.modDate);
    AddIfSet(email, "OPFMessageCopyInReplyTo", m.inReplyTo);
    email.Add("OPFMessageGetIsRead", OlmNumber(m.isRead));
    email.Add("OPFMessageGetPriority", OlmNumber(m.priority));
    email.Add("OPFMessageCopyGetFlagStatus", OlmNumber(m.flagStatus));
    email.Add("OPFMessageGetHasHTML", OlmNumber(m.htmlBody.empty() ? 0 : 1));
    // The size is the byte count of the plain and HTML bodies together, not of the serialized XML.
    email.Add("OPFMessageCopySize", OlmNumber(static_cast<long>(m.body.size() + m.htmlBody.size())));

    XmlNode root("emails");
    root.Attr("elementCount", "1");
    root.children.push_back(std::move(email));
    return SerializeOlmXml(root);
}

// Writes each contact's set fields; the email list, default email and IM address appear only when
// their source fields are set.
std::string ContactsXml(const std::vector<SampleContact>& contacts)
{
    return Collection("contacts", "contact", contacts, [](XmlNode& n, const SampleContact& c) {
        AddIfSet(n, "OPFContactCopyFirstName", c.firstName);
        AddIfSet(n, "OPFContactCopyMiddleName", c.middleName);
        AddIfSet(n, "OPFContactCopyLastName", c.lastName);
        AddIfSet(n, "OPFContactCopyNickName", c.nickName);
        AddIfSet(n, "OPFContactCopySetNameSuffix", c.nameSuffix);
        // Always written, since the joining blank keeps it non-empty; a contact without a last
        // name gets a trailing blank.
        AddIfSet(n, "OPFContactCopyDisplayName", c.firstName + " " + c.lastName);
        AddIfSet(n, "OPFContactCopyBusinessCompany", c.company);
        AddIfSet(n, "OPFContactCopyBusinessTitle", c.jobTitle);
        AddIfSet(n, "OPFContactCopyBusinessDepartment", c.department);
        AddIfSet(n, "OPFContactCopyBusinessOffice", c.office);
        AddIfSet(n, "OPFContactCopyBusinessStreetAddress", c.business.street);
        AddIfSet(n, "OPFContactCopyBusinessCity", c.business.city);
        AddIfSet(n, "OPFContactCopyBusinessState", c.business.state);
        AddIfSet(n, "OPFContactCopyBusinessZip", c.business.zip);
        AddIfSet(n, "OPFContactCopyBusinessCountry", c.business.country);
        AddIfSet(n, "OPFContactCopyBusinessPhone", c.businessPhone);
        AddIfSet(n, "OPFContactCopyBusinessFax", c.businessFax);
        AddIfSet(n, "OPFContactCopyBusinessHomePage", c.businessHomePage);
        AddIfSet(n, "OPFContactCopyHomeStreetAddress", c.home.street);
        AddIfSet(n, "OPFContactCopyHomeCity", c.home.city);
        AddIfSet(n, "OPFContactCopyHomeState", c.home.state);
        AddIfSet(n, "OPFContactCopyHomeZip", c.home.zip);
        AddIfSet(n, "OPFContactCopyHomeCountry", c.home.country);
        AddIfSet(n, "OPFContactCopyHomePhone", c.homePhone);
        AddIfSet(n, "OPFContactCopyHomeWebPage", c.homeWebPage);
        AddIfSet(n, "OPFContactCopyCellPhone", c.cellPhone);
        AddIfSet(n, "OPFContactCopyPager", c.pager);
        AddIfSet(n, "OPFContactCopyBirthday", c.birthday);
        AddIfSet(n, "OPFContactCopyAnniversary", c.anniversary);
        AddIfSet(n, "OPFContactCopySpousesName", c.spouse);
        AddIfSet(n, "OPFContactCopyCustom1Data", c.custom1);
        AddIfSet(n, "OPFContactCopyModDate", c.modDate);
        AddIfSet(n, "OPFContactCopyNotes", c.notesHtml);
        AddIfSet(n, "OPFContactCopyNotesPlain", c.notes);
        if (!c.children.empty()) {
            XmlNode& list = n.Add("OPFContactCopyChildren");
            for (const std::string& child : c.children) list.Add("contactChild", child);
        }
        if (!c.categories.empty()) {
            XmlNode& list = n.Add("OPFMessageCopyCategoryList");
            for (const std::string& name : c.categories) list.Add("category").Attr("OPFCategoryCopyName", name);
        }
        // A contact image flag of 1E0 accompanies every picture.
        if (!c.picture.empty()) {
            n.Add("OPFContactAddPicture", c.picture);
            n.Add("OPFContactCopyContactImage", OlmNumber(1));
        }
        // The primary address is written twice: first in the list with default "1" ahead of extra
        // addresses marked "0", then again as the default address.
        if (!c.email.empty()) {
            XmlNode& list = n.Add("OPFContactCopyEmailAddressList");
            AddContactAddress(list, "contactEmailAddress", c.email, "1");
            for (const std::string& more : c.moreEmails) AddContactAddress(list, "contactEmailAddress", more, "0");
            AddContactAddress(n.Add("OPFContactCopyDefaultEmailAddress"), "contactEmailAddress", c.email, "1");
        }
        // The IM address is written without a default attribute.
        if (!c.imAddress.empty())
            AddContactAddress(n.Add("OPFContactCopyDefaultIMAddress"), "contactIMAddress", c.imAddress, nullptr);
    });
}

std::string GroupsXml(const std::vector<SampleGroup>& groups)
{
    return Collection("groups", "group", groups, [](XmlNode& n, const SampleGroup& g) {
        AddIfSet(n, "OPFGroupCopyDisplayName", g.name);
        AddIfSet(n, "OPFGroupCopyDueDateTime", g.dueDate);
        AddIfSet(n, "OPFGroupCopyNotes", g.notesHtml);
        AddIfSet(n, "OPFGroupCopyNotesPlain", g.notes);
        // The member list is always written; a group with no members gets a self-closing element.
        XmlNode& list = n.Add("OPFGroupCopyMemberList");
        for (const SampleAddress& a : g.members)
            list.Add("groupMember")
                .Attr("OPFContactEmailAddressAddress", a.address)
                .Attr("OPFContactEmailAddressName", a.name)
                .Attr("OPFContactEmailAddressType", "0");
    });
}

// Recurrence details are written only for recurring events; all others carry just a recurring flag
// of 0E0.
std::string CalendarXml(const std::vector<SampleEvent>& events)
{
    return Collection("appointments", "appointment", events, [](XmlNode& n, const SampleEvent& e) {
        AddIfSet(n, "OPFCalendarEventCopySummary", e.summary);
        AddIfSet(n, "OPFCalendarEventCopyLocation", e.location);
        AddIfSet(n, "OPFCalendarEventCopyStartTime", e.startTime);
        AddIfSet(n, "OPFCalendarEventCopyEndTime", e.endTime);
        AddIfSet(n, "OPFCalendarEventCopyModDate", e.modDate);
        AddIfSet(n, "OPFCalendarEventCopyOrganizer", e.organizer.address);
        AddIfSet(n, "OPFCalendarEventCopyDescriptionPlain", e.descriptionPlain);
        AddIfSet(n, "OPFCalendarEventCopyDescription", e.descriptionHtml);
        AddIfSet(n, "OPFCalendarEventCopyTimeZone", e.timeZone);
        n.Add("OPFCalendarEventGetIsAllDayEvent", OlmNumber(e.allDay ? 1 : 0));
        // Every event gets a free/busy value of 2.
        n.Add("OPFCalendarEventCopyFreeBusyStatus", OlmNumber(2));
        n.Add("OPFCalendarEventGetHasReminder", OlmNumber(e.reminderMinutes > 0 ? 1 : 0));
        if (e.reminderMinutes > 0) n.Add("OPFCalendarEventCopyReminderDelta", OlmNumber(e.reminderMinutes));
        n.Add("OPFCalendarEventIsRecurring", OlmNumber(e.recurring ? 1 : 0));
        if (e.recurring) {
            const SampleRecurrence& r = e.recurrence;
            XmlNode& rec = n.Add("OPFCalendarEventCopyRecurrence");
            AddIfSet(rec, "OPFRecurrenceCopyStartDate", r.startDate);
            AddIfSet(rec, "OPFRecurrenceCopyEndDate", r.endDate);
            // The flags follow from two fields: an end date sets HasEndDate; a count above zero
            // sets IsNumbered; neither sets IsNoEnd. Occurrences 27 without end date gives 0E0,
            // 0E0 and 1E0, with a count of 2.7E1.
            rec.Add("OPFRecurrenceGetOccurenceCount", OlmNumber(r.occurrences));
            rec.Add("OPFRecurrenceHasEndDate", OlmNumber(r.endDate.empty() ? 0 : 1));
            rec.Add("OPFRecurrenceIsNoEnd", OlmNumber(r.endDate.empty() && r.occurrences == 0 ? 1 : 0));
            rec.Add("OPFRecurrenceIsNumbered", OlmNumber(r.occurrences > 0 ? 1 : 0));
            XmlNode& pattern = rec.Add("OPFRecurrencePattern");
            pattern.Add("OPFRecurrencePatternInterval", OlmNumber(r.interval));
            pattern.Add("OPFRecurrencePatternType", r.patternType);
            pattern.Add("OPFRecurrencePatternWeek", OlmNumber(r.week));
        }
        // The attendee list is always written, even when empty.
        XmlNode& list = n.Add("OPFCalendarEventCopyAttendeeList");
        for (const SampleAddress& a : e.attendees)
            list.Add("appointmentAttendee")
                .Attr("OPFCalendarAttendeeAddress", a.address)
                .Attr("OPFCalendarAttendeeName", a.name);
    });
}

std::string NotesXml(const std::vector<SampleNote>& notes)
{
    return Collection("notes", "note", notes, [](XmlNode& n, const SampleNote& note) {
        AddIfSet(n, "OPFNoteCopyTitle", note.title);
        AddIfSet(n, "OPFNoteCopyNonHTMLText", note.text);
        // The HTML form is always written, since the wrapper makes it non-empty even for empty
        // note text.
        AddIfSet(n, "OPFNoteCopyText", "<html><body><p>" + EscapeXml(note.text) + "</p></body></html>");
        AddIfSet(n, "OPFNoteCopyCreationDate", note.creationDate);
        AddIfSet(n, "OPFNoteCopyModDate", note.modDate);
    });
}

std::string TasksXml(const std::vector<SampleTask>& tasks)
{
    return Collection("tasks", "task", tasks, [](XmlNode& n, const SampleTask& t) {
        AddIfSet(n, "OPFTaskCopyName", t.name);
        AddIfSet(n, "OPFTaskCopyDueDateTime", t.dueDate);
        n.Add("OPFTaskGetIsCompleted", OlmNumber(t.completed ? 1 : 0));
    });
}

// Colors step per index modulo 256: index 1 gives #468228, index 4 gives #1808A0; the buffer fits
// the seven characters and terminator.
std::string CategoriesXml(const std::vector<std::string>& names)
{
    XmlNode root("categories");
    int i = 0;
    for (const std::string& name : names) {
        char color[8];
        std::snprintf(color, sizeof color, "#%02X%02X%02X", (i * 70) % 256, (i * 130) % 256, (i * 40) % 256);
        root.Add("category").Attr("OPFCategoryCopyName", name).Attr("OPFCategoryCopyBackgroundColor", color);
        ++i;
    }
    return SerializeOlmXml(root);
}

// Makes one mail from random draws in a fixed order. The index only picks patterns: every fourth
// mail from index 1 is a reply, and index 5, 12, 19 and so on is plain text only.
SampleMail MakeSampleMail(SampleRandom& random, int index, int bodyParagraphs)
{
    SampleMail m;
    // The id takes 24 hex digits in groups 8-4-12, followed by a domain.
    m.messageId = HexId(random, 8) + "-" + HexId(random, 4) + "-" + HexId(random, 12) + "@mail.example.com";
    m.subject = random.Pick(Subjects());
    // A reply gets the prefix in both subject and thread topic, plus an In-Reply-To drawn further
    // below.
    if (index % 4 == 1) m.subject = "Re: " + m.subject;
    m.threadTopic = m.subject;
    m.from = random.Pick(People());
    const int toCount = random.Between(1, 3);
    for (int i = 0; i < toCount; ++i) m.to.push_back(random.Pick(People()));
    if (random.Between(0, 2) == 0) m.cc.push_back(random.Pick(People()));
    if (random.Between(0, 9) == 0) m.bcc.push_back(random.Pick(People()));
    m.sentTime = RandomDate(random);
    // Sent, received and modified times are the same value.
    m.receivedTime = m.sentTime;
    m.modDate = m.sentTime;
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "</head><body style=\"font-family: Calibri, sans-serif\">";
    // Each paragraph goes into both bodies: CRLF-separated in the plain one, escaped inside p
    // elements in the HTML one.
    for (int i = 0; i < bodyParagraphs; ++i) {
        const std::string p = Paragraph(random);
        m.body += p + "\r\n\r\n";
        html += "<p>" + EscapeXml(p) + "</p>\r\n";
    }
    m.htmlBody = html + "</body></html>";
    if (index % 4 == 1) m.inReplyTo = "<" + HexId(random, 16) + "@mail.example.com>";
    if (random.Between(0, 3) == 0) m.categories.push_back(random.Pick(SampleCategoryNames()));
    m.isRead = random.Between(0, 4) == 0 ? 0 : 1;
    m.priority = random.Between(0, 9) == 0 ? 1 : 3;
    m.flagStatus = random.Between(0, 7) == 0 ? 1 : 0;
    // The HTML is cleared only after all draws, so the random sequence for later mails is the same
    // as with HTML.
    if (index % 7 == 5) m.htmlBody.clear();  // plain text only
    return m;
}

// Contact i takes person i modulo nine, so the nine contacts of an archive hold each person once.
// Fields are filled by index pattern and random draws, in a fixed order.
std::vector<SampleContact> MakeSampleContacts(SampleRandom& random, int count)
{
    static const std::vector<SamplePostalAddress> offices = {
        {"Leopoldstra\xC3\x9F" "e 12", "M\xC3\xBCnchen", "Bayern", "80802", "Deutschland"},
        {"1-2-3 Marunouchi", "\xE6\x9D\xB1\xE4\xBA\xAC", "Tokyo", "100-0005", "Japan"},
        {"221B Baker Street", "London", "", "NW1 6XE", "United Kingdom"},
        {"Rothschild Blvd 1", "\xD7\xAA\xD7\x9C \xD7\x90\xD7\x91\xD7\x99\xD7\x91", "", "6688101", "Israel"},
    };
    static const std::vector<std::string> titles = {"Sales Manager", "Entwicklerin", "CFO", "Office Assistant"};
    return MakeMany(count, [&](int i) {
        const SampleAddress& p = People()[static_cast<std::size_t>(i) % People().size()];
        SampleContact c;
        // The name splits at its first blank; a name without a blank becomes the first name alone
        // with an empty last name.
        const auto blank = p.name.find(' ');
        c.firstName = p.name.substr(0, blank);
        c.lastName = blank == std::string::npos ? std::string() : p.name.substr(blank + 1);
        c.email = p.address;
        c.company = i % 2 == 0 ? "Example Corp" : "Beispiel GmbH";
        c.cellPhone = "+49 170 " + std::to_string(1000000 + random.Between(0, 8999999));
        c.modDate = RandomDate(random);
        c.notes = Sentence(random);
        // Every third contact from index 2 keeps only name, email, company, phone, date and plain
        // notes, and makes no further draws.
        if (i % 3 == 2) return c;  // a sparse entry, as many address books hold
        c.notesHtml = "<html><body><p><b>" + EscapeXml(c.notes) + "</b></p></body></html>";
        // Contact 1 holds its notes only as Word HTML, with the plain notes emptied.
        if (i == 1) {
            // Notes kept as Word's HTML alone, as real exports have them.
            c.notesHtml = WordHtml(c.notes);
            c.notes.clear();
        }
        // Two extra addresses always, a third for even indexes and a fourth for every fourth index
        // from 0.
        c.moreEmails = {c.firstName + "@home.example.net", "work." + p.address};
        if (i % 2 == 0) c.moreEmails.push_back("old." + p.address);
        if (i % 4 == 0) c.moreEmails.push_back("private." + p.address);
        c.middleName = i % 4 == 0 ? "Maria" : "";
        c.nickName = i % 2 == 0 ? c.firstName : "";
        c.nameSuffix = i % 5 == 0 ? "Jr." : "";
        c.jobTitle = random.Pick(titles);
        c.department = i % 2 == 0 ? "Vertrieb & Marketing" : "R&D";
        c.office = "Room " + std::to_string(random.Between(1, 6)) + "." + std::to_string(random.Between(10, 40));
        c.business = random.Pick(offices);
        c.home = {"Hauptstra\xC3\x9F" "e " + std::to_string(random.Between(1, 99)), "Berlin", "", "10115",
                  "Deutschland"};
        c.businessPhone = "+49 89 " + std::to_string(random.Between(100000, 999999));
        c.businessFax = c.businessPhone + "-9";
        c.homePhone = "+49 30 " + std::to_string(random.Between(100000, 999999));
        c.pager = i % 4 == 1 ? "+49 171 555" : "";
        c.businessHomePage = "https://www.example.com/";
        c.homeWebPage = i % 2 == 0 ? "https://blog.example.net/" + c.firstName : "";
        c.imAddress = c.firstName + "@im.example.com";
        c.birthday = OlmDate(random.Between(1950, 1999), random.Between(1, 12), random.Between(1, 28), 0, 0, 0);
        c.anniversary = i % 2 == 0 ? OlmDate(random.Between(2000, 2017), 6, random.Between(1, 28), 0, 0, 0) : "";
        c.spouse = i % 2 == 0 ? "Alex" : "";
        if (i % 2 == 0) c.children = {"Lena", "Tom"};
        c.categories = {random.Pick(SampleCategoryNames())};
        c.custom1 = "Kunde seit 2009";
        // Every third contact from index 0 gets a picture: a fixed start, 640 random hex digits
        // and a fixed end.
        if (i % 3 == 0) {
            // A small JPEG's start, base64 as the export writes pictures.
            std::string jpeg = "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP";
            for (int k = 0; k < 40; ++k) jpeg += HexId(random, 16);
            c.picture = jpeg + "/9k=";
        }
        return c;
    });
}

// Group 0 has a name with a blank, ":" and "&"; the rest are numbered from 2. Even indexes get a
// due date.
std::vector<SampleGroup> MakeSampleGroups(SampleRandom& random, int count)
{
    return MakeMany(count, [&](int i) {
        SampleGroup g;
        g.name = i == 0 ? "Team: Vertrieb & Marketing" : "Group " + std::to_string(i + 1);
        const int members = random.Between(2, 4);
        for (int k = 0; k < members; ++k) g.members.push_back(random.Pick(People()));
        g.notes = Sentence(random);
        g.notesHtml = "<p>" + EscapeXml(g.notes) + "</p>";
        if (i % 2 == 0) g.dueDate = RandomDate(random);
        return g;
    });
}

// Odd indexes recur, index 0 keeps its description only as Word HTML, and index 4, 9 and so on is
// all-day.
std::vector<SampleEvent> MakeSampleEvents(SampleRandom& random, int count)
{
    static const std::vector<std::string> patterns = {"Daily", "Weekly", "Monthly", "Yearly"};
    return MakeMany(count, [&](int i) {
        SampleEvent e;
        e.summary = random.Pick(Subjects());
        e.location = i % 2 == 0 ? "Room 4.12" : "Caf\xC3\xA9 Central";
        // Hours 8 to 16, so the end at hour + 1 and 30 minutes stays within the day.
        const int month = random.Between(1, 12), day = random.Between(1, 28), hour = random.Between(8, 16);
        e.startTime = OlmDate(2018, month, day, hour, 0, 0);
        e.endTime = OlmDate(2018, month, day, hour + 1, 30, 0);
        e.modDate = RandomDate(random);
        e.organizer = random.Pick(People());
        e.attendees = {random.Pick(People()), random.Pick(People())};
        if (i % 3 == 1) e.attendees.push_back(random.Pick(People()));
        e.descriptionPlain = Sentence(random);
        e.descriptionHtml = "<html><body><p>" + EscapeXml(e.descriptionPlain) + "</p></body></html>";
        if (i == 0) {
            e.descriptionHtml = WordHtml(e.descriptionPlain);
            e.descriptionPlain.clear();
        }
        e.timeZone = i % 2 == 0 ? "Europe/Berlin" : "Asia/Tokyo";
        e.reminderMinutes = i % 3 == 0 ? 15 : 0;
        e.allDay = i % 5 == 4;
        if (e.allDay) {
            e.startTime = OlmDate(2018, month, day, 0, 0, 0);
            e.endTime = OlmDate(2018, month, day, 23, 59, 59);
        }
        if (i % 2 == 1) {
            e.recurring = true;
            SampleRecurrence& r = e.recurrence;
            // Odd indexes step through the patterns: index 1 is Daily, 3 Weekly, 5 Monthly, 7
            // Yearly.
            r.patternType = patterns[static_cast<std::size_t>(i / 2) % patterns.size()];
            r.interval = random.Between(1, 2);
            r.week = r.patternType == "Monthly" ? 3 : 0;
            r.startDate = OlmDate(2018, month, day, 0, 0, 0);
            // Indexes 1, 5, 9 ... end a year later; indexes 3, 7, 11 ... end after 27 occurrences
            // instead.
            if (i % 4 == 1)
                r.endDate = OlmDate(2019, month, day, 0, 0, 0);
            else
                r.occurrences = 27;
        }
        return e;
    });
}

// Note 0 has a fixed title, the rest are numbered from 2; each text is two sentences joined by
// CRLF, and creation and modified dates are equal.
std::vector<SampleNote> MakeSampleNotes(SampleRandom& random, int count)
{
    return MakeMany(count, [&](int i) {
        SampleNote n;
        n.title = i == 0 ? "Einkaufsliste" : "Note " + std::to_string(i + 1);
        n.text = Sentence(random) + "\r\n" + Sentence(random);
        n.creationDate = RandomDate(random);
        n.modDate = n.creationDate;
        return n;
    });
}

// Names are numbered from 1 and carry a sentence; every third task from index 0 is completed.
std::vector<SampleTask> MakeSampleTasks(SampleRandom& random, int count)
{
    return MakeMany(count, [&](int i) {
        SampleTask t;
        t.name = "Task " + std::to_string(i + 1) + ": " + Sentence(random);
        t.dueDate = RandomDate(random);
        t.completed = i % 3 == 0;
        return t;
    });
}

// Five names; mails and contacts draw from them at random, and the last one holds non-ASCII text.
const std::vector<std::string>& SampleCategoryNames()
{
    static const std::vector<std::string> names = {"Red", "Family", "Work", "Travel", "Wichtig \xE2\x80\x93 B\xC3\xBCro"};
    return names;
}

// Builds a large contacts file holding only names, modified date and, if asked, the email, by
// serializing chunks and joining their elements under one bare root. Index patterns restart in
// each chunk, since every chunk calls MakeSampleContacts anew.
std::string PlainContactsXml(SampleRandom& random, int count, bool withEmail)
{
    std::string xml = "<contacts>";
    // Chunks bound how many full contacts exist at once; 25000 contacts give chunks of 10000,
    // 10000 and 5000.
    constexpr int kChunk = 10'000;
    for (int done = 0; done < count; done += kChunk) {
        std::vector<SampleContact> chunk;
        for (const SampleContact& full : MakeSampleContacts(random, std::min(kChunk, count - done))) {
            SampleContact c;
            c.firstName = full.firstName;
            c.lastName = full.lastName;
            if (withEmail) c.email = full.email;
            c.modDate = full.modDate;
            chunk.push_back(std::move(c));
        }
        // The chunk's elements without its own root.
        const std::string part = ContactsXml(chunk);
        // Skips the chunk's own root start tag, keeping the CRLF after it, and cuts before its
        // closing tag.
        const std::size_t open = part.find('>') + 1;
        xml.append(part, open, part.rfind("</contacts>") - open);
    }
    // The outer root has no attribute and no final CRLF; a count of 0 gives just the empty root
    // pair.
    return xml + "</contacts>";
}

} // namespace testsupport

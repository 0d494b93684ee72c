// The record of one mail or one note.
#pragma once

#include "platform/FileTime.h"
#include "reader/AttachmentEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Filled by reader::ReadMailItem (a mail file) or ReadNoteElements (one
// note of "Notes.xml"); a default-constructed record is the empty one.
// - A text or date is null when its element was absent or had no text; a
//   list is null when its element was absent and "" when it had no children.
//   An integer is 0 when its element was absent or had no text.
// - Texts hold the bytes the XML parser delivers (UTF-8 in the archive's
//   documents; decode them for display with Utf8ToCString). The address and
//   category lists are joined as "name<address>,name<address>" and
//   "name,name" with the commas at the end removed.
// - Dates are the wall-clock time written in the file, taken as UTC; a date
//   that does not parse stays null.
// - A length field is set together with its text: the text's size in bytes.
// - An element that occurs again replaces the earlier value.
// The record owns all its values and may be copied freely.
struct MessageRecord {
    std::optional<platform::FILETIME> creationDate;      // creation date of a note
    std::optional<platform::FILETIME> modDate;           // modification date
    std::optional<platform::FILETIME> receivedTime;      // time the mail was received
    std::optional<platform::FILETIME> reminderDateTime;  // reminder time
    std::optional<std::string> body;                     // plain-text body of a mail, text of a note
    std::uint64_t bodyLength = 0;
    std::optional<std::string> ccAddresses;              // copy recipients
    std::optional<std::string> bccAddresses;             // blind-copy recipients
    std::optional<std::string> htmlBody;                 // HTML body of a mail, rich text of a note
    std::uint64_t htmlBodyLength = 0;
    std::optional<std::string> inReplyTo;                // the message this one answers
    std::optional<std::string> displayTo;                // display form of the recipients, kept only
                                                         // when it comes before the to-address list
    std::int32_t priority = 0;
    std::optional<std::string> threadTopic;              // conversation topic
    std::optional<std::string> subject;                  // subject of a mail, title of a note
    std::int32_t isRead = 0;
    std::optional<std::string> fromAddresses;            // senders
    std::optional<platform::FILETIME> sentTime;          // time the mail was sent
    std::optional<std::string> toAddresses;              // recipients
    std::optional<std::vector<AttachmentEntry>> attachments;  // null without an attachment list element;
                                                              // otherwise its entries in document order
    std::int32_t flagStatus = 0;                         // follow-up flag state
    std::optional<std::string> categoryList;             // categories
    friend bool operator==(const MessageRecord&, const MessageRecord&) = default;
};

// Calls visit(fieldName, field) for every field, in declaration order.
template <class Visitor>
void ForEachField(const MessageRecord& record, Visitor&& visit)
{
    visit("creationDate", record.creationDate);
    visit("modDate", record.modDate);
    visit("receivedTime", record.receivedTime);
    visit("reminderDateTime", record.reminderDateTime);
    visit("body", record.body);
    visit("bodyLength", record.bodyLength);
    visit("ccAddresses", record.ccAddresses);
    visit("bccAddresses", record.bccAddresses);
    visit("htmlBody", record.htmlBody);
    visit("htmlBodyLength", record.htmlBodyLength);
    visit("inReplyTo", record.inReplyTo);
    visit("displayTo", record.displayTo);
    visit("priority", record.priority);
    visit("threadTopic", record.threadTopic);
    visit("subject", record.subject);
    visit("isRead", record.isRead);
    visit("fromAddresses", record.fromAddresses);
    visit("sentTime", record.sentTime);
    visit("toAddresses", record.toAddresses);
    visit("attachments", record.attachments);
    visit("flagStatus", record.flagStatus);
    visit("categoryList", record.categoryList);
}

// The item reader: mails and notes.
#include "reader/COlmItemReader.h"

#include "reader/ItemFiles.h"
#include "reader/ItemValues.h"

namespace reader {
namespace {

using Row = ElementRow<MessageRecord>;

// Each child of the list, whatever its name, is one attachment.
void ReadAttachmentList(MessageRecord& record, TiXmlElement& list)
{
    // emplace replaces any attachment list read before, so only the last list element counts.
    auto& entries = record.attachments.emplace();
    entries.reserve(CountChildElements(list));
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // One entry per child element, even one carrying none of the attributes.
        AttachmentEntry& entry = entries.emplace_back();
        CopyAttribute(*child, "OPFAttachmentContentID", entry.contentId);
        CopyAttribute(*child, "OPFAttachmentContentType", entry.contentType);
        CopyAttribute(*child, "OPFAttachmentName", entry.name);
        // The URL alone goes through AnsiRoundTrip; the other three attributes are copied with
        // CopyAttribute.
        if (const char* url = child->Attribute("OPFAttachmentURL")) entry.url = AnsiRoundTrip(url);
    }
}

// The display form of the recipients counts only before the address list.
bool NoToAddresses(const MessageRecord& record)
{
    // The condition of the displayTo row: once toAddresses is set, a later display-to element is
    // not read, while one met before the to-address list is.
    return !record.toAddresses;
}

// Both bodies are counted text rows, filling a length field beside the text.
const Row kMailRows[] = {
    {"OPFMessageCopyAttachmentList", ReadAttachmentList},
    {"OPFMessageCopyBody", CountedTextRow<&MessageRecord::body, &MessageRecord::bodyLength>},
    {"OPFMessageCopyHTMLBody", CountedTextRow<&MessageRecord::htmlBody, &MessageRecord::htmlBodyLength>},
    {"OPFMessageCopyGetFlagStatus", IntegerRow<&MessageRecord::flagStatus>},
    {"OPFMessageCopyCategoryList", CategoryListRow<&MessageRecord::categoryList>},
    {"OPFMessageCopyFromAddresses", AddressListRow<&MessageRecord::fromAddresses>},
    {"OPFMessageCopyBCCAddresses", AddressListRow<&MessageRecord::bccAddresses>},
    {"OPFMessageCopyCCAddresses", AddressListRow<&MessageRecord::ccAddresses>},
    {"OPFMessageCopyToAddresses", AddressListRow<&MessageRecord::toAddresses>},
    {"OPFMessageCopyDisplayTo", TextRow<&MessageRecord::displayTo>, NoToAddresses},
    {"OPFMessageCopySubject", TextRow<&MessageRecord::subject>},
    {"OPFMessageCopyThreadTopic", TextRow<&MessageRecord::threadTopic>},
    {"OPFMessageGetPriority", IntegerRow<&MessageRecord::priority>},
    {"OPFMessageCopyModDate", DateRow<&MessageRecord::modDate>},
    {"OPFMessageCopyReceivedTime", DateRow<&MessageRecord::receivedTime>},
    {"OPFMessageCopySentTime", DateRow<&MessageRecord::sentTime>},
    {"OPFMessageCopyReminderDateTime", DateRow<&MessageRecord::reminderDateTime>},
    {"OPFMessageCopyInReplyTo", TextRow<&MessageRecord::inReplyTo>},
    {"OPFMessageGetIsRead", IntegerRow<&MessageRecord::isRead>},
};

// Notes reuse the mail fields: the plain text fills body, the text fills htmlBody and the title
// fills subject.
const Row kNoteRows[] = {
    {"OPFNoteCopyCreationDate", DateRow<&MessageRecord::creationDate>},
    {"OPFNoteCopyModDate", DateRow<&MessageRecord::modDate>},
    {"OPFNoteCopyNonHTMLText", CountedTextRow<&MessageRecord::body, &MessageRecord::bodyLength>},
    {"OPFNoteCopyText", CountedTextRow<&MessageRecord::htmlBody, &MessageRecord::htmlBodyLength>},
    {"OPFNoteCopyTitle", TextRow<&MessageRecord::subject>},
};

} // namespace
} // namespace reader

int COlmItemReader::ReadMessageElements(TiXmlElement* element)
{
    // Descend: on a mail file's root, children of other names are searched for the mail fields
    // too.
    return reader::ReadElement(element, m_message, reader::kMailRows, reader::UnmatchedElements::Descend);
}

int COlmItemReader::ReadNoteElements(TiXmlElement* element)
{
    // PassOver: a note's children of other names are not searched.
    return reader::ReadElement(element, m_message, reader::kNoteRows, reader::UnmatchedElements::PassOver);
}

int COlmItemReader::FreeMessageRecord(MessageRecord* record)
{
    // Empties mail and note records alike, since both are MessageRecords; null still gives 1.
    if (record != nullptr) *record = MessageRecord{};
    return 1;
}

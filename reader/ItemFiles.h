// An item file's kind by its entry name, and the one way each kind's items
// are read into a record, used and released.
#pragma once

#include "reader/COlmItemReader.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace reader {

// The kind of an item XML file, told by case-sensitive substrings of its
// entry name: "Contacts.xml", "Groups.xml" and "Calendar.xml" count only
// past position 0, "Notes.xml" anywhere; any other item file is one mail.
enum class ItemFileKind { Contacts, Groups, Notes, Calendar, Mail };

// The listing tests contacts, groups, notes, calendar in that order.
ItemFileKind ListingKind(std::u16string_view name);
// The preview tests contacts, calendar, groups, notes in that order.
ItemFileKind PreviewKind(std::u16string_view name);

namespace detail {

// Empties record and fills it from element with read: the one way a record
// is filled.
template <class Record>
int Refill(COlmItemReader& reader, Record& record, int (COlmItemReader::*read)(TiXmlElement*),
           int (*release)(Record*), TiXmlElement* element)
{
    release(&record);
    return (reader.*read)(element);
}

template <class Record, class Use>
auto ReadInto(COlmItemReader& reader, Record& record, int (COlmItemReader::*read)(TiXmlElement*),
              int (*release)(Record*), TiXmlElement* element, Use& use)
{
    // The record is released before the caller sees the result, so the
    // result is a copy (auto), and a pointer into the record is refused.
    using Result = decltype(use(std::as_const(record), 0));
    static_assert(!std::is_pointer_v<std::decay_t<Result>>, "a use's result must not point into the record");
    struct ReleaseAtEnd {
        Record& record;
        int (*release)(Record*);
        ~ReleaseAtEnd() { release(&record); }
    };
    const ReleaseAtEnd releaseAtEnd{record, release};
    const int result = Refill(reader, record, read, release, element);
    return use(std::as_const(record), result);
}

template <class Use>
auto ReadMailInto(COlmItemReader& reader, TiXmlElement* element, Use& use)
{
    return ReadInto(reader, reader.m_message, &COlmItemReader::ReadMessageElements,
                    &COlmItemReader::FreeMessageRecord, element, use);
}

} // namespace detail

// Reads one item of a file of kind into the record of that kind: element is
// a child of a collection file's root, or a mail file's root (null for a
// document without one, which reads nothing). The record is released,
// filled by the kind's reader (which moves element's texts into it), handed
// to use(const record&, the read's result: 1, or 0 when a failure ended it)
// and released again, also when use throws. Returns a copy of what use
// returns, made before the release (never a reference or a pointer into the
// record); use takes a ContactRecord (contacts, groups), a MessageRecord
// (notes, mail) and a CalendarRecord (events).
template <class Use>
auto ReadItem(COlmItemReader& reader, ItemFileKind kind, TiXmlElement* element, Use&& use)
{
    using R = COlmItemReader;
    switch (kind) {
    case ItemFileKind::Contacts:
        return detail::ReadInto(reader, reader.m_contact, &R::ReadContactElements, &R::FreeContactRecord, element, use);
    case ItemFileKind::Groups:
        return detail::ReadInto(reader, reader.m_contact, &R::ReadGroupElements, &R::FreeContactRecord, element, use);
    case ItemFileKind::Notes:
        return detail::ReadInto(reader, reader.m_message, &R::ReadNoteElements, &R::FreeMessageRecord, element, use);
    case ItemFileKind::Calendar:
        return detail::ReadInto(reader, reader.m_calendar, &R::ReadCalendarElements, &R::FreeCalendarRecord, element,
                                use);
    case ItemFileKind::Mail: break;
    }
    return detail::ReadMailInto(reader, element, use);
}

// ReadItem of the root of the mail file in reader's document (null: nothing
// is read, the record stays empty), for a use that takes only the
// MessageRecord: the one way a mail file is read.
template <class Use>
auto ReadMailItem(COlmItemReader& reader, Use&& use)
{
    return detail::ReadMailInto(reader, reader.m_document.RootElement(), use);
}

} // namespace reader

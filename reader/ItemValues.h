// How the item readers turn XML elements into record fields: the value
// kinds, the list joins and the table-driven walk over child elements.
#pragma once

#include "platform/FileTime.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <tinyxml.h>

namespace reader {

// The element's text: the value of its first child node when that is text or
// CDATA; null for an empty element, white space only, or a first child that
// is an element or a comment.
const char* ElementText(const TiXmlElement& element);

// ElementText for a reader that is the text's last user: moved out of the
// element, which keeps an empty text in its place, so an item's large text
// is held once, not twice. Cut at its first zero byte, as ElementText is read.
std::optional<std::string> TakeElementText(TiXmlElement& element);

// A decimal number as the exports write it ("12", "-3", "1E0", "2.7E1"):
// leading white space, an optional sign, digits, then an optional fraction
// and exponent, truncated toward zero; anything after it is ignored, no
// digits read as 0. Clamped to the 64-bit range, of which the low 32 bits
// are returned.
std::int32_t ParseIntegerText(const char* text);

// Bytes through the ANSI code page to UTF-16 and back, as the list joins
// and attachment URLs are stored.
std::string AnsiRoundTrip(std::string bytes);

// The bytes of a date text that ReadDate reads: a date with its time and a
// fraction of a second fits many times over.
constexpr std::size_t kDateTextBytes = 64;

// The list joins: for every child element, whatever its name,
// name + "<" + address + ">," (address lists) or name + "," (category
// lists), missing attributes read as ""; the commas at the end removed.
std::string JoinAddressList(const TiXmlElement& list, const char* nameAttribute, const char* addressAttribute);
std::string JoinCategoryList(const TiXmlElement& list);

// The value kinds. Text, counted text, date and integer leave the field as
// it is when the element has no text, and otherwise replace it. Texts are
// taken out of the element (TakeElementText): each element is read once.
// A date is read from the first kDateTextBytes bytes of its text.
void ReadText(TiXmlElement& element, std::optional<std::string>& field);
void ReadDate(const TiXmlElement& element, std::optional<platform::FILETIME>& field);
void ReadInteger(const TiXmlElement& element, std::int32_t& field);

template <class Length>
void ReadCountedText(TiXmlElement& element, std::optional<std::string>& field, Length& length)
{
    if (std::optional<std::string> text = TakeElementText(element)) {
        length = static_cast<Length>(text->size());
        field = std::move(text);
    }
}

// The child elements of list, whatever their names: a list of records is
// reserved to this size, so that it holds one record a child and no more.
std::size_t CountChildElements(const TiXmlElement& list);

// Sets field to the attribute's value, unconverted, when it is present.
void CopyAttribute(const TiXmlElement& element, const char* attribute, std::optional<std::string>& field);

// Runs body; 1 when it returned, 0 when it threw: every reader operation
// reports its failures this way and lets no exception out.
template <class Body>
int RunCaught(Body&& body) noexcept
{
    try {
        body();
        return 1;
    } catch (...) {
        return 0;
    }
}

// One row of a reader's table: the child element name it takes and what it
// does with the element (which may move its texts out); `applies`, when
// set, must also hold.
template <class Record>
struct ElementRow {
    const char* name;
    void (*read)(Record& record, TiXmlElement& element);
    bool (*applies)(const Record& record) = nullptr;
};

// What a walk does with a child element that matches no row.
enum class UnmatchedElements { Descend, PassOver };

// Visits parent's child elements in document order; the first row whose
// name equals the child's (exactly) and that applies reads it. An unmatched
// child is read as if it were the parent (Descend) or passed over. The
// descent is as deep as the document, which the parse bounds.
template <class Record>
void ReadChildElements(TiXmlElement& parent, Record& record,
    std::type_identity_t<std::span<const ElementRow<Record>>> rows, UnmatchedElements unmatched)
{
    for (TiXmlElement* child = parent.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Value();
        const ElementRow<Record>* match = nullptr;
        for (const auto& row : rows) {
            if (std::strcmp(row.name, name) == 0 && (row.applies == nullptr || row.applies(record))) {
                match = &row;
                break;
            }
        }
        if (match != nullptr)
            match->read(record, *child);
        else if (unmatched == UnmatchedElements::Descend)
            ReadChildElements(*child, record, rows, unmatched);
    }
}

// A reader operation on one element: its children read into record by the
// rows; 1, or 0 for a null element or when a failure stopped the read.
template <class Record>
int ReadElement(TiXmlElement* element, Record& record,
    std::type_identity_t<std::span<const ElementRow<Record>>> rows, UnmatchedElements unmatched) noexcept
{
    if (element == nullptr) return 0;
    return RunCaught([&] { ReadChildElements(*element, record, rows, unmatched); });
}

// Row functions for the plain kinds, named by the field they fill:
// {"OPFMessageCopySubject", TextRow<&MessageRecord::subject>}.
template <class Member>
struct MemberOf;
template <class Record, class Field>
struct MemberOf<Field Record::*> {
    using RecordType = Record;
};
template <auto Field>
using RecordOf = typename MemberOf<decltype(Field)>::RecordType;

template <auto Field>
void TextRow(RecordOf<Field>& record, TiXmlElement& element)
{
    ReadText(element, record.*Field);
}

template <auto Field, auto Length>
void CountedTextRow(RecordOf<Field>& record, TiXmlElement& element)
{
    ReadCountedText(element, record.*Field, record.*Length);
}

template <auto Field>
void DateRow(RecordOf<Field>& record, TiXmlElement& element)
{
    ReadDate(element, record.*Field);
}

template <auto Field>
void IntegerRow(RecordOf<Field>& record, TiXmlElement& element)
{
    ReadInteger(element, record.*Field);
}

template <auto Field>
void AddressListRow(RecordOf<Field>& record, TiXmlElement& element)
{
    record.*Field = JoinAddressList(element, "OPFContactEmailAddressName", "OPFContactEmailAddressAddress");
}

template <auto Field>
void AttendeeListRow(RecordOf<Field>& record, TiXmlElement& element)
{
    record.*Field = JoinAddressList(element, "OPFCalendarAttendeeName", "OPFCalendarAttendeeAddress");
}

template <auto Field>
void CategoryListRow(RecordOf<Field>& record, TiXmlElement& element)
{
    record.*Field = JoinCategoryList(element);
}

} // namespace reader

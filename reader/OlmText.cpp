// Dates and texts of item files: the date parser and the display decoder.
#include "reader/OlmText.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace reader {
namespace {

// The one rule of the record texts: UTF-8 when the text holds a well-formed
// multi-byte sequence, else the ANSI code page. Null or a failure: empty.
template <class FromUtf8, class FromAnsi>
std::u16string DecodeRecordText(const char* text, FromUtf8 fromUtf8, FromAnsi fromAnsi)
{
    // A null text is given back as "" at once, without running either decoder.
    if (text == nullptr) return {};
    // Any exception from the decoders, an allocation failure included, is caught below, so the
    // display functions built on this one never throw.
    try {
        const std::string_view bytes(text, std::strlen(text));
        // The choice is made once for the whole text: a single well-formed multi-byte sequence
        // anywhere sends every byte through the UTF-8 decoder.
        return platform::HoldsMultiByteUtf8(bytes) ? fromUtf8(bytes) : fromAnsi(bytes);
    } catch (...) {
        return {};
    }
}

// A small forward reader over the date text; every step checks its bounds.
class DateCursor {
public:
    explicit DateCursor(std::u16string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    bool Peek(char16_t c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

    bool Take(char16_t c)
    {
        if (!Peek(c)) return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` ASCII digits into value.
    bool Digits(int count, int& value)
    {
        // m_pos never passes the text's size, so this subtraction cannot wrap; a text too short
        // for count digits fails before any unit is read.
        if (m_text.size() - m_pos < static_cast<std::size_t>(count)) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + static_cast<std::size_t>(i)];
            // A non-digit fails the step with m_pos unmoved, though value may already hold the
            // digits read before it.
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c - u'0');
        }
        m_pos += static_cast<std::size_t>(count);
        return true;
    }

    // One or more ASCII digits, skipped.
    bool SkipDigits()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') ++m_pos;
        return m_pos > start;
    }

private:
    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

std::optional<platform::CivilTime> ParseDateAndTime(std::u16string_view text)
{
    DateCursor in(text);
    platform::CivilTime t;
    if (!in.Digits(4, t.year)) return std::nullopt;
    // The character after the year picks the separator, and the same one must then stand between
    // month and day: "2018/06/21" and "2018-06-21" parse, "2018-06/21" does not.
    const char16_t sep = in.Peek(u'/') ? u'/' : u'-';
    if (!in.Take(sep) || !in.Digits(2, t.month) || !in.Take(sep) || !in.Digits(2, t.day))
        return std::nullopt;
    // Without a blank the text is a bare date and the time fields keep their CivilTime defaults;
    // with one, hours and minutes are both required.
    if (in.Take(u' ')) {
        if (!in.Digits(2, t.hour) || !in.Take(u':') || !in.Digits(2, t.minute))
            return std::nullopt;
        if (in.Take(u':')) {
            if (!in.Digits(2, t.second)) return std::nullopt;
            // A dot must be followed by at least one digit, so "03:26:46." fails; the fraction's
            // digits are skipped, never stored.
            if (in.Take(u'.') && !in.SkipDigits()) return std::nullopt;
        }
    }
    // An optional "Z" may close the text, and nothing may follow it. Only the digit counts are
    // checked here, not the ranges of month, day or hour.
    in.Take(u'Z');
    if (!in.AtEnd()) return std::nullopt;
    return t;
}

} // namespace
} // namespace reader

std::optional<platform::FILETIME> ParseOlmDateTime(std::u16string_view text)
{
    // The copy turns "2018-06-21T03:26:46" into "2018-06-21 03:26:46". Only the first "T" is
    // replaced, so a second one is left in place and the end check rejects the text.
    std::u16string joined(text);
    const auto t = joined.find(u'T');
    if (t != std::u16string::npos) joined[t] = u' ';
    const auto civil = reader::ParseDateAndTime(joined);
    if (!civil) return std::nullopt;
    return platform::CivilToFileTime(*civil);
}

std::u16string Utf8ToCString(const char* text)
{
    return reader::DecodeRecordText(
        text, [](std::string_view bytes) { return platform::Utf8ToUtf16(bytes); },
        [](std::string_view bytes) { return platform::AnsiToWide(bytes); });
}

std::u16string Utf8ToCStringLine(const char* text)
{
    return reader::DecodeRecordText(
        text, [](std::string_view bytes) { return platform::Utf8ToUtf16Line(bytes); },
        [](std::string_view bytes) { return platform::AnsiToWideLine(bytes); });
}

std::u16string Utf8ToCStringBox(const char* text, std::size_t& fullLength)
{
    fullLength = 0;
    std::u16string start = reader::DecodeRecordText(
        text,
        [&](std::string_view bytes) {
            std::u16string shown = platform::Utf8ToUtf16Box(bytes);
            // When the shown start fits in the box it is the whole text, so its size is the full
            // length; otherwise the whole UTF-8 length is counted without decoding the rest.
            fullLength = shown.size() <= platform::kBoxTextMax ? shown.size() : platform::Utf8ToUtf16Length(bytes);
            return shown;
        },
        [&](std::string_view bytes) {
            // On the ANSI path the full length is taken as the text's byte count.
            fullLength = bytes.size();
            return platform::AnsiToWideBox(bytes);
        });
    // A null text, a failure or an empty text all leave fullLength at 0, so it never reports a
    // length for an empty start.
    if (start.empty()) fullLength = 0;
    return start;
}

void Utf8ToCStringPieces(const char* text, std::size_t pieceBytes,
                         const std::function<void(std::u16string_view)>& take)
{
    if (text == nullptr) return;
    const std::string_view bytes(text, std::strlen(text));
    const bool utf8 = platform::HoldsMultiByteUtf8(bytes);
    // A piece is at least 4 bytes, enough for any single UTF-8 character, so every piece can hold
    // one whole character and the loop always moves forward.
    pieceBytes = std::max<std::size_t>(pieceBytes, 4);
    // An empty text never calls take; unlike the other decoders this one has no catch, so an
    // exception from the decoder or from take reaches the caller.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end =
            utf8 ? platform::Utf8PieceEnd(bytes, at, pieceBytes) : std::min(bytes.size(), at + pieceBytes);
        const std::string_view piece = bytes.substr(at, end - at);
        take(utf8 ? platform::Utf8ToUtf16(piece) : platform::AnsiToWide(piece));
        at = end;
    }
}

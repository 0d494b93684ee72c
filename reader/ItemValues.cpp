// How the item readers turn XML elements into record fields.
#include "reader/ItemValues.h"

#include "platform/Text.h"
#include "reader/OlmText.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace reader {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digits of a decimal exponent, saturated far beyond any useful value.
long ReadExponent(const char*& p)
{
    const char* q = p + 1;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!IsDigit(*q)) return 0;  // "1E" or "1Ex": the 'E' is not part of the number
    long value = 0;
    for (; IsDigit(*q); ++q)
        if (value < 1'000'000) value = value * 10 + (*q - '0');
    p = q;
    return negative ? -value : value;
}

} // namespace

const char* ElementText(const TiXmlElement& element)
{
    const TiXmlNode* child = element.FirstChild();
    if (child == nullptr) return nullptr;
    const TiXmlText* text = child->ToText();
    return text != nullptr ? text->Value() : nullptr;
}

std::optional<std::string> TakeElementText(TiXmlElement& element)
{
    TiXmlNode* child = element.FirstChild();
    TiXmlText* text = child != nullptr ? child->ToText() : nullptr;
    if (text == nullptr) return std::nullopt;
    // TinyXML gives a node's value only as const; the node itself is not.
    auto& value = const_cast<std::string&>(text->ValueTStr());
    std::string taken = std::move(value);
    value.clear();
    taken.resize(std::strlen(taken.c_str()));
    return taken;
}

std::int32_t ParseIntegerText(const char* text)
{
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // The significant digits, with the decimal point after `point` of them.
    std::string digits;
    long point = 0;
    bool anyDigit = false;
    for (; IsDigit(*p); ++p, anyDigit = true) {
        if (digits.empty() && *p == '0') continue;
        digits += *p;
        ++point;
    }
    if (*p == '.' && (anyDigit || IsDigit(p[1]))) {
        for (++p; IsDigit(*p); ++p, anyDigit = true) {
            if (digits.empty() && *p == '0') {
                --point;
                continue;
            }
            digits += *p;
        }
    }
    if (!anyDigit || digits.empty()) return 0;
    if (*p == 'E' || *p == 'e') point += ReadExponent(p);

    // The integer part, saturating at the 64-bit limit of its sign.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    for (long i = 0; i < point; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const unsigned digit = at < digits.size() ? static_cast<unsigned>(digits[at] - '0') : 0;
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    const std::uint64_t value = negative ? ~magnitude + 1 : magnitude;  // two's complement of the magnitude
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::string AnsiRoundTrip(std::string bytes)
{
    // The ANSI code page maps every byte to a character and back to the
    // same byte (platform/Text.h): the round trip keeps the bytes as they are.
    return bytes;
}

namespace {

// The join of a list: append(child, joined) for each child element, whatever
// its name, the commas at the end removed. The text is measured first, so
// that a list of a few large values is built in one block of its size.
template <class Append>
std::string JoinList(const TiXmlElement& list, Append&& append)
{
    const auto each = [&list](auto&& visit) {
        for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            visit(*child);
    };
    std::size_t size = 0;
    std::string joined;
    each([&](const TiXmlElement& child) { size += append(child, nullptr); });
    joined.reserve(size);
    each([&](const TiXmlElement& child) { append(child, &joined); });
    while (!joined.empty() && joined.back() == ',') joined.pop_back();
    return AnsiRoundTrip(std::move(joined));
}

// An attribute's value up to its first zero byte, "" when it is missing.
std::string_view AttributeText(const TiXmlElement& element, const char* attribute)
{
    const char* value = element.Attribute(attribute);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Appends the pieces to out, or only counts their bytes when out is null.
std::size_t AppendPieces(std::string* out, std::initializer_list<std::string_view> pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
        if (out != nullptr) out->append(piece);
    }
    return size;
}

} // namespace

std::string JoinAddressList(const TiXmlElement& list, const char* nameAttribute, const char* addressAttribute)
{
    return JoinList(list, [&](const TiXmlElement& child, std::string* out) {
        return AppendPieces(out, {AttributeText(child, nameAttribute), "<", AttributeText(child, addressAttribute),
                                  ">,"});
    });
}

std::string JoinCategoryList(const TiXmlElement& list)
{
    return JoinList(list, [](const TiXmlElement& child, std::string* out) {
        return AppendPieces(out, {AttributeText(child, "OPFCategoryCopyName"), ","});
    });
}

void ReadText(TiXmlElement& element, std::optional<std::string>& field)
{
    if (std::optional<std::string> text = TakeElementText(element)) field = std::move(text);
}

void ReadDate(const TiXmlElement& element, std::optional<platform::FILETIME>& field)
{
    const char* text = ElementText(element);
    if (text == nullptr) return;
    // A date is short: its first few dozen bytes are all that is read,
    // however long the text.
    field = ParseOlmDateTime(platform::AnsiToWide(std::string_view(text, ::strnlen(text, kDateTextBytes))));
}

void ReadInteger(const TiXmlElement& element, std::int32_t& field)
{
    if (const char* text = ElementText(element)) field = ParseIntegerText(text);
}

std::size_t CountChildElements(const TiXmlElement& list)
{
    std::size_t count = 0;
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        ++count;
    return count;
}

void CopyAttribute(const TiXmlElement& element, const char* attribute, std::optional<std::string>& field)
{
    if (const char* value = element.Attribute(attribute)) field = value;
}

} // namespace reader

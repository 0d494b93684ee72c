// How the item readers turn XML elements into record fields.
#include "reader/ItemValues.h"

#include "platform/Text.h"
#include "reader/OlmText.h"

#include <cstring>
#include <limits>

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

std::optional<std::string> TakeElementText(const TiXmlElement& element)
{
    const TiXmlNode* child = element.FirstChild();
    const TiXmlText* text = child != nullptr ? child->ToText() : nullptr;
    if (text == nullptr) return std::nullopt;
    // The nodes belong to the document and are never const objects; the
    // readers only see them const.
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

std::string AnsiRoundTrip(std::string_view bytes)
{
    return platform::WideToAnsi(platform::AnsiToWide(bytes));
}

std::string JoinAddressList(const TiXmlElement& list, const char* nameAttribute, const char* addressAttribute)
{
    std::string joined;
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Attribute(nameAttribute);
        const char* address = child->Attribute(addressAttribute);
        joined += name != nullptr ? name : "";
        joined += '<';
        joined += address != nullptr ? address : "";
        joined += ">,";
    }
    while (!joined.empty() && joined.back() == ',') joined.pop_back();
    return AnsiRoundTrip(joined);
}

std::string JoinCategoryList(const TiXmlElement& list)
{
    std::string joined;
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Attribute("OPFCategoryCopyName");
        joined += name != nullptr ? name : "";
        joined += ',';
    }
    while (!joined.empty() && joined.back() == ',') joined.pop_back();
    return AnsiRoundTrip(joined);
}

void ReadText(const TiXmlElement& element, std::optional<std::string>& field)
{
    if (std::optional<std::string> text = TakeElementText(element)) field = std::move(text);
}

void ReadDate(const TiXmlElement& element, std::optional<platform::FILETIME>& field)
{
    if (const char* text = ElementText(element)) field = ParseOlmDateTime(platform::AnsiToWide(text));
}

void ReadInteger(const TiXmlElement& element, std::int32_t& field)
{
    if (const char* text = ElementText(element)) field = ParseIntegerText(text);
}

void CopyAttribute(const TiXmlElement& element, const char* attribute, std::optional<std::string>& field)
{
    if (const char* value = element.Attribute(attribute)) field = value;
}

} // namespace reader

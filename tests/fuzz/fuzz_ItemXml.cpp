// libFuzzer target: parse an item file from memory and run every reader on it.
#include "reader/COlmItemReader.h"
#include "reader/XmlPrescan.h"
#include "tests/reader/ItemXmlFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::string Printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// With every value of a few bytes or more parsed apart, the document must
// be the one the parser alone makes of the text, and fail where it fails.
void CompareWithValuesApart(const std::uint8_t* data, std::size_t size, const std::string& text, bool utf8)
{
    static COlmXmlDocument apart;
    EntryBuffer buffer(data, data + size);
    buffer.push_back('\0');
    const bool parsed = apart.LoadFromBuffer(std::move(buffer), static_cast<int>(size), {}, 3);
    if (!reader::Fits(reader::MeasureXml(text.c_str(), utf8))) {
        if (parsed) __builtin_trap();
        return;
    }
    TiXmlDocument plain;
    plain.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (parsed == plain.Error()) __builtin_trap();
    if (parsed && Printed(apart) != Printed(plain)) __builtin_trap();
    apart.Clear();
}

// Read child by child, a collection must succeed and fail where the parser
// alone does, without bounds, and hand over the children it makes, in order;
// a child left out (null) is one past a bound, and a file refused whole is
// one whose root has too many attributes. text is as the parse sees it (see
// ParsedText).
void CompareChildByChild(const std::string& text)
{
    const bool utf8 = reader::XmlTextIsUtf8(text.c_str());
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max() - 1;
    // The parser alone recurses once per level.
    constexpr std::size_t kPlainNesting = 2048;
    if (reader::MeasureXml(text.c_str(), utf8, {kPlainNesting, kAll, kAll, kAll}).deepest > kPlainNesting) return;
    TiXmlDocument plain;
    plain.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    const TiXmlElement* root = plain.RootElement();
    const TiXmlElement* next = root != nullptr ? root->FirstChildElement() : nullptr;

    static COlmXmlDocument each;
    const std::size_t length = std::strlen(text.c_str());
    std::uint32_t count = 0;
    const auto read = each.LoadChildByChild(
        itemtest::Entry(std::string_view(text.c_str(), length)), static_cast<int>(length),
        [&](const TiXmlElement* child, std::uint32_t ordinal) {
            if (ordinal != ++count || next == nullptr) __builtin_trap();
            if (child == nullptr) {
                std::string alone = Printed(*next);
                alone.append(4, '\0');
                const reader::XmlShape shape = reader::MeasureXml(alone.c_str(), utf8, {kAll, kAll, kAll, kAll});
                if (shape.deepest + 1 <= reader::kMaxXmlNesting && reader::Fits(shape)) __builtin_trap();
            } else if (Printed(*child) != Printed(*next)) {
                __builtin_trap();
            }
            next = next->NextSiblingElement();
            return true;
        },
        {}, 3);
    using How = COlmXmlDocument::ChildRead;
    const bool rootRefused = root != nullptr && count == 0 && [root] {
        std::size_t attributes = 0;
        for (const TiXmlAttribute* a = root->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
        return attributes > reader::kMaxXmlAttributes;
    }();
    switch (read) {
    case How::Whole:
        if (plain.Error() || next != nullptr) __builtin_trap();
        break;
    case How::Partial:  // the root read whole, something after it
        if (root == nullptr || next != nullptr) __builtin_trap();
        break;
    case How::Failed:
        if (!plain.Error() && !rootRefused) __builtin_trap();
        break;
    case How::Ended: __builtin_trap();
    }
}

// text with the first few marker bytes made into what passes a bound: 01
// opens an element past the nesting bound below it, 02 closes it again, 03
// puts too many attributes in an element, so that fuzzing places children
// past a bound among the others, whole, cut or damaged inside.
std::string WithChildrenPastABound(const std::string& text)
{
    constexpr int kMarkers = 4;
    std::string out;
    int markers = 0;
    for (const char c : text) {
        if (c < 1 || c > 3 || markers == kMarkers) {
            out += c;
            continue;
        }
        ++markers;
        for (std::size_t i = 0; i <= reader::kMaxXmlNesting; ++i) {
            if (c == 1) out += "<d>";
            else if (c == 2) out += "</d>";
            else if (i <= reader::kMaxXmlAttributes) out += " b" + std::to_string(i) + "=''";
        }
    }
    return out;
}

// The text as the parse sees it: up to the first zero byte, line ends made LF,
// followed by the zero bytes the nesting check may read.
std::string ParsedText(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && data[i] != 0; ++i) {
        if (data[i] == '\r') {
            text += '\n';
            if (i + 1 < size && data[i + 1] == '\n') ++i;
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    text.append(4, '\0');
    return text;
}

void ReadEveryWay(COlmItemReader& reader)
{
    reader::ReadMailItem(reader, [](const MessageRecord&, int) {});
    TiXmlElement* root = reader.m_document.RootElement();
    for (TiXmlElement* e = root != nullptr ? root->FirstChildElement() : nullptr; e != nullptr;
         e = e->NextSiblingElement()) {
        reader.ReadNoteElements(e);
        COlmItemReader::WriteHtmlBodyFile(u"/dev/null", &reader.m_message);
        COlmItemReader::FreeMessageRecord(&reader.m_message);
        reader.ReadContactElements(e);
        COlmItemReader::FreeContactRecord(&reader.m_contact);
        reader.ReadGroupElements(e);
        COlmItemReader::FreeContactRecord(&reader.m_contact);
        reader.ReadCalendarElements(e);
        COlmItemReader::FreeCalendarRecord(&reader.m_calendar);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static COlmItemReader reader;  // reused item after item, as the program uses it
    EntryBuffer buffer(data, data + size);
    buffer.push_back('\0');
    const bool parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(size)) == 1;

    // The checks must never count less than the parser makes, also in the
    // part of a document that a failed parse leaves.
    const std::string text = ParsedText(data, size);
    const bool utf8 = reader::XmlTextIsUtf8(text.c_str());
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max() - 1;
    const reader::XmlShape measured = reader::MeasureXml(text.c_str(), utf8, {kAll, kAll, kAll, kAll});
    reader::XmlShape built;
    itemtest::MeasureBuilt(reader.m_document, built);
    if (built.deepest > measured.deepest ||
        built.mostAttributes > measured.mostAttributes || !reader::Fits(built))
        __builtin_trap();
    CompareWithValuesApart(data, size, text, utf8);
    CompareChildByChild(text);
    CompareChildByChild(WithChildrenPastABound(text));

    if (parsed) ReadEveryWay(reader);
    reader.ClearDocument();
    return 0;
}

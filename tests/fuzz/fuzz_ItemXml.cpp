// libFuzzer target: parse an item file from memory and run every reader on it.
#include "reader/COlmItemReader.h"
#include "reader/XmlPrescan.h"
#include "tests/reader/ItemXmlFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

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

// Read child by child, a collection must succeed and fail where the whole
// parse does and hand over the children it makes, in order.
void CompareChildByChild(const std::uint8_t* data, std::size_t size)
{
    static COlmXmlDocument whole;
    static COlmXmlDocument each;
    EntryBuffer buffer(data, data + size);
    buffer.push_back('\0');
    EntryBuffer copy = buffer;
    const bool parsed = whole.LoadFromBuffer(std::move(buffer), static_cast<int>(size), {}, 3);
    const TiXmlElement* root = whole.RootElement();
    const TiXmlElement* next = root != nullptr ? root->FirstChildElement() : nullptr;
    std::uint32_t count = 0;
    bool unread = false;
    const auto read = each.LoadChildByChild(
        std::move(copy), static_cast<int>(size),
        [&](const TiXmlElement* child, std::uint32_t ordinal) {
            if (ordinal != ++count) __builtin_trap();
            // A child past a bound is one the whole parse refuses too.
            if (child == nullptr) {
                unread = true;
                if (parsed) __builtin_trap();
                return true;
            }
            if (parsed) {
                if (next == nullptr || Printed(*child) != Printed(*next)) __builtin_trap();
                next = next->NextSiblingElement();
            }
            return true;
        },
        {}, 3);
    if (read == COlmXmlDocument::ChildRead::Ended || (!unread && (read == COlmXmlDocument::ChildRead::Whole) != parsed))
        __builtin_trap();
    if (parsed && next != nullptr) __builtin_trap();
    whole.Clear();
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
    CompareChildByChild(data, size);

    if (parsed) ReadEveryWay(reader);
    reader.ClearDocument();
    return 0;
}

// libFuzzer target: parse an item file from memory and run every reader on it.
#include "reader/COlmItemReader.h"
#include "reader/XmlPrescan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Deepest element nesting of what the parser built (bounded by the check).
std::size_t TreeDepth(const TiXmlNode& node)
{
    std::size_t deepest = 0;
    for (const TiXmlElement* e = node.FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        deepest = std::max(deepest, 1 + TreeDepth(*e));
    return deepest;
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
    reader.ReadMail();
    COlmItemReader::FreeMessageRecord(&reader.m_message);
    const TiXmlElement* root = reader.m_document.RootElement();
    for (const TiXmlElement* e = root != nullptr ? root->FirstChildElement() : nullptr; e != nullptr;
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

    // The nesting check must never count less than the parser nests, also
    // in the part of a document that a failed parse leaves.
    const std::string text = ParsedText(data, size);
    const std::size_t measured = reader::MeasureXmlNesting(text.c_str(), reader::XmlTextIsUtf8(text.c_str()),
                                                           std::numeric_limits<std::size_t>::max() - 1);
    const std::size_t built = TreeDepth(reader.m_document);
    if (built > measured || built > reader::kMaxXmlNesting) __builtin_trap();

    if (parsed) ReadEveryWay(reader);
    reader.ClearDocument();
    return 0;
}

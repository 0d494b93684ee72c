// The XML document of the item file in hand, parsed in place.
#include "reader/COlmXmlDocument.h"

#include "reader/XmlPrescan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace reader {
namespace {

// CR LF and lone CR become LF, in place, up to the first zero byte, which
// then closes the shorter text. Returns the text's new length.
std::size_t NormaliseLineEnds(char* text)
{
    const std::size_t length = std::strlen(text);
    char* out = static_cast<char*>(std::memchr(text, '\r', length));
    if (out == nullptr) return length;
    const char* in = out;
    const char* end = text + length;
    while (in < end) {
        if (*in == '\r') {
            *out++ = '\n';
            in += (in + 1 < end && in[1] == '\n') ? 2 : 1;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return static_cast<std::size_t>(out - text);
}

// Stands in the text for a large value parsed apart: a byte that no UTF-8
// text holds and TinyXML's UTF-8 mode never makes of a reference.
constexpr char kLiftedMark = '\xFF';

// Every value that may stand for a large one, in document order: those of
// texts (CDATA too), comments and other nodes, and of attributes, an
// element's before its children's.
template <class Visit>
void ForEachValue(TiXmlNode* node, Visit&& visit)
{
    // The nodes are the document's own and not const; only their accessors are.
    const auto value = [](const std::string& v) -> std::string& { return const_cast<std::string&>(v); };
    for (TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        switch (child->Type()) {
        case TiXmlNode::TINYXML_ELEMENT:
            for (TiXmlAttribute* a = child->ToElement()->FirstAttribute(); a != nullptr; a = a->Next())
                visit(value(a->ValueStr()));
            ForEachValue(child, visit);
            break;
        case TiXmlNode::TINYXML_TEXT:
        case TiXmlNode::TINYXML_COMMENT:
        case TiXmlNode::TINYXML_UNKNOWN:
            visit(value(child->ValueTStr()));
            break;
        default:
            break;
        }
    }
}

} // namespace
} // namespace reader

// TinyXML builds a value byte by byte in a string that doubles as it grows,
// beside the whole buffer: a value of most of the item's size would cost
// three times that size at its last doubling. Each large value is therefore
// read here, as the parser reads it, into a string of its size, and left in
// the buffer as one mark byte (after the byte that tells the parser what an
// unknown node is); the buffer then shrinks to what is left. A large element
// text that is only white space is taken out whole: the parser would drop
// it. Returns the values in order; text is compacted in place and its new
// length (the closing zero not counted) stored in end.
std::vector<COlmXmlDocument::LiftedValue> COlmXmlDocument::LiftLargeValues(
    EntryBuffer& text, std::size_t& end, const std::vector<reader::TextSpan>& spans)
{
    using Kind = reader::TextSpan::Kind;
    std::vector<LiftedValue> lifted;
    char* data = text.data();
    std::size_t read = 0;
    std::size_t write = 0;
    bool moved = false;
    for (const reader::TextSpan& span : spans) {
        const std::size_t from = span.start - span.lead;
        if (from < read) break;
        std::string value;
        // What the parser reads is never longer than its source.
        value.reserve(span.lead + span.length);
        std::size_t resume = span.start + span.length;  // what stays after it
        if (span.kind == Kind::Raw) {
            value.assign(data + from, span.lead + span.length);
        } else {
            const bool element = span.kind == Kind::Text;
            const char close[2] = {element ? '<' : data[resume], '\0'};
            const char* after = ReadText(data + span.start, &value, element, close, false, TIXML_ENCODING_UTF8);
            // A value that does not end where it should is an error the parse will find.
            if (after == nullptr) break;
            resume = static_cast<std::size_t>(after - 1 - data);  // the '<' or the closing quote
        }
        const bool blankText =
            span.kind == Kind::Text && std::all_of(value.begin(), value.end(), [](char c) { return IsWhiteSpace(c); });
        std::memmove(data + write, data + read, from - read);
        write += from - read;
        if (!blankText) {
            std::memmove(data + write, data + from, span.lead);
            write += span.lead;
            data[write++] = reader::kLiftedMark;
            lifted.push_back({std::move(value), span.lead + 1});
        }
        read = resume;
        moved = true;
    }
    if (!moved) return lifted;
    std::memmove(data + write, data + read, end - read);
    end = write + (end - read);
    text.resize(end + 1 + reader::kParsePadding);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\0');
    text.shrink_to_fit();
    return lifted;
}

// Puts the lifted values in place of their marks; false when the marks
// found are not the values lifted (the parse then counts as failed).
bool COlmXmlDocument::RestoreLargeValues(std::vector<LiftedValue>& lifted)
{
    std::size_t next = 0;
    bool match = true;
    reader::ForEachValue(this, [&](std::string& value) {
        if (value.find(reader::kLiftedMark) == std::string::npos) return;
        if (next >= lifted.size() || value.size() != lifted[next].placeholder || value.back() != reader::kLiftedMark) {
            match = false;
            return;
        }
        value.swap(lifted[next++].value);
    });
    return match && next == lifted.size();
}

// Nothing reads the nodes' row and column; without a tab size the parser
// skips counting them byte by byte, a third of its time in UTF-8 mode.
COlmXmlDocument::COlmXmlDocument()
{
    SetTabSize(0);
}

bool COlmXmlDocument::LoadFromBuffer(EntryBuffer&& buffer, int length, const reader::StopCheck& stop,
                                     std::size_t largeTextBytes)
{
    EntryBuffer text = std::move(buffer);  // freed on return
    Clear();
    ClearError();

    if (text.empty()) text.push_back('\0');
    const std::size_t last = std::min(static_cast<std::size_t>(std::max(length, 0)), text.size() - 1);
    text[last] = '\0';
    const std::size_t end = reader::NormaliseLineEnds(text.data());
    // Within the room extraction reserved: no new block, no copy.
    const std::size_t padded = end + 1 + reader::kParsePadding;
    if (text.size() < padded) text.resize(padded);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(end), text.begin() + static_cast<std::ptrdiff_t>(padded), '\0');

    const bool utf8 = reader::XmlTextIsUtf8(text.data());
    // The mark must be the only byte of its kind in the text.
    const bool canLift =
        utf8 && std::memchr(text.data(), static_cast<unsigned char>(reader::kLiftedMark), end) == nullptr;
    std::vector<reader::TextSpan> largeValues;
    // Hostile nesting, attributes and node counts must not reach the parser,
    // which recurses once per level, compares each attribute with the ones
    // before it and makes an object of every node. It cannot be interrupted
    // either: the last chance to give up is before it starts.
    const auto refuse = [this] {
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    };
    if (reader::StopWanted(stop)) return refuse();
    const reader::XmlBounds bounds = reader::ItemXmlBounds(end);
    const reader::XmlShape shape =
        reader::MeasureXml(text.data(), utf8, bounds, stop, canLift ? &largeValues : nullptr, largeTextBytes);
    if (!reader::Fits(shape, bounds) || reader::StopWanted(stop)) return refuse();

    std::size_t parsedEnd = end;
    std::vector<LiftedValue> lifted;
    if (!largeValues.empty()) lifted = LiftLargeValues(text, parsedEnd, largeValues);
    Parse(text.data(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (!Error() && !lifted.empty() && !RestoreLargeValues(lifted)) return refuse();
    return !Error();
}

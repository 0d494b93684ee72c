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

// Stands in the text for a large element text parsed apart: a byte that
// no UTF-8 text holds and TinyXML's UTF-8 mode never makes of a reference.
constexpr char kLiftedMark = '\xFF';

// Every text node of the tree under node, in document order.
template <class Visit>
void ForEachText(TiXmlNode* node, Visit&& visit)
{
    for (TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (TiXmlText* text = child->ToText())
            visit(*text);
        else
            ForEachText(child, visit);
    }
}

} // namespace
} // namespace reader

// TinyXML builds a text byte by byte in a string that doubles as it grows,
// beside the whole buffer: a text of most of the item's size would cost
// three times that size at its last doubling. Each large text is therefore
// read here, with the parser's own text reader, into a string of its size,
// and left in the buffer as one mark byte; the buffer then shrinks to what
// is left. Returns the texts in order; text is compacted in place and its
// new length (the closing zero not counted) stored in end.
std::vector<std::string> COlmXmlDocument::LiftLargeTexts(EntryBuffer& text, std::size_t& end,
                                                         const std::vector<reader::TextSpan>& spans)
{
    std::vector<std::string> lifted;
    char* data = text.data();
    std::size_t read = 0;
    std::size_t write = 0;
    for (const reader::TextSpan& span : spans) {
        if (span.start < read) break;
        std::string value;
        // The parser's text is never longer than its source.
        value.reserve(span.length);
        const char* after = ReadText(data + span.start, &value, true, "<", false, TIXML_ENCODING_UTF8);
        // A text that does not end in a '<' is an error the parse will find.
        if (after == nullptr) break;
        std::memmove(data + write, data + read, span.start - read);
        write += span.start - read;
        data[write++] = reader::kLiftedMark;
        read = static_cast<std::size_t>(after - 1 - data);  // its '<'
        lifted.push_back(std::move(value));
    }
    if (lifted.empty()) return lifted;
    std::memmove(data + write, data + read, end - read);
    end = write + (end - read);
    text.resize(end + 1 + reader::kParsePadding);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\0');
    text.shrink_to_fit();
    return lifted;
}

// Puts the lifted texts in place of their marks; false when the marks found
// are not the texts lifted (the parse then counts as failed).
bool COlmXmlDocument::RestoreLargeTexts(std::vector<std::string>& lifted)
{
    std::size_t next = 0;
    bool match = true;
    reader::ForEachText(this, [&](TiXmlText& node) {
        if (node.ValueTStr().find(reader::kLiftedMark) == std::string::npos) return;
        if (next >= lifted.size() || node.ValueTStr().size() != 1) {
            match = false;
            return;
        }
        // The node is the document's own and not const; only its accessor is.
        const_cast<std::string&>(node.ValueTStr()).swap(lifted[next++]);
    });
    return match && next == lifted.size();
}

// Nothing reads the nodes' row and column; without a tab size the parser
// skips counting them byte by byte, a third of its time in UTF-8 mode.
COlmXmlDocument::COlmXmlDocument()
{
    SetTabSize(0);
}

bool COlmXmlDocument::LoadFromBuffer(EntryBuffer&& buffer, int length, const reader::StopCheck& stop)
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
    std::vector<reader::TextSpan> largeTexts;
    // The parser recurses once per nesting level; hostile nesting must not
    // reach it. The parser itself cannot be interrupted: the last chance to
    // give up is before it starts.
    if (reader::StopWanted(stop) ||
        reader::MeasureXmlNesting(text.data(), utf8, reader::kMaxXmlNesting, stop,
                                  canLift ? &largeTexts : nullptr) > reader::kMaxXmlNesting ||
        reader::StopWanted(stop)) {
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::size_t parsedEnd = end;
    std::vector<std::string> lifted;
    if (!largeTexts.empty()) lifted = LiftLargeTexts(text, parsedEnd, largeTexts);
    Parse(text.data(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (!Error() && !lifted.empty() && !RestoreLargeTexts(lifted))
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return !Error();
}

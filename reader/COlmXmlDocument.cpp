// The XML document of the item file in hand, parsed in place.
#include "reader/COlmXmlDocument.h"

#include "reader/XmlPrescan.h"

#include <algorithm>
#include <cstring>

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

} // namespace
} // namespace reader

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
    // The parser recurses once per nesting level; hostile nesting must not
    // reach it. The parser itself cannot be interrupted: the last chance to
    // give up is before it starts.
    if (reader::StopWanted(stop) ||
        reader::MeasureXmlNesting(text.data(), utf8, reader::kMaxXmlNesting, stop) > reader::kMaxXmlNesting ||
        reader::StopWanted(stop)) {
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    Parse(text.data(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    return !Error();
}

// Checks made on an item file's text before the XML parser sees it.
#pragma once

#include "reader/StopCheck.h"

#include <cstddef>
#include <vector>

namespace reader {

// Deepest element nesting accepted in an item file. Real exports nest four
// levels; the parser and the readers recurse once per level.
constexpr std::size_t kMaxXmlNesting = 256;

// An element text this long is parsed apart from the rest of its document.
constexpr std::size_t kLargeTextBytes = std::size_t{1} << 20;

// Where an element text starts in the text and how many bytes it takes.
struct TextSpan {
    std::size_t start;
    std::size_t length;
};

// Whether the parser should take the text as UTF-8: true unless an XML
// declaration at its start names another encoding. A text without
// declaration (the real exports) is UTF-8. text is NUL-terminated.
bool XmlTextIsUtf8(const char* text);

// The deepest element nesting TinyXML reaches while parsing text (up to its
// first NUL) with the given encoding, found without recursion. It follows
// TinyXML's own tokenising (comments, CDATA, quoted attribute values,
// character references and the multi-byte steps of its UTF-8 mode) up to the
// first error, where TinyXML stops too. Stops early and returns limit + 1
// once the nesting passes limit, and where it is, every few thousand nodes,
// when stop says so (the caller asks stop again to tell the two apart).
// When largeTexts is given, the element texts (not CDATA) that take at
// least kLargeTextBytes of the text are appended to it, in order.
// Requires three readable zero bytes after the terminating NUL: TinyXML's
// UTF-8 step can jump up to three bytes past a NUL, and so does this scan.
std::size_t MeasureXmlNesting(const char* text, bool utf8, std::size_t limit, const StopCheck& stop = {},
                              std::vector<TextSpan>* largeTexts = nullptr);

} // namespace reader

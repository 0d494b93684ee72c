// Checks made on an item file's text before the XML parser sees it.
#pragma once

#include "reader/StopCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reader {

// Bounds an item file must keep to be parsed at all, each far above what
// real exports need. The parser cannot be interrupted, so what it would do
// with a hostile file is decided before it starts.

// Deepest element nesting. Real exports nest four levels; the parser and
// the readers recurse once per level.
constexpr std::size_t kMaxXmlNesting = 256;

// Attributes on one element. Real elements have a handful; the parser
// compares each new one with every earlier one of its element.
constexpr std::size_t kMaxXmlAttributes = 128;

// What the parser's objects, and the records and rows made of them, may
// cost at once, in bytes: those of a whole document, or of one node at the
// top of a collection file read child by child (XmlUnit) beside its root.
// The parser makes an object of 112 to 224 bytes of every node and keeps
// each longer name and value in a block of its own; any element may become
// a record of a list and a row of the preview, any attribute value a copy
// in UTF-16 and a line on the screen. So a file of tiny parts costs far
// more than its size: 978,670 "<a/>" (3.7 MiB) reach the bound. With its
// text and its large values read apart beside it, an item costs at most
// about twice its size and this much, and its parse a few seconds. A
// contact group of 336,000 members with three attributes as the exports
// write them fits, and a mail of 237,000 attachments with a name of 40
// bytes, a content type and a URL each.
constexpr std::uint64_t kMaxXmlUnitBytes = std::uint64_t{448} << 20;

// Longest element or attribute name, and longest value in an XML
// declaration. Real ones are a few dozen bytes; the parser copies an element
// name twice and a declaration value three times.
constexpr std::size_t kMaxXmlNameBytes = std::size_t{64} << 10;

// A text, CDATA section, comment, attribute value or other node value this
// long is parsed apart from the rest of its document.
constexpr std::size_t kLargeTextBytes = std::size_t{1} << 20;

// The most the parser's objects, and the records and rows made of them,
// cost for each byte of text: 480 bytes for "<a/>" and 608 for "x<a/>".
constexpr std::uint64_t kObjectBytesPerTextByte = 122;

// What one item may cost at most, in bytes, for an item file of
// `itemBytes`, before it is known what the file holds: its text, its large
// texts read apart, and the parser's objects with the records and rows made
// of them, at most those of the densest file of tiny parts and never more
// than the bound.
constexpr std::uint64_t EstimatedParseBytes(std::uint64_t itemBytes)
{
    const std::uint64_t objectBytes = itemBytes < kMaxXmlUnitBytes / kObjectBytesPerTextByte
                                          ? itemBytes * kObjectBytesPerTextByte
                                          : kMaxXmlUnitBytes;
    return 2 * itemBytes + objectBytes;
}

// Which of the parser's objects live at once, and so count together toward
// kMaxXmlUnitBytes.
enum class XmlUnit {
    Document,  // all of them, until the document is emptied
    TopChild,  // those of one node at the top level or one child of a top-level element
};

// An element child of the root that passes a bound when the text is read
// child by child: it is left out of the parse whole, from its '<' up to the
// byte after its end, and costs nothing but its text, however deep it nests.
struct XmlChildSpan {
    static constexpr std::size_t kTextEnds = static_cast<std::size_t>(-1);
    std::size_t start;
    std::size_t end;  // kTextEnds: the text ends, or the parse fails, inside it
};

// How TinyXML would see a text, as far as the checks need it.
struct XmlShape {
    std::size_t deepest = 0;         // element nesting
    std::size_t mostAttributes = 0;  // on one element
    std::uint64_t heaviest = 0;      // bytes of the parser's objects and their uses in the costliest unit
    std::size_t longestName = 0;     // kMaxXmlNameBytes: names and declaration values
};

struct XmlBounds {
    std::size_t nesting = kMaxXmlNesting;
    std::size_t attributes = kMaxXmlAttributes;
    std::uint64_t unitBytes = kMaxXmlUnitBytes;
    std::size_t nameBytes = kMaxXmlNameBytes;
    XmlUnit unit = XmlUnit::Document;  // what unitBytes bounds
};

inline bool Fits(const XmlShape& shape, const XmlBounds& bounds = {})
{
    return shape.deepest <= bounds.nesting && shape.mostAttributes <= bounds.attributes &&
           shape.heaviest <= bounds.unitBytes && shape.longestName <= bounds.nameBytes;
}

// A large value found in the text, and how the parser reads it.
struct TextSpan {
    enum class Kind {
        Text,    // element text: references decoded, white space condensed; ends at the '<' that follows
        Quoted,  // attribute value in quotes: references decoded; ends at the closing quote
        Raw,     // CDATA, comment, unquoted attribute value, other node: kept as it stands
    };
    std::size_t start;
    std::size_t length;
    Kind kind;
    // Bytes before start that the parser puts at the head of the value
    // (the first byte of an unknown node such as "<!DOCTYPE"), which must
    // stay in the text for the parser to know the node.
    std::size_t lead = 0;
};

// Beyond the parser's objects, what the readers and the window may make of
// an element (a record of a list and a row of the preview) and of an
// attribute value of `length` bytes (a copy in UTF-16 and a line on the
// screen): the bound on an item counts both.
std::uint64_t ElementUseBytes();
std::uint64_t ValueUseBytes(std::uint64_t length);

// Whether the parser should take the text as UTF-8: true unless an XML
// declaration at its start names another encoding. A text without
// declaration (the real exports) is UTF-8. text is NUL-terminated.
bool XmlTextIsUtf8(const char* text);

// The shape TinyXML gives text (up to its first NUL) with the given
// encoding, found in one pass without recursion and without building
// anything. It follows TinyXML's own tokenising (comments, CDATA, quoted
// attribute values, character references, end tags that must spell the
// open element's name, and the multi-byte steps of its UTF-8 mode) up to
// the first error, where TinyXML stops too; the counts never fall below
// what TinyXML makes, nor the bytes of its objects below what it allocates
// (a value appended to largeValues counts as read apart, outside the
// parser's objects), with the records and rows made of them on top (a large
// value's copies too). It stops where a count passes its bound (the shape
// then does not fit), and where it is, every few thousand nodes, when stop
// says so (the caller asks stop again to tell the two apart). When
// largeValues is given, the values of at least largeBytes that the parser
// keeps in nodes and attributes (not in declarations) are appended to it,
// in order. Read child by child (bounds.unit TopChild), the scan ends at
// the root's end, where that read ends too; and when leftOut is given, an
// element child of the root that passes a bound does not stop the scan: it
// is walked to its end holding nothing for its levels past the bound,
// appended to leftOut, in order, and counts nowhere else (not in the shape,
// nor in largeValues).
// Requires three readable zero bytes after the terminating NUL: TinyXML's
// UTF-8 step can jump up to three bytes past a NUL, and so does this scan.
XmlShape MeasureXml(const char* text, bool utf8, const XmlBounds& bounds = {}, const StopCheck& stop = {},
                    std::vector<TextSpan>* largeValues = nullptr, std::size_t largeBytes = kLargeTextBytes,
                    std::vector<XmlChildSpan>* leftOut = nullptr);

} // namespace reader

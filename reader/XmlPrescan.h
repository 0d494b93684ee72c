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

// Nodes of one file: elements, attributes, texts, CDATA sections, comments
// and the rest. The parser makes an object of 110 to 230 bytes of each, so
// a file of tiny parts costs at most some 470 MB however small it is. A
// contact group of 500,000 members (four nodes each) still fits.
constexpr std::size_t kMaxXmlNodes = std::size_t{1} << 21;
// Beyond those, one node for every this many bytes of a larger file. A
// folder's contacts all live in one file, some 25 bytes a node, so a large
// address book still parses; a file of tiny parts (4 bytes a node) does not.
constexpr std::size_t kTextBytesPerExtraNode = 16;

// Longest element or attribute name, and longest value in an XML
// declaration. Real ones are a few dozen bytes; the parser copies an element
// name twice and a declaration value three times.
constexpr std::size_t kMaxXmlNameBytes = std::size_t{64} << 10;

// A text, CDATA section, comment, attribute value or other node value this
// long is parsed apart from the rest of its document.
constexpr std::size_t kLargeTextBytes = std::size_t{1} << 20;

// What one parse may cost at most, in bytes, for an item file of
// `itemBytes`, before it is known what the file holds: its text, its large
// texts read apart, and the parser's objects for the densest file of tiny
// parts (an element with one letter of text in every five bytes) up to
// as many as the file may have.
constexpr std::uint64_t EstimatedParseBytes(std::uint64_t itemBytes)
{
    constexpr std::uint64_t kNodeBytesPerTextByte = 72;  // 352 bytes for "x<a/>"
    constexpr std::uint64_t kNodeBytes = 232;            // an element
    const std::uint64_t mostNodeBytes = (kMaxXmlNodes + itemBytes / kTextBytesPerExtraNode) * kNodeBytes;
    const std::uint64_t denseBytes = itemBytes < mostNodeBytes / kNodeBytesPerTextByte
                                         ? itemBytes * kNodeBytesPerTextByte
                                         : mostNodeBytes;
    return 2 * itemBytes + denseBytes;
}

// How TinyXML would see a text, as far as the checks need it.
struct XmlShape {
    std::size_t deepest = 0;         // element nesting
    std::size_t mostAttributes = 0;  // on one element
    std::size_t nodes = 0;           // every node and attribute the parser would make
    std::size_t longestName = 0;     // kMaxXmlNameBytes: names and declaration values
};

struct XmlBounds {
    std::size_t nesting = kMaxXmlNesting;
    std::size_t attributes = kMaxXmlAttributes;
    std::size_t nodes = kMaxXmlNodes;
    std::size_t nameBytes = kMaxXmlNameBytes;
};

// The bounds of an item file of textBytes: the node bound grows with the file.
constexpr XmlBounds ItemXmlBounds(std::size_t textBytes)
{
    XmlBounds bounds;
    bounds.nodes = kMaxXmlNodes + textBytes / kTextBytesPerExtraNode;
    return bounds;
}

inline bool Fits(const XmlShape& shape, const XmlBounds& bounds = {})
{
    return shape.deepest <= bounds.nesting && shape.mostAttributes <= bounds.attributes &&
           shape.nodes <= bounds.nodes && shape.longestName <= bounds.nameBytes;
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

// Whether the parser should take the text as UTF-8: true unless an XML
// declaration at its start names another encoding. A text without
// declaration (the real exports) is UTF-8. text is NUL-terminated.
bool XmlTextIsUtf8(const char* text);

// The shape TinyXML gives text (up to its first NUL) with the given
// encoding, found in one pass without recursion and without building
// anything. It follows TinyXML's own tokenising (comments, CDATA, quoted
// attribute values, character references and the multi-byte steps of its
// UTF-8 mode) up to the first error, where TinyXML stops too; the counts
// never fall below what TinyXML makes. Stops early once a count passes its
// bound (the shape then does not fit), and where it is, every few thousand
// nodes, when stop says so (the caller asks stop again to tell the two
// apart). When largeValues is given, the values of at least largeBytes that
// the parser keeps in nodes and attributes (not in declarations) are
// appended to it, in order.
// Requires three readable zero bytes after the terminating NUL: TinyXML's
// UTF-8 step can jump up to three bytes past a NUL, and so does this scan.
XmlShape MeasureXml(const char* text, bool utf8, const XmlBounds& bounds = {}, const StopCheck& stop = {},
                    std::vector<TextSpan>* largeValues = nullptr, std::size_t largeBytes = kLargeTextBytes);

} // namespace reader

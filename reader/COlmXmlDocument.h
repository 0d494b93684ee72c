// The XML document of the item file in hand, parsed in place from an
// extracted entry.
#pragma once

#include "reader/COlmArchiveScanner.h"
#include "reader/XmlPrescan.h"

#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COlmXmlDocument : public TiXmlDocument {
public:
    COlmXmlDocument();

    // Empties the document, then parses buffer[0, length) up to its first
    // zero byte after turning CR LF and lone CR into LF, and frees the buffer.
    // The text is UTF-8 unless an XML declaration names another encoding.
    // A text that passes one of the bounds of reader::XmlBounds (nesting,
    // attributes on one element, bytes of the parser's objects for the
    // whole document, name length) is refused before it is parsed. true
    // when the document records no parse error (an empty text is one).
    // buffer holds length + 1 bytes as ExtractEntry returns
    // them; a shorter one is read to its end. Parsed in place: a buffer with
    // room for reader::kParsePadding more bytes is never moved or copied.
    // stop is asked before and during the checks and before the
    // parse; when it says so the buffer is freed and false returned.
    // Values of largeTextBytes or more are parsed apart, each into a block
    // of its size (smaller than reader::kLargeTextBytes only in tests); the
    // document is the one the parser alone makes.
    // May throw std::bad_alloc.
    bool LoadFromBuffer(EntryBuffer&& buffer, int length, const reader::StopCheck& stop = {},
                        std::size_t largeTextBytes = reader::kLargeTextBytes);

    // An element child of the root, with its place among them (from 1),
    // the visit's to read and empty (it is deleted after); null for a child
    // past a bound, which is not parsed. false ends the read there.
    using ChildVisit = std::function<bool(TiXmlElement* child, std::uint32_t ordinal)>;
    enum class ChildRead {
        Whole,    // every child visited and the text is well formed, as far as it was parsed
        Partial,  // as Whole, but more than white space follows the root's end: that was not read
        Ended,    // a visit said so; what follows was not read
        Failed,  // not well formed, or past a bound outside the root's children, or stopped;
                 // children before the fault may have been visited
    };

    // Reads the text as LoadFromBuffer does, but holds one child of a
    // top-level element at a time: each is parsed, handed to visit when it
    // is an element of the root, and deleted, so a collection of a million
    // items costs its text and one item, not a node object per byte or so.
    // Every node up to the root's end goes through the parser's own code in
    // the same order, so success, failure and each child are those of the
    // whole parse, but for the bounds: the one on the parser's objects holds
    // for each child (and each node before the root) instead of the whole
    // document, so a file of any number of children is read; and an element
    // child of the root that passes any bound is passed over unparsed and
    // visited as null in its place (it fails the read only where its text
    // ends inside it, or an end tag in it does not spell its element's name).
    // Only the root's children are read: nothing after the root's end is
    // parsed nor costs anything, and a text that goes on there is Partial.
    // stop is also asked between children. The document is left empty.
    ChildRead LoadChildByChild(EntryBuffer&& buffer, int length, const ChildVisit& visit,
                               const reader::StopCheck& stop = {},
                               std::size_t largeTextBytes = reader::kLargeTextBytes);

    // The last load refused its text whole for passing a bound (see
    // LoadFromBuffer): an item too large to read, not a damaged one.
    bool PastBound() const { return m_pastBound; }

    // What the checks counted for the last text this document parsed: the
    // parser's objects and the records and rows made of them, for the whole
    // document or, read child by child, for its costliest child; 0 when the
    // text was refused before the parse.
    std::uint64_t CountedBytes() const { return m_countedBytes; }

private:
    std::uint64_t m_countedBytes = 0;

    // A large value parsed apart, and the size of what stands for it in the
    // document until it is put back: its first `placeholder - 1` bytes and
    // one mark byte.
    struct LiftedValue {
        std::string value;
        std::size_t placeholder;
    };
    // The lifted values put back in document order, node after node.
    class LiftedValues {
    public:
        explicit LiftedValues(std::vector<LiftedValue> values) : m_values(std::move(values)) {}
        void Restore(std::string& value);
        void RestoreIn(TiXmlNode& node);  // the node's own values, then those of its children
        bool AllRestored() const { return m_match && m_next == m_values.size(); }

    private:
        std::vector<LiftedValue> m_values;
        std::size_t m_next = 0;
        bool m_match = true;
    };

    // The text ready for the parser: refused (stop, a bound) when ok is false.
    struct PreparedText {
        EntryBuffer text;
        TiXmlEncoding encoding = TIXML_ENCODING_UTF8;
        std::vector<LiftedValue> lifted;
        std::vector<reader::XmlChildSpan> leftOut;  // children of the root past a bound, in the text as parsed
        bool ok = false;
    };
    PreparedText Prepare(EntryBuffer&& buffer, int length, reader::XmlUnit unit, const reader::StopCheck& stop,
                         std::size_t largeTextBytes);
    PreparedText Refused(PreparedText prepared);
    std::vector<LiftedValue> LiftLargeValues(EntryBuffer& text, std::size_t& end,
                                             const std::vector<reader::TextSpan>& spans,
                                             std::vector<reader::XmlChildSpan>& leftOut);

    // The parser's document and element loops, with the children of each
    // top-level element parsed one at a time.
    struct ChildWalk;
    ChildRead ParseChildByChild(const char* p, ChildWalk& walk);
    const char* ParseTopElement(const char* p, ChildWalk& walk);
    const char* ParseChildren(const char* p, ChildWalk& walk);
    const char* PassOverChild(const char* p, ChildWalk& walk);

    bool m_pastBound = false;
};

// The XML document of the item file in hand, parsed in place.
#include "reader/COlmXmlDocument.h"

#include "reader/XmlPrescan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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

// The nodes are the document's own and not const; only their accessors are.
std::string& Mutable(const std::string& value)
{
    return const_cast<std::string&>(value);
}

// Every value that may stand for a large one, in document order: those of
// texts (CDATA too), comments and other nodes, and of attributes, an
// element's before its children's.

template <class Visit>
void ForEachValue(TiXmlNode* node, Visit&& visit)
{
    for (TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        switch (child->Type()) {
        case TiXmlNode::TINYXML_ELEMENT:
            for (TiXmlAttribute* a = child->ToElement()->FirstAttribute(); a != nullptr; a = a->Next())
                visit(Mutable(a->ValueStr()));
            ForEachValue(child, visit);
            break;
        case TiXmlNode::TINYXML_TEXT:
        case TiXmlNode::TINYXML_COMMENT:
        case TiXmlNode::TINYXML_UNKNOWN:
            visit(Mutable(child->ValueTStr()));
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
// length (the closing zero not counted) stored in end, and the children
// left out, which hold no value lifted, are moved with the text around them.
std::vector<COlmXmlDocument::LiftedValue> COlmXmlDocument::LiftLargeValues(
    EntryBuffer& text, std::size_t& end, const std::vector<reader::TextSpan>& spans,
    std::vector<reader::XmlChildSpan>& leftOut)
{
    using Kind = reader::TextSpan::Kind;
    std::vector<LiftedValue> lifted;
    char* data = text.data();
    std::size_t read = 0;
    std::size_t write = 0;
    bool moved = false;
    // From each position on (in the text as it was), the bytes taken out before it.
    std::vector<std::pair<std::size_t, std::size_t>> shifts;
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
        shifts.emplace_back(read, read - write);
    }
    if (!moved) return lifted;
    const auto shifted = [&shifts](std::size_t at) {
        if (at == reader::XmlChildSpan::kTextEnds) return at;
        const auto next = std::upper_bound(shifts.begin(), shifts.end(), std::make_pair(at, ~std::size_t{0}));
        return next == shifts.begin() ? at : at - std::prev(next)->second;
    };
    for (reader::XmlChildSpan& child : leftOut) child = {shifted(child.start), shifted(child.end)};
    std::memmove(data + write, data + read, end - read);
    end = write + (end - read);
    text.resize(end + 1 + reader::kParsePadding);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\0');
    text.shrink_to_fit();
    return lifted;
}

// Nothing lifted, no mark in the text: a text holding the mark's byte
// itself is never lifted from.
void COlmXmlDocument::LiftedValues::Restore(std::string& value)
{
    if (m_values.empty() || value.find(reader::kLiftedMark) == std::string::npos) return;
    if (m_next >= m_values.size() || value.size() != m_values[m_next].placeholder ||
        value.back() != reader::kLiftedMark) {
        m_match = false;
        return;
    }
    value.swap(m_values[m_next++].value);
}

void COlmXmlDocument::LiftedValues::RestoreIn(TiXmlNode& node)
{
    if (m_values.empty()) return;
    switch (node.Type()) {
    case TiXmlNode::TINYXML_ELEMENT:
        for (TiXmlAttribute* a = node.ToElement()->FirstAttribute(); a != nullptr; a = a->Next())
            Restore(reader::Mutable(a->ValueStr()));
        break;
    case TiXmlNode::TINYXML_TEXT:
    case TiXmlNode::TINYXML_COMMENT:
    case TiXmlNode::TINYXML_UNKNOWN:
        Restore(reader::Mutable(node.ValueTStr()));
        break;
    default:
        break;
    }
    reader::ForEachValue(&node, [this](std::string& value) { Restore(value); });
}

// Nothing reads the nodes' row and column; without a tab size the parser
// skips counting them byte by byte, a third of its time in UTF-8 mode.
COlmXmlDocument::COlmXmlDocument()
{
    SetTabSize(0);
}

COlmXmlDocument::PreparedText COlmXmlDocument::Prepare(EntryBuffer&& buffer, int length, reader::XmlUnit unit,
                                                       const reader::StopCheck& stop, std::size_t largeTextBytes)
{
    PreparedText prepared;
    EntryBuffer& text = prepared.text;
    text = std::move(buffer);
    Clear();
    ClearError();
    m_pastBound = false;
    m_countedBytes = 0;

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
    // before it and makes an object of every node. Within one node it cannot
    // be interrupted either: the last chance to give up is before it starts.
    if (reader::StopWanted(stop)) return Refused(std::move(prepared));
    reader::XmlBounds bounds;
    bounds.unit = unit;
    // Read child by child, a child of the root past a bound is left out and
    // costs only its own text.
    const reader::XmlShape shape = reader::MeasureXml(text.data(), utf8, bounds, stop,
                                                      canLift ? &largeValues : nullptr, largeTextBytes,
                                                      unit == reader::XmlUnit::TopChild ? &prepared.leftOut : nullptr);
    if (reader::StopWanted(stop)) return Refused(std::move(prepared));
    m_pastBound = !reader::Fits(shape, bounds);
    if (m_pastBound) return Refused(std::move(prepared));

    m_countedBytes = shape.heaviest;
    std::size_t parsedEnd = end;
    if (!largeValues.empty()) prepared.lifted = LiftLargeValues(text, parsedEnd, largeValues, prepared.leftOut);
    prepared.encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    prepared.ok = true;
    return prepared;
}

COlmXmlDocument::PreparedText COlmXmlDocument::Refused(PreparedText prepared)
{
    SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    prepared.ok = false;
    return prepared;
}

bool COlmXmlDocument::LoadFromBuffer(EntryBuffer&& buffer, int length, const reader::StopCheck& stop,
                                     std::size_t largeTextBytes)
{
    PreparedText prepared =
        Prepare(std::move(buffer), length, reader::XmlUnit::Document, stop, largeTextBytes);  // freed on return
    if (!prepared.ok) return false;
    Parse(prepared.text.data(), nullptr, prepared.encoding);
    if (Error() || prepared.lifted.empty()) return !Error();
    LiftedValues lifted(std::move(prepared.lifted));
    lifted.RestoreIn(*this);
    if (lifted.AllRestored()) return true;
    SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
}

// What a child-by-child parse carries from node to node.
struct COlmXmlDocument::ChildWalk {
    TiXmlEncoding encoding;
    LiftedValues& lifted;
    const ChildVisit& visit;
    const reader::StopCheck& stop;
    const char* text;
    const std::vector<reader::XmlChildSpan>& leftOut;
    std::size_t nextLeftOut = 0;
    bool beforeRoot = true;     // no top-level element met yet: the next one is the root
    bool inRoot = false;        // the children in hand are the root's
    std::uint32_t ordinal = 0;  // of the last element child of the root
    bool ended = false;         // by a visit
    bool stopped = false;       // by stop
    bool Done() const { return ended || stopped; }
};

COlmXmlDocument::ChildRead COlmXmlDocument::LoadChildByChild(EntryBuffer&& buffer, int length,
                                                             const ChildVisit& visit, const reader::StopCheck& stop,
                                                             std::size_t largeTextBytes)
{
    PreparedText prepared =
        Prepare(std::move(buffer), length, reader::XmlUnit::TopChild, stop, largeTextBytes);  // freed on return
    if (!prepared.ok) return ChildRead::Failed;
    LiftedValues lifted(std::move(prepared.lifted));
    ChildWalk walk{prepared.encoding, lifted, visit, stop, prepared.text.data(), prepared.leftOut};
    const ChildRead read = ParseChildByChild(prepared.text.data(), walk);
    Clear();
    return read;
}

// TiXmlDocument::Parse for a known encoding, each top-level element parsed
// by ParseTopElement and every node deleted once parsed.
COlmXmlDocument::ChildRead COlmXmlDocument::ParseChildByChild(const char* p, ChildWalk& walk)
{
    const TiXmlEncoding encoding = walk.encoding;
    ClearError();
    if (p != nullptr && *p != 0) p = SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p == 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return ChildRead::Failed;
    }
    bool any = false;
    bool rootRead = false;
    while (p != nullptr && *p != 0 && !rootRead) {
        const std::unique_ptr<TiXmlNode> node(Identify(p, encoding));
        if (node == nullptr) break;
        any = true;
        if (node->ToElement() != nullptr) {
            p = ParseTopElement(p, walk);
            rootRead = true;
        } else {
            p = node->Parse(p, nullptr, encoding);
            walk.lifted.RestoreIn(*node);
            walk.stopped = p != nullptr && reader::StopWanted(walk.stop);
        }
        if (walk.ended) return ChildRead::Ended;
        if (walk.stopped) break;
        p = SkipWhiteSpace(p, encoding);
    }
    if (!any) SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
    if (walk.stopped || !walk.lifted.AllRestored() || walk.nextLeftOut != walk.leftOut.size())
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
    if (Error()) return ChildRead::Failed;
    // What follows the root's end (p after its white space) is not parsed.
    return rootRead && p != nullptr && *p != 0 ? ChildRead::Partial : ChildRead::Whole;
}

// TiXmlElement::Parse, its attributes kept only as long as the check for
// a repeated name needs them, its children parsed by ParseChildren.
const char* COlmXmlDocument::ParseTopElement(const char* p, ChildWalk& walk)
{
    const TiXmlEncoding encoding = walk.encoding;
    const bool root = walk.beforeRoot;
    walk.beforeRoot = false;
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p == 0) {
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return nullptr;
    }
    if (*p != '<') {
        SetError(TIXML_ERROR_PARSING_ELEMENT, p, nullptr, encoding);
        return nullptr;
    }
    p = SkipWhiteSpace(p + 1, encoding);
    std::string name;
    p = ReadName(p, &name, encoding);
    if (p == nullptr || *p == 0) {
        SetError(TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, nullptr, nullptr, encoding);
        return nullptr;
    }
    const std::string endTag = "</" + name;
    std::vector<std::string> attributeNames;
    while (p != nullptr && *p != 0) {
        p = SkipWhiteSpace(p, encoding);
        if (p == nullptr || *p == 0) {
            SetError(TIXML_ERROR_READING_ATTRIBUTES, nullptr, nullptr, encoding);
            return nullptr;
        }
        if (*p == '/') {
            ++p;
            if (*p != '>') {
                SetError(TIXML_ERROR_PARSING_EMPTY, nullptr, nullptr, encoding);
                return nullptr;
            }
            return p + 1;
        }
        if (*p == '>') {
            walk.inRoot = root;
            p = ParseChildren(p + 1, walk);
            walk.inRoot = false;
            if (walk.Done()) return p;
            if (p == nullptr || *p == 0 || !StringEqual(p, endTag.c_str(), false, encoding)) {
                SetError(TIXML_ERROR_READING_END_TAG, nullptr, nullptr, encoding);
                return nullptr;
            }
            p = SkipWhiteSpace(p + endTag.size(), encoding);
            if (p != nullptr && *p == '>') return p + 1;
            SetError(TIXML_ERROR_READING_END_TAG, nullptr, nullptr, encoding);
            return nullptr;
        }
        TiXmlAttribute attribute;
        attribute.SetDocument(this);
        p = attribute.Parse(p, nullptr, encoding);
        if (p == nullptr || *p == 0 ||
            std::find(attributeNames.begin(), attributeNames.end(), attribute.NameTStr()) != attributeNames.end()) {
            SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
            return nullptr;
        }
        walk.lifted.Restore(reader::Mutable(attribute.ValueStr()));
        attributeNames.push_back(attribute.NameTStr());
    }
    return p;
}

// TiXmlElement::ReadValue: each child parsed by the parser's own code,
// handed over when it is an element of the root, then deleted.
const char* COlmXmlDocument::ParseChildren(const char* p, ChildWalk& walk)
{
    const TiXmlEncoding encoding = walk.encoding;
    const char* withWhiteSpace = p;
    p = SkipWhiteSpace(p, encoding);
    while (p != nullptr && *p != 0) {
        if (walk.inRoot && walk.nextLeftOut < walk.leftOut.size()) {
            const char* child = walk.text + walk.leftOut[walk.nextLeftOut].start;
            if (p > child) {
                // Parsed over a child the scan left out: the two do not agree on the text.
                SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
                return nullptr;
            }
            if (p == child) {
                p = PassOverChild(p, walk);
                if (walk.Done() || p == nullptr) return p;
                withWhiteSpace = p;
                p = SkipWhiteSpace(p, encoding);
                continue;
            }
        }
        if (*p != '<') {
            TiXmlText text("");
            p = text.Parse(IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
            // The parser keeps only texts that are not blank.
            const std::string& value = text.ValueTStr();
            if (!std::all_of(value.begin(), value.end(), [](char c) { return IsWhiteSpace(c); }))
                walk.lifted.Restore(reader::Mutable(value));
        } else {
            if (StringEqual(p, "</", false, encoding)) return p;
            const std::unique_ptr<TiXmlNode> node(Identify(p, encoding));
            if (node == nullptr) return nullptr;
            p = node->Parse(p, nullptr, encoding);
            walk.lifted.RestoreIn(*node);
            if (p != nullptr && walk.inRoot && node->ToElement() != nullptr &&
                !walk.visit(node->ToElement(), ++walk.ordinal)) {
                walk.ended = true;
                return p;
            }
            if (p != nullptr && reader::StopWanted(walk.stop)) {
                walk.stopped = true;
                return nullptr;
            }
        }
        withWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
    }
    if (p == nullptr) SetError(TIXML_ERROR_READING_ELEMENT_VALUE, nullptr, nullptr, encoding);
    return p;
}

// A child of the root past a bound, at p: visited as null and passed over
// unparsed. Returns where the text goes on after it, or null where the text
// fails inside it.
const char* COlmXmlDocument::PassOverChild(const char* p, ChildWalk& walk)
{
    const reader::XmlChildSpan child = walk.leftOut[walk.nextLeftOut++];
    if (child.end == reader::XmlChildSpan::kTextEnds) {
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, walk.encoding);
        return nullptr;
    }
    if (!walk.visit(nullptr, ++walk.ordinal)) {
        walk.ended = true;
        return p;
    }
    if (reader::StopWanted(walk.stop)) {
        walk.stopped = true;
        return nullptr;
    }
    return walk.text + child.end;
}

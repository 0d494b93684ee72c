// Checks made on an item file's text before the XML parser sees it.
#include "reader/XmlPrescan.h"

#include "platform/Text.h"
#include "reader/AttachmentEntry.h"
#include "reader/EmailAddressEntry.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace reader {
namespace {

using Byte = unsigned char;

// The C library's white space in the "C" locale, as TinyXML tests it.
bool IsSpace(Byte c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// TinyXML takes ASCII letters and every byte from 127 up as letters.
constexpr bool IsNameStart(Byte c)
{
    return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsHexDigit(Byte c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes TinyXML's UTF-8 mode takes as one character (its own table).
constexpr int Utf8StepLength(Byte lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Byte classes, looked up once per byte in the long runs of text.
struct ByteTables {
    bool nameChar[256] = {};
    bool plainUtf8[256] = {};    // one character of text on its own in UTF-8 mode
    bool plainLegacy[256] = {};  // the same in legacy mode
};

constexpr ByteTables MakeByteTables()
{
    ByteTables t;
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<Byte>(i);
        t.nameChar[i] = IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        const bool special = c == 0 || c == '<' || c == '&' || c == '"' || c == '\'';
        t.plainLegacy[i] = !special;
        t.plainUtf8[i] = !special && Utf8StepLength(c) == 1;
    }
    return t;
}

constexpr ByteTables kBytes = MakeByteTables();

Byte AsciiLower(Byte c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Byte>(c - 'A' + 'a') : c;
}

bool StartsWith(const Byte* p, const char* tag)
{
    for (; *tag != 0; ++p, ++tag)
        if (*p != static_cast<Byte>(*tag)) return false;
    return true;
}

// tag is lower case.
bool StartsWithNoCase(const Byte* p, const char* tag)
{
    for (; *tag != 0; ++p, ++tag)
        if (*p == 0 || AsciiLower(*p) != static_cast<Byte>(*tag)) return false;
    return true;
}

// What the parser allocates, as glibc's heap holds it: each block takes
// its request, an 8-byte header and rounding to 16 bytes, 32 at least.
constexpr std::uint64_t HeapBlock(std::uint64_t bytes)
{
    return std::max<std::uint64_t>(32, (bytes + 8 + 15) & ~std::uint64_t{15});
}

constexpr std::uint64_t kElementBytes = HeapBlock(sizeof(TiXmlElement));
constexpr std::uint64_t kAttributeBytes = HeapBlock(sizeof(TiXmlAttribute));
constexpr std::uint64_t kTextBytes = HeapBlock(sizeof(TiXmlText));  // CDATA too
constexpr std::uint64_t kCommentBytes = HeapBlock(sizeof(TiXmlComment));
constexpr std::uint64_t kUnknownBytes = HeapBlock(sizeof(TiXmlUnknown));
constexpr std::uint64_t kDeclarationBytes = HeapBlock(sizeof(TiXmlDeclaration));

// Characters a string holds without a block of its own.
const std::uint64_t kInlineChars = std::string().capacity();

// A name or declaration value of `length` bytes, copied whole into a
// string: a first block is at least twice the inline room.
std::uint64_t CopiedStringBytes(std::uint64_t length)
{
    return length <= kInlineChars ? 0 : HeapBlock(std::max(length, 2 * kInlineChars) + 1);
}

// A value of at most `length` bytes, built a character at a time: its
// room doubles as it grows.
std::uint64_t BuiltStringBytes(std::uint64_t length)
{
    if (length <= kInlineChars) return 0;
    std::uint64_t room = 2 * kInlineChars;
    while (room < length) room *= 2;
    return HeapBlock(room + 1);
}

// Units a UTF-16 string holds without a block of its own.
const std::uint64_t kInlineUnits = std::u16string().capacity();

// Beyond the parser's objects, what the readers and the window may make of
// an element: any element may be a child of an attachment or member list,
// of which the reader makes a record in a list reserved to its size, and
// the preview a row. A row keeps the ends of its two texts (one size_t
// each) in the worker's list and in the window's; the worker's grows by
// doubling, so while it moves the old block, the new one twice as large
// and the window's are held at once: four times the ends. Its place in the
// view's layout takes 32 bytes more.
constexpr std::uint64_t kRecordBytes = std::max(sizeof(AttachmentEntry), sizeof(EmailAddressEntry));
constexpr std::uint64_t kRowTexts = 2;
constexpr std::uint64_t kRowEndCopies = 4;
constexpr std::uint64_t kRowLayoutBytes = 32;
constexpr std::uint64_t kRowBytes = kRowEndCopies * kRowTexts * sizeof(std::size_t) + kRowLayoutBytes;
constexpr std::uint64_t kElementUseBytes = kRecordBytes + kRowBytes;

// The densest shapes: an empty element in four bytes, with a letter of
// text in five, and a letter with an unknown node in three ("x<>").
static_assert(kElementBytes + kElementUseBytes <= 4 * kObjectBytesPerTextByte);
static_assert(kTextBytes + kElementBytes + kElementUseBytes <= 5 * kObjectBytesPerTextByte);
static_assert(kTextBytes + kUnknownBytes <= 3 * kObjectBytesPerTextByte);

// A line shows at most this many UTF-16 units of a text, decoded to one
// more to tell whether it is cut and one more again for a pair.
constexpr std::uint64_t kLineUnitsDecoded = platform::kLineTextMax + 2;
// The line's copies: three while the worker's list moves to a block twice
// as large (old, new) and the window's holds it.
constexpr std::uint64_t kLineCopies = 3;

// The names of the levels open past a bound, folded into one number (see
// ShapeScan::Open): a level opening pushes a digit made of its name onto it
// in an odd base, and its end tag takes the digit of its own name off again,
// which gives the number back only when the names agree.
constexpr std::uint64_t kFoldBase = 0x9E3779B97F4A7C15u;

constexpr std::uint64_t InverseOf(std::uint64_t odd)
{
    // Newton's steps double the bits that hold, from the three of any odd number.
    std::uint64_t inverse = odd;
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

constexpr std::uint64_t kFoldBaseInverse = InverseOf(kFoldBase);
static_assert(kFoldBase * kFoldBaseInverse == 1);

std::uint64_t NameDigit(const Byte* name, std::size_t length)
{
    std::uint64_t digit = 0xCBF29CE484222325u;  // FNV-1a
    for (std::size_t i = 0; i < length; ++i) digit = (digit ^ name[i]) * 0x100000001B3u;
    return digit;
}

} // namespace

std::uint64_t ElementUseBytes()
{
    return kElementUseBytes;
}

// A record's copy, at most one UTF-16 unit a byte and a closing zero, and
// the line the window shows of it.
std::uint64_t ValueUseBytes(std::uint64_t length)
{
    const std::uint64_t copy = length <= kInlineUnits ? 0 : HeapBlock(sizeof(char16_t) * (length + 1));
    return copy + kLineCopies * sizeof(char16_t) * std::min(length, kLineUnitsDecoded);
}

namespace {

// One pass over the text that moves as TinyXML's recursive parser moves and
// counts what it would make instead of making it. Each Read function returns
// false where TinyXML ends its parse (an error or the end of the text), or
// where a count passed its bound and the scan ends there. Read child by
// child, a child of the root that passes a bound does not end the scan: it
// is walked to its end as the parser would walk it, counting nothing and
// holding nothing for its levels past the bound, and left out; and the scan
// ends at the root's end, since nothing after it is parsed.
class ShapeScan {
public:
    ShapeScan(const char* text, bool utf8, const XmlBounds& bounds, const StopCheck& stop,
              std::vector<TextSpan>* largeValues, std::size_t largeBytes, std::vector<XmlChildSpan>* leftOut)
        : m_text(reinterpret_cast<const Byte*>(text)), m_p(m_text), m_utf8(utf8), m_bounds(bounds), m_stop(stop),
          m_largeValues(largeValues), m_largeBytes(largeBytes), m_eachTopChild(bounds.unit == XmlUnit::TopChild),
          m_leftOut(m_eachTopChild ? leftOut : nullptr)
    {
    }

    XmlShape Run()
    {
        SkipSpace();
        // Asking every few thousand nodes keeps the question off the profile.
        constexpr unsigned kNodesPerStopCheck = 4096;
        unsigned steps = 0;
        while (*m_p != 0) {
            if (++steps % kNodesPerStopCheck == 0 && StopWanted(m_stop)) break;
            // Read child by child, a node at the top or a child of a
            // top-level element is parsed alone and deleted.
            if (m_eachTopChild && m_depth <= 1) StartUnit();
            if (*m_p != '<') {
                // Text outside the root element ends the document parse.
                if (m_depth == 0 || !ReadText()) break;
            } else if (m_depth > 0 && StartsWith(m_p, "</")) {
                if (!ReadEndTag()) break;
            } else if (!ReadNode()) {
                break;
            }
            if (m_unitPast && m_depth <= 1) LeaveOut(static_cast<std::size_t>(m_p - m_text));
            if (m_eachTopChild && m_depth == 0 && m_topElements == 1) break;
            SkipSpace();
        }
        if (m_unitPast) LeaveOut(XmlChildSpan::kTextEnds);
        return m_shape;
    }

private:
    // White space, and in UTF-8 mode the byte-order mark and the two
    // non-characters EF BF BE and EF BF BF.
    void SkipSpace()
    {
        for (;;) {
            if (m_utf8 && m_p[0] == 0xEF
                && ((m_p[1] == 0xBB && m_p[2] == 0xBF) || (m_p[1] == 0xBF && (m_p[2] == 0xBE || m_p[2] == 0xBF)))) {
                m_p += 3;
            } else if (*m_p != 0 && IsSpace(*m_p)) {
                ++m_p;
            } else {
                return;
            }
        }
    }

    // Moves to the next occurrence of tag, or to the end of the text.
    void SkipTo(const char* tag)
    {
        const char* found = Find(tag);
        m_p = found != nullptr ? reinterpret_cast<const Byte*>(found) : m_p + std::strlen(reinterpret_cast<const char*>(m_p));
    }

    // The next occurrence of tag from here, or null. strchr, not strstr:
    // the sanitizers' strstr measures the whole rest of the text at every
    // call, which makes a scan of many end tags quadratic.
    const char* Find(const char* tag) const
    {
        const std::size_t length = std::strlen(tag);
        for (const char* at = reinterpret_cast<const char*>(m_p); (at = std::strchr(at, tag[0])) != nullptr; ++at)
            if (std::strncmp(at, tag, length) == 0) return at;
        return nullptr;
    }

    // A unit read alone begins here. An element child of the root may be
    // left out of the parse should it pass a bound: what it counts until it
    // ends is then taken back.
    void StartUnit()
    {
        m_unitBytes = 0;
        m_rootChild = m_leftOut != nullptr && m_depth == 1 && m_topElements == 1 && m_p[0] == '<' &&
                      IsNameStart(m_p[1]);
        if (!m_rootChild) return;
        m_unitStart = static_cast<std::size_t>(m_p - m_text);
        m_shapeBeforeUnit = m_shape;
        m_largeValuesBeforeUnit = m_largeValues != nullptr ? m_largeValues->size() : 0;
    }

    // A bound is passed: the scan ends, unless the unit is a child of the
    // root, which is then left out once it ends while the scan goes on.
    void PassBound()
    {
        if (m_rootChild) m_unitPast = true;
        else m_ended = true;
    }

    // A count against its bound; false when the scan ends there.
    bool Within(bool fits)
    {
        if (!fits) PassBound();
        return !m_ended;
    }

    void LeaveOut(std::size_t end)
    {
        m_leftOut->push_back({m_unitStart, end});
        m_shape = m_shapeBeforeUnit;
        if (m_largeValues != nullptr) m_largeValues->resize(m_largeValuesBeforeUnit);
        m_unitPast = false;
        m_rootChild = false;
    }

    // Bytes allocated in the unit in hand; false once they pass the bound
    // together with what the open elements hold.
    bool CountBytes(std::uint64_t bytes)
    {
        m_unitBytes += bytes;
        return NoteHeaviest();
    }

    bool NoteHeaviest()
    {
        const std::uint64_t held = m_unitBytes + m_openBytes;
        m_shape.heaviest = std::max(m_shape.heaviest, held);
        return Within(held <= m_bounds.unitBytes);
    }

    // Bytes held until the innermost open element closes, across units.
    // Past a bound nothing counts: the unit is left out.
    bool HoldWhileOpen(std::uint64_t bytes)
    {
        if (m_foldedLevels > 0) return true;
        m_open.back().closing += bytes;
        m_openBytes += bytes;
        return NoteHeaviest();
    }

    // An element named name opens. Up to a bound its level is kept with its
    // name; past one (in a child of the root to be left out, which may nest
    // without end) only folded into two numbers, so the walk to the child's
    // end holds nothing per level.
    void Open(const Byte* name, std::size_t length)
    {
        if (m_unitPast || m_foldedLevels > 0) {
            ++m_foldedLevels;
            m_foldedNames = m_foldedNames * kFoldBase + NameDigit(name, length);
            return;
        }
        m_open.push_back({0, name, length});
    }

    // The innermost element closes, by "/>" or by the end tag of its name.
    void Close(const Byte* name, std::size_t length)
    {
        --m_depth;
        if (m_foldedLevels > 0) {
            --m_foldedLevels;
            m_foldedNames = (m_foldedNames - NameDigit(name, length)) * kFoldBaseInverse;
            return;
        }
        m_openBytes -= m_open.back().closing;
        m_open.pop_back();
    }

    // "</" at depth: the parser takes it for the end tag of the innermost
    // element and fails unless it is "</", that element's name, white space
    // and '>'. Past a bound the name read is the run of name bytes, and the
    // names are compared all at once as the folded levels close: a fold
    // that does not come back to zero is an end tag the parser would fail at.
    bool ReadEndTag()
    {
        m_p += 2;
        const Byte* name = m_p;
        if (m_foldedLevels > 0) {
            while (kBytes.nameChar[*m_p]) ++m_p;
        } else {
            const OpenElement& open = m_open.back();
            for (std::size_t i = 0; i < open.nameLength; ++i, ++m_p)
                if (*m_p != open.name[i]) return false;
        }
        Close(name, static_cast<std::size_t>(m_p - name));
        SkipSpace();
        if (*m_p != '>') return false;
        ++m_p;
        return m_foldedLevels > 0 || m_foldedNames == 0;
    }

    // A name the parser copies; false when there is none or it is too long.
    bool SkipName()
    {
        if (!IsNameStart(*m_p)) return false;
        const Byte* start = m_p;
        while (kBytes.nameChar[*m_p]) ++m_p;
        return NoteName(start) && *m_p != 0;
    }

    bool NoteName(const Byte* start)
    {
        const auto length = static_cast<std::size_t>(m_p - start);
        m_shape.longestName = std::max(m_shape.longestName, length);
        return CountBytes(CopiedStringBytes(length)) && Within(length <= m_bounds.nameBytes);
    }

    // The value that started at start - lead and ends here, built by the
    // parser: a string of its own, or one mark when it is large and read
    // apart (noted in m_largeValues). A large text or quoted value whose
    // closing byte ends the text is not read apart: the parser builds it
    // and fails there. false once the unit is too costly.
    bool NoteValue(const Byte* start, TextSpan::Kind kind, std::size_t lead = 0)
    {
        const auto length = static_cast<std::size_t>(m_p - start);
        if (m_largeValues == nullptr || length < m_largeBytes) return CountValue(start, lead);
        m_largeValues->push_back({static_cast<std::size_t>(start - m_text), length, kind, lead});
        const bool apart = kind == TextSpan::Kind::Raw || (m_p[0] != 0 && m_p[1] != 0);
        return apart || CountValue(start, lead);
    }

    // What the parser builds of a value from start - lead up to here, also
    // where the value ends its parse.
    bool CountValue(const Byte* start, std::size_t lead = 0)
    {
        return CountBytes(BuiltStringBytes(lead + static_cast<std::size_t>(m_p - start)));
    }

    // Characters of text or of an attribute value up to the byte `end` or
    // the closing NUL; false when a reference ends the parse.
    bool SkipCharacters(Byte end)
    {
        const bool* plain = m_utf8 ? kBytes.plainUtf8 : kBytes.plainLegacy;
        for (;;) {
            while (plain[*m_p]) ++m_p;
            const Byte c = *m_p;
            if (c == 0 || c == end) return true;
            if (c == '&') {
                if (!Reference()) return false;
            } else if (c == '<' || c == '"' || c == '\'') {
                ++m_p;
            } else {
                // TinyXML steps over a whole UTF-8 sequence whatever its
                // bytes are, a '<' or the closing NUL included.
                m_p += Utf8StepLength(c);
            }
        }
    }

    // A character reference runs to the first ';'; TinyXML checks only the
    // digits between that ';' and the last 'x' or '#' before it.
    bool Reference()
    {
        if (m_p[1] == '#' && m_p[2] != 0) {
            const bool hex = m_p[2] == 'x';
            if (hex && m_p[3] == 0) return false;
            const char* semi = std::strchr(reinterpret_cast<const char*>(m_p + (hex ? 3 : 2)), ';');
            if (semi == nullptr) return false;
            const Byte* end = reinterpret_cast<const Byte*>(semi);
            for (const Byte* q = end - 1; *q != (hex ? 'x' : '#'); --q)
                if (hex ? !IsHexDigit(*q) : !(*q >= '0' && *q <= '9')) return false;
            m_p = end + 1;
            return true;
        }
        for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (StartsWith(m_p, name)) {
                m_p += std::strlen(name);
                return true;
            }
        }
        ++m_p;
        return true;
    }

    // Element text: stops at the '<' that follows it. White space, which
    // TinyXML condenses, moves it on one byte like any other ASCII byte.
    bool ReadText()
    {
        if (!CountBytes(kTextBytes)) return false;
        const Byte* start = m_p;
        if (!SkipCharacters('<')) {
            CountValue(start);
            return false;
        }
        return NoteValue(start, TextSpan::Kind::Text) && *m_p != 0 && m_p[1] != 0;
    }

    // An attribute; in a declaration (inDeclaration) a value that the
    // parser copies into the declaration, and no node.
    bool ReadAttribute(bool inDeclaration)
    {
        SkipSpace();
        if (!SkipName()) return false;
        SkipSpace();
        if (*m_p != '=') return false;
        ++m_p;
        SkipSpace();
        if (*m_p == 0) return false;
        const bool quoted = *m_p == '\'' || *m_p == '"';
        const Byte quote = quoted ? *m_p++ : 0;
        const Byte* start = m_p;
        // A value that ends the parse is built up to there all the same.
        if (quoted) {
            if (!SkipCharacters(quote) || *m_p == 0) {
                CountValue(start);
                return false;
            }
        } else {
            while (*m_p != 0 && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
                if (*m_p == '\'' || *m_p == '"') {
                    CountValue(start);
                    return false;
                }
                ++m_p;
            }
        }
        if (inDeclaration) {
            if (!NoteName(start)) return false;
        } else if (!NoteValue(start, quoted ? TextSpan::Kind::Quoted : TextSpan::Kind::Raw) ||
                   !CountBytes(ValueUseBytes(static_cast<std::size_t>(m_p - start)))) {
            return false;
        }
        if (!quoted) return true;
        ++m_p;
        return *m_p != 0;
    }

    // "<?xml": only its version, encoding and standalone values are read
    // as attributes; anything else is passed over up to a blank or '>'.
    bool ReadDeclaration()
    {
        if (!CountBytes(kDeclarationBytes)) return false;
        m_p += 5;
        while (*m_p != 0) {
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            SkipSpace();
            if (*m_p == 0) return false;
            if (StartsWithNoCase(m_p, "version") || StartsWithNoCase(m_p, "encoding")
                || StartsWithNoCase(m_p, "standalone")) {
                if (!ReadAttribute(true)) return false;
            } else {
                while (*m_p != 0 && *m_p != '>' && !IsSpace(*m_p)) ++m_p;
            }
        }
        return false;
    }

    bool ReadStartTag()
    {
        ++m_depth;
        if (m_depth == 1) ++m_topElements;
        m_shape.deepest = std::max(m_shape.deepest, m_depth);
        if (!Within(m_depth <= m_bounds.nesting) || !CountBytes(kElementBytes + kElementUseBytes)) return false;
        ++m_p;
        SkipSpace();
        const Byte* name = m_p;
        if (!SkipName()) return false;
        const auto nameLength = static_cast<std::size_t>(m_p - name);
        Open(name, nameLength);
        // The parser spells the end tag, "</" and the name, while the element is open.
        if (!HoldWhileOpen(CopiedStringBytes(2 + static_cast<std::uint64_t>(m_p - name)))) return false;
        std::size_t attributes = 0;
        for (;;) {
            SkipSpace();
            if (*m_p == 0) return false;
            if (*m_p == '/') {
                if (m_p[1] != '>') return false;
                m_p += 2;
                Close(name, nameLength);
                return true;
            }
            if (*m_p == '>') {
                ++m_p;
                // Read child by child, the root stays whole until it closes,
                // with its name and its attribute names.
                if (m_eachTopChild && m_depth == 1) {
                    const std::uint64_t root = m_unitBytes;
                    m_unitBytes = 0;
                    return HoldWhileOpen(root);
                }
                return true;
            }
            ++attributes;
            m_shape.mostAttributes = std::max(m_shape.mostAttributes, attributes);
            if (!Within(attributes <= m_bounds.attributes) || !CountBytes(kAttributeBytes)) return false;
            if (!ReadAttribute(false) || *m_p == 0) return false;
        }
    }

    // A node whose value runs from here to the next `end`, or to the end of
    // the text, where the parser keeps what it has read (an error inside an
    // element, none at the top). false at the end of the text.
    bool ReadRawNode(std::uint64_t nodeBytes, std::size_t open, const char* end, std::size_t lead = 0)
    {
        if (!CountBytes(nodeBytes)) return false;
        m_p += open + lead;
        const Byte* start = m_p;
        SkipTo(end);
        if (!NoteValue(start, TextSpan::Kind::Raw, lead) || *m_p == 0) return false;
        m_p += std::strlen(end);
        return true;
    }

    // A node that starts with '<' and is no end tag, as TinyXML tells them apart.
    bool ReadNode()
    {
        if (StartsWithNoCase(m_p, "<?xml")) return ReadDeclaration();
        if (StartsWith(m_p, "<!--")) return ReadRawNode(kCommentBytes, 4, "-->");
        if (StartsWith(m_p, "<![CDATA[")) return ReadRawNode(kTextBytes, 9, "]]>") && *m_p != 0;
        if (IsNameStart(m_p[1])) return ReadStartTag();
        // Anything else is an unknown node that ends at the next '>'. Its
        // first byte tells the parser what it is.
        return ReadRawNode(kUnknownBytes, 1, ">", m_p[1] != 0 && m_p[1] != '>' ? 1 : 0);
    }

    const Byte* m_text;
    const Byte* m_p;
    bool m_utf8;
    const XmlBounds& m_bounds;
    const StopCheck& m_stop;
    std::vector<TextSpan>* m_largeValues;
    std::size_t m_largeBytes;
    bool m_eachTopChild;
    std::vector<XmlChildSpan>* m_leftOut;  // null: a bound passed ends the scan
    std::uint64_t m_unitBytes = 0;
    std::size_t m_depth = 0;
    std::size_t m_topElements = 0;  // the first is the root
    struct OpenElement {
        std::uint64_t closing;  // what is freed as it closes
        const Byte* name;       // in the text
        std::size_t nameLength;
    };
    std::vector<OpenElement> m_open;  // at most the nesting bound and one
    std::uint64_t m_openBytes = 0;    // their closing bytes
    std::size_t m_foldedLevels = 0;   // open past a bound, inside m_open's last
    std::uint64_t m_foldedNames = 0;  // their names (see Open)
    bool m_ended = false;             // a bound passed outside a child of the root
    XmlShape m_shape;
    // The unit in hand when it is an element child of the root.
    bool m_rootChild = false;
    bool m_unitPast = false;  // it passed a bound
    std::size_t m_unitStart = 0;
    XmlShape m_shapeBeforeUnit;
    std::size_t m_largeValuesBeforeUnit = 0;
};

} // namespace

bool XmlTextIsUtf8(const char* text)
{
    const Byte* p = reinterpret_cast<const Byte*>(text);
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return true;
    while (*p != 0 && IsSpace(*p)) ++p;
    if (!StartsWithNoCase(p, "<?xml")) return true;
    const Byte* end = p;
    while (*end != 0 && *end != '>') ++end;
    for (const Byte* q = p + 5; q < end; ++q) {
        if (!StartsWithNoCase(q, "encoding")) continue;
        q += 8;
        while (q < end && IsSpace(*q)) ++q;
        if (q == end || *q != '=') return true;
        ++q;
        while (q < end && IsSpace(*q)) ++q;
        if (q == end || (*q != '"' && *q != '\'')) return true;
        ++q;
        // The parser's own test: the value starts with "UTF-8" or "UTF8".
        return StartsWithNoCase(q, "utf-8") || StartsWithNoCase(q, "utf8");
    }
    return true;
}

XmlShape MeasureXml(const char* text, bool utf8, const XmlBounds& bounds, const StopCheck& stop,
                    std::vector<TextSpan>* largeValues, std::size_t largeBytes, std::vector<XmlChildSpan>* leftOut)
{
    return ShapeScan(text, utf8, bounds, stop, largeValues, largeBytes, leftOut).Run();
}

} // namespace reader

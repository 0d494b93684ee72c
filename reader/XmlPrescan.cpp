// Checks made on an item file's text before the XML parser sees it.
#include "reader/XmlPrescan.h"

#include <algorithm>
#include <cstring>

namespace reader {
namespace {

using Byte = unsigned char;

// The C library's white space in the "C" locale, as TinyXML tests it.
bool IsSpace(Byte c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// TinyXML takes ASCII letters and every byte from 127 up as letters.
bool IsNameStart(Byte c)
{
    return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(Byte c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool IsHexDigit(Byte c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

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

// Bytes TinyXML's UTF-8 mode takes as one character (its own table).
int Utf8StepLength(Byte lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// One pass over the text that moves as TinyXML's recursive parser moves and
// counts open elements instead of recursing. Each Read function returns
// false where TinyXML ends its parse (an error or the end of the text).
class NestingScan {
public:
    NestingScan(const char* text, bool utf8, std::size_t limit)
        : m_p(reinterpret_cast<const Byte*>(text)), m_utf8(utf8), m_limit(limit)
    {
    }

    std::size_t Run()
    {
        SkipSpace();
        while (*m_p != 0) {
            if (*m_p != '<') {
                // Text outside the root element ends the document parse.
                if (m_depth == 0 || !ReadText()) break;
            } else if (m_depth > 0 && StartsWith(m_p, "</")) {
                --m_depth;
                if (!SkipPast(">")) break;
            } else if (!ReadNode()) {
                break;
            }
            SkipSpace();
        }
        return m_deepest;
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

    // Moves past the next occurrence of tag; false when there is none.
    bool SkipPast(const char* tag)
    {
        const void* found = std::strstr(reinterpret_cast<const char*>(m_p), tag);
        if (found == nullptr) return false;
        m_p = static_cast<const Byte*>(found) + std::strlen(tag);
        return true;
    }

    bool SkipName()
    {
        if (!IsNameStart(*m_p)) return false;
        while (*m_p != 0 && IsNameChar(*m_p)) ++m_p;
        return *m_p != 0;
    }

    // One character of text or of an attribute value.
    bool Step()
    {
        const int length = m_utf8 ? Utf8StepLength(*m_p) : 1;
        if (length > 1) {
            // TinyXML steps over the whole sequence whatever its bytes are,
            // a '<' or the closing NUL included.
            m_p += length;
            return true;
        }
        if (*m_p == '&') return Reference();
        ++m_p;
        return true;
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

    // Element text, condensed: stops at the '<' that follows it.
    bool ReadText()
    {
        SkipSpace();
        while (*m_p != 0 && *m_p != '<') {
            if (IsSpace(*m_p)) {
                ++m_p;
            } else if (!Step()) {
                return false;
            }
        }
        return *m_p != 0 && m_p[1] != 0;
    }

    bool ReadQuoted(Byte quote)
    {
        while (*m_p != 0 && *m_p != quote)
            if (!Step()) return false;
        if (*m_p == 0) return false;
        ++m_p;
        return *m_p != 0;
    }

    bool ReadAttribute()
    {
        SkipSpace();
        if (!SkipName()) return false;
        SkipSpace();
        if (*m_p != '=') return false;
        ++m_p;
        SkipSpace();
        if (*m_p == 0) return false;
        if (*m_p == '\'' || *m_p == '"') {
            const Byte quote = *m_p++;
            return ReadQuoted(quote);
        }
        while (*m_p != 0 && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '\'' || *m_p == '"') return false;
            ++m_p;
        }
        return true;
    }

    // "<?xml": only its version, encoding and standalone values are read
    // as attributes; anything else is passed over up to a blank or '>'.
    bool ReadDeclaration()
    {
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
                if (!ReadAttribute()) return false;
            } else {
                while (*m_p != 0 && *m_p != '>' && !IsSpace(*m_p)) ++m_p;
            }
        }
        return false;
    }

    bool ReadStartTag()
    {
        ++m_depth;
        m_deepest = std::max(m_deepest, m_depth);
        if (m_depth > m_limit) return false;
        ++m_p;
        SkipSpace();
        if (!SkipName()) return false;
        for (;;) {
            SkipSpace();
            if (*m_p == 0) return false;
            if (*m_p == '/') {
                if (m_p[1] != '>') return false;
                m_p += 2;
                --m_depth;
                return true;
            }
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            if (!ReadAttribute() || *m_p == 0) return false;
        }
    }

    // A node that starts with '<' and is no end tag, as TinyXML tells them apart.
    bool ReadNode()
    {
        if (StartsWithNoCase(m_p, "<?xml")) return ReadDeclaration();
        if (StartsWith(m_p, "<!--")) {
            m_p += 4;
            return SkipPast("-->");
        }
        if (StartsWith(m_p, "<![CDATA[")) {
            m_p += 9;
            return SkipPast("]]>") && *m_p != 0;
        }
        if (IsNameStart(m_p[1])) return ReadStartTag();
        // Anything else is an unknown node that ends at the next '>'.
        ++m_p;
        return SkipPast(">");
    }

    const Byte* m_p;
    bool m_utf8;
    std::size_t m_limit;
    std::size_t m_depth = 0;
    std::size_t m_deepest = 0;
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

std::size_t MeasureXmlNesting(const char* text, bool utf8, std::size_t limit)
{
    return NestingScan(text, utf8, limit).Run();
}

} // namespace reader

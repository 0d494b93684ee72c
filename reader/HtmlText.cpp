// Telling HTML from plain text, and the visible text of HTML.
#include "reader/HtmlText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace reader {
namespace {

// The five blank bytes that collapse outside pre; any other control byte, such as a vertical tab,
// is passed on as text.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Lowers ASCII letters only, so bytes of multi-byte UTF-8 sequences pass unchanged and name
// comparisons stay byte-exact.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name such as "o:p" is read whole, colon included, and then matches no table, so its tag is
// dropped without a break.
bool IsNameChar(char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == ':' || c == '-' || c == '_';
}

// Only text is lowered, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

// Position of needle (lower case) in text from pos on, in any case; npos for none.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t pos)
{
    if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
    for (std::size_t i = pos; i + needle.size() <= text.size(); ++i) {
        if (Lower(text[i]) == needle[0] && StartsWithNoCase(text.substr(i), needle)) return i;
    }
    return std::string_view::npos;
}

template <std::size_t N>
bool OneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Lower case, as tag names are lowered before every lookup.
constexpr std::array<std::string_view, 22> kLeadingTags = {
    "html", "head", "body", "p", "div", "span", "font", "table", "br", "meta", "style", "title",
    "ul", "ol", "pre", "blockquote", "h1", "h2", "h3", "h4", "h5", "h6"};

// Elements whose content is not shown.
constexpr std::array<std::string_view, 5> kHiddenTags = {"head", "style", "script", "title", "xml"};

// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 29> kBlockTags = {
    "p",  "div", "table", "tr", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5",
    "h6", "blockquote", "pre", "hr", "body", "html", "address", "center", "section", "article",
    "header", "footer", "caption", "form"};

// name is the case-sensitive text between "&" and ";"; text is the UTF-8 it becomes.
struct NamedReference {
    std::string_view name;
    std::string_view text;
};

// "shy" maps to nothing, so a soft hyphen vanishes; the space entries go through Text, so unlike
// source blanks they are not collapsed, though a line's end still trims them.
constexpr std::array<NamedReference, 26> kNamedReferences{{
    {"amp", "&"},         {"lt", "<"},          {"gt", ">"},          {"quot", "\""},
    {"apos", "'"},        {"nbsp", " "},        {"copy", "\u00A9"},   {"reg", "\u00AE"},
    {"trade", "\u2122"},  {"hellip", "\u2026"}, {"mdash", "\u2014"},  {"ndash", "\u2013"},
    {"lsquo", "\u2018"},  {"rsquo", "\u2019"},  {"ldquo", "\u201C"},  {"rdquo", "\u201D"},
    {"bull", "\u2022"},   {"euro", "\u20AC"},   {"middot", "\u00B7"}, {"laquo", "\u00AB"},
    {"raquo", "\u00BB"},  {"deg", "\u00B0"},    {"shy", ""},          {"ensp", " "},
    {"emsp", " "},        {"thinsp", " "},
}};

// Writes code as one to four UTF-8 bytes; zero, surrogates and values past U+10FFFF become U+FFFD.
// Example: 0xE9 gives 0xC3, 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the reference at html[pos] == '&' into out; the length it took, or
// 0 when it is no reference.
std::size_t DecodeReference(std::string_view html, std::size_t pos, std::string& out)
{
    // The ";" must lie within 12 bytes after the "&", so a body has at most 11 bytes, enough for
    // "hellip" or "#x10FFFF".
    constexpr std::size_t kLongest = 12;
    // Looked for near the "&" only, so that text full of "&" stays linear.
    const std::size_t semicolon = html.substr(pos + 1, kLongest).find(';');
    if (semicolon == std::string_view::npos) return 0;
    const std::size_t end = pos + 1 + semicolon;
    const std::string_view body = html.substr(pos + 1, end - pos - 1);
    // "&#;" has a one-byte body, skips this branch, matches no name and returns 0.
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        std::uint32_t code = 0;
        for (char c : digits) {
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') value = Lower(c) - 'a' + 10;
            if (value < 0) return 0;
            // Saturating at 0x110000 keeps long digit runs from overflowing; AppendUtf8 then
            // writes U+FFFD. Example: "&#x1F600;" gives 0x1F600 and four bytes.
            code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value), 0x110000);
        }
        AppendUtf8(out, code);
        // The length counts the "&" and the ";": "&#65;" at pos 0 has end 4 and returns 5.
        return end - pos + 1;
    }
    for (const NamedReference& named : kNamedReferences) {
        if (named.name == body) {
            out += named.text;
            return end - pos + 1;
        }
    }
    // An unknown name returns 0; the caller then writes the "&" alone and goes on after it, so the
    // reference stays as written.
    return 0;
}

// m_lineHasText says the current line has shown text; m_pendingBlank holds a collapsed blank run,
// written as one space only before later text on a non-empty line, so blanks at a line's start
// vanish.
class TextWriter {
public:
    // Text that shows: a pending blank goes before it once the line has text.
    void Text(std::string_view text)
    {
        if (text.empty()) return;
        if (m_pendingBlank && m_lineHasText) m_out += ' ';
        m_pendingBlank = false;
        m_out += text;
        m_lineHasText = true;
    }
    // Repeated calls set the same flag, so a run of blanks yields at most one space.
    void Blank() { m_pendingBlank = true; }
    void LineBreak()
    {
        // Trims first, so a blank or cell tab at the line's end never precedes the "\n".
        TrimLineEnd();
        m_out += '\n';
        m_lineHasText = false;
        m_pendingBlank = false;
    }
    // A block starts or ends: a new line unless the line is still empty.
    void BlockBreak()
    {
        if (m_lineHasText) LineBreak();
    }
    void Tab()
    {
        // A cell at a line's start writes nothing, so a row's first cell gets no leading tab;
        // clearing the pending blank keeps a space from following the tab.
        if (m_lineHasText) {
            m_out += '\t';
            m_pendingBlank = false;
        }
    }
    std::string Finish()
    {
        TrimLineEnd();
        while (!m_out.empty() && (m_out.back() == '\n' || IsBlank(m_out.back()))) m_out.pop_back();
        const std::size_t first = m_out.find_first_not_of('\n');
        return first == std::string::npos ? std::string() : m_out.substr(first);
    }

private:
    void TrimLineEnd()
    {
        while (!m_out.empty() && (m_out.back() == ' ' || m_out.back() == '\t')) m_out.pop_back();
    }

    std::string m_out;
    bool m_lineHasText = false;
    bool m_pendingBlank = false;
};

} // namespace

bool LooksLikeHtml(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    // Tested before the name scan, as "!" is no name character.
    if (StartsWithNoCase(text, "<!doctype html")) return true;
    if (text.size() < 2 || text[0] != '<') return false;
    std::size_t end = 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    // A name that runs to the end, as in "<p", has no terminator and is not taken.
    if (end == text.size()) return false;
    const char after = text[end];
    if (after != '>' && after != '/' && !IsBlank(after)) return false;
    std::string name;
    for (char c : text.substr(1, end - 1)) name += Lower(c);
    return OneOf(name, kLeadingTags);
}

std::string HtmlToText(std::string_view html)
{
    TextWriter writer;
    std::string decoded;
    // The number of open pre elements; blanks keep their form while it is above 0.
    int preDepth = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            // An unclosed comment drops the rest of the input.
            if (html.substr(i, 4) == "<!--") {
                const std::size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const char next = i + 1 < html.size() ? html[i + 1] : '\0';
            // Declarations and processing instructions, such as "<!DOCTYPE" or "<?xml", end at the
            // first ">".
            if (next == '!' || next == '?') {
                const std::size_t end = html.find('>', i + 2);
                i = end == std::string_view::npos ? html.size() : end + 1;
                continue;
            }
            const bool closing = next == '/';
            const std::size_t nameStart = i + (closing ? 2 : 1);
            // A "<" not followed by a letter, as in "a < b" or "</ p>", is shown as text.
            if (nameStart >= html.size() || !IsAlpha(html[nameStart])) {
                writer.Text("<");
                ++i;
                continue;
            }
            std::size_t nameEnd = nameStart;
            while (nameEnd < html.size() && IsNameChar(html[nameEnd])) ++nameEnd;
            std::string name;
            for (char n : html.substr(nameStart, nameEnd - nameStart)) name += Lower(n);
            // The tag ends at the first ">" outside a quoted attribute value.
            std::size_t end = nameEnd;
            char quote = '\0';
            // Quotes are tracked so that in <a title="x>y"> the tag ends at the ">" after the
            // second quote.
            while (end < html.size() && (quote != '\0' || html[end] != '>')) {
                if (quote != '\0') {
                    if (html[end] == quote) quote = '\0';
                } else if (html[end] == '"' || html[end] == '\'') {
                    quote = html[end];
                }
                ++end;
            }
            if (end >= html.size()) break;  // a tag left open: nothing after it shows
            i = end + 1;
            // Hidden content is skipped to the first "</name" in any case and its ">"; no closing
            // tag drops the rest, and a nested element of the same name ends the skip early.
            if (!closing && OneOf(name, kHiddenTags)) {
                const std::size_t close = FindNoCase(html, "</" + name, i);
                const std::size_t closeEnd = close == std::string_view::npos ? close : html.find('>', close);
                i = closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
                continue;
            }
            if (name == "br") {
                writer.LineBreak();
            } else if (name == "td" || name == "th") {
                // Only an opening cell tag writes a tab; closing ones do nothing.
                if (!closing) writer.Tab();
            } else if (OneOf(name, kBlockTags)) {
                writer.BlockBreak();
                // The count never goes below 0, so a stray "</pre>" cannot cancel a later "<pre>".
                if (name == "pre") preDepth = std::max(0, preDepth + (closing ? -1 : 1));
            }
            continue;
        }
        if (c == '&') {
            decoded.clear();
            if (const std::size_t length = DecodeReference(html, i, decoded); length > 0) {
                writer.Text(decoded);
                i += length;
                continue;
            }
            writer.Text("&");
            ++i;
            continue;
        }
        if (IsBlank(c)) {
            if (preDepth > 0) {
                // Inside pre a CR is dropped, so CRLF gives one break, and space, tab or FF is
                // kept as text.
                if (c == '\n') writer.LineBreak();
                else if (c != '\r') writer.Text(std::string_view(&html[i], 1));
            } else {
                writer.Blank();
            }
            ++i;
            continue;
        }
        // A run of plain text at once.
        std::size_t end = i + 1;
        while (end < html.size() && html[end] != '<' && html[end] != '&' && !IsBlank(html[end])) ++end;
        writer.Text(html.substr(i, end - i));
        i = end;
    }
    return writer.Finish();
}

} // namespace reader

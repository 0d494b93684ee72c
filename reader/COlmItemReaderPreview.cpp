// The item reader: the mail preview file.
#include "reader/COlmItemReader.h"

#include "platform/File.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "reader/ItemValues.h"
#include "reader/OlmText.h"
#include "reader/PreviewPage.h"

#include <algorithm>
#include <array>

namespace reader {
namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// Elements whose content the tokenizer reads as text up to their end tag.
// noscript is not among them: with scripts off its content is markup.
bool IsRawTextElement(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 8> kNames = {u"script",   u"style",   u"textarea", u"title",
                                                                  u"xmp",      u"iframe",  u"noembed",  u"noframes"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// Longer names are no element's that matters here.
constexpr std::size_t kNameMax = 16;

// Elements that would keep a line after them from showing; an end tag of
// one that is not open is passed over.
constexpr char16_t kHidingElementsEnd[] = u"</select></template></table>";

// The cut line: a block of its own that a mail's style cannot easily hide.
constexpr char16_t kCutLineStart[] =
    u"<div style=\"display: block !important; visibility: visible !important; clear: both; margin: 8px 0;"
    u" padding: 4px 0; border-top: 1px solid #888; color: #000; background: #fff;"
    u" font: 13px sans-serif; white-space: normal;\">";
constexpr char16_t kCutLineEnd[] = u"</div>";

constexpr char16_t kPlainStart[] = u"<pre style=\"white-space: pre-wrap; overflow-wrap: anywhere;\">";
constexpr char16_t kPlainEnd[] = u"</pre>";

std::u16string_view Escape(char16_t c)
{
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return {};
    }
}

// Collects the page and hands it to write in pieces of about
// kPagePieceUnits; counts the body's units against kPageTextMax.
class PageWriter {
public:
    explicit PageWriter(const std::function<bool(std::u16string_view)>& write) : m_write(write)
    {
        m_pending.reserve(kPagePieceUnits);
    }

    // Page markup: not counted.
    void Markup(std::u16string_view text)
    {
        if (m_pending.size() + text.size() > kPagePieceUnits) Flush();
        m_pending += text;
    }

    // Body units left within the bound.
    std::size_t Room() const { return kPageTextMax - m_body; }

    // Body text that fits (the caller checks Room()).
    void Body(std::u16string_view text)
    {
        m_body += text.size();
        Markup(text);
    }

    bool Finish()
    {
        Flush();
        return m_ok;
    }

private:
    void Flush()
    {
        if (m_ok && !m_pending.empty()) m_ok = m_write(m_pending);
        m_pending.clear();
    }

    const std::function<bool(std::u16string_view)>& m_write;
    std::u16string m_pending;
    std::size_t m_body = 0;
    bool m_ok = true;
};

void WriteCutLine(PageWriter& page, std::size_t fullLength)
{
    page.Markup(kCutLineStart);
    for (const char16_t c : PageCutNote(fullLength)) {
        const std::u16string_view escape = Escape(c);
        page.Markup(escape.empty() ? std::u16string_view(&c, 1) : escape);
    }
    page.Markup(kCutLineEnd);
}

// The HTML body as it stands, up to the bound; past it, what the cut left
// open is closed before the cut line.
void WriteHtml(PageWriter& page, const std::string& html)
{
    HtmlCutState state;
    bool cut = false;
    std::size_t fullLength = 0;
    Utf8ToCStringPieces(html.c_str(), kPagePieceUnits, [&](std::u16string_view piece) {
        fullLength += piece.size();
        if (cut) return;  // only counted
        std::size_t keep = std::min(piece.size(), page.Room());
        if (keep < piece.size()) {
            cut = true;
            if (keep > 0 && IsHighSurrogate(piece[keep - 1])) --keep;
        }
        state.Feed(piece.substr(0, keep));
        page.Body(piece.substr(0, keep));
    });
    if (!cut) return;
    page.Markup(state.Closing());
    page.Markup(kHidingElementsEnd);
    WriteCutLine(page, fullLength);
}

// The plain body escaped, up to the bound: the parse has condensed each run
// of white space, so a body is often one long line, which the block wraps.
void WritePlain(PageWriter& page, const std::string& body)
{
    page.Markup(kPlainStart);
    bool cut = false;
    std::size_t fullLength = 0;
    Utf8ToCStringPieces(body.c_str(), kPagePieceUnits, [&](std::u16string_view piece) {
        fullLength += piece.size();
        for (std::size_t i = 0; i < piece.size() && !cut; ++i) {
            const char16_t c = piece[i];
            std::u16string_view out = Escape(c);
            // Pieces hold whole characters: a pair goes whole or not at all.
            if (out.empty()) out = piece.substr(i, IsHighSurrogate(c) && i + 1 < piece.size() ? 2 : 1);
            if (out.size() > page.Room()) {
                cut = true;
                break;
            }
            page.Body(out);
            if (out.size() == 2 && IsHighSurrogate(c)) ++i;
        }
    });
    page.Markup(kPlainEnd);
    if (cut) WriteCutLine(page, fullLength);
}

} // namespace

std::u16string PageCutNote(std::size_t fullLength)
{
    std::string digits = std::to_string(fullLength);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return platform::AsciiToWide("[The message is cut here: it is " + digits + " characters long.]");
}

void HtmlCutState::Feed(std::u16string_view html)
{
    for (const char16_t c : html) Step(c);
}

void HtmlCutState::Step(char16_t c)
{
    switch (m_state) {
    case State::Data:
        if (c == u'<') m_state = State::TagOpen;
        return;
    case State::TagOpen:
        if (c == u'!') {
            m_state = State::MarkupOpen;
            m_dashes = 0;
        } else if (c == u'/') {
            m_state = State::EndTagOpen;
        } else if (IsAsciiLetter(c)) {
            m_state = State::TagName;
            m_endTag = false;
            m_name.assign(1, Lower(c));
        } else if (c == u'?') {
            m_state = State::BogusComment;
        } else if (c != u'<') {
            m_state = State::Data;
        }
        return;
    case State::EndTagOpen:
        if (IsAsciiLetter(c)) {
            m_state = State::TagName;
            m_endTag = true;
            m_name.assign(1, Lower(c));
        } else {
            m_state = c == u'>' ? State::Data : State::BogusComment;
        }
        return;
    case State::MarkupOpen:
        if (c == u'-' && m_dashes == 0) {
            m_dashes = 1;
        } else if (c == u'-') {
            // "<!-->" and "<!--->" are whole comments already.
            m_state = State::Comment;
            m_dashes = 2;
        } else {
            m_state = c == u'>' ? State::Data : State::BogusComment;
        }
        return;
    case State::Comment:
        if (c == u'-')
            ++m_dashes;
        else if (c == u'>' && m_dashes >= 2)
            m_state = State::Data;
        else
            m_dashes = 0;
        return;
    case State::BogusComment:
        if (c == u'>') m_state = State::Data;
        return;
    case State::TagName:
        if (IsBlank(c) || c == u'/') {
            m_state = State::InTag;
            m_last = c;
        } else if (c == u'>') {
            EndOfTag();
        } else if (m_name.size() <= kNameMax) {
            m_name += Lower(c);
        }
        return;
    case State::InTag:
        // A quote opens a value only right after "=".
        if ((c == u'"' || c == u'\'') && m_last == u'=')
            m_state = c == u'"' ? State::DoubleQuoted : State::SingleQuoted;
        else if (c == u'>')
            EndOfTag();
        if (!IsBlank(c)) m_last = c;
        return;
    case State::DoubleQuoted:
    case State::SingleQuoted:
        if (c == (m_state == State::DoubleQuoted ? u'"' : u'\'')) {
            m_state = State::InTag;
            m_last = c;
        }
        return;
    case State::RawText: {
        // Looking for "</" + the name, then a blank, "/" or ">".
        const std::size_t length = 2 + m_rawName.size();
        if (m_matched == length) {
            m_matched = 0;
            if (IsBlank(c) || c == u'/') {
                m_state = State::InTag;
                m_endTag = true;
                m_last = c;
                return;
            }
            if (c == u'>') {
                m_state = State::Data;
                return;
            }
        }
        const char16_t expected = m_matched == 0 ? u'<' : m_matched == 1 ? u'/' : m_rawName[m_matched - 2];
        if (Lower(c) == expected)
            ++m_matched;
        else
            m_matched = c == u'<' ? 1 : 0;
        return;
    }
    case State::PlainText:
        return;
    }
}

void HtmlCutState::EndOfTag()
{
    m_state = State::Data;
    if (m_endTag) return;
    if (m_name == u"plaintext") {
        m_state = State::PlainText;
    } else if (IsRawTextElement(m_name)) {
        m_state = State::RawText;
        m_rawName = m_name;
        m_matched = 0;
    }
}

std::u16string HtmlCutState::Closing() const
{
    HtmlCutState state = *this;
    std::u16string closing;
    // Each step closes one thing; what it closes may open the next (a
    // value, then its tag, then a raw-text element).
    for (int step = 0; step < 4 && state.m_state != State::Data; ++step) {
        std::u16string close;
        switch (state.m_state) {
        case State::TagOpen: close = u"!>"; break;  // "<!>": an empty comment
        case State::EndTagOpen:
        case State::MarkupOpen:
        case State::BogusComment:
        case State::TagName:
        case State::InTag: close = u">"; break;
        case State::Comment: close = u"-->"; break;
        case State::DoubleQuoted: close = u"\""; break;
        case State::SingleQuoted: close = u"'"; break;
        case State::RawText: close = u"</" + state.m_rawName + u">"; break;
        case State::Data:
        case State::PlainText: return closing;
        }
        state.Feed(close);
        closing += close;
    }
    return closing;
}

bool WritePreviewPage(const MessageRecord& record, const std::function<bool(std::u16string_view)>& write)
{
    PageWriter page(write);
    if (record.htmlBody)
        WriteHtml(page, *record.htmlBody);
    else if (record.body)
        WritePlain(page, *record.body);
    return page.Finish();
}

} // namespace reader

int COlmItemReader::WriteHtmlBodyFile(const std::u16string& path, const MessageRecord* record)
{
    int written = 0;
    reader::RunCaught([&] {
        platform::Utf16LeWriter file;
        if (file.Create(platform::ToPath(path)) && file.WriteBom() && record != nullptr)
            reader::WritePreviewPage(*record, [&file](std::u16string_view piece) { return file.Write(piece); });
        written = file.Close() ? 1 : 0;
    });
    return written;
}

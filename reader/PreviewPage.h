// The mail preview page: how much of a body it holds, how it is written, and
// how a cut page ends.
#pragma once

#include "reader/MessageRecord.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace reader {

// A page holds at most this many UTF-16 units of the mail's body, as written
// (a plain body's escapes count). The web engine's render process takes some
// 270 MiB for HTML of this size and about 500 MiB for as much plain text in
// one paragraph; at 100 MB of HTML it grows past 3 GiB and dies. A longer
// body shows its start and a last line that says it was cut.
inline constexpr std::size_t kPageTextMax = std::size_t{1} << 22;

// The page is decoded, escaped and written in pieces of about this many
// units: a body is never held decoded whole.
inline constexpr std::size_t kPagePieceUnits = std::size_t{1} << 16;

// The last line of a cut page, as text: "[The message is cut here: it is N
// characters long.]", N being the whole body's length, grouped by thousands.
std::u16string PageCutNote(std::size_t fullLength);

// Follows HTML as the browser's tokenizer reads it, far enough to tell what
// a page cut at the end of what it was fed must add so that what comes next
// is read as the page's text: the end of an open tag, attribute value or
// comment, or the end tag of a raw-text element (script, style, textarea,
// title and the like). Nothing ends a plaintext element.
class HtmlCutState {
public:
    void Feed(std::u16string_view html);
    // What closes what is open; empty when nothing is.
    std::u16string Closing() const;

private:
    enum class State {
        Data,
        TagOpen,       // "<"
        EndTagOpen,    // "</"
        MarkupOpen,    // "<!" or "<!-"
        Comment,       // "<!--" until "-->"
        BogusComment,  // until ">"
        TagName,
        InTag,         // attributes
        DoubleQuoted,  // attribute value
        SingleQuoted,  // attribute value
        RawText,       // until "</" + the element's name
        PlainText,     // to the end
    };
    void Step(char16_t c);
    void EndOfTag();

    State m_state = State::Data;
    bool m_endTag = false;
    std::u16string m_name;      // tag name so far (lower case, bounded)
    std::u16string m_rawName;   // the raw-text element being read
    std::size_t m_matched = 0;  // of "</" + m_rawName, in raw text
    int m_dashes = 0;           // trailing "-" in a comment or markup opening
    char16_t m_last = 0;        // last non-blank in a tag
};

// Writes the page of a mail through write, piece by piece (each at most
// about kPagePieceUnits units, never the body whole): the HTML body, decoded
// by the record-text rule (Utf8ToCString); else the plain body escaped in a
// block that keeps its line breaks and wraps long lines; else nothing. A
// body longer than kPageTextMax units as written shows its start (never
// cutting a surrogate pair or an escape in two; what the cut leaves open in
// HTML closed, see HtmlCutState) and then PageCutNote's line. false when a
// write returned false (nothing more is written then). May throw
// std::bad_alloc.
bool WritePreviewPage(const MessageRecord& record, const std::function<bool(std::u16string_view)>& write);

} // namespace reader

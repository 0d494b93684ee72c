// Text conversions: UTF-8, UTF-16 and the ANSI code page (Windows-1252).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes UTF-8 as the Windows decoder does: every byte that starts no
// well-formed sequence (Unicode 15, table 3-7) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

// Number of UTF-16 units Utf8ToUtf16 yields, without building the string.
std::size_t Utf8ToUtf16Length(std::string_view bytes);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The ANSI code page: Windows-1252, with the five unassigned bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D mapped to the C1 controls of the same value, so that
// bytes -> wide -> bytes is the identity.
std::u16string AnsiToWide(std::string_view bytes);

// Wide to ANSI; a character without a mapping becomes '?'.
std::string WideToAnsi(std::u16string_view text);

// Each byte taken as the character of the same value (ISO 8859-1).
std::u16string Latin1ToWide(std::string_view bytes);

// ASCII-only convenience for literals and numbers built in code.
std::u16string AsciiToWide(std::string_view ascii);

// Whether bytes hold at least one well-formed multi-byte UTF-8 sequence;
// stops at the first.
bool HoldsMultiByteUtf8(std::string_view bytes);

// Where a piece of UTF-8 that starts at `at` ends, for decoding a large text
// piece by piece: at most about pieceBytes (at least 4) further, before a
// byte that no sequence can continue, so each sequence, well-formed or not,
// falls whole in one piece and the pieces decode as the whole would.
std::size_t Utf8PieceEnd(std::string_view bytes, std::size_t at, std::size_t pieceBytes);

// Texts shown on one line (grid cells, header texts, tree labels, list
// values, log lines, captions) are cut to this many UTF-16 units. No real
// mail comes near it; a hostile text of megabytes would otherwise stall the
// text layout of the widget that shows it, and the window with it.
inline constexpr std::size_t kLineTextMax = 4096;
inline constexpr char16_t kLineEllipsis = u'\u2026';

// The units of text that stay when it is shown on one line: all of them when
// it fits in kLineTextMax, else kLineTextMax - 1 (room for the ellipsis), one
// less when that would split a surrogate pair.
std::size_t LineKeepLength(std::u16string_view text);

// text for one line: unchanged when it fits, else its first LineKeepLength
// units and kLineEllipsis.
std::u16string CutToLine(std::u16string_view text);

// CutToLine(Utf8ToUtf16(bytes)) and CutToLine(AnsiToWide(bytes)), decoding
// only the prefix that can show.
std::u16string Utf8ToUtf16Line(std::string_view bytes);
std::u16string AnsiToWideLine(std::string_view bytes);

// Texts shown in the preview's multi-line text box are cut to this many
// UTF-16 units. Real notes stay far below it; a hostile note of a hundred
// megabytes would otherwise crash the widget's text layout, or stall the
// window for as long as it takes. Notes lose their line breaks to the
// parser's white-space rule, so the box lays the text out as one paragraph:
// a quarter of a million units takes it well under a tenth of a second.
inline constexpr std::size_t kBoxTextMax = 250'000;

// The units of text that the text box shows: all of them when it fits in
// kBoxTextMax, else kBoxTextMax, one less when that would split a surrogate
// pair.
std::size_t BoxKeepLength(std::u16string_view text);

// The start of Utf8ToUtf16(bytes) and of AnsiToWide(bytes) that
// BoxKeepLength needs (all of it when short, else at least one unit more
// than the box shows), decoding only that.
std::u16string Utf8ToUtf16Box(std::string_view bytes);
std::u16string AnsiToWideBox(std::string_view bytes);

// The HTML markup written for c in text that must stay text ("&lt;", "&gt;",
// "&amp;"); empty when c stands for itself.
constexpr std::u16string_view HtmlEscape(char16_t c)
{
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return {};
    }
}

} // namespace platform

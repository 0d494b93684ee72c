// Telling HTML from plain text, and the visible text of HTML, for notes that
// exports store as HTML. Bytes in, bytes out: UTF-8 or any ASCII-based code.
#pragma once

#include <string>
#include <string_view>

namespace reader {

// True when text is taken as HTML. The rule is conservative, so plain text
// keeps its "<" signs: after a UTF-8 byte-order mark, then leading blanks
// (space, tab, CR, LF, FF), the text must start, in any case, with "<html",
// "<!doctype html" or the start tag of a known block element (head, body, p,
// div, span, font, table, br, meta, style, title, ul, ol, pre, blockquote,
// h1 to h6), the name ended by ">", "/" or a blank. "<John>" or "<3" is text.
bool LooksLikeHtml(std::string_view text);

// The text a browser would show of html, as lines: tags dropped; the content
// of head, style, script, title and xml elements, comments, declarations and
// processing instructions dropped; character references decoded (named
// ones of a fixed table, numeric ones to UTF-8; &nbsp; as a plain blank);
// blank runs collapsed outside pre; paragraphs, blocks, list items and table
// rows ended with a line break, br as one, table cells apart by a tab; blanks
// at line ends and blank lines at both ends removed. Lines end in "\n".
// Linear in the size of html; never fails (a tag left open at the end drops
// the rest, an unknown reference stays as written).
std::string HtmlToText(std::string_view html);

} // namespace reader

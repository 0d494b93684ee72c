// The mail preview page: how much of a body it holds and how it is written.
#pragma once

#include "reader/MessageRecord.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace reader {

// A page holds at most this many UTF-16 units of the mail's body, as written
// (a plain body's escapes count). The web engine's render process takes some
// 270 MiB for HTML of this size and about 500 MiB for as much plain text in
// one paragraph; at 100 MB of HTML it grows past 3 GiB and dies. A longer
// body shows its start, and the pane says outside the page that it was cut.
inline constexpr std::size_t kPageTextMax = std::size_t{1} << 22;

// The page is decoded, escaped and written in pieces of about this many
// units: a body is never held decoded whole.
inline constexpr std::size_t kPagePieceUnits = std::size_t{1} << 16;

// The line that says a page was cut: "[The message is cut here: it is N
// characters long.]", N being the whole body's length, grouped by thousands.
// The preview pane shows it outside the page, where the body's markup cannot
// hide it.
std::u16string PageCutNote(std::size_t fullLength);

// What WritePreviewPage wrote.
struct PageWritten {
    bool ok = false;  // every write returned true
    // Set when the page holds only the body's start: the whole body's
    // length in units, as decoded (before any escape).
    std::optional<std::size_t> cutBodyLength;
};

// Writes the page of a mail through write, piece by piece (each at most
// about kPagePieceUnits units, never the body whole): the HTML body, decoded
// by the record-text rule (Utf8ToCString); else the plain body escaped in a
// block that keeps its line breaks and wraps long lines; else nothing. A
// body longer than kPageTextMax units as written shows its start (never
// cutting a surrogate pair or an escape in two) and nothing after it. Once a
// write returns false nothing more is written. May throw std::bad_alloc.
PageWritten WritePreviewPage(const MessageRecord& record, const std::function<bool(std::u16string_view)>& write);

} // namespace reader

// Dates and texts of item files: the date parser and the display decoder.
#pragma once

#include "platform/FileTime.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// An OLM date-time text ("2018-06-21T03:26:46") as a FILETIME holding the
// wall-clock time written in the file, taken as UTC. Only the first capital
// "T" separates date and time. Accepted, independent of the locale:
// "YYYY-MM-DD" (midnight) or "YYYY-MM-DD HH:MM[:SS[.fraction]]" after that
// "T" became a blank, with "-" or "/" between the date's parts and an
// optional trailing "Z"; years 1601 to 9999, months and days range-checked
// (leap years included). The fraction is dropped. nullopt when the text is
// no such date: the caller leaves its date null.
std::optional<platform::FILETIME> ParseOlmDateTime(std::u16string_view text);

// A record text for display: decoded as UTF-8 when it holds a well-formed
// multi-byte UTF-8 sequence (platform::HoldsMultiByteUtf8), otherwise through
// the ANSI code page (platform/Text.h). Reads up to the first zero byte; null
// gives "". Never throws: a failure gives "".
std::u16string Utf8ToCString(const char* text);

// Utf8ToCString cut for one line of the screen (platform::CutToLine),
// decoding only the part that shows.
std::u16string Utf8ToCStringLine(const char* text);

// Utf8ToCString for the multi-line text box: its start, as much as
// platform::BoxKeepLength needs, decoding only that; fullLength gets the
// length of the whole decoded text (0 for null or on a failure).
std::u16string Utf8ToCStringBox(const char* text, std::size_t& fullLength);

// Utf8ToCString handed over in pieces of at most about pieceBytes bytes'
// worth, in order, for texts too large to hold decoded whole; the pieces
// joined are Utf8ToCString(text) (each piece holds whole characters).
// May throw std::bad_alloc.
void Utf8ToCStringPieces(const char* text, std::size_t pieceBytes,
                         const std::function<void(std::u16string_view)>& take);

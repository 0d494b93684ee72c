// Dates and texts of item files: the date parser and the display decoder.
#pragma once

#include "platform/FileTime.h"

#include <optional>
#include <string>
#include <string_view>

// An OLM date-time text ("2018-06-21T03:26:46") as a FILETIME holding the
// wall-clock time written in the file, taken as UTC; nullopt when the text
// is no date.
std::optional<platform::FILETIME> ParseOlmDateTime(std::u16string_view text);

// A record text for display: UTF-8 when it holds a well-formed multi-byte
// UTF-8 sequence, otherwise through the ANSI code page. Null gives "".
std::u16string Utf8ToCString(const char* text);

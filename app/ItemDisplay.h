// How the listing and the preview show an item file: its texts and its
// dates.
#pragma once

#include "controls/GridRow.h"
#include "platform/FileTime.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>

namespace app {

// A record text for display, by the one rule of Utf8ToCString (UTF-8 when
// the text holds a well-formed multi-byte sequence, else the ANSI code
// page); a null text gives "".
QString DisplayText(const std::optional<std::string>& text);
// DisplayText cut for one line (ui::ToLine), decoding only what shows.
QString DisplayLine(const std::optional<std::string>& text);
// The present ones of parts, each by DisplayText and followed by one blank,
// as one line shows them (ui::ToLine), each part decoded only as far as
// the line can still show.
QString DisplayLineOfParts(std::initializer_list<const std::optional<std::string>*> parts);

// DisplayText for the multi-line text box, decoding only the start that can
// show (platform::kBoxTextMax), with the length of the whole: the two
// arguments of CCorvaneStaticViewer::SetNotesText.
struct BoxText {
    QString start;
    qsizetype fullLength = 0;
};
BoxText DisplayBox(const std::optional<std::string>& text);

// The text shown for a note or a description: chosen as it stands; when it
// is HTML (reader::LooksLikeHtml), the record's plain twin when that holds
// more than blanks and is no HTML itself, else the HTML's visible text, made
// into visibleText. Null stays null. Returns one of the three, never a copy:
// a note may hold a hundred megabytes.
const std::optional<std::string>& ReadableText(const std::optional<std::string>& chosen,
                                               const std::optional<std::string>& plainTwin,
                                               std::optional<std::string>& visibleText);

inline constexpr char kInvalidDateTime[] = "Invalid DateTime";

// A date taken as UTC, as local wall-clock time by the time-zone rules in
// force at that date; nullopt when it cannot be converted or the local year
// lies past 9999.
std::optional<platform::CivilTime> LocalTimeOf(platform::FILETIME utc);

// The grid's "Date/Time" cell: the local date-time, "Invalid DateTime" when
// it cannot be converted, empty for a null date.
controls::GridValue GridDateValue(const std::optional<platform::FILETIME>& date);

// The property lists' forms of a present date, or "Invalid DateTime":
// "%Y,%m,%d" (day form) and "%Y%m%dT%H%M%S" (stamp form), both local.
QString DayFormat(platform::FILETIME date);
QString StampFormat(platform::FILETIME date);

} // namespace app

// How the listing and the preview show an item file: its texts and its
// dates.
#include "app/ItemDisplay.h"

#include "platform/Text.h"
#include "platform/qt/QtText.h"
#include "reader/HtmlText.h"
#include "reader/OlmText.h"

#include <algorithm>

namespace app {
namespace {

// The start of a record text decoded by the one rule (Utf8ToCString): its
// first `units` units, or all of it when shorter; only that start is decoded.
std::u16string DecodedStart(const std::string& text, std::size_t units)
{
    const std::string_view bytes(text.c_str());  // up to the first zero, as Utf8ToCString reads
    std::u16string start;
    if (platform::HoldsMultiByteUtf8(bytes)) {
        // A unit takes at most three bytes (a pair takes four for two).
        start = platform::Utf8ToUtf16(bytes.substr(0, platform::Utf8PieceEnd(bytes, 0, 3 * units + 6)));
    } else {
        start = platform::AnsiToWide(bytes.substr(0, std::min(bytes.size(), units)));
    }
    if (start.size() > units) start.resize(units);
    return start;
}

QString LocalDateText(platform::FILETIME date, const char* format)
{
    const std::optional<platform::CivilTime> local = LocalTimeOf(date);
    if (!local) return QString::fromLatin1(kInvalidDateTime);
    return QString::fromStdString(platform::FormatCivil(*local, format));
}

} // namespace

QString DisplayText(const std::optional<std::string>& text)
{
    if (!text) return {};
    return ui::ToQString(Utf8ToCString(text->c_str()));
}

QString DisplayLine(const std::optional<std::string>& text)
{
    if (!text) return {};
    return ui::ToQString(Utf8ToCStringLine(text->c_str()));
}

QString DisplayLineOfParts(std::initializer_list<const std::optional<std::string>*> parts)
{
    // Two units past the line's bound tell where it is cut, a pair included.
    constexpr std::size_t kEnough = platform::kLineTextMax + 2;
    std::u16string line;
    for (const std::optional<std::string>* part : parts) {
        if (!*part) continue;
        if (line.size() < kEnough) line += DecodedStart(**part, kEnough - line.size());
        line += u' ';
    }
    return ui::ToQString(platform::CutToLine(line));
}

BoxText DisplayBox(const std::optional<std::string>& text)
{
    if (!text) return {};
    std::size_t fullLength = 0;
    const std::u16string start = Utf8ToCStringBox(text->c_str(), fullLength);
    return {ui::ToQString(start), static_cast<qsizetype>(fullLength)};
}

const std::optional<std::string>& ReadableText(const std::optional<std::string>& chosen,
                                               const std::optional<std::string>& plainTwin,
                                               std::optional<std::string>& visibleText)
{
    if (!chosen || !reader::LooksLikeHtml(*chosen)) return chosen;
    if (plainTwin && plainTwin->find_first_not_of(" \t\r\n\f") != std::string::npos &&
        !reader::LooksLikeHtml(*plainTwin))
        return plainTwin;
    visibleText = reader::HtmlToText(*chosen);
    return visibleText;
}

std::optional<platform::CivilTime> LocalTimeOf(platform::FILETIME utc)
{
    std::optional<platform::CivilTime> local = platform::UtcToLocal(utc);
    if (local && local->year > 9999) return std::nullopt;
    return local;
}

controls::GridValue GridDateValue(const std::optional<platform::FILETIME>& date)
{
    if (!date) return {};
    if (std::optional<platform::CivilTime> local = LocalTimeOf(*date)) return *local;
    return QString::fromLatin1(kInvalidDateTime);
}

QString DayFormat(platform::FILETIME date)
{
    return LocalDateText(date, "%Y,%m,%d");
}

QString StampFormat(platform::FILETIME date)
{
    return LocalDateText(date, "%Y%m%dT%H%M%S");
}

} // namespace app

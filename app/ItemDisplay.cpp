// How the listing and the preview show an item file: its kind by name, its
// texts and its dates.
#include "app/ItemDisplay.h"

#include "reader/HtmlText.h"
#include "platform/qt/QtText.h"
#include "reader/OlmText.h"

namespace app {
namespace {

bool FoundPastStart(std::u16string_view name, std::u16string_view what)
{
    const auto at = name.find(what);
    return at != std::u16string_view::npos && at > 0;
}

bool Found(std::u16string_view name, std::u16string_view what)
{
    return name.find(what) != std::u16string_view::npos;
}

QString LocalDateText(platform::FILETIME date, const char* format)
{
    const std::optional<platform::CivilTime> local = LocalTimeOf(date);
    if (!local) return QString::fromLatin1(kInvalidDateTime);
    return QString::fromStdString(platform::FormatCivil(*local, format));
}

} // namespace

ItemFileKind ListingKind(std::u16string_view name)
{
    if (FoundPastStart(name, u"Contacts.xml")) return ItemFileKind::Contacts;
    if (FoundPastStart(name, u"Groups.xml")) return ItemFileKind::Groups;
    if (Found(name, u"Notes.xml")) return ItemFileKind::Notes;
    if (FoundPastStart(name, u"Calendar.xml")) return ItemFileKind::Calendar;
    return ItemFileKind::Mail;
}

ItemFileKind PreviewKind(std::u16string_view name)
{
    if (FoundPastStart(name, u"Contacts.xml")) return ItemFileKind::Contacts;
    if (FoundPastStart(name, u"Calendar.xml")) return ItemFileKind::Calendar;
    if (FoundPastStart(name, u"Groups.xml")) return ItemFileKind::Groups;
    if (Found(name, u"Notes.xml")) return ItemFileKind::Notes;
    return ItemFileKind::Mail;
}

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

// Wide strings of the Qt-free layers to QString and back (both UTF-16).
#pragma once

#include "platform/Text.h"

#include <QString>

#include <string>
#include <string_view>

namespace ui {

// The units of text as they stand, without a copy; valid while text lives unchanged.
inline std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// platform::CutToLine for a QString: the text as one line of the screen
// shows it, whole when it fits.
inline QString ToLine(const QString& text)
{
    const std::u16string_view units = View(text);
    const std::size_t keep = platform::LineKeepLength(units);
    if (keep == units.size()) return text;
    return text.left(static_cast<qsizetype>(keep)) + QChar(platform::kLineEllipsis);
}

inline std::u16string FromQString(const QString& text)
{
    return std::u16string(View(text));
}

} // namespace ui

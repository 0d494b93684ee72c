// FILETIME values and civil (broken-down) time.
#include "platform/FileTime.h"

#include <array>
#include <clocale>
#include <ctime>
#include <locale>
#include <sstream>
#include <iomanip>

namespace platform {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so the leap day ends the year and January and February belong to
    // the year before. For 2000-03-01: y 2000, era 5, yoe 0, doy 0, and the result is 5 * 146097 -
    // 719468 = 11017 days after 1970-01-01.
    y -= m <= 2;
    // Rounds the division down for negative years, so yoe stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives the day of the March-based year: the month shift maps March to 0 and February to 11,
    // and (153 * month + 2) / 5 gives the days before that month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era holds 146097 days; subtracting 719468 moves the count from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days from doe before dividing by 365, which gives the year of the era,
    // 0..399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get their calendar year back.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kSecondsPerDay = 86400;

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

std::optional<FILETIME> CivilToFileTime(const CivilTime& t)
{
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59 || t.millisecond < 0 || t.millisecond > 999)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month),
                                            static_cast<unsigned>(t.day));
    // For 1970-01-01 00:00:00: days 0, seconds 11644473600, ticks 116444736000000000.
    const std::int64_t seconds = days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second +
                                 kUnixEpochSeconds;
    return static_cast<FILETIME>(seconds) * kTicksPerSecond +
           static_cast<FILETIME>(t.millisecond) * 10'000;
}

CivilTime FileTimeToCivil(FILETIME ft)
{
    const std::uint64_t totalSeconds = ft / kTicksPerSecond;
    // kUnixEpochSeconds is exactly 134774 days, so days is a whole count and secOfDay is never
    // negative, even before 1970.
    const std::int64_t days = static_cast<std::int64_t>(totalSeconds / kSecondsPerDay) -
                              kUnixEpochSeconds / kSecondsPerDay;
    const auto secOfDay = static_cast<int>(totalSeconds % kSecondsPerDay);
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = secOfDay / 3600;
    t.minute = secOfDay / 60 % 60;
    t.second = secOfDay % 60;
    // Drops ticks below a millisecond. Below it, days % 7 keeps the sign of days, and adding 11
    // keeps the result within 0..6: days -1 gives (-1 + 11) % 7 = 3, Wednesday.
    t.millisecond = static_cast<int>(ft % kTicksPerSecond / 10'000);
    // 1970-01-01 was a Thursday.
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);
    return t;
}

std::int64_t FileTimeToUnixSeconds(FILETIME ft)
{
    // Divides the unsigned ticks first, dropping the fraction, then shifts the epoch; times before
    // 1970 come out negative.
    return static_cast<std::int64_t>(ft / kTicksPerSecond) - kUnixEpochSeconds;
}

std::optional<FILETIME> UnixSecondsToFileTime(std::int64_t seconds)
{
    // Times before 1601 have no FILETIME.
    if (seconds < -kUnixEpochSeconds) return std::nullopt;
    const auto since1601 = static_cast<std::uint64_t>(seconds + kUnixEpochSeconds);
    // Rejects seconds whose tick count would wrap a 64-bit integer.
    if (since1601 > UINT64_MAX / kTicksPerSecond) return std::nullopt;
    return since1601 * kTicksPerSecond;
}

namespace {

// tm counts years from 1900 and months from 0; millisecond stays 0.
CivilTime FromTm(const std::tm& tm)
{
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

} // namespace

std::optional<CivilTime> UtcToLocal(FILETIME utc)
{
    const std::time_t seconds = static_cast<std::time_t>(FileTimeToUnixSeconds(utc));
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared one, so calls from several threads do
    // not clash.
    if (localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
    CivilTime t = FromTm(tm);
    // tm has no milliseconds, so they come from the FILETIME remainder.
    t.millisecond = static_cast<int>(utc % kTicksPerSecond / 10'000);
    return t;
}

CivilTime NowLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FromTm(tm);
}

std::string FormatCivil(const CivilTime& t, const char* format)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_wday = t.dayOfWeek;
    std::ostringstream out;
    // With the classic locale, month, day and AM/PM names are the C ones whatever the global
    // locale is.
    out.imbue(std::locale::classic());
    out << std::put_time(&tm, format);
    return out.str();
}

} // namespace platform

// FILETIME values and civil (broken-down) time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// 100-ns ticks since 1601-01-01 00:00:00, the Windows FILETIME.
using FILETIME = std::uint64_t;

// A broken-down time, SYSTEMTIME-like: month 1-12, dayOfWeek 0 = Sunday.
struct CivilTime {
    int year = 1601;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 1;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds between 1601-01-01 and the Unix epoch.
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Fields out of range (months, month lengths, leap years, years 1601-30827)
// give nullopt; dayOfWeek is ignored.
std::optional<FILETIME> CivilToFileTime(const CivilTime& t);
CivilTime FileTimeToCivil(FILETIME ft);

std::int64_t FileTimeToUnixSeconds(FILETIME ft);
std::optional<FILETIME> UnixSecondsToFileTime(std::int64_t seconds);

// A FILETIME taken as UTC, as local wall-clock time by the time-zone rules in
// force at that instant; nullopt when the system cannot convert it.
std::optional<CivilTime> UtcToLocal(FILETIME utc);

// The current time as local wall-clock fields, milliseconds 0.
CivilTime NowLocal();

// strftime in the C locale ("%b-%d-%Y(%I-%M-%S-%p)" gives "Jun-21-2018(03-26-46-AM)").
std::string FormatCivil(const CivilTime& t, const char* format);

} // namespace platform

// FILETIME values, civil time and formatting.
#include "platform/FileTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace platform;

namespace {

TEST(FileTime, KnownInstants)
{
    // FILETIME counts from 1601-01-01, so that instant maps to 0.
    EXPECT_EQ(CivilToFileTime({1601, 1, 1, 0, 0, 0, 0, 0}), FILETIME{0});
    // 1970-01-01 is 11644473600 s after 1601-01-01.
    EXPECT_EQ(CivilToFileTime({1970, 1, 1, 0, 0, 0, 0, 0}), FILETIME{116444736000000000ULL});
    // The date is checked in both directions: civil to FILETIME and back, and on to Unix seconds.
    const CivilTime t{2018, 6, 21, 3, 26, 46, 0, 4};
    const auto ft = CivilToFileTime(t);
    ASSERT_TRUE(ft);
    EXPECT_EQ(FileTimeToCivil(*ft), t);
    EXPECT_EQ(FileTimeToUnixSeconds(*ft), 1529551606);
}

TEST(FileTime, RejectsOutOfRangeFields)
{
    // Dates before 1601 are refused. 2019 is no leap year, 1900 is divisible by 100 but not by 400
    // so it is none, 2000 is divisible by 400 so it is one, and April has only 30 days.
    EXPECT_FALSE(CivilToFileTime({1600, 12, 31, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CivilToFileTime({2019, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(CivilToFileTime({2020, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CivilToFileTime({1900, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(CivilToFileTime({2000, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CivilToFileTime({2020, 4, 31, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CivilToFileTime({2020, 13, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CivilToFileTime({2020, 1, 1, 24, 0, 0, 0, 0}));
}

TEST(FileTime, RoundTripsAcrossTheRange)
{
    // Multiplying by 3 and adding sweeps the range in growing steps up to half the largest signed
    // value.
    for (FILETIME ft = 0; ft < 0x7FFF'FFFF'FFFF'FFFFULL / 2; ft = ft * 3 + 987654321098ULL) {
        // The value is rounded down to a multiple of 10,000 ticks, so the round trip is only
        // checked on those.
        const FILETIME whole = ft - ft % 10'000;
        const auto back = CivilToFileTime(FileTimeToCivil(whole));
        ASSERT_TRUE(back) << ft;
        EXPECT_EQ(*back, whole);
    }
}

TEST(FileTime, LocalConversionUsesTheRulesOfThatDate)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const auto winter = UtcToLocal(*CivilToFileTime({2018, 1, 15, 12, 0, 0, 0, 0}));
    const auto summer = UtcToLocal(*CivilToFileTime({2018, 7, 15, 12, 0, 0, 0, 0}));
    const auto before1970 = UtcToLocal(*CivilToFileTime({1965, 3, 4, 12, 0, 0, 0, 0}));
    ASSERT_TRUE(winter && summer && before1970);
    // Berlin is UTC+1 in winter, giving 13:00, and UTC+2 in summer, giving 14:00; 1965 had no
    // summer time, so it gives 13:00.
    EXPECT_EQ(winter->hour, 13);
    EXPECT_EQ(summer->hour, 14);
    EXPECT_EQ(before1970->year, 1965);
    EXPECT_EQ(before1970->hour, 13);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(FileTime, FormatsInTheCLocale)
{
    const CivilTime t{2018, 6, 21, 15, 26, 46, 0, 4};
    // %b and %p use the C locale's English month names and AM/PM, whatever the environment's
    // locale is.
    EXPECT_EQ(FormatCivil(t, "%b-%d-%Y(%I-%M-%S-%p)"), "Jun-21-2018(03-26-46-PM)");
    EXPECT_EQ(FormatCivil(t, "%d/%m/%Y %H:%M:%S"), "21/06/2018 15:26:46");
    EXPECT_EQ(FormatCivil(t, "%Y%m%dT%H%M%S"), "20180621T152646");
}

} // namespace

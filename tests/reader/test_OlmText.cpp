// Item dates and the display decoder of record texts.
#include "reader/OlmText.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <vector>

using platform::CivilTime;

namespace {

// One date text and the time it must give. The name becomes the test's suffix.
struct DateCase {
    const char* name;
    std::u16string text;
    std::optional<CivilTime> expected;  // nullopt: no date
};

// Hour, minute and second default to zero, so a date-only case expects midnight.
CivilTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    CivilTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

class DateParse : public testing::TestWithParam<DateCase> {};

// Each case either gives exactly the written time or gives no date.
TEST_P(DateParse, GivesTheWrittenWallClockTimeOrNothing)
{
    const auto& c = GetParam();
    const auto ft = ParseOlmDateTime(c.text);
    if (!c.expected) {
        // The streamed *ft is evaluated only when the check fails, that is, only when a value
        // exists.
        EXPECT_FALSE(ft) << "parsed to " << *ft;
        return;
    }
    ASSERT_TRUE(ft);
    // Fractions and a trailing Z are dropped without any zone shift, as the expected times show.
    EXPECT_EQ(ft, platform::CivilToFileTime(*c.expected));
}

// The parser accepts dashes or slashes (but not a mix), a T or a blank before the time, optional
// seconds, an optional fraction and an optional Z, or a date alone. It rejects a lower-case t,
// impossible calendar dates, hour 24, minute 60, years outside 1601 to 9999, one-digit fields, and
// any text before or after.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateParse,
    testing::Values(
        DateCase{"export_form", u"2018-06-21T03:26:46", At(2018, 6, 21, 3, 26, 46)},
        DateCase{"slashes", u"2018/06/21T03:26:46", At(2018, 6, 21, 3, 26, 46)},
        DateCase{"no_seconds", u"2018-06-21T03:26", At(2018, 6, 21, 3, 26)},
        DateCase{"fraction_and_zone", u"2018-06-21T03:26:46.123Z", At(2018, 6, 21, 3, 26, 46)},
        DateCase{"zone_only", u"2018-06-21T23:59:59Z", At(2018, 6, 21, 23, 59, 59)},
        DateCase{"blank_instead_of_t", u"2018-06-21 03:26:46", At(2018, 6, 21, 3, 26, 46)},
        DateCase{"date_only_is_midnight", u"2018-06-21", At(2018, 6, 21)},
        DateCase{"leap_day", u"2020-02-29T12:00:00", At(2020, 2, 29, 12)},
        DateCase{"first_year", u"1601-01-01T00:00:00", At(1601, 1, 1)},
        DateCase{"last_year", u"9999-12-31T23:59:59", At(9999, 12, 31, 23, 59, 59)},
        DateCase{"empty", u"", std::nullopt},
        DateCase{"garbage", u"yesterday", std::nullopt},
        DateCase{"lower_case_t", u"2018-06-21t03:26:46", std::nullopt},
        DateCase{"second_t_stays", u"2018-06-21T03:26:46T", std::nullopt},
        DateCase{"mixed_separators", u"2018-06/21T03:26:46", std::nullopt},
        DateCase{"no_leap_day", u"2019-02-29T00:00:00", std::nullopt},
        DateCase{"century_no_leap", u"1900-02-29T00:00:00", std::nullopt},
        DateCase{"april_31", u"2018-04-31T00:00:00", std::nullopt},
        DateCase{"month_13", u"2018-13-01T00:00:00", std::nullopt},
        DateCase{"hour_24", u"2018-06-21T24:00:00", std::nullopt},
        DateCase{"minute_60", u"2018-06-21T03:60:00", std::nullopt},
        DateCase{"before_1601", u"1600-12-31T23:59:59", std::nullopt},
        DateCase{"after_9999", u"10000-01-01T00:00:00", std::nullopt},
        DateCase{"one_digit_month", u"2018-6-21T03:26:46", std::nullopt},
        DateCase{"t_without_time", u"2018-06-21T", std::nullopt},
        DateCase{"empty_fraction", u"2018-06-21T03:26:46.", std::nullopt},
        DateCase{"trailing_text", u"2018-06-21T03:26:46 PM", std::nullopt},
        DateCase{"leading_blank", u" 2018-06-21T03:26:46", std::nullopt},
        DateCase{"fullwidth_digits", u"\uFF12018-06-21T03:26:46", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// Parsing must not depend on the C locale. If neither de_DE.UTF-8 nor C.UTF-8 can be set, the
// check runs under the current locale.
TEST(DateParse, IgnoresTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale's result may be overwritten by the next call, so it is copied before the locale is
    // switched.
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(ParseOlmDateTime(u"2018-06-21T03:26:46"),
              platform::CivilToFileTime(At(2018, 6, 21, 3, 26, 46)));
    // The saved locale is restored so later tests run unaffected.
    std::setlocale(LC_ALL, saved.c_str());
}

struct DecodeCase {
    const char* name;
    const char* bytes;
    std::u16string expected;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

// For texts this short, the full form and the line form must agree.
TEST_P(Decode, Utf8OnlyWithAMultiByteSequence)
{
    EXPECT_EQ(Utf8ToCString(GetParam().bytes), GetParam().expected);
    EXPECT_EQ(Utf8ToCStringLine(GetParam().bytes), GetParam().expected);
}

// A text is decoded as UTF-8 only if it holds a well-formed multi-byte sequence; otherwise the
// ANSI code page is used. In "mixed_is_utf8", C3 A9 makes the whole text UTF-8, so the stray E9
// becomes U+FFFD. A null pointer gives an empty result, and decoding stops at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(
        DecodeCase{"null", nullptr, u""},
        DecodeCase{"empty", "", u""},
        DecodeCase{"ascii", "Hello", u"Hello"},
        DecodeCase{"utf8_e_acute", "\xC3\xA9", u"\u00E9"},
        DecodeCase{"ansi_e_acute", "\xE9", u"\u00E9"},
        DecodeCase{"ansi_euro", "\x80 5", u"\u20AC 5"},
        DecodeCase{"mixed_is_utf8", "\xC3\xA9\xE9", u"\u00E9\uFFFD"},
        DecodeCase{"japanese", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        DecodeCase{"emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
        DecodeCase{"stops_at_nul", "ab\0\xC3\xA9", u"ab"}),
    [](const auto& p) { return std::string(p.param.name); });

// The line form decides between UTF-8 and the ANSI code page by the whole
// text, as the full form does, though it decodes only what shows.
TEST(DecodeLine, DecidesByTheWholeTextAndCutsWhatShows)
{
    // The late C3 A9 makes the whole text UTF-8, so the leading E9 turns into U+FFFD even though
    // the bytes that decide this lie past what shows. The line holds max units: one for the first
    // character, max - 2 letters, and the ellipsis.
    const std::size_t max = platform::kLineTextMax;
    const std::string lateUtf8 = "\xE9" + std::string(2 * max, 'a') + "\xC3\xA9";
    EXPECT_EQ(Utf8ToCStringLine(lateUtf8.c_str()), u"\uFFFD" + std::u16string(max - 2, u'a') + u"\u2026");
    const std::string ansi = "\xE9" + std::string(2 * max, 'a');
    EXPECT_EQ(Utf8ToCStringLine(ansi.c_str()), u"\u00E9" + std::u16string(max - 2, u'a') + u"\u2026");
    for (const std::string& text : {lateUtf8, ansi, std::string(max, 'b')})
        EXPECT_EQ(Utf8ToCStringLine(text.c_str()), platform::CutToLine(Utf8ToCString(text.c_str())));
}

// The text box's form decodes only the start that shows, decides as the
// full form does, and gives the whole text's length.
TEST(DecodeBox, ShowsWhatTheWholeTextShowsAndGivesItsLength)
{
    const std::size_t max = platform::kBoxTextMax;
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::vector<std::string> texts = {
        "",
        "short \xC3\xA9",
        "\xE9" + std::string(max, 'a'),                         // ANSI above the bound
        "\xE9" + std::string(max + 10, 'a') + "\xC3\xA9",       // UTF-8 known only at the end
        std::string(max - 1, 'a') + emoji + "\xC3\xA4",         // a pair across the bound
        std::string(max - 2, 'a') + emoji,                     // a pair ending at the bound
        std::string(3 * max, 'x') + "\xC3\xA4",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const std::u16string whole = Utf8ToCString(text.c_str());
        // Starting from 99 shows that the call overwrites the length.
        std::size_t fullLength = 99;
        const std::u16string start = Utf8ToCStringBox(text.c_str(), fullLength);
        EXPECT_EQ(fullLength, whole.size());
        const std::size_t keep = platform::BoxKeepLength(whole);
        // The start must keep what the whole text would keep, even when a surrogate pair falls
        // across the bound.
        EXPECT_EQ(platform::BoxKeepLength(start), keep);
        EXPECT_EQ(start.substr(0, keep), whole.substr(0, keep));
        // Only a little more than the bound is decoded, however long the text.
        EXPECT_LE(start.size(), max + 2);
    }
    std::size_t nullLength = 99;
    // A null text gives an empty start and a length of zero.
    EXPECT_EQ(Utf8ToCStringBox(nullptr, nullLength), u"");
    EXPECT_EQ(nullLength, 0u);
}

TEST(OlmText, PiecesJoinedAreTheWholeDecoding)
{
    // Every cut position: sequences of one to four bytes, ill-formed ones
    // (a lead without its end, stray continuation bytes, a run of five),
    // and ANSI text with bytes above 0x7F.
    const std::string texts[] = {
        "plain ascii text",
        "a\xC3\xA9" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80" "d\xC3\xA9",
        "\xC3\xA9 \xE2\x82 x \x80\x80\x80\x80\x80 y \xF0\x9F\x98 \xC3",
        "\xE9t\xE9 \x80 5 \xFF",
    };
    for (const std::string& text : texts) {
        const std::u16string whole = Utf8ToCString(text.c_str());
        // Piece sizes from 1 to 9 bytes place a cut inside every sequence of up to four bytes.
        // Each piece handed over must be non-empty, and the pieces joined must equal the whole
        // decoding.
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            SCOPED_TRACE(testing::Message() << text << ", pieces of " << piece);
            std::u16string joined;
            std::size_t count = 0;
            Utf8ToCStringPieces(text.c_str(), piece, [&](std::u16string_view part) {
                EXPECT_FALSE(part.empty());
                joined += part;
                ++count;
            });
            EXPECT_EQ(joined, whole);
            // At least size / max(piece, 4) / 2 pieces are expected; for the 16-byte ASCII text
            // with piece 1, that is 16 / 4 / 2 = 2.
            EXPECT_GE(count, text.size() / std::max<std::size_t>(piece, 4) / 2);
        }
    }
}

} // namespace

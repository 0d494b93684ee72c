// UTF-8, UTF-16 and ANSI code page conversions.
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, OneReplacementPerIllFormedByte)
{
    const auto& c = GetParam();
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected);
    EXPECT_EQ(Utf8ToUtf16Length(c.bytes), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(
        Utf8Case{"empty", "", u""},
        Utf8Case{"ascii", "abc", u"abc"},
        Utf8Case{"two_byte", "\xC3\xA9", u"\u00E9"},
        Utf8Case{"three_byte", "\xE2\x82\xAC", u"\u20AC"},
        Utf8Case{"four_byte_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Utf8Case{"lone_latin1", "\xE9", u"\uFFFD"},
        Utf8Case{"mixed", "\xC3\xA9\xE9", u"\u00E9\uFFFD"},
        Utf8Case{"truncated_three", "\xE2\x82" "a", u"\uFFFD\uFFFDa"},
        Utf8Case{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"nul_kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Utf16, RoundTripsThroughUtf8)
{
    const std::u16string text = u"Gr\u00FC\u00DFe \u65E5\u672C \u05E9\u05DC\u05D5\u05DD \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Ansi, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), all);
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(wide[b], char16_t(b));
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
}

TEST(Ansi, UnmappedCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(WideToAnsi(u"a\u65E5\u20ACb"), "a?\x80" "b");
}

TEST(Ansi, Utf8BytesSurviveTheRoundTrip)
{
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC \xD7\xA9 \xED\x95\x9C";
    EXPECT_EQ(WideToAnsi(AnsiToWide(utf8)), utf8);
}

TEST(Latin1, EachByteIsItsOwnCharacter)
{
    EXPECT_EQ(Latin1ToWide("\xC3\xA9"), u"\u00C3\u00A9");
}

} // namespace

// UTF-8, UTF-16 and ANSI code page conversions.
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

// The expected strings show one U+FFFD per byte of an ill-formed sequence. For example, the
// truncated E2 82 before 'a' gives two, the encoded surrogate ED A0 80 gives three, and F4 90 80
// 80 gives four.
TEST_P(Utf8Decode, OneReplacementPerIllFormedByte)
{
    const auto& c = GetParam();
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected);
    // The length counts UTF-16 units, so a surrogate pair counts 2 and each replacement counts 1.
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
    // A lone high surrogate becomes EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Ansi, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWide(all);
    // Each byte gives exactly one unit, including 0x00, which is kept inside the string.
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), all);
    // These five bytes come back as the code unit of the same value, which lets them round-trip.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(wide[b], char16_t(b));
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
}

TEST(Ansi, UnmappedCharactersBecomeQuestionMarks)
{
    // U+65E5 has no byte and becomes '?', while U+20AC maps back to 0x80.
    EXPECT_EQ(WideToAnsi(u"a\u65E5\u20ACb"), "a?\x80" "b");
}

TEST(Ansi, Utf8BytesSurviveTheRoundTrip)
{
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC \xD7\xA9 \xED\x95\x9C";
    // Each UTF-8 byte is read as its own character, and every one of them maps back to the same
    // byte.
    EXPECT_EQ(WideToAnsi(AnsiToWide(utf8)), utf8);
}

TEST(Latin1, EachByteIsItsOwnCharacter)
{
    EXPECT_EQ(Latin1ToWide("\xC3\xA9"), u"\u00C3\u00A9");
}

TEST(Utf8, MultiByteSequenceIsFoundAnywhere)
{
    EXPECT_FALSE(HoldsMultiByteUtf8(""));
    // A lone E9, a stray 80 and a trailing C3 do not count as a multi-byte sequence.
    EXPECT_FALSE(HoldsMultiByteUtf8("plain \xE9 \x80 \xC3"));  // ill-formed bytes only
    EXPECT_TRUE(HoldsMultiByteUtf8(std::string(100000, 'a') + "\xC3\xA9"));
    // A well-formed sequence after an ill-formed byte is still found.
    EXPECT_TRUE(HoldsMultiByteUtf8("\xE9\xF0\x9F\x98\x80"));
}

// A text of n units: 'a' up to position pairAt, where a surrogate pair
// (U+1F600) starts, then 'a' again; pairAt past the end puts no pair in.
std::u16string Units(std::size_t n, std::size_t pairAt = std::u16string::npos)
{
    std::u16string text(n, u'a');
    // The pair is written only when both halves fit, so npos or a start at the last unit leaves
    // plain 'a' text.
    if (pairAt < n && pairAt + 1 < n) {
        text[pairAt] = 0xD83D;
        text[pairAt + 1] = 0xDE00;
    }
    return text;
}

struct LineCase {
    const char* name;
    std::u16string text;
    std::size_t keep;  // units kept before the ellipsis; the whole length: no cut
};

class Line : public testing::TestWithParam<LineCase> {};

TEST_P(Line, CutsLongTextsWithAnEllipsisAndKeepsPairsWhole)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(LineKeepLength(c.text), c.keep);
    const std::u16string line = CutToLine(c.text);
    // A keep equal to the whole length means the text fits and comes back unchanged.
    if (c.keep == c.text.size()) {
        EXPECT_EQ(line, c.text);
    } else {
        EXPECT_EQ(line, c.text.substr(0, c.keep) + kLineEllipsis);
        // Keeping kMax - 1 units still leaves room for the ellipsis within kLineTextMax.
        EXPECT_LE(line.size(), kLineTextMax);
    }
}

constexpr std::size_t kMax = kLineTextMax;

// A cut keeps kMax - 1 units unless a pair would straddle it. For example, a pair at kMax - 2 and
// kMax - 1 pulls the cut back to kMax - 2. A pair ending at kMax - 2 or starting at kMax - 1
// leaves the cut at kMax - 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    testing::Values(LineCase{"empty", u"", 0},
                    LineCase{"short", u"Lunch plans", 11},
                    LineCase{"exactly_the_bound", Units(kMax), kMax},
                    LineCase{"pair_ending_the_bound", Units(kMax, kMax - 2), kMax},
                    LineCase{"one_over", Units(kMax + 1), kMax - 1},
                    LineCase{"megabytes", Units(3 << 20), kMax - 1},
                    LineCase{"pair_across_the_cut", Units(kMax + 1, kMax - 2), kMax - 2},
                    LineCase{"pair_before_the_cut", Units(kMax + 1, kMax - 3), kMax - 1},
                    LineCase{"pair_after_the_cut", Units(kMax + 1, kMax - 1), kMax - 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Decoding only the prefix that shows gives the line that decoding the whole
// text gives, whatever stands at the cut.
TEST(Line, PrefixDecodingMatchesTheWholeText)
{
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::vector<std::string> texts = {
        "",
        "short \xC3\xA9",
        std::string(kMax, 'a'),
        std::string(kMax + 1, 'a'),
        std::string(kMax - 2, 'a') + emoji,          // the pair ends the bound: no cut
        std::string(kMax - 1, 'a') + emoji,          // the pair crosses the bound
        std::string(kMax - 3, 'a') + emoji + "bb",  // the pair runs up to the cut
        std::string(kMax - 2, 'a') + emoji + "b",
        std::string(kMax - 1, 'a') + "\xE9\xC3\xA9",  // ill-formed byte at the bound
        std::string(5 << 20, 'x') + "\xC3\xA9",
    };
    for (const std::string& bytes : texts) {
        // The size is traced instead of the bytes, which can run to megabytes.
        SCOPED_TRACE(bytes.size());
        // Decoding only the prefix must give the same line as decoding everything and then
        // cutting, for both UTF-8 and ANSI.
        EXPECT_EQ(Utf8ToUtf16Line(bytes), CutToLine(Utf8ToUtf16(bytes)));
        EXPECT_EQ(AnsiToWideLine(bytes), CutToLine(AnsiToWide(bytes)));
    }
}

} // namespace

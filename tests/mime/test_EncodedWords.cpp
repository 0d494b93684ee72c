// RFC 2047 encoded words: B and Q encoding, decoding of mixed text, charsets.
#include "CoderTesting.h"

#include "mime/CEncodedWordCoder.h"

#include <gtest/gtest.h>

using namespace mimetest;

namespace {

// One encoding case. The letter and charset go to SetEncoding, and expected is the whole output in
// a buffer of ResultLength bytes. The cases show that 'b' encodes as B and that any letter other
// than B or b encodes as Q.
struct WordCase {
    const char* name;
    char letter;
    std::string charset;
    std::string input;
    std::string expected;
};

class EncodeWords : public testing::TestWithParam<WordCase> {};

TEST_P(EncodeWords, Encodes)
{
    CEncodedWordCoder words;
    words.SetEncoding(GetParam().letter, GetParam().charset);
    EXPECT_EQ(Encode(words, GetParam().input), GetParam().expected);
}

// 45 bytes of 0xE9 make 60 Base64 characters, so the word is 10 + 60 + 2 = 72 characters long. A
// 46th byte needs four more characters, giving 76, which is past the 75 that the round-trip test
// below allows a word.
const std::string k45(45, '\xE9');
const std::string k45Base64 = [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "6enp"; // three 0xE9 bytes each
    return s;
}();
// With a 63-byte charset, a 75-character Q word has room for five text characters (2 + 63 + 3 + 5
// + 2), so abcdef splits after e. A 64-byte charset counts as none and the input is copied.
const std::string k64Charset(64, 'c');
const std::string k63Charset(63, 'c');

// Q writes a blank as =20 and escapes _, ? and = as well as bytes past ASCII. A word's text stops
// at 63 characters (10 + 63 + 2 = 75). An escape that would cross that limit, as 61 + 3 = 64 does,
// moves whole to the next word, and words are joined by one blank.
INSTANTIATE_TEST_SUITE_P(
    Rfc2047, EncodeWords,
    testing::Values(
        WordCase{"b_45_bytes_one_word", 'B', "UTF-8", k45, "=?UTF-8?B?" + k45Base64 + "?="},
        WordCase{"b_46_bytes_two_words", 'b', "UTF-8", k45 + "A", "=?UTF-8?B?" + k45Base64 + "?= =?UTF-8?B?QQ==?="},
        WordCase{"q_escapes", 'Q', "UTF-8", "a b_c?d=\xC3\xA9", "=?UTF-8?Q?a=20b=5Fc=3Fd=3D=C3=A9?="},
        WordCase{"q_any_other_letter", 'x', "ISO-8859-1", "Andr\xE9", "=?ISO-8859-1?Q?Andr=E9?="},
        WordCase{"q_splits_at_63", 'Q', "UTF-8", std::string(100, 'a'),
                 "=?UTF-8?Q?" + std::string(63, 'a') + "?= =?UTF-8?Q?" + std::string(37, 'a') + "?="},
        WordCase{"q_escape_not_split", 'Q', "UTF-8", std::string(61, 'a') + "\xE9",
                 "=?UTF-8?Q?" + std::string(61, 'a') + "?= =?UTF-8?Q?=E9?="},
        WordCase{"no_charset_copies", 'B', "", "abc\xE9", "abc\xE9"},
        WordCase{"empty_input", 'B', "UTF-8", "", ""},
        WordCase{"charset_of_64_is_none", 'B', k64Charset, "abc\xE9", "abc\xE9"},
        WordCase{"charset_of_63_still_works", 'Q', k63Charset, "abcdef",
                 "=?" + k63Charset + "?Q?abcde?= =?" + k63Charset + "?Q?f?="}),
    CaseName());

TEST(EncodeWords, TooLittleRoomGivesWholeWords)
{
    CEncodedWordCoder words;
    words.SetEncoding('Q', "UTF-8");
    // =?UTF-8?Q?ab?= is exactly 14 bytes. Twelve bytes leave no room for text beside the 10-byte
    // prefix and the 2-byte end, so that result is empty, and a + =E9 would need 17.
    EXPECT_EQ(Coded(words, "abc", true, 14), "=?UTF-8?Q?ab?=");
    EXPECT_EQ(Coded(words, "a\xE9", true, 15), "=?UTF-8?Q?a?=");
    EXPECT_EQ(Coded(words, "abc", true, 12), "");
    const std::string two = std::string(63, 'a') + "b";
    // Encoded whole, two is a 75-byte word, a blank and the 13-byte =?UTF-8?Q?b?=, 89 bytes in
    // all. One byte less drops the second word together with its blank.
    EXPECT_EQ(Coded(words, two, true, 89), Encode(words, two));
    EXPECT_EQ(Coded(words, two, true, 88), "=?UTF-8?Q?" + std::string(63, 'a') + "?=");

    words.SetEncoding('B', "UTF-8");
    // The word for foo is 16 bytes, while all of foobar needs 20. So 18 bytes give only foo, and
    // 15 give nothing.
    EXPECT_EQ(Coded(words, "foobar", true, 18), "=?UTF-8?B?Zm9v?=");
    EXPECT_EQ(Coded(words, "foobar", true, 15), "");
    // The 72-byte word, a blank and the 16-byte word for A make 89 bytes, so 85 keeps only the
    // first word.
    EXPECT_EQ(Coded(words, k45 + "A", true, 85), Encode(words, k45));
    EXPECT_EQ(Coded(words, k45 + "A", true, 89), Encode(words, k45 + "A"));
}

// ---- decoding -------------------------------------------------------------------

struct DecodeCase {
    // The charset that GetCharset reports after decoding. It is empty when no word was decoded,
    // and a 64-byte charset is never taken.
    const char* name;
    std::string input;
    std::string expected;
    std::string charset;
};

class DecodeWords : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeWords, Decodes)
{
    CEncodedWordCoder words;
    // The stale charset must not survive decoding: a case with no decoded word expects an empty
    // charset.
    words.SetEncoding('B', "stale");
    EXPECT_EQ(Decode(words, GetParam().input), GetParam().expected);
    EXPECT_EQ(words.GetCharset(), GetParam().charset);
}

// Blanks and a fold between two words are dropped, while blanks between a word and other text
// stay, even before an =? that starts no word. A word with an unknown letter is copied as text,
// and a word cut off by the input's end is decoded up to it. Base64 stops at its first bad
// character after giving what it has, so YW yields a.
INSTANTIATE_TEST_SUITE_P(
    Rfc2047, DecodeWords,
    testing::Values(
        // RFC 2047 section 8.
        DecodeCase{"single", "(=?ISO-8859-1?Q?a?=)", "(a)", "ISO-8859-1"},
        DecodeCase{"word_then_text", "(=?ISO-8859-1?Q?a?= b)", "(a b)", "ISO-8859-1"},
        DecodeCase{"adjacent", "(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)", "ISO-8859-1"},
        DecodeCase{"adjacent_two_blanks", "(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", "(ab)", "ISO-8859-1"},
        DecodeCase{"adjacent_folded", "(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", "(ab)", "ISO-8859-1"},
        DecodeCase{"underscore_is_blank", "(=?ISO-8859-1?Q?a_b?=)", "(a b)", "ISO-8859-1"},
        DecodeCase{"other_charset_decoded", "(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)", "ISO-8859-1"},
        DecodeCase{"display_name", "From: =?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>",
                   "From: Keith Moore <moore@cs.utk.edu>", "US-ASCII"},
        DecodeCase{"latin1", "=?ISO-8859-1?Q?Andr=E9?= Pirard", "Andr\xE9 Pirard", "ISO-8859-1"},
        DecodeCase{"b_words", "=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n    "
                              "=?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=",
                   "If you can read this you understand the example.", "ISO-8859-1"},
        // Our own cases.
        DecodeCase{"plain_text", "  just text  ", "  just text  ", ""},
        DecodeCase{"leading_blanks_kept", "  =?a?q?x?=", "  x", "a"},
        DecodeCase{"lower_case_letters", "=?utf-8?b?YWJj?==?utf-8?q?=3D?=", "abc=", "utf-8"},
        DecodeCase{"escaped_underscore", "=?utf-8?q?a_b=5F?=", "a b_", "utf-8"},
        DecodeCase{"unknown_letter_copied", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?=", ""},
        DecodeCase{"unknown_letter_then_word", "=?UTF-8?X?abc?= =?UTF-8?Q?d?=", "=?UTF-8?X?abc?= d", "UTF-8"},
        DecodeCase{"unterminated_word", "=?utf-8?q?abc", "abc", "utf-8"},
        DecodeCase{"no_text_after_letter", "=?utf-8?q?", "=?utf-8?q?", ""},
        DecodeCase{"empty_text", "=?utf-8?q?" "?=x", "x", "utf-8"},
        DecodeCase{"no_letter", "=?utf-8?", "=?utf-8?", ""},
        DecodeCase{"two_letters", "=?utf-8?qq?a?=", "=?utf-8?qq?a?=", ""},
        DecodeCase{"bad_base64_stops", "=?a?b?YW Jj?=", "a", "a"},
        DecodeCase{"blank_before_plain_equals_question", "=?a?q?x?= =?", "x=?", "a"},
        DecodeCase{"zero_byte_is_an_ordinary_byte", std::string("=?u\0t?q?a?=", 11), "a", std::string("u\0t", 3)},
        // A charset too long for any word is never adopted.
        DecodeCase{"long_charset_not_adopted", "=?" + k64Charset + "?q?a?= =?utf-8?q?b?=", "ab", "utf-8"},
        DecodeCase{"charset_of_63_adopted", "=?" + k63Charset + "?q?a?=", "a", k63Charset}),
    CaseName());

TEST(DecodeWords, SearchStopsAtTheInputsEnd)
{
    // The input is a prefix of a buffer that goes on with the rest of a word.
    const std::string buffer = "=?utf-8?q?abc?=";
    // Each prefix ends before any text follows the letter, so it is copied unchanged, even though
    // later bytes of the buffer would complete a word.
    for (std::size_t n : {2u, 7u, 8u, 9u, 10u}) {
        CEncodedWordCoder words;
        EXPECT_EQ(Decode(words, buffer.substr(0, n)), buffer.substr(0, n)) << n;
    }
    CEncodedWordCoder words;
    // Twelve bytes reach ab, which decodes as an unterminated word, and GetEncoding keeps the
    // letter in the case it was written.
    EXPECT_EQ(Decode(words, buffer.substr(0, 12)), "ab");
    EXPECT_EQ(words.GetEncoding(), 'q');
}

TEST(DecodeWords, StopsWhenFull)
{
    CEncodedWordCoder words;
    // Decoding stops once the buffer is full, here in the middle of a word's text.
    EXPECT_EQ(Coded(words, "=?a?b?Zm9vYmFy?= tail", false, 4), "foob");
    EXPECT_EQ(Coded(words, "xy =?a?q?abcd?=", false, 6), "xy abc");
}

// ---- round trips -----------------------------------------------------------------

TEST(WordsRoundTrip, DecodeUndoesEncode)
{
    std::mt19937 rng(2047);
    std::uniform_int_distribution<std::size_t> size(1, 300);
    std::uniform_int_distribution<std::size_t> charsetSize(1, 63);
    for (int round = 0; round < 400; ++round) {
        // Every third round draws only from a, blank, _, ?, = and 0xE9, which Q writes specially.
        // The other rounds use any byte.
        const std::string x = RandomText(rng, size(rng), round % 3 ? "" : "a _?=\xE9");
        const std::string charset(charsetSize(rng), 'u');
        CEncodedWordCoder words;
        words.SetEncoding(round % 2 ? 'B' : 'Q', charset);
        const std::string encoded = Encode(words, x);
        // A buffer 1000 bytes larger must give the same text, so ResultLength was enough.
        ASSERT_EQ(Coded(words, x, true, words.ResultLength() + 1000), encoded);
        std::size_t start = 0;
        // blank is clamped to the end so that the last word is checked too, after which start
        // passes the end and the loop stops.
        for (std::size_t blank; start <= encoded.size(); start = blank + 1) {
            blank = std::min(encoded.find(' ', start), encoded.size());
            const std::string_view word(encoded.data() + start, blank - start);
            ASSERT_LE(word.size(), 75u);
            // charset.size() + 5 covers =?, the charset and ?B? or ?Q?.
            ASSERT_EQ(word.substr(0, charset.size() + 5), "=?" + charset + (round % 2 ? "?B?" : "?Q?"));
            ASSERT_EQ(word.substr(word.size() - 2), "?=");
        }
        // A fresh decoder must take the charset from the encoded words alone.
        CEncodedWordCoder decoder;
        ASSERT_EQ(Decode(decoder, encoded), x);
        ASSERT_EQ(decoder.GetCharset(), charset);
    }
}

} // namespace

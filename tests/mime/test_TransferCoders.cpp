// Quoted-printable and base64 coders, the character classes and the length rules.
#include "CoderTesting.h"

#include "mime/CBase64Coder.h"
#include "mime/CEncodedWordCoder.h"
#include "mime/CQuotedPrintableCoder.h"
#include "mime/MimeChars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sys/mman.h>

using namespace mimetest;

namespace {

// The name labels each instance through CaseName(); input and expected are read by both the encode
// and the decode suites.
struct CodingCase {
    const char* name;
    std::string input;
    std::string expected;
};

// One hundred letters with no blank give the encoder no soft break point, so it must hard-break
// the line.
const std::string kLetters100(100, 'x');

// ---- quoted-printable -------------------------------------------------------

class QpEncode : public testing::TestWithParam<CodingCase> {};

TEST_P(QpEncode, TextMode)
{
    CQuotedPrintableCoder qp;
    EXPECT_EQ(Encode(qp, GetParam().input), GetParam().expected);
}

// Traces: 75 letters plus the soft-break "=" make a full line of 76. In break_after_last_blank,
// 40+1+30+1 = 72 characters are followed by 10 more, so the line breaks after the last blank,
// which stays as a literal blank before "=". An escape that would end at column 76 (73 letters +
// "=3D") moves to the next line, while 72 + 3 = 75 fits. Only a blank before CRLF is escaped;
// before a bare LF it stays literal.
INSTANTIATE_TEST_SUITE_P(
    Rfc2045, QpEncode,
    testing::Values(
        CodingCase{"plain", "Hello, world!", "Hello, world!"},
        CodingCase{"equals_sign", "a=b", "a=3Db"},
        CodingCase{"non_ascii_upper_hex", "caf\xC3\xA9", "caf=C3=A9"},
        CodingCase{"controls", std::string("\x00\x1F\x7F", 3), "=00=1F=7F"},
        CodingCase{"trailing_blank", "end ", "end=20"},
        CodingCase{"trailing_tab", "end\t", "end=09"},
        CodingCase{"blank_before_crlf", "a \r\nb", "a=20\r\nb"},
        CodingCase{"blank_before_lf_only", "a \nb", "a \nb"},
        CodingCase{"line_breaks_kept", "one\r\ntwo\nthree\r", "one\r\ntwo\nthree\r"},
        CodingCase{"dot_alone_on_line", "a\r\n.\r\nb", "a\r\n=2E\r\nb"},
        CodingCase{"dot_at_start", ".\r\nb", ".\r\nb"},
        CodingCase{"dot_in_text", "a.b\r\n.x\r\n", "a.b\r\n.x\r\n"},
        CodingCase{"long_word_hard_break", kLetters100, std::string(75, 'x') + "=\r\n" + std::string(25, 'x')},
        CodingCase{"break_after_last_blank",
                   std::string(40, 'a') + " " + std::string(30, 'b') + " " + std::string(10, 'c'),
                   std::string(40, 'a') + " " + std::string(30, 'b') + " =\r\n" + std::string(10, 'c')},
        CodingCase{"break_before_escape", std::string(73, 'a') + "=", std::string(73, 'a') + "=\r\n=3D"},
        // Moving 73 characters after the blank would leave no room for "=3D".
        CodingCase{"break_point_too_early", "x " + std::string(73, 'a') + "=y",
                   "x " + std::string(73, 'a') + "=\r\n=3Dy"},
        CodingCase{"escape_fits_last", std::string(72, 'a') + "=", std::string(72, 'a') + "=3D"},
        // An escaped blank is no break point: splitting "=20" would corrupt it.
        CodingCase{"escaped_blank_not_split", "a " + std::string(70, 'b') + " \r\n",
                   "a =\r\n" + std::string(70, 'b') + "=20\r\n"},
        CodingCase{"escaped_blank_then_break", std::string(72, 'b') + " \r\n",
                   std::string(72, 'b') + "=20=\r\n\r\n"}),
    CaseName());

TEST(QpEncode, BinaryModeEscapesLineBreaksAndKeepsDots)
{
    CQuotedPrintableCoder qp;
    // In binary mode CR and LF are bytes like any other, so they are escaped and lines and dot
    // rules no longer apply; only the blank at the very end is escaped.
    qp.SetBinaryMode(1);
    EXPECT_EQ(Encode(qp, "a\r\n.\r\nb \r"), "a=0D=0A.=0D=0Ab =0D");
    EXPECT_EQ(Encode(qp, "a b "), "a b=20");
}

class QpDecode : public testing::TestWithParam<CodingCase> {};

TEST_P(QpDecode, PassesMalformedInputThrough)
{
    CQuotedPrintableCoder qp;
    EXPECT_EQ(Decode(qp, GetParam().input), GetParam().expected);
}

// Decoding never fails. A lowercase second hex digit is accepted ("=4a" gives 0x4A), but a
// lowercase first digit makes no escape: the "=" is dropped and "a4" copied. An escape cut off at
// the end of input is dropped whole. Underscores stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Rfc2045, QpDecode,
    testing::Values(
        // RFC 2045 section 6.7, rule 5.
        CodingCase{"soft_breaks", "Now's the time =\r\nfor all folk to come=\r\n to the aid of their country.",
                   "Now's the time for all folk to come to the aid of their country."},
        CodingCase{"escapes", "caf=C3=A9 =3D", "caf\xC3\xA9 ="},
        CodingCase{"lower_second_digit", "=4a", "\x4A"},
        CodingCase{"lower_first_digit", "=a4", "a4"},
        CodingCase{"equals_then_other", "x=zy", "xzy"},
        CodingCase{"lf_only_after_equals", "a=\nb", "a\nb"},
        CodingCase{"cut_escape_dropped", "abc=4", "abc"},
        CodingCase{"lone_equals_dropped", "abc=", "abc"},
        CodingCase{"underscore_kept", "a_b", "a_b"},
        CodingCase{"high_bytes_copied", "\xFF\x80", "\xFF\x80"}),
    CaseName());

// ---- base64 -----------------------------------------------------------------

struct Base64Case {
    const char* name;
    std::string input;
    std::string expected;
    // Passed to SetLineBreaks as 1 or 0.
    bool lineBreaks;
};

class Base64Encode : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Encode, Encodes)
{
    CBase64Coder b64;
    b64.SetLineBreaks(GetParam().lineBreaks ? 1 : 0);
    EXPECT_EQ(Encode(b64, GetParam().input), GetParam().expected);
}

// Returns deterministic non-text bytes: byte i holds i*7+1 truncated to char, so i=36 gives 253
// and i=37 gives 260, which wraps to 4.
std::string Bytes(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 1);
    return s;
}

// With breaks on, any non-empty output ends in CRLF; empty input still gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64Encode,
    testing::Values(
        // RFC 4648 section 10, the RFC 2045 alphabet.
        Base64Case{"empty", "", "", false}, Base64Case{"f", "f", "Zg==", false},
        Base64Case{"fo", "fo", "Zm8=", false}, Base64Case{"foo", "foo", "Zm9v", false},
        Base64Case{"foob", "foob", "Zm9vYg==", false}, Base64Case{"fooba", "fooba", "Zm9vYmE=", false},
        Base64Case{"foobar", "foobar", "Zm9vYmFy", false},
        Base64Case{"high_alphabet", "\xFB\xFF\xBF", "+/+/", false},
        Base64Case{"empty_with_breaks", "", "", true},
        Base64Case{"abc_with_breaks", "abc", "YWJj\r\n", true},
        Base64Case{"f_with_breaks", "f", "Zg==\r\n", true}),
    CaseName());

// 57 bytes encode to exactly 76 characters, one full line plus CRLF = 78. With 58 bytes the extra
// byte starts a second line of "xx==" plus CRLF: 78 + 6 = 84.
TEST(Base64Encode, LinesOfExactly76)
{
    CBase64Coder b64;
    const std::string one = Encode(b64, Bytes(57));
    ASSERT_EQ(one.size(), 78u);
    EXPECT_EQ(one.substr(76), "\r\n");
    EXPECT_EQ(one.find('\r'), 76u);

    const std::string two = Encode(b64, Bytes(58));
    ASSERT_EQ(two.size(), 84u);
    EXPECT_EQ(two.substr(0, 78), one);
    EXPECT_EQ(two.substr(80), "==\r\n");

    for (const auto& line : Lines(Encode(b64, Bytes(1000)))) EXPECT_LE(line.size(), 76u);
}

TEST(Base64Decode, SkipsLineBreaksAndStopsOutsideTheAlphabet)
{
    // Padding or any non-alphabet byte other than CR or LF ends decoding. "Zm9vYm" decodes its
    // first group to "foo", and the 12 bits of "Ym" give one more byte "b". A lone "Z" holds only
    // 6 bits, so it gives nothing.
    const std::vector<CodingCase> cases = {
        {"foobar", "Zm9vYmFy", "foobar"},
        {"padding_ends", "Zm9vYg==Zm9v", "foob"},
        {"line_breaks_skipped", "Zm9v\r\nYm\nFy\r", "foobar"},
        {"blank_ends", "YWJj ZGVm", "abc"},
        {"tab_ends", "YWJj\tZGVm", "abc"},
        {"high_byte_ends", "YWJj\xFFZGVm", "abc"},
        {"incomplete_group", "Zm9vYm", "foob"},
        {"single_char", "Z", ""},
    };
    for (const auto& c : cases) {
        // A fresh coder for each case, so no state carries over from one case to the next.
        CBase64Coder b64;
        EXPECT_EQ(Decode(b64, c.input), c.expected) << c.name;
    }
}

// ---- character classes and lengths --------------------------------------------

TEST(CharClasses, CoverAllByteValues)
{
    const char* specials = "\"(),.:;<=>@[\\]";
    // Every byte value from 0 to 255 is checked; bytes of 0x80 and above must fall only in the
    // non-ASCII class.
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<unsigned char>(v);
        const bool ascii = v < 0x80;
        const bool alnum = ascii && std::isalnum(v);
        EXPECT_EQ(mime::IsNonAscii(b), !ascii) << v;
        EXPECT_EQ(mime::IsLetterOrDigit(b), alnum) << v;
        // White space is the blank plus 9 to 13: tab, LF, VT, FF and CR.
        EXPECT_EQ(mime::IsWhiteSpace(b), ascii && (v == ' ' || (v >= 9 && v <= 13))) << v;
        // v != 0 is needed because strchr matches the terminating NUL when asked for 0.
        EXPECT_EQ(mime::IsSpecial(b), v != 0 && ascii && std::strchr(specials, v) != nullptr) << v;
        // Only uppercase hex digits count, so 'a' to 'f' are excluded.
        EXPECT_EQ(mime::IsUpperHexDigit(b), ascii && std::isxdigit(v) && !std::islower(v)) << v;
        EXPECT_EQ((mime::CharClass(b) & mime::kControl) != 0, ascii && std::iscntrl(v)) << v;
        EXPECT_EQ((mime::CharClass(b) & mime::kPunctuation) != 0, ascii && std::ispunct(v)) << v;
        EXPECT_EQ(mime::CharClass(b) & 0x88, 0) << v;

        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // The NUL is excluded for the same strchr reason. Every byte outside the alphabet, '='
        // included, must map to 64.
        const char* at = v != 0 ? std::strchr(alphabet, v) : nullptr;
        EXPECT_EQ(Base64DecodeChar(b), at ? at - alphabet : 64) << v;
    }
    EXPECT_EQ(std::strlen(specials), 14u);
}

TEST(Lengths, FollowTheFormulas)
{
    CQuotedPrintableCoder qp;
    // The third argument selects encoding (1) or decoding (0). Of the five bytes, the blank and
    // the '=' each count two extra bytes: 5 + 4 = 9.
    qp.SetInput("ab c=", 5, 1);
    EXPECT_EQ(qp.ResultLength(), 5 + 2 * 2);
    // Each dot counts as a 3-byte escape, so L = 74 * 3 = 222; 222 / 74 = 3 breaks at 6 each add
    // 18.
    const std::string punct(74, '.'); // L = 222: three breaks' worth
    qp.SetInput(punct.data(), 74, 1);
    EXPECT_EQ(qp.ResultLength(), 222 + 3 * 6);
    qp.SetInput(punct.data(), 74, 0);
    EXPECT_EQ(qp.ResultLength(), 74);

    CBase64Coder b64;
    // "abcd" gives 8 characters, 8/76 = 0 inner breaks and a final CRLF of 2. 57 bytes give 76
    // characters, one break of 2 and the final 2.
    b64.SetInput("abcd", 4, 1);
    EXPECT_EQ(b64.ResultLength(), 8 + 0 + 2);
    b64.SetInput(punct.data(), 57, 1);
    EXPECT_EQ(b64.ResultLength(), 76 + 2 + 2);
    // Changing line breaks updates the estimate with no new SetInput.
    b64.SetLineBreaks(0);
    EXPECT_EQ(b64.ResultLength(), 76);
    b64.SetInput("abcd", 4, 0);
    // Decoding four characters estimates 4 * 3 / 4 = 3 bytes plus 2.
    EXPECT_EQ(b64.ResultLength(), 3 + 2);
}

TEST(Lengths, DoNotOverflowForHugeInputs)
{
    // The base64 lengths read only the size, so no memory stands behind it.
    const char* nowhere = "";
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    CBase64Coder b64;
    b64.SetInput(nowhere, max, 1);
    // (2147483647 + 2) / 3 = 715827883, and times 4 that is 2863311532, beyond the int32 range, so
    // the sum must be done in 64 bits.
    const std::int64_t a = 4 * ((std::int64_t{max} + 2) / 3);
    EXPECT_EQ(b64.ResultLength(), a + 2 * (a / 76) + 2);
    b64.SetInput(nowhere, max, 0);
    // 3 * max is 6442450941, which also needs 64 bits before the division.
    EXPECT_EQ(b64.ResultLength(), 3 * std::int64_t{max} / 4 + 2);

    CEncodedWordCoder words;
    words.SetEncoding('B', "UTF-8");
    words.SetInput(nowhere, max, 1);
    // The encoded-word estimate adds 16 bytes for each started group of 59 characters, a / 59 + 1
    // groups.
    EXPECT_EQ(words.ResultLength(), (a / 59 + 1) * 16 + a);

    // Quoted-printable counts the bytes: 800 MB of zero pages, which cost no
    // memory, but take seconds to count under the sanitizers.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "too slow under AddressSanitizer";
#endif
#endif
    // 800,000,000 still fits in int32, but three times it, 2.4e9, does not.
    const std::size_t size = 800'000'000;
    // The pages are anonymous, private, read-only and unreserved; they all read as zero, and each
    // zero byte counts as a 3-byte escape.
    void* zeros = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    CQuotedPrintableCoder qp;
    qp.SetInput(static_cast<const char*>(zeros), static_cast<std::int32_t>(size), 1);
    const std::int64_t l = 3 * std::int64_t{static_cast<std::int64_t>(size)};
    EXPECT_EQ(qp.ResultLength(), l + (l / 74) * 6);
    ::munmap(zeros, size);
}

TEST(BaseCoder, CopiesAsFarAsItFits)
{
    CTransferCoderBase copy;
    EXPECT_EQ(Coded(copy, "abcdef", true, 4), "abcd");
    EXPECT_EQ(Coded(copy, "abcdef", false), "abcdef");
    copy.SetInput("abc", 3, 1);
    char one = 0;
    // A negative capacity writes nothing.
    EXPECT_EQ(copy.WriteResult(&one, -5), 0);
    copy.SetInput("abc", -1, 1);
    // A negative input length gives an estimate of zero.
    EXPECT_EQ(copy.ResultLength(), 0);
}

// ---- too little room ---------------------------------------------------------

// Encoding into every smaller buffer stops at the first byte that does not fit:
// what was written decodes to a prefix of the input, never to a mix.
TEST(TooLittleRoom, EncodingGivesAPrefix)
{
    // A fixed seed keeps every run the same.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Odd rounds draw from a small alphabet dense in blanks, dots, '=', line breaks and one
        // high byte; even rounds use every byte value.
        const std::string input = RandomText(rng, 90, round % 2 ? "ab =.\r\n\xE9" : "");
        // Mode 0 is quoted-printable text, 1 is quoted-printable binary, and 2 is base64 with line
        // breaks.
        for (int mode = 0; mode < 3; ++mode) {
            CQuotedPrintableCoder qp;
            CBase64Coder b64;
            qp.SetBinaryMode(mode == 1);
            b64.SetLineBreaks(mode == 2);
            CTransferCoderBase& coder = mode == 2 ? static_cast<CTransferCoderBase&>(b64) : qp;
            const std::string full = Encode(coder, input);
            for (std::int64_t cap = 0; cap <= static_cast<std::int64_t>(full.size()); ++cap) {
                const std::string part = Coded(coder, input, true, cap);
                ASSERT_LE(static_cast<std::int64_t>(part.size()), cap);
                const std::string back = Decode(coder, part);
                ASSERT_EQ(input.substr(0, back.size()), back) << "capacity " << cap;
            }
        }
    }
    CQuotedPrintableCoder qp;
    // With room for 3, "a=3" would cut the escape, so only "a" is written; with 4, "=3D" fits, but
    // the "b" after it does not.
    EXPECT_EQ(Coded(qp, "a=b", true, 3), "a");
    EXPECT_EQ(Coded(qp, "a=b", true, 4), "a=3D");
}

TEST(TooLittleRoom, DecodingStopsWhenFull)
{
    CQuotedPrintableCoder qp;
    // Room for 2 stops decoding after two of the three escapes.
    EXPECT_EQ(Coded(qp, "=41=42=43", false, 2), "AB");
    CBase64Coder b64;
    // Four bytes take all of "foo" and then only the first byte of the second group.
    EXPECT_EQ(Coded(b64, "Zm9vYmFy", false, 4), "foob");
}

// ---- round trips ---------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    std::string alphabet; // empty: every byte value
    std::size_t maxSize;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// decode(encode(x)) == x, the estimate is always enough, and lines stay short.
TEST_P(RoundTrip, DecodeUndoesEncode)
{
    std::mt19937 rng(2045);
    std::uniform_int_distribution<std::size_t> size(0, GetParam().maxSize);
    for (int round = 0; round < 300; ++round) {
        const std::string x = RandomText(rng, size(rng), GetParam().alphabet);
        // Modes: 0 is quoted-printable text, 1 is quoted-printable binary, 2 is base64 without
        // breaks and 3 is base64 with breaks.
        for (int mode = 0; mode < 4; ++mode) {
            CQuotedPrintableCoder qp;
            CBase64Coder b64;
            qp.SetBinaryMode(mode == 1);
            b64.SetLineBreaks(mode == 3);
            CTransferCoderBase& coder = mode < 2 ? static_cast<CTransferCoderBase&>(qp) : b64;
            const std::string encoded = Encode(coder, x);
            ASSERT_EQ(Decode(coder, encoded), x) << "mode " << mode;
            // With ample room the capped path must give exactly the bytes Encode gives.
            ASSERT_EQ(Coded(coder, x, true, coder.ResultLength() + 1000), encoded) << "mode " << mode;
            if (mode == 0 || mode == 2) continue; // the input's own lines; no line breaks
            for (const auto& line : Lines(encoded)) ASSERT_LE(line.size(), 76u) << "mode " << mode;
        }
    }
}

// Repeated letters weight the draw: long runs force hard breaks, "a  " piles up blanks, and "="
// among long words puts escapes at line ends.
INSTANTIATE_TEST_SUITE_P(
    Random, RoundTrip,
    testing::Values(RoundTripCase{"any_bytes", "", 400},
                    RoundTripCase{"text_with_line_breaks", "abc  =.\r\n\t", 400},
                    RoundTripCase{"long_words", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab ", 600},
                    RoundTripCase{"blank_heavy", "a  ", 600},
                    RoundTripCase{"long_words_escapes", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa= ", 600},
                    RoundTripCase{"dots_on_lines", ".\r\n", 100}),
    CaseName());

} // namespace

// Header-field coders: runs, encoded words, delimiters, folding and unfolding.
#include "CoderTesting.h"

#include "mime/CAddressFieldCoder.h"
#include "mime/CParameterFieldCoder.h"
#include "mime/CTextFieldCoder.h"
#include "mime/MimeGlobals.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mimetest;

namespace {

// Every test starts and ends with the start-up settings.
class FieldCoders : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The default charset and folding are shared by every coder, so each test starts and ends with
    // no default charset and no folding.
    static void Reset()
    {
        mime::SetDefaultCharset("");
        mime::SetFolding(false);
    }
};

// t makes a text coder, a makes an address coder, and any other letter makes a parameter coder. An
// empty charset leaves the coder to use the default charset.
std::unique_ptr<CFieldCoderBase> MakeField(char kind, std::string_view charset = {})
{
    std::unique_ptr<CFieldCoderBase> coder;
    if (kind == 't') coder = std::make_unique<CTextFieldCoder>();
    else if (kind == 'a') coder = std::make_unique<CAddressFieldCoder>();
    else coder = std::make_unique<CParameterFieldCoder>();
    coder->SetCharset(charset);
    return coder;
}

struct FieldCase {
    const char* name;
    char kind; // 't'ext, 'a'ddress or 'p'arameter
    bool folding;
    std::string input;
    std::string expected;
};

class EncodeField : public FieldCoders, public testing::WithParamInterface<FieldCase> {};

TEST_P(EncodeField, WithUtf8)
{
    mime::SetFolding(GetParam().folding);
    auto coder = MakeField(GetParam().kind, "UTF-8");
    EXPECT_EQ(Encode(*coder, GetParam().input), GetParam().expected);
}

// Address coders break the line with CR LF TAB after each comma or colon and drop the blanks that
// followed, even without folding. Parameter coders do the same at semicolons, but not after a
// delimiter that ends the field. A quoted name or a comment is one run, encoded inside its quotes
// or parentheses. With folding, text folds before a blank and keeps it after the CR LF TAB, and a
// line with no white space is never folded.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeField,
    testing::Values(
        FieldCase{"address_runs", 'a', false, "J\xC3\xB6hn Doe <j@x.org>,   Ann <a@b.c>",
                  "=?UTF-8?B?SsO2aG4=?= Doe <j@x.org>,\r\n\tAnn <a@b.c>"},
        FieldCase{"address_quoted_name_is_one_run", 'a', false, "\"J\xC3\xB6hn Doe\" <j@x>",
                  "\"=?UTF-8?B?SsO2aG4gRG9l?=\" <j@x>"},
        FieldCase{"address_colon_breaks", 'a', false, "group: a@b;", "group:\r\n\ta@b;"},
        FieldCase{"address_ascii_unchanged", 'a', false, "Ann <a@b.c>", "Ann <a@b.c>"},
        FieldCase{"address_comment_is_one_run", 'a', false, "a@b (K\xC3\xB6ln, Germany)",
                  "a@b (=?UTF-8?Q?K=C3=B6ln,=20Germany?=)"},
        FieldCase{"text_is_one_run", 't', false, "Caf\xC3\xA9 au lait, \"2\"",
                  "=?UTF-8?Q?Caf=C3=A9=20au=20lait,=20\"2\"?="},
        FieldCase{"text_base64_when_shorter", 't', false, "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln",
                  "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?="},
        FieldCase{"text_commas_do_not_break", 't', false, "a, b; c", "a, b; c"},
        FieldCase{"parameter_semicolons_break", 'p', false, "text/plain; charset=utf-8;  name=x",
                  "text/plain;\r\n\tcharset=utf-8;\r\n\tname=x"},
        FieldCase{"trailing_delimiter_no_break", 'p', false, "a;", "a;"},
        FieldCase{"address_folding", 'a', true, "a,b", "a,\r\n\tb"},
        FieldCase{"text_folds_before_last_blank", 't', true, [] {
                      std::string s;
                      for (int i = 0; i < 20; ++i) s += "aaaa ";
                      return s;
                  }(),
                  [] {
                      // The first line holds fourteen words plus a fifteenth without its blank, 74
                      // bytes in all, because one more word would reach 79.
                      std::string s;
                      for (int i = 0; i < 14; ++i) s += "aaaa ";
                      s += "aaaa\r\n\t ";
                      for (int i = 0; i < 5; ++i) s += "aaaa ";
                      return s;
                  }()},
        FieldCase{"fold_at_blank_after_long_word", 't', true, std::string(80, 'a') + " bbbbb",
                  std::string(80, 'a') + "\r\n\t bbbbb"},
        FieldCase{"no_fold_without_white_space", 't', true, std::string(100, 'a'), std::string(100, 'a')}),
    CaseName());

// With no charset on the coder or as default, every coder copies the field, and ResultLength
// equals its size exactly.
TEST_F(FieldCoders, StartUpSettingsCopyTheField)
{
    for (const char kind : {'t', 'a', 'p'}) {
        auto coder = MakeField(kind);
        const std::string field = "J\xC3\xB6hn,   Doe; <a@b>";
        coder->SetInput(field.data(), static_cast<std::int32_t>(field.size()), 1);
        EXPECT_EQ(coder->ResultLength(), static_cast<std::int64_t>(field.size()));
        EXPECT_EQ(Encode(*coder, field), field);
    }
}

TEST_F(FieldCoders, CharsetComesFromTheCoderThenTheDefault)
{
    const std::string field = "Caf\xC3\xA9 au lait";
    mime::SetDefaultCharset("ISO-8859-15");
    EXPECT_EQ(Encode(*MakeField('t'), field), "=?ISO-8859-15?Q?Caf=C3=A9=20au=20lait?=");
    EXPECT_EQ(Encode(*MakeField('t', "UTF-8"), field), "=?UTF-8?Q?Caf=C3=A9=20au=20lait?=");
    // Encoding with the coder's own charset leaves the default unchanged.
    EXPECT_EQ(MimeDefaultCharset(), "ISO-8859-15");

    // Names too long for any encoded word count as none.
    mime::SetDefaultCharset(std::string(64, 'c'));
    // A 64-byte default reads back as empty, and a coder's own 64-byte charset also counts as
    // none.
    EXPECT_EQ(MimeDefaultCharset(), "");
    EXPECT_EQ(Encode(*MakeField('t'), field), field);
    EXPECT_EQ(Encode(*MakeField('t', std::string(64, 'c')), field), field);
}

TEST_F(FieldCoders, SelectEncodingPrefersShorterBase64)
{
    struct Case {
        std::int64_t n, k;
        char letter;
    };
    // The table fixes the letter for each pair: at n = 100, the choice turns from Q to B between k
    // = 20 and k = 21.
    for (const Case c : {Case{5, 2, 'B'}, Case{10, 1, 'Q'}, Case{3, 3, 'B'}, Case{1, 1, 'Q'}, Case{2, 2, 'B'},
                         Case{13, 2, 'Q'}, Case{100, 20, 'Q'}, Case{100, 21, 'B'}, Case{100, 40, 'B'}})
        EXPECT_EQ(CFieldCoderBase::SelectEncoding(c.n, c.k), c.letter) << c.n << "," << c.k;
}

TEST_F(FieldCoders, RunScannerStates)
{
    CAddressFieldCoder address;
    const std::string field = std::string("ab\xE9 \"x, y\"(c)<d e>f", 19) + '\0' + "g";
    std::vector<std::string> runs;
    std::uint8_t quote = address.InitialQuoteState();
    std::int64_t nonAscii = 0;
    // Each call returns the length of the run before the next delimiter and sets nonAscii to the
    // number of bytes past ASCII in that run. quote carries the state from call to call, and n + 1
    // steps over the delimiter.
    for (std::int64_t pos = 0; pos < static_cast<std::int64_t>(field.size());) {
        const std::int64_t n = address.FindSymbol(field.data() + pos, field.size() - pos, quote, nonAscii);
        runs.push_back(field.substr(pos, n) + "|" + std::to_string(nonAscii));
        pos += n + 1;
    }
    // Inside quotes, neither the comma nor the blank ends a run, and neither does the blank inside
    // angle brackets. Each quote, parenthesis and angle bracket ends a run, which gives the empty
    // ones, and the zero byte before g ends one too.
    EXPECT_EQ(runs, (std::vector<std::string>{"ab\xE9|1", "|0", "x, y|0", "|0", "c|0", "|0", "d e|0", "f|0", "g|0"}));

    CTextFieldCoder text;
    quote = text.InitialQuoteState();
    // The text coder finds no delimiter, so the whole field, zero byte included, is one run with
    // one byte past ASCII.
    EXPECT_EQ(text.FindSymbol(field.data(), field.size(), quote, nonAscii), static_cast<std::int64_t>(field.size()));
    EXPECT_EQ(nonAscii, 1);
}

// ---- decoding and unfolding --------------------------------------------------------

TEST_F(FieldCoders, DecodeTakesTheCharsetAndUnfoldsOnlyWithFolding)
{
    auto coder = MakeField('a', "UTF-8");
    const std::string field = "=?ISO-8859-1?Q?Andr=E9?= Pirard,\r\n\t  <a@b>";
    // Decoding takes the word's charset over the coder's UTF-8, and without folding the CR LF TAB
    // stays.
    EXPECT_EQ(Decode(*coder, field), "Andr\xE9 Pirard,\r\n\t  <a@b>");
    EXPECT_EQ(coder->GetCharset(), "ISO-8859-1");
    mime::SetFolding(true);
    // With folding, the CR LF and all the white space after it become one blank.
    EXPECT_EQ(Decode(*coder, field), "Andr\xE9 Pirard, <a@b>");
    EXPECT_EQ(Decode(*coder, "plain"), "plain");
    // A field with no word resets the charset to empty, and at 4 bytes decoding stops full.
    EXPECT_EQ(coder->GetCharset(), "");
    EXPECT_EQ(Coded(*coder, field, false, 4), "Andr");
}

// Reference unfolding: from the last CR LF backwards, each pair together with the white space
// after it, CR and LF included, becomes one blank. So a, CR, CR LF, LF, blank, b becomes a, CR,
// blank, b.
std::string UnfoldByDefinition(std::string text)
{
    for (std::size_t crlf; (crlf = text.rfind("\r\n")) != std::string::npos;) {
        text.erase(crlf, 2);
        std::size_t end = crlf;
        while (end < text.size() && std::string_view(" \t\r\n\v\f").find(text[end]) != std::string_view::npos) ++end;
        text.replace(crlf, end - crlf, " ");
    }
    return text;
}

TEST_F(FieldCoders, Unfold)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\n\t\tb", "a b"},   {"a\r\nb", "a b"},       {"a\r\n", "a "},         {"\r\n\r\n x", " x"},
        {"a\rb\nc", "a\rb\nc"},  {"a \r\n b", "a  b"},    {"a\r\r\n\n b", "a\r b"}, {"", ""},
    };
    for (const auto& [folded, unfolded] : cases) {
        EXPECT_EQ(CFieldCoderBase::Unfold(folded), unfolded);
        EXPECT_EQ(UnfoldByDefinition(folded), unfolded);
    }
    // Random strings of up to 39 bytes drawn from CR, LF, blank, tab and a must unfold as the
    // reference does.
    std::mt19937 rng(5322);
    for (int round = 0; round < 500; ++round) {
        const std::string text = RandomText(rng, round % 40, "\r\n \ta");
        ASSERT_EQ(CFieldCoderBase::Unfold(text), UnfoldByDefinition(text)) << testing::PrintToString(text);
    }
}

// ---- lengths and round trips ----------------------------------------------------------

// The estimate is always enough: a larger buffer gives the same result.
TEST_F(FieldCoders, EncodedLengthIsEnough)
{
    std::mt19937 rng(822);
    for (int round = 0; round < 600; ++round) {
        mime::SetFolding(round % 2 == 0);
        // The kinds cycle through text, address and parameter. Every fifth round has no charset,
        // and every fourth round draws any byte instead of delimiters, quotes and non-ASCII bytes.
        auto coder = MakeField("tap"[round % 3], round % 5 ? "UTF-8" : "");
        const std::string x = RandomText(rng, round % 250, round % 4 ? "ab \",;:<>()\xE9\xC3" : "");
        const std::string encoded = Encode(*coder, x);
        ASSERT_EQ(Coded(*coder, x, true, coder->ResultLength() + 1000), encoded) << testing::PrintToString(x);
    }
}

TEST_F(FieldCoders, TextRoundTripsAcrossWordsAndFolding)
{
    std::mt19937 rng(2231);
    std::uniform_int_distribution<int> wordLength(1, 30);
    for (int round = 0; round < 400; ++round) {
        mime::SetFolding(round % 2 == 0);
        CTextFieldCoder coder;
        coder.SetCharset("UTF-8");
        std::string x;
        if (round % 4 < 2) {
            // Any bytes with a non-ASCII one: the whole field becomes encoded words.
            x = RandomText(rng, 1 + round % 300) + "\xE9";
        } else {
            // ASCII words with single blanks stay text and are folded at the blanks.
            for (int words = 1 + round % 40; words > 0; --words)
                x += RandomText(rng, static_cast<std::size_t>(wordLength(rng)), "abcxyz.!") + (words > 1 ? " " : "");
        }
        const std::string encoded = Encode(coder, x);
        // With folding, every line between CR LF pairs must be at most 78 bytes.
        if (MimeFoldingEnabled()) {
            for (const auto& line : Lines(encoded)) ASSERT_LE(line.size(), 78u) << encoded;
        }
        // Decoding must undo both the encoded words and, when folding is on, the folds.
        ASSERT_EQ(Decode(coder, encoded), x) << testing::PrintToString(encoded);
    }
}

} // namespace

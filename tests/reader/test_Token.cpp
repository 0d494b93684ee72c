// The path tokenizer: tokens, the pending last token and the delimiter.
#include "reader/CToken.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads tokens while HasTokensLeft(excludeLast) holds; a null delimiter keeps the tokenizer's
// default one.
std::vector<std::u16string> Tokens(const std::u16string& text, int excludeLast,
                                   const std::u16string* delimiter)
{
    CToken token(text);
    if (delimiter != nullptr) token.SetDelimiter(*delimiter);
    std::vector<std::u16string> out;
    while (token.HasTokensLeft(excludeLast)) {
        out.push_back(token.ReadToken());
        if (out.size() > 100) break;  // a loop that never ends is a failure, not a hang
    }
    return out;
}

struct TokenCase {
    const char* name;
    std::u16string text;
    int excludeLast;
    std::vector<std::u16string> expected;
};

class TokenLoop : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenLoop, SplitsAtSlash)
{
    const std::u16string slash = u"/";
    EXPECT_EQ(Tokens(GetParam().text, GetParam().excludeLast, &slash), GetParam().expected);
}

// A trailing or lone slash yields a final empty token. Text with no slash yields nothing, because
// HasTokensLeft reports no tokens before the first read.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenLoop,
    testing::Values(
        TokenCase{"two", u"one/two", 0, {u"one", u"two"}},
        TokenCase{"trailing_slash", u"one/two/three/", 0, {u"one", u"two", u"three", u""}},
        TokenCase{"double_slash", u"one//two", 0, {u"one", u"", u"two"}},
        TokenCase{"leading_slash", u"/one", 0, {u"", u"one"}},
        TokenCase{"lone_slash", u"/", 0, {u"", u""}},
        TokenCase{"no_delimiter", u"one", 0, {}},
        TokenCase{"empty", u"", 0, {}},
        TokenCase{"exclude_last", u"one/two/three", 1, {u"one", u"two"}},
        TokenCase{"archive_path", u"Local/com.microsoft.__Messages/Caf\u00E9: Notes/",
                  0, {u"Local", u"com.microsoft.__Messages", u"Caf\u00E9: Notes", u""}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Token, SplitsAtBlanksByDefault)
{
    EXPECT_EQ(Tokens(u"x y", 0, nullptr), (std::vector<std::u16string>{u"x", u"y"}));
}

// The first read finds no delimiter, returns an empty token and keeps the whole text as the
// pending last token. An excludeLast of 1 hides that token, while 0 does not.
TEST(Token, ReadWithoutDelimiterMarksTheRemainderAsLast)
{
    CToken token(u"one");
    token.SetDelimiter(u"/");
    EXPECT_EQ(token.ReadToken(), u"");
    EXPECT_TRUE(token.HasTokensLeft(0));
    EXPECT_FALSE(token.HasTokensLeft(1));
    EXPECT_EQ(token.ReadToken(), u"one");
    EXPECT_FALSE(token.HasTokensLeft(0));
    // Reading tokens leaves the source text unchanged.
    EXPECT_EQ(token.m_source, u"one");
}

TEST(Token, EmptyDelimiterYieldsNothingAndEnds)
{
    const std::u16string none;
    // An empty delimiter gives no tokens and ends the loop at once.
    EXPECT_TRUE(Tokens(u"a/b", 0, &none).empty());
}

} // namespace

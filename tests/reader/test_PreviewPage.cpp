// The mail preview page is written in pieces, never holding a body decoded
// or escaped whole; a body past the page's bound shows its start and nothing
// after it, and the writer tells the body's whole length.
#include "reader/COlmItemReader.h"
#include "reader/PreviewPage.h"
#include "tests/support/LargestAllocation.h"

#include "platform/File.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using reader::kPagePieceUnits;
using reader::kPageTextMax;

struct Written {
    std::u16string page;
    std::optional<std::size_t> cut;  // the whole length of a cut body
    std::size_t pieces = 0;
    std::size_t largestPiece = 0;
    std::size_t largestBlock = 0;  // bytes
};

Written Write(const MessageRecord& record)
{
    Written w;
    // The page grows in its own block, made before the watch.
    w.page.reserve(kPageTextMax + 4 * kPagePieceUnits);
    w.largestBlock = testsupport::LargestAllocationOf([&] {
        const reader::PageWritten written = reader::WritePreviewPage(record, [&w](std::u16string_view piece) {
            ++w.pieces;
            w.largestPiece = std::max(w.largestPiece, piece.size());
            w.page += piece;
            return true;
        });
        EXPECT_TRUE(written.ok);
        w.cut = written.cutBodyLength;
    });
    return w;
}

std::u16string Repeated(std::u16string_view text, std::size_t times)
{
    std::u16string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

constexpr char16_t kPlainStart[] = u"<pre style=\"white-space: pre-wrap; overflow-wrap: anywhere;\">";

// Bodies of several megabytes, plain and HTML, UTF-8 and legacy: the pieces
// stay small, no block near the body's size is made, and what shows is the
// body's start up to the bound.
TEST(PreviewPage, LargeBodiesGoOutInPiecesAndAreCutAtTheBound)
{
    const std::size_t largeBlock = 8 * kPagePieceUnits;  // bytes; a decoded copy of these bodies is 4 to 16 times more

    // One megabyte and a half of ">": four units each once escaped.
    MessageRecord plain;
    plain.body = std::string(kPageTextMax / 4 + kPageTextMax / 8, '>');
    Written w = Write(plain);
    EXPECT_LE(w.largestPiece, kPagePieceUnits);
    EXPECT_GT(w.pieces, kPageTextMax / kPagePieceUnits);
    EXPECT_LT(w.largestBlock, largeBlock);
    EXPECT_EQ(w.page.substr(0, std::size(kPlainStart) - 1), kPlainStart);
    EXPECT_EQ(w.page, kPlainStart + Repeated(u"&gt;", kPageTextMax / 4) + u"</pre>");
    EXPECT_EQ(w.cut, plain.body->size());

    // HTML in UTF-8 (two bytes, one unit for each "é"), a little past the bound.
    MessageRecord html;
    const std::string paragraph = "<p>caf\xC3\xA9 au lait</p>";  // 17 units
    html.htmlBody.emplace();
    while (html.htmlBody->size() < kPageTextMax + kPageTextMax / 4) *html.htmlBody += paragraph;
    const std::u16string whole = platform::Utf8ToUtf16(*html.htmlBody);
    w = Write(html);
    EXPECT_LE(w.largestPiece, kPagePieceUnits);
    EXPECT_LT(w.largestBlock, largeBlock);
    EXPECT_EQ(w.page, whole.substr(0, kPageTextMax));
    EXPECT_EQ(w.cut, whole.size());

    // A legacy body (no UTF-8 sequence) goes through the ANSI code page.
    MessageRecord legacy;
    legacy.htmlBody = std::string(kPageTextMax + 10, '\xE9');
    w = Write(legacy);
    EXPECT_LT(w.largestBlock, largeBlock);
    EXPECT_EQ(w.page, std::u16string(kPageTextMax, u'\u00E9'));
    EXPECT_EQ(w.cut, kPageTextMax + 10);
}

// A body of exactly the bound is whole; one unit more is cut, a surrogate
// pair or an escape never in two.
TEST(PreviewPage, TheCutKeepsCharactersWhole)
{
    MessageRecord html;
    html.htmlBody = std::string(kPageTextMax, 'a');
    Written w = Write(html);
    EXPECT_EQ(w.page, std::u16string(kPageTextMax, u'a'));
    EXPECT_EQ(w.cut, std::nullopt);

    html.htmlBody = std::string(kPageTextMax - 1, 'a') + "\xF0\x9F\x98\x80";  // a pair across the bound
    w = Write(html);
    EXPECT_EQ(w.page, std::u16string(kPageTextMax - 1, u'a'));  // not half a pair
    EXPECT_EQ(w.cut, kPageTextMax + 1);

    MessageRecord plain;
    plain.body = std::string(kPageTextMax - 2, 'a') + "&b";  // "&amp;" does not fit in the last two
    w = Write(plain);
    EXPECT_EQ(w.page, kPlainStart + std::u16string(kPageTextMax - 2, u'a') + u"</pre>");
    EXPECT_EQ(w.cut, kPageTextMax);

    plain.body = std::string(kPageTextMax - 5, 'a') + "&";  // exactly fits
    w = Write(plain);
    EXPECT_EQ(w.page, kPlainStart + std::u16string(kPageTextMax - 5, u'a') + u"&amp;</pre>");
    EXPECT_EQ(w.cut, std::nullopt);
}

// Whatever the cut leaves open (CDATA in foreign content, a double-escaped
// script, a comment a browser reads differently, an odd attribute, a hidden
// ancestor), the page holds the body's start and nothing more: no line of
// ours goes where the body's markup would take it in.
TEST(PreviewPage, ACutPageEndsAtTheCut)
{
    const char* const openings[] = {
        "<svg><![CDATA[", "<script><!--<script>", "<!-- a --!>", "<p =\"x", "<div style=\"display:none\">",
        "<details><p>",
    };
    for (const char* opening : openings) {
        MessageRecord html;
        html.htmlBody = std::string("<p>Start</p>") + opening + std::string(kPageTextMax, 'x') + "<p>End</p>";
        const Written w = Write(html);
        EXPECT_EQ(w.page, platform::Utf8ToUtf16(html.htmlBody->substr(0, kPageTextMax))) << opening;
        EXPECT_EQ(w.cut, html.htmlBody->size()) << opening;
    }
}

TEST(PreviewPage, TheCutLineGroupsTheLength)
{
    EXPECT_EQ(reader::PageCutNote(999), u"[The message is cut here: it is 999 characters long.]");
    EXPECT_EQ(reader::PageCutNote(150'000'000), u"[The message is cut here: it is 150,000,000 characters long.]");
}

// The preview file: the mark, then the page; its size stays near the bound
// whatever the body's.
TEST(PreviewPage, TheFileHoldsTheCutPage)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumeris-page-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    MessageRecord mail;
    mail.body = std::string(4 * kPageTextMax, '<');
    const std::filesystem::path file = dir / "mail.html";
    std::optional<std::size_t> cut;
    std::size_t largest = testsupport::LargestAllocationOf(
        [&] { EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(platform::FromPath(file), &mail, &cut), 1); });
    EXPECT_LT(largest, 8 * kPagePieceUnits);
    EXPECT_EQ(cut, 4 * kPageTextMax);
    const auto size = std::filesystem::file_size(file);
    EXPECT_GT(size, 2 * kPageTextMax);
    EXPECT_LT(size, 2 * kPageTextMax + 4096);

    // A whole body, or a file that cannot be made, tells no cut.
    mail.body = "short";
    EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(platform::FromPath(file), &mail, &cut), 1);
    EXPECT_EQ(cut, std::nullopt);
    mail.body = std::string(4 * kPageTextMax, 'a');
    EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(platform::FromPath(dir / "missing" / "mail.html"), &mail, &cut), 0);
    EXPECT_EQ(cut, std::nullopt);
    std::filesystem::remove_all(dir);
}

} // namespace

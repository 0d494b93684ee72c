// The mail preview page is written in pieces, never holding a body decoded
// or escaped whole; a body past the page's bound shows its start, what the
// cut left open closed, and a last line that says it was cut.
#include "reader/COlmItemReader.h"
#include "reader/PreviewPage.h"
#include "tests/support/LargestAllocation.h"

#include "platform/File.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using reader::kPagePieceUnits;
using reader::kPageTextMax;

struct Written {
    std::u16string page;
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
        EXPECT_TRUE(reader::WritePreviewPage(record, [&w](std::u16string_view piece) {
            ++w.pieces;
            w.largestPiece = std::max(w.largestPiece, piece.size());
            w.page += piece;
            return true;
        }));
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

// The page of a body past the bound: its start, whatever closes what is open,
// and the cut line naming the whole length, and nothing after it.
void ExpectCutLine(const std::u16string& page, std::size_t fullLength)
{
    const std::u16string note = reader::PageCutNote(fullLength);
    const std::size_t at = page.rfind(note);
    ASSERT_NE(at, std::u16string::npos);
    EXPECT_EQ(page.substr(at + note.size()), u"</div>");
}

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
    const std::u16string shown = Repeated(u"&gt;", kPageTextMax / 4) + u"</pre>";
    EXPECT_EQ(w.page.compare(std::size(kPlainStart) - 1, shown.size(), shown), 0);
    ExpectCutLine(w.page, plain.body->size());

    // HTML in UTF-8 (two bytes, one unit for each "é"), a little past the bound.
    MessageRecord html;
    const std::string paragraph = "<p>caf\xC3\xA9 au lait</p>";  // 17 units
    html.htmlBody.emplace();
    while (html.htmlBody->size() < kPageTextMax + kPageTextMax / 4) *html.htmlBody += paragraph;
    const std::u16string whole = platform::Utf8ToUtf16(*html.htmlBody);
    w = Write(html);
    EXPECT_LE(w.largestPiece, kPagePieceUnits);
    EXPECT_LT(w.largestBlock, largeBlock);
    EXPECT_EQ(w.page.compare(0, kPageTextMax, whole, 0, kPageTextMax), 0);
    ExpectCutLine(w.page, whole.size());

    // A legacy body (no UTF-8 sequence) goes through the ANSI code page.
    MessageRecord legacy;
    legacy.htmlBody = std::string(kPageTextMax + 10, '\xE9');
    w = Write(legacy);
    EXPECT_LT(w.largestBlock, largeBlock);
    EXPECT_EQ(w.page.substr(0, kPageTextMax), std::u16string(kPageTextMax, u'\u00E9'));
    ExpectCutLine(w.page, kPageTextMax + 10);
}

// A body of exactly the bound is whole; one unit more is cut, a surrogate
// pair or an escape never in two.
TEST(PreviewPage, TheCutKeepsCharactersWhole)
{
    MessageRecord html;
    html.htmlBody = std::string(kPageTextMax, 'a');
    EXPECT_EQ(Write(html).page, std::u16string(kPageTextMax, u'a'));

    html.htmlBody = std::string(kPageTextMax - 1, 'a') + "\xF0\x9F\x98\x80";  // a pair across the bound
    Written w = Write(html);
    EXPECT_EQ(w.page.substr(0, kPageTextMax - 1), std::u16string(kPageTextMax - 1, u'a'));
    EXPECT_EQ(w.page[kPageTextMax - 1], u'<');  // what follows the cut, not half a pair
    ExpectCutLine(w.page, kPageTextMax + 1);

    MessageRecord plain;
    plain.body = std::string(kPageTextMax - 2, 'a') + "&b";  // "&amp;" does not fit in the last two
    w = Write(plain);
    const std::size_t start = std::size(kPlainStart) - 1;
    EXPECT_EQ(w.page.substr(start, kPageTextMax - 2 + 6), std::u16string(kPageTextMax - 2, u'a') + u"</pre>");
    ExpectCutLine(w.page, kPageTextMax);

    plain.body = std::string(kPageTextMax - 5, 'a') + "&";  // exactly fits
    EXPECT_EQ(Write(plain).page,
              kPlainStart + std::u16string(kPageTextMax - 5, u'a') + u"&amp;</pre>");
}

// What a page cut after the given HTML must add so that a line after it is
// read as text.
TEST(PreviewPage, TheCutClosesWhatItLeftOpen)
{
    const struct {
        const char16_t* html;
        const char16_t* closing;
    } cases[] = {
        {u"<p>Text", u""},
        {u"<p class=\"a", u"\">"},
        {u"<p class='a", u"'>"},
        {u"<p class=a", u">"},
        {u"<p title=\"x>y\" id", u">"},
        {u"<p title=it's", u">"},  // a quote inside an unquoted value opens nothing
        {u"<", u"!>"},
        {u"</", u">"},
        {u"</di", u">"},
        {u"<!", u">"},
        {u"<!-", u">"},
        {u"<!-- a comment", u"-->"},
        {u"<!-- a -- b -", u"-->"},
        {u"<!--> after", u""},
        {u"<!--a--> after", u""},
        {u"<?xml version", u">"},
        {u"<!DOCTYPE html", u">"},
        {u"<script>if (a < b) x = '</scr", u"</script>"},
        {u"<SCRIPT type=\"text/javascript", u"\"></script>"},
        {u"<style>p { color: red }</style><p>x", u""},
        {u"<title>Subject", u"</title>"},
        {u"<textarea>a</textarea><textarea>b</textare", u"</textarea>"},
        {u"<xmp>x</xmp ", u">"},
        {u"<noscript><p>shown", u""},
        {u"<plaintext>nothing ends this", u""},
    };
    for (const auto& c : cases) {
        reader::HtmlCutState state;
        // In two pieces: the state carries over.
        const std::u16string_view html(c.html);
        state.Feed(html.substr(0, html.size() / 2));
        state.Feed(html.substr(html.size() / 2));
        EXPECT_EQ(state.Closing(), c.closing) << platform::Utf16ToUtf8(html);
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
    std::size_t largest = testsupport::LargestAllocationOf(
        [&] { EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(platform::FromPath(file), &mail), 1); });
    EXPECT_LT(largest, 8 * kPagePieceUnits);
    const auto size = std::filesystem::file_size(file);
    EXPECT_GT(size, 2 * kPageTextMax);
    EXPECT_LT(size, 2 * kPageTextMax + 4096);
    std::filesystem::remove_all(dir);
}

} // namespace

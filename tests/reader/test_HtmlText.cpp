// HTML told from plain text, and the visible text of HTML notes.
#include "reader/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

using namespace reader;

namespace {

// One row of the HTML check: the name becomes the test's suffix, and html says what LooksLikeHtml
// must return for text.
struct LooksCase {
    const char* name;
    std::string text;
    bool html;
};

class LooksLikeHtmlTest : public testing::TestWithParam<LooksCase> {};

// The text is streamed into the failure message, so a failing row shows its input bytes.
TEST_P(LooksLikeHtmlTest, ConservativeRule)
{
    EXPECT_EQ(LooksLikeHtml(GetParam().text), GetParam().html) << GetParam().text;
}

// The accepted rows all start with a known tag (html, p, div, br) or an HTML doctype, after an
// optional UTF-8 byte order mark and then blanks. The rejected rows show how strict the rule is:
// blanks before the mark, a leading comment, an unknown or longer tag name, a tag with no closing
// '>', or a stray '<' as the first sign all make the text plain. The last argument turns each
// row's name into the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooksLikeHtmlTest,
    testing::Values(
        LooksCase{"word_html", "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\">", true},
        LooksCase{"upper_after_blanks", " \r\n\t<HTML><BODY>x", true},
        LooksCase{"doctype", "<!DOCTYPE html><p>x", true},
        LooksCase{"byte_order_mark", "\xEF\xBB\xBF<html>", true},
        LooksCase{"blanks_after_the_mark", "\xEF\xBB\xBF \r\n<html>", true},
        LooksCase{"paragraph", "<p>Call me</p>", true},
        LooksCase{"div_with_attribute", "<div class=x>y</div>", true},
        LooksCase{"self_closed_break", "<br/>line", true},
        LooksCase{"empty", "", false},
        LooksCase{"plain", "Call me back", false},
        LooksCase{"stray_sign_inside", "a < b and <p> later", false},
        LooksCase{"address_in_brackets", "<John Doe> wrote", false},
        LooksCase{"heart", "<3 you", false},
        LooksCase{"unknown_tag", "<note>keep</note>", false},
        LooksCase{"longer_name", "<htmlx>", false},
        LooksCase{"cut_short", "<html", false},
        LooksCase{"other_doctype", "<!DOCTYPE note>", false},
        LooksCase{"comment_first", "<!-- x --><html>", false},
        LooksCase{"blanks_before_the_mark", " \xEF\xBB\xBF<html>", false}),
    [](const testing::TestParamInfo<LooksCase>& row) { return std::string(row.param.name); });

// One row for HtmlToText: html is the input and text is the exact visible text expected back.
struct TextCase {
    const char* name;
    std::string html;
    std::string text;
};

class HtmlToTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(HtmlToTextTest, VisibleText)
{
    EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text);
}

// The shape of a note as Word writes it into an export.
const char kWordNote[] =
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w=\"urn:schemas-microsoft-com:office:word\">\r\n"
    "<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
    "<title>Note</title>\r\n<!--[if gte mso 9]><xml>\r\n <o:DocumentProperties><o:Author>A</o:Author>"
    "</o:DocumentProperties>\r\n</xml><![endif]-->\r\n<style>\r\n<!--\r\np.MsoNormal {margin:0cm;}\r\n-->\r\n"
    "</style>\r\n</head>\r\n<body lang=EN-GB style='tab-interval:36.0pt'>\r\n<div class=WordSection1>\r\n"
    "<p class=MsoNormal>Met at the <b>trade fair</b>,\r\nstand&nbsp;42.<o:p></o:p></p>\r\n"
    "<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n"
    "<p class=MsoNormal>Prefers calls after 3&nbsp;pm &amp; before 5.<o:p></o:p></p>\r\n"
    "</div>\r\n</body>\r\n</html>\r\n";

// Block ends and <br> each give one newline, so "<br><br>" leaves an empty line and "</div><p>"
// only one break. Table cells are joined by tabs and rows by newlines. Leading and trailing line
// breaks are dropped, so markup alone gives "". In the Word note, the title, conditional comment
// and style do not show, and the paragraph holding only &nbsp; becomes the empty line between the
// two others. Bad numeric references (zero, a surrogate, out of range) become U+FFFD. "&#x;" with
// no digits and unknown names like "&bogus;" stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlToTextTest,
    testing::Values(
        TextCase{"word_note", kWordNote,
                 "Met at the trade fair, stand 42.\n\nPrefers calls after 3 pm & before 5."},
        TextCase{"breaks_and_blocks", "<div>one<br>two<br/><br>four</div><p>five</p>six",
                 "one\ntwo\n\nfour\nfive\nsix"},
        TextCase{"list_items", "<ul><li>a</li><li>b</li></ul>", "a\nb"},
        TextCase{"table_rows_and_cells", "<table><tr><td>Name</td><td>Ann</td></tr><tr><td>Tel</td><td>1</td></tr></table>",
                 "Name\tAnn\nTel\t1"},
        TextCase{"references", "<p>&lt;tag&gt; &quot;q&quot; &#65;&#x42;&#x1F600; &euro;&copy; &bogus; & a;b</p>",
                 "<tag> \"q\" AB\xF0\x9F\x98\x80 \xE2\x82\xAC\xC2\xA9 &bogus; & a;b"},
        TextCase{"bad_numeric_references", "<p>&#0;&#xD800;&#99999999;&#x;</p>",
                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&#x;"},
        TextCase{"blanks_collapse", "<p>  a \t\r\n  b  </p>", "a b"},
        TextCase{"pre_keeps_blanks", "<pre>a  b\r\n  c</pre>d", "a  b\n  c\nd"},
        TextCase{"quoted_greater_than", "<p title=\"a>b\">x</p>", "x"},
        TextCase{"stray_less_than", "<p>1 < 2 <3</p>", "1 < 2 <3"},
        TextCase{"script_and_style_hidden", "<html><script>alert(1)</script><STYLE>p{}</STYLE>ok</html>", "ok"},
        TextCase{"open_tag_at_end", "<p>kept</p><span class=\"never closed", "kept"},
        TextCase{"open_comment_at_end", "<p>kept</p><!-- and so on", "kept"},
        TextCase{"hidden_without_end", "<p>kept</p><style>p{}", "kept"},
        TextCase{"only_markup", "<html><body><p><o:p>&nbsp;</o:p></p></body></html>", ""}),
    [](const testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

TEST(HtmlToTextLarge, ManyOpenReferencesAndTagsStayCorrect)
{
    // Inputs that would make a careless scanner look far ahead again and
    // again; the result shows it read them right.
    const std::string ampersands(200000, '&');
    // No ampersand starts a complete reference, so all 200,000 come back unchanged.
    EXPECT_EQ(HtmlToText("<p>" + ampersands + "</p>"), ampersands);
    std::string paragraphs;
    for (int i = 0; i < 20000; ++i) paragraphs += "<p>x</p>";
    // 20,000 paragraphs of "x" joined by 19,999 newlines give 39,999 bytes.
    EXPECT_EQ(HtmlToText(paragraphs).size(), 20000u * 2 - 1);
}

} // namespace

// Parsing an extracted item file: line ends, encodings, nesting and bad input.
#include "ItemXmlFixture.h"

#include "reader/XmlPrescan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using itemtest::Parse;

namespace {

// The element texts of the root's children, joined by "|".
std::string Texts(const COlmItemReader& reader)
{
    std::string out;
    const TiXmlElement* root = reader.m_document.RootElement();
    if (root == nullptr) return "<no root>";
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!out.empty()) out += '|';
        out += e->Value();
        out += '=';
        out += e->GetText() != nullptr ? e->GetText() : "(null)";
    }
    return out;
}

std::string Nested(int depth, const std::string& open, const std::string& close)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(ItemXmlParse, LineEndsOfEveryKindGiveTheSameDocument)
{
    // CDATA keeps white space, so it shows the line ends the parser saw.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string xml = std::string("<a>") + eol + "<b><![CDATA[x" + eol + "y" + eol + eol + "z]]></b>" + eol
                              + "<c>p" + eol + "q</c></a>";
        COlmItemReader reader;
        ASSERT_EQ(Parse(reader, xml), 1) << "eol " << int(eol[0]);
        EXPECT_EQ(Texts(reader), "b=x\ny\n\nz|c=p q");
    }
}

TEST(ItemXmlParse, StopsAtAZeroByteAndAtLength)
{
    COlmItemReader reader;
    const std::string withZero("<a><b>1</b></a>\0<c/>", 20);
    ASSERT_EQ(Parse(reader, withZero), 1);
    EXPECT_EQ(Texts(reader), "b=1");

    // Only `length` bytes count, whatever follows them in the buffer.
    EntryBuffer buffer = itemtest::Entry("<a><b>2</b></a><trailing");
    ASSERT_EQ(reader.ParseItemXml(std::move(buffer), 15), 1);
    EXPECT_EQ(Texts(reader), "b=2");
}

TEST(ItemXmlParse, UndeclaredTextIsUtf8AndADeclaredOneKeepsItsEncoding)
{
    COlmItemReader reader;
    // Real exports have no declaration: references become UTF-8.
    ASSERT_EQ(Parse(reader, "<a><b>&#8364; &#xE9;</b></a>"), 1);
    EXPECT_EQ(Texts(reader), "b=\xE2\x82\xAC \xC3\xA9");
    ASSERT_EQ(Parse(reader, "\xEF\xBB\xBF<a><b>&#233;</b></a>"), 1);
    EXPECT_EQ(Texts(reader), "b=\xC3\xA9");
    ASSERT_EQ(Parse(reader, "<?xml version=\"1.0\" encoding=\"utf-8\"?><a><b>&#233;</b></a>"), 1);
    EXPECT_EQ(Texts(reader), "b=\xC3\xA9");
    ASSERT_EQ(Parse(reader, "<?xml version=\"1.0\"?><a><b>&#233;</b></a>"), 1);
    EXPECT_EQ(Texts(reader), "b=\xC3\xA9");
    // A legacy declaration keeps one byte per reference.
    ASSERT_EQ(Parse(reader, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>&#233;</b></a>"), 1);
    EXPECT_EQ(Texts(reader), "b=\xE9");
}

TEST(ItemXmlParse, AFailedParseLeavesNothingForTheNextFile)
{
    COlmItemReader reader;
    EXPECT_EQ(Parse(reader, "<old><b>1</b>"), 0);
    ASSERT_EQ(Parse(reader, "<new><c>2</c></new>"), 1);
    EXPECT_STREQ(reader.m_document.RootElement()->Value(), "new");
    EXPECT_EQ(Texts(reader), "c=2");
    EXPECT_EQ(reader.ClearDocument(), 1);
    EXPECT_EQ(reader.m_document.FirstChild(), nullptr);
}

struct BadInput {
    const char* name;
    std::string text;
};

class ItemXmlBadInput : public testing::TestWithParam<BadInput> {};

// None of these may crash, nor may reading what the failed parse left.
TEST_P(ItemXmlBadInput, FailsToParse)
{
    COlmItemReader reader;
    EXPECT_EQ(Parse(reader, GetParam().text), 0);
    itemtest::MailOf(reader);
    EXPECT_EQ(reader.ClearDocument(), 1);
    EXPECT_EQ(itemtest::MailOf(reader), MessageRecord{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemXmlBadInput,
    testing::Values(BadInput{"empty", ""},
                    BadInput{"zero_filled", std::string(4096, '\0')},
                    BadInput{"blank", "  \r\n\t "},
                    BadInput{"not_xml", "From: someone\r\nSubject: plain mail\r\n\r\nbody"},
                    BadInput{"truncated_in_text", "<emails><email><OPFMessageCopySubject>Hal"},
                    BadInput{"truncated_in_tag", "<emails><email><OPFMessageCopySubj"},
                    BadInput{"truncated_in_attribute", "<emails><email><a x=\"1"},
                    BadInput{"truncated_in_reference", "<emails><email><a>&#x4"},
                    BadInput{"truncated_in_utf8", "<emails><email><a>\xE6\x97"},
                    BadInput{"mismatched_end", "<emails><email></emails></email>"},
                    BadInput{"nested_too_deep", Nested(100000, "<a>", "</a>")},
                    BadInput{"nested_too_deep_empty_names", Nested(5000, "<x y='1'>", "</x>")},
                    BadInput{"unclosed_deep", Nested(100000, "<a>", "")}),
    [](const testing::TestParamInfo<BadInput>& p) { return p.param.name; });

TEST(ItemXmlParse, NestingUpToTheBoundIsRead)
{
    // A mail whose subject lies `depth` levels down, the root included.
    const auto mail = [](std::size_t depth) {
        const int wrappers = static_cast<int>(depth) - 2;
        return "<r>" + Nested(wrappers, "<w>", "").append("<OPFMessageCopySubject>deep</OPFMessageCopySubject>")
             + Nested(wrappers, "", "</w>") + "</r>";
    };
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, mail(reader::kMaxXmlNesting)), 1);
    EXPECT_EQ(itemtest::MailOf(reader).subject, "deep");
    EXPECT_EQ(Parse(reader, mail(reader::kMaxXmlNesting + 1)), 0);
}

TEST(ItemXmlParse, UnknownElementsGiveAnEmptyRecord)
{
    std::string xml = "<emails><email>";
    for (int i = 0; i < 2000; ++i) xml += "<X" + std::to_string(i) + " a='1'><Y>t</Y></X" + std::to_string(i) + ">";
    xml += "</email></emails>";
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, xml), 1);
    EXPECT_EQ(itemtest::MailOf(reader), MessageRecord{});
}

// Markup the parser never sees as elements must not count toward the bounds,
// and markup it does see must count even where it hides from a naive scan.
struct ShapeCase {
    const char* name;
    std::string text;
    std::size_t depth;
    std::size_t attributes;  // most on one element
};

class XmlShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(XmlShape, CountsWhatTheParserMakes)
{
    const ShapeCase& c = GetParam();
    std::string text = c.text;
    text.append(4, '\0');
    const reader::XmlShape shape = reader::MeasureXml(text.c_str(), true, {1000, 1000, std::uint64_t{1} << 40, 1000});
    EXPECT_EQ(shape.deepest, c.depth);
    EXPECT_EQ(shape.mostAttributes, c.attributes);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    reader::XmlShape built;
    itemtest::MeasureBuilt(document, built);
    EXPECT_EQ(built.deepest, c.depth);
    EXPECT_EQ(built.mostAttributes, c.attributes);
}

const std::string kDeep = Nested(300, "<a>", "</a>");

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlShape,
    testing::Values(
        ShapeCase{"flat", "<r><a/><b>t</b></r>", 2, 0},
        ShapeCase{"comment", "<r><!--" + kDeep + "--></r>", 1, 0},
        ShapeCase{"cdata", "<r><![CDATA[" + kDeep + "]]></r>", 1, 0},
        ShapeCase{"quoted", "<r x='" + kDeep + "'/>", 1, 1},
        ShapeCase{"quoted_end_tags", "<r><a x='</a></a>'><a x=\"/>\"><b/></a></a></r>", 4, 1},
        ShapeCase{"utf8_lead_swallows_end_tag", "<r><a>\xE0</a><a>\xE0</a><a>x</a></a></a></r>", 4, 0},
        ShapeCase{"reference_hides_markup", "<r><a>&#x<b><c>x1;</a></r>", 2, 0},
        ShapeCase{"unknown_ends_at_first_gt", "<r><?pi x ?><!DOCTYPE a><a><b/></a></r>", 3, 0},
        ShapeCase{"text_after_root_ends", "<r/>text<a><a><a></a></a></a>", 1, 0},
        ShapeCase{"attributes", "<r a='1' b=\"&amp;\"><c d=e f='g'h='i'/>t<x/></r>", 2, 3},
        ShapeCase{"top_level_nodes", "<?xml version='1.0'?><!--c--><!x><r><![CDATA[x]]><?pi?></r><!--d-->", 1, 0}),
    [](const testing::TestParamInfo<ShapeCase>& p) { return p.param.name; });

TEST(XmlShape, Utf8StepsDependOnTheEncoding)
{
    // In a legacy document the byte E0 is one character, so "</a>" closes.
    std::string text = "<r><a>\xE0</a><a>\xE0</a></a></r>";
    text.append(4, '\0');
    EXPECT_EQ(reader::MeasureXml(text.c_str(), true).deepest, 3u);
    EXPECT_EQ(reader::MeasureXml(text.c_str(), false).deepest, 2u);
}

// An element with `count` attributes of distinct names.
std::string WithAttributes(std::size_t count)
{
    std::string text = "<r><e";
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=''";
    return text + "/></r>";
}

// A root with `count` nodes in all: itself and count - 1 empty children.
std::string WithNodes(std::size_t count)
{
    std::string text = "<r>";
    text.reserve(4 * count + 8);
    for (std::size_t i = 1; i < count; ++i) text += "<a/>";
    return text + "</r>";
}

// Each bound holds up to its value and refuses one more, before the parser
// sees the text. Refusing a file of 100,000 attributes on one element takes
// the scan no further than the first attribute too many.
TEST(ItemXmlParse, EachBoundIsKeptAndPassingItIsRefused)
{
    const std::string longName(reader::kMaxXmlNameBytes, 'n');
    struct Case {
        const char* name;
        std::string within;  // parses
        std::string beyond;  // refused
    };
    const Case cases[] = {
        {"attributes", WithAttributes(reader::kMaxXmlAttributes), WithAttributes(reader::kMaxXmlAttributes + 1)},
        {"element name", "<r><" + longName + "/></r>", "<r><" + longName + "n/></r>"},
        {"attribute name", "<r " + longName + "='1'/>", "<r " + longName + "n='1'/>"},
        {"declaration value", "<?xml version='" + longName + "'?><r/>", "<?xml version='" + longName + "n'?><r/>"},
    };
    COlmItemReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(reader, c.within), 1);
        EXPECT_EQ(Parse(reader, c.beyond), 0);
        EXPECT_EQ(reader.m_document.FirstChild(), nullptr) << "the parser saw the text";
    }

    // The parser's objects: "<a/>" fit up to the bound and one more is
    // refused, whatever the size of the file. Parsed, the most that fit
    // would cost some 470 MB: the scan alone tells that they fit.
    const auto objectBytes = [](std::size_t count) {
        std::string text = WithNodes(count);
        text.append(4, '\0');
        return reader::MeasureXml(text.c_str(), true).heaviest;
    };
    const std::uint64_t root = objectBytes(1);
    const std::uint64_t element = objectBytes(2) - root;
    const std::size_t most = 1 + static_cast<std::size_t>((reader::kMaxXmlUnitBytes - root) / element);
    EXPECT_LE(objectBytes(most), reader::kMaxXmlUnitBytes);
    EXPECT_GT(objectBytes(most + 1), reader::kMaxXmlUnitBytes);
    EXPECT_EQ(Parse(reader, WithNodes(most + 1)), 0);
    EXPECT_EQ(reader.m_document.FirstChild(), nullptr);

    std::string hostile = WithAttributes(100'000);
    EXPECT_EQ(Parse(reader, hostile), 0);
    hostile.append(4, '\0');
    EXPECT_EQ(reader::MeasureXml(hostile.c_str(), true).mostAttributes, reader::kMaxXmlAttributes + 1);
}

std::string Repeat(const std::string& piece)
{
    std::string out;
    while (out.size() < reader::kLargeTextBytes + 100) out += piece;
    return out;
}

// Large values of every kind are read apart from the rest of the document;
// the document must come out as the parser alone makes it, errors included.
TEST(ItemXmlParse, LargeTextsGiveTheDocumentTheParserMakes)
{
    const std::string plain = Repeat("x");
    const std::string rich = Repeat("a &lt; b \t\n c &#x263A; &#65;&amp;&unknown; \xC3\xA9  ");
    // Blank once decoded: the parser drops such a text.
    const std::string blanks = Repeat("&#32;");
    const std::string blankMix = Repeat("&#9; \n&#10;&#13;&#32;\t");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"one large text", "<a><b>" + plain + "</b></a>"},
        {"references and white space", "<a><b>  " + rich + "  </b></a>"},
        {"several, small ones between", "<a><b>" + rich + "</b><c>small</c><d> " + plain + " </d>mixed " + rich +
                                            "<e/>" + plain + "</a>"},
        {"large CDATA", "<a><![CDATA[" + rich + "]]></a>"},
        {"a raw FF byte", "<a><b>" + plain + "\xFF</b><c>" + rich + "</c></a>"},
        {"a reference to U+FF", "<a><b>" + plain + "</b><c>&#255;</c></a>"},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>" + rich + "</b></a>"},
        {"unfinished", "<a><b>" + plain},
        {"a bad reference", "<a><b>" + plain + "&#xZZ;</b></a>"},
        {"text past the root", "<a/>" + plain},
        {"blank references", "<a><b>first</b><b>" + blanks + "</b></a>"},
        {"blank references and white space", "<a><b>first</b><b> " + blankMix + " </b></a>"},
        {"blank references, then CDATA", "<a><b>" + blanks + "<![CDATA[kept]]></b></a>"},
        {"blank references in mixed content", "<a>x<b/>" + blanks + "<c/>" + blankMix + "y" + blanks + "</a>"},
        {"raw white space only", "<a><b>" + Repeat(" \n\t") + "</b></a>"},
        {"attribute values", "<a b=\"" + rich + "\" c='" + plain + "' d=" + plain + "/>"},
        {"quotes in attribute values", "<a b=\"" + Repeat("it's &quot;") + "\" c='" + Repeat("\"&apos;") + "'/>"},
        {"comment", "<a><!--" + rich + "--><b/></a>"},
        {"other nodes", "<!DOCTYPE " + plain + "><a><!" + plain + "><?pi " + plain + "?></a>"},
        {"unfinished comment at the top", "<a/><!--" + plain},
        {"unfinished node at the top", "<a/><!" + plain},
        {"unfinished CDATA at the top", "<a/><![CDATA[" + plain},
        {"unfinished comment inside", "<a><!--" + plain},
        {"every kind at once", "<a x='" + plain + "'>" + rich + "<![CDATA[" + plain + "]]>" + blanks + "<!--" +
                                   plain + "-->tail<b y=" + plain + ">" + blankMix + "</b></a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiXmlDocument expected;
        expected.Parse(c.text.c_str(), nullptr,
                       reader::XmlTextIsUtf8(c.text.c_str()) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
        COlmItemReader reader;
        EXPECT_EQ(Parse(reader, c.text), expected.Error() ? 0 : 1);
        if (expected.Error()) continue;
        TiXmlPrinter want;
        TiXmlPrinter got;
        expected.Accept(&want);
        reader.m_document.Accept(&got);
        EXPECT_TRUE(want.Str() == got.Str());
    }
}

// A text of white space only leaves the field as it was, also when it is
// large and made of references.
TEST(ItemXmlParse, ALargeBlankTextLeavesTheFieldAsItWas)
{
    std::string blanks;
    for (int i = 0; i < 300'000; ++i) blanks += "&#32;";
    const auto mail = [](const std::string& subjects) {
        return "<emails><email>" + subjects + "</email></emails>";
    };
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, mail("<OPFMessageCopySubject>First</OPFMessageCopySubject><OPFMessageCopySubject>" +
                                 blanks + "</OPFMessageCopySubject>")),
              1);
    EXPECT_EQ(itemtest::MailOf(reader).subject, "First");
    ASSERT_EQ(Parse(reader, mail("<OPFMessageCopySubject>" + blanks + "<![CDATA[Second]]></OPFMessageCopySubject>")),
              1);
    EXPECT_EQ(itemtest::MailOf(reader).subject, "Second");
}

} // namespace

namespace {

// What a read of text gives: whether it parsed, and each element child of
// the root as the printer writes it.
struct ChildrenRead {
    bool parsed = false;
    std::vector<std::string> children;
};

std::string Printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

ChildrenRead WholeRead(const std::string& text, std::size_t largeBytes)
{
    COlmXmlDocument document;
    ChildrenRead read;
    read.parsed = document.LoadFromBuffer(itemtest::Entry(text), static_cast<int>(text.size()), {}, largeBytes);
    if (const TiXmlElement* root = document.RootElement())
        for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
            read.children.push_back(Printed(*e));
    return read;
}

// The ordinals handed over must count from 1 without a gap.
ChildrenRead ReadChildByChild(const std::string& text, std::size_t largeBytes, COlmXmlDocument::ChildRead& how)
{
    COlmXmlDocument document;
    ChildrenRead read;
    how = document.LoadChildByChild(
        itemtest::Entry(text), static_cast<int>(text.size()),
        [&read](const TiXmlElement* child, std::uint32_t ordinal) {
            EXPECT_EQ(ordinal, read.children.size() + 1);
            read.children.push_back(child != nullptr ? Printed(*child) : "(unread)");
            return true;
        },
        {}, largeBytes);
    read.parsed = how == COlmXmlDocument::ChildRead::Whole;
    EXPECT_EQ(document.FirstChild(), nullptr);
    return read;
}

} // namespace

// A collection read child by child succeeds and fails where the whole parse
// does and hands over the children the whole parse makes, also with every
// value of a few bytes read apart.
TEST(ItemXmlParse, ChildByChildReadsWhatTheWholeParseReads)
{
    const std::string cases[] = {
        "<r><c a='1'>x</c><c><d>y</d><d/></c></r>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r><!-- before --><r>\r\n<c>one</c>\r\n</r>",
        "\xEF\xBB\xBF  <r><c>bom</c></r>",
        "<r>t1<c/><!--k--><![CDATA[z]]><?p?><!x><c>w</c>tail &amp; more</r>",
        "<r a='1' b=\"&lt;2\"><c/></r>",
        "<r a='1' a='2'><c/></r>",
        "<r a><c/></r>",
        "<r/>",
        "<r></r>",
        "<!-- only a comment -->",
        "",
        "   \n ",
        "text",
        "<r><c/></x>",
        "<r><c/></r",
        "<r><c/>",
        "<r><c/></r  >",
        "<r><c/></ r>",
        "<r><c><d></c></r>",
        "<r><c><d></d></d></c></r>",
        "<r><c><d></dd></c></r>",
        "<r><c><d></d\t\n></c></r>",
        "<r><c><d></d \xEF\xBB\xBF></c></r>",
        "<r><c><d\xC3\xA9></d\xC3\xA9></c><c/></r>",
        "<r><c>1</c><c>2</c><c>&#xZZ;</c></r>",
        "<r>&#1<c/>2;</r>",
        "<r>\xE3<c/>x</r>",
        "<r>\xE3\x81\x82<c>\xC3\xA9</c></r>",
        "<r><1/><c/></r>",
        "<r>< c/><c/></r>",
        "<r><c/><c/",
        "<?xml version='1.0' encoding='ISO-8859-1'?><r><c>\xE9\xE3<d/></c></r>",
        "<r><c x='1' y='&lt;' z=unquoted/><c x='1' x='2'/></r>",
        "<r><c>a</c>\n  <c>b</c>\n</r>\n\n",
        "<r><c><![CDATA[unfinished</c></r>",
        "<r><c/><!--unfinished",
        "<r><c/>&#x",
        "<r><c>a raw \xFF byte</c><c a='\xFF'>x</c></r>",
    };
    for (const std::size_t largeBytes : {reader::kLargeTextBytes, std::size_t{3}}) {
        for (const std::string& text : cases) {
            SCOPED_TRACE(testing::Message() << "values apart from " << largeBytes << " bytes: " << text);
            const ChildrenRead whole = WholeRead(text, largeBytes);
            COlmXmlDocument::ChildRead how{};
            const ChildrenRead each = ReadChildByChild(text, largeBytes, how);
            EXPECT_EQ(each.parsed, whole.parsed);
            if (whole.parsed) EXPECT_EQ(each.children, whole.children);
            else EXPECT_EQ(how, COlmXmlDocument::ChildRead::Failed);
        }
    }
}

// A visit that says so ends the read there: nothing after it is parsed,
// so a fault further on does not count.
TEST(ItemXmlParse, AVisitEndsTheReadThere)
{
    const std::string text = "<r><c>1</c><c>2</c><c>3</c><broken></r>";
    COlmXmlDocument document;
    std::vector<std::uint32_t> seen;
    const auto how = document.LoadChildByChild(itemtest::Entry(text), static_cast<int>(text.size()),
                                               [&seen](const TiXmlElement* child, std::uint32_t ordinal) {
                                                   seen.push_back(ordinal);
                                                   EXPECT_STREQ(child->GetText(), std::to_string(ordinal).c_str());
                                                   return ordinal < 2;
                                               });
    EXPECT_EQ(how, COlmXmlDocument::ChildRead::Ended);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2}));
}

// The visit's own exception ends the read and comes out to its caller; the
// reader reads the next file as usual.
TEST(ItemXmlParse, AVisitsExceptionComesOut)
{
    const std::string text = "<r><c>1</c><c>2</c></r>";
    COlmItemReader reader;
    int visits = 0;
    EXPECT_THROW(reader.ParseItemXmlChildren(itemtest::Entry(text), static_cast<int>(text.size()),
                                             [&visits](const TiXmlElement*, std::uint32_t) -> bool {
                                                 ++visits;
                                                 throw std::runtime_error("the caller's own");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(reader.ParseItemXmlChildren(itemtest::Entry(text), static_cast<int>(text.size()),
                                          [](const TiXmlElement*, std::uint32_t) { return true; }),
              COlmXmlDocument::ChildRead::Whole);
}

namespace {

// `count` empty elements.
std::string Empties(std::size_t count)
{
    std::string out;
    out.reserve(4 * count);
    for (std::size_t i = 0; i < count; ++i) out += "<a/>";
    return out;
}

} // namespace

// Read child by child, the parser's objects are bounded for each child of
// the root: a collection whose whole document would pass the bound reads
// whole, however many children it has, and one child past the bound is
// left unread in its place, the children after it read.
TEST(ItemXmlParse, EachChildOfACollectionIsBoundedOnItsOwn)
{
    const auto heaviest = [](std::string text, reader::XmlUnit unit) {
        text.append(4, '\0');
        reader::XmlBounds bounds;
        bounds.unit = unit;
        return reader::MeasureXml(text.c_str(), true, bounds).heaviest;
    };
    const std::string child = "<c>" + Empties(1000) + "</c>";
    const std::uint64_t childBytes = heaviest("<r>" + child + "</r>", reader::XmlUnit::TopChild);
    const std::size_t children = static_cast<std::size_t>(reader::kMaxXmlUnitBytes / childBytes) + 10;
    std::string many = "<r>";
    for (std::size_t i = 0; i < children; ++i) many += child;
    many += "</r>";
    EXPECT_GT(heaviest(many, reader::XmlUnit::Document), reader::kMaxXmlUnitBytes);
    EXPECT_EQ(heaviest(many, reader::XmlUnit::TopChild), childBytes);

    COlmXmlDocument document;
    EXPECT_FALSE(document.LoadFromBuffer(itemtest::Entry(many), static_cast<int>(many.size())));
    std::uint32_t visited = 0;
    std::vector<std::uint32_t> unread;
    const auto visit = [&visited, &unread](const TiXmlElement* element, std::uint32_t ordinal) {
        visited = ordinal;
        if (element == nullptr) unread.push_back(ordinal);
        return true;
    };
    EXPECT_EQ(document.LoadChildByChild(itemtest::Entry(many), static_cast<int>(many.size()), visit),
              COlmXmlDocument::ChildRead::Whole);
    EXPECT_EQ(visited, children);

    const std::uint64_t elementBytes = heaviest("<r><c>" + Empties(2) + "</c></r>", reader::XmlUnit::TopChild) -
                                       heaviest("<r><c>" + Empties(1) + "</c></r>", reader::XmlUnit::TopChild);
    const std::size_t tooMany = static_cast<std::size_t>(reader::kMaxXmlUnitBytes / elementBytes);
    const std::string oneTooLarge = "<r><c/><c>" + Empties(tooMany) + "</c><c/></r>";
    visited = 0;
    EXPECT_EQ(document.LoadChildByChild(itemtest::Entry(oneTooLarge), static_cast<int>(oneTooLarge.size()), visit),
              COlmXmlDocument::ChildRead::Whole);
    EXPECT_EQ(visited, 3u);
    EXPECT_EQ(unread, std::vector<std::uint32_t>{2});
}

namespace {

// An element that nests `levels` more below it.
std::string Nested(std::size_t levels)
{
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) out += "<d>";
    for (std::size_t i = 0; i < levels; ++i) out += "</d>";
    return out;
}

std::string Attributes(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "='v'";
    return out;
}

using How = COlmXmlDocument::ChildRead;

// A collection read child by child, and the text of each child handed over
// ("-" for one left unread), as cases give them.
struct ChildCase {
    const char* name;
    std::string text;
    std::vector<std::string> children;
    How how;
};

void ExpectChildren(const ChildCase& c, std::size_t largeBytes)
{
    SCOPED_TRACE(testing::Message() << c.name << ", values apart from " << largeBytes << " bytes");
    COlmXmlDocument document;
    std::vector<std::string> children;
    const How how = document.LoadChildByChild(
        itemtest::Entry(c.text), static_cast<int>(c.text.size()),
        [&children](const TiXmlElement* child, std::uint32_t ordinal) {
            EXPECT_EQ(ordinal, children.size() + 1);
            children.push_back(child == nullptr ? "-" : child->GetText() != nullptr ? child->GetText() : "");
            return true;
        },
        {}, largeBytes);
    EXPECT_EQ(how, c.how);
    EXPECT_EQ(children, c.children);
}

} // namespace

// A child of the root that passes any bound is handed over as null in its
// place and never parsed; those around it are read as they stand, also with
// values read apart before and after it. A child past a bound that the text
// ends in, or a node past one that comes before the root's end and is no
// child of it, fails the file.
TEST(ItemXmlParse, AChildPastABoundIsLeftUnreadInItsPlace)
{
    const std::string deep = "<c>inside text" + Nested(reader::kMaxXmlNesting) + "</c>";
    const std::string crowded = "<c" + Attributes(reader::kMaxXmlAttributes + 1) + ">x</c>";
    const std::string longName(reader::kMaxXmlNameBytes + 1, 'n');
    const ChildCase cases[] = {
        {"too deep", "<r><c>one</c>" + deep + "<c>three</c></r>", {"one", "-", "three"}, How::Whole},
        {"too many attributes", "<r><c>one</c>" + crowded + "<c>three</c></r>", {"one", "-", "three"}, How::Whole},
        {"too many on a grandchild", "<r><c><d" + Attributes(200) + "/></c><c>two</c></r>", {"-", "two"}, How::Whole},
        {"too long a name", "<r><" + longName + "/><c a='b'>two</c></r>", {"-", "two"}, How::Whole},
        {"first, last and all", "<r>" + deep + crowded + deep + "</r>", {"-", "-", "-"}, How::Whole},
        {"among texts and comments", "<r>t<!--k-->" + deep + "t2<c>two</c></r>", {"-", "two"}, How::Whole},
        {"values apart around it", "<r><c a='long value'>one text</c>" + deep + "<c>three text</c></r>",
         {"one text", "-", "three text"}, How::Whole},
        {"damaged after it", "<r><c>one</c>" + deep + "<c>three</c><c></r>", {"one", "-", "three"}, How::Failed},
        {"the text ends in it", "<r><c>one</c><c>" + Nested(300).substr(0, 900), {"one"}, How::Failed},
        {"the root's own attributes", "<r" + Attributes(200) + "><c>one</c></r>", {}, How::Failed},
        {"before the root", "<!DOCTYPE d><x" + Attributes(200) + "/><r><c>one</c></r>", {}, How::Failed},
    };
    for (const std::size_t largeBytes : {reader::kLargeTextBytes, std::size_t{3}})
        for (const ChildCase& c : cases) ExpectChildren(c, largeBytes);
}

// The scan takes an end tag for the innermost open element's only when it
// spells its name, as the parser does, also inside a child past a bound
// however deep: damage ends the read where the parser finds it, with the
// children before it read, whatever follows (here a child past a bound,
// which the scan would otherwise take for a node after the root, or for
// part of the damaged child).
TEST(ItemXmlParse, TheScanSeesDamageWhereTheParserDoes)
{
    const std::string deep = "<c>" + Nested(reader::kMaxXmlNesting) + "</c>";
    const std::string opened = Nested(300).substr(0, 900);
    const std::string closed = Nested(300).substr(900);
    const ChildCase cases[] = {
        {"one end tag too many", "<r><c>one</c><c><n>x</n></n></c><c>three</c>" + deep + "</r>", {"one"}, How::Failed},
        {"one end tag missing", "<r><c>one</c><c><n>x</c><c>three</c>" + deep + "</r>", {"one"}, How::Failed},
        {"an end tag of a longer name", "<r><c>one</c><c><n>x</nn></c>" + deep + "</r>", {"one"}, How::Failed},
        {"blanks before '>'", "<r><c>one</c><c><n>x</n \n></c>" + deep + "</r>", {"one", "", "-"}, How::Whole},
        {"a wrong name deep in a child past a bound",
         "<r><c>one</c><c>" + opened + "</x>" + closed.substr(4) + "</c><c>three</c></r>", {"one"}, How::Failed},
        {"a child past a bound closed by one end tag too many",
         "<r><c>one</c><c>" + opened + closed + "</d></c><c>three</c></r>", {"one"}, How::Failed},
        {"right names deep in a child past a bound",
         "<r><c>one</c><c>" + opened + "<e a='1'/>" + closed + "</c><c>three</c></r>", {"one", "-", "three"},
         How::Whole},
    };
    for (const std::size_t largeBytes : {reader::kLargeTextBytes, std::size_t{3}})
        for (const ChildCase& c : cases) ExpectChildren(c, largeBytes);
}

// Only the root's children are read: what follows the root's end is not
// parsed, costs nothing, and does not undo the rows read; a text that goes
// on after it (but for blanks) is read in part.
TEST(ItemXmlParse, WhatFollowsTheRootIsNotRead)
{
    const std::string deep = "<s>" + Nested(reader::kMaxXmlNesting) + "</s>";
    const ChildCase cases[] = {
        {"an element past a bound", "<r><c>one</c></r>" + deep, {"one"}, How::Partial},
        {"attributes past a bound", "<r><c>one</c></r><s" + Attributes(200) + "/>", {"one"}, How::Partial},
        {"a second root", "<r><c>one</c></r><r><c>two</c></r>", {"one"}, How::Partial},
        {"an early end of the root", "<r><c>one</c></r><c>two</c></r>", {"one"}, How::Partial},
        {"damage", "<r><c>one</c></r><s><c></s>", {"one"}, How::Partial},
        {"a repeated attribute", "<r/><s a='1' a='1'/>", {}, How::Partial},
        {"a comment and text", "<r><c>one</c></r><!-- after -->trailing text", {"one"}, How::Partial},
        {"blanks", "<r><c>one</c></r>\n \xEF\xBB\xBF\t\n", {"one"}, How::Whole},
    };
    for (const std::size_t largeBytes : {reader::kLargeTextBytes, std::size_t{3}})
        for (const ChildCase& c : cases) ExpectChildren(c, largeBytes);
}

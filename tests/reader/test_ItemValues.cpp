// The value kinds shared by every item reader: numbers, texts and list joins.
#include "ItemXmlFixture.h"

#include "reader/ItemValues.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One row: the export's text and the 32-bit value ParseIntegerText must give for it.
struct IntegerCase {
    const char* text;
    std::int32_t expected;
};

class IntegerKind : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerKind, ReadsTheExportsNumbers)
{
    // The text is quoted in the failure message, so empty or blank inputs can be seen.
    EXPECT_EQ(reader::ParseIntegerText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Results keep the low 32 bits of a 64-bit value. 2^32 + 1 gives 1, and 2^31 gives INT32_MIN. The
// clamped 2^63 - 1 has all low bits set, so it gives -1, and -2^63 gives 0. Fractions are cut
// toward zero: 2.79E1 is 27.9 and gives 27, and -2.5 gives -2. An exponent with no digits ("1E",
// "1Ex") is ignored. 4.294967297E9 is 2^32 + 1 and so also gives 1. Rows are named by index
// because their texts are not valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerKind,
    testing::Values(
        // The plain decimal rule.
        IntegerCase{"12abc", 12}, IntegerCase{"abc", 0}, IntegerCase{"-3", -3}, IntegerCase{"+7", 7},
        IntegerCase{" \t42", 42}, IntegerCase{"", 0}, IntegerCase{"-", 0},
        IntegerCase{"4294967297", 1},                       // 2^32 + 1: the low 32 bits
        IntegerCase{"2147483648", INT32_MIN},
        IntegerCase{"99999999999999999999", -1},            // clamped to 2^63 - 1
        IntegerCase{"-99999999999999999999", 0},            // clamped to -2^63
        // The exponent form of the exports.
        IntegerCase{"1E0", 1}, IntegerCase{"0E0", 0}, IntegerCase{"2.7E1", 27}, IntegerCase{"3E2", 300},
        IntegerCase{"1.5", 1}, IntegerCase{"-2.5", -2}, IntegerCase{"2.79E1", 27}, IntegerCase{"5e-1", 0},
        IntegerCase{"0.05E2", 5}, IntegerCase{"1.2E+1", 12}, IntegerCase{".5E1", 5}, IntegerCase{"1.", 1},
        IntegerCase{"1E", 1}, IntegerCase{"1Ex", 1}, IntegerCase{"7E1abc", 70},
        IntegerCase{"1E999999999999", -1}, IntegerCase{"0E999999999999", 0}, IntegerCase{"1E-999999999999", 0},
        IntegerCase{"4.294967297E9", 1}),
    [](const testing::TestParamInfo<IntegerCase>& p) { return "case" + std::to_string(p.index); });

// The first child of <r> in the parsed text.
class ItemValues : public testing::Test {
protected:
    // Each call parses the wrapped text again with the one reader and expects exactly one item, so
    // every call replaces the document of the call before.
    TiXmlElement& Element(const std::string& xml)
    {
        EXPECT_EQ(itemtest::Parse(m_reader, "<r>" + xml + "</r>"), 1);
        return *itemtest::Item(m_reader, 1);
    }
    COlmItemReader m_reader;
};

TEST_F(ItemValues, TextIsTheFirstChildWhenItIsText)
{
    // A fresh field per call, so each result shows only what ReadText found in that element.
    const auto text = [&](const std::string& xml) -> std::optional<std::string> {
        std::optional<std::string> field;
        reader::ReadText(Element(xml), field);
        return field;
    };
    // Runs of blanks, including CR/LF, collapse to one space and the ends are trimmed. CDATA keeps
    // its blanks as written. A child element or comment ahead of the text gives no text at all.
    EXPECT_EQ(text("<e> x  y </e>"), "x y");
    EXPECT_EQ(text("<e>a\r\n\r\n b</e>"), "a b");
    EXPECT_EQ(text("<e><![CDATA[ keep  this ]]></e>"), " keep  this ");
    EXPECT_EQ(text("<e>&lt;p&gt; &amp; &#x41;</e>"), "<p> & A");
    EXPECT_EQ(text("<e>   </e>"), std::nullopt);
    EXPECT_EQ(text("<e/>"), std::nullopt);
    EXPECT_EQ(text("<e><f>inner</f>after</e>"), std::nullopt);
    EXPECT_EQ(text("<e><!-- c -->after</e>"), std::nullopt);

    // No text leaves the field as it was; a text replaces it.
    std::optional<std::string> field = "earlier";
    reader::ReadText(Element("<e/>"), field);
    EXPECT_EQ(field, "earlier");
    reader::ReadText(Element("<e>later</e>"), field);
    EXPECT_EQ(field, "later");
}

TEST_F(ItemValues, CountedTextCarriesItsLength)
{
    std::optional<std::string> field;
    std::uint32_t length = 0;
    // Two three-byte UTF-8 characters: the length counts bytes, 6, not characters.
    reader::ReadCountedText(Element("<e>\xE6\x97\xA5\xE6\x9C\xAC</e>"), field, length);
    EXPECT_EQ(field, "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(length, 6u);
    // An empty element leaves the earlier length as it was.
    reader::ReadCountedText(Element("<e></e>"), field, length);
    EXPECT_EQ(length, 6u);
}

TEST_F(ItemValues, DatesParseOrStayNull)
{
    std::optional<platform::FILETIME> date;
    reader::ReadDate(Element("<e>2018-06-21T03:26:46</e>"), date);
    // The fields that follow the seconds are 0, so any fraction is not kept.
    EXPECT_EQ(date, platform::CivilToFileTime({2018, 6, 21, 3, 26, 46, 0, 0}));
    reader::ReadDate(Element("<e/>"), date);
    EXPECT_TRUE(date) << "no text keeps the earlier date";
    std::optional<platform::FILETIME> bad;
    reader::ReadDate(Element("<e>someday</e>"), bad);
    EXPECT_EQ(bad, std::nullopt);

    // Only the first kDateTextBytes bytes are read: a fraction of a second
    // that runs past them still gives the date, and what follows is not seen.
    const std::string longFraction = "2018-06-21T03:26:46." + std::string(reader::kDateTextBytes, '5');
    std::optional<platform::FILETIME> fraction;
    reader::ReadDate(Element("<e>" + longFraction + "x</e>"), fraction);
    EXPECT_EQ(fraction, platform::CivilToFileTime({2018, 6, 21, 3, 26, 46, 0, 0}));
    std::optional<platform::FILETIME> trailing;
    // Digits run on straight after the seconds, with no dot, inside the bytes read, so the text is
    // no date.
    reader::ReadDate(Element("<e>2018-06-21T03:26:46" + std::string(reader::kDateTextBytes, '7') + "</e>"), trailing);
    EXPECT_EQ(trailing, std::nullopt);
}

// One list of children and the two strings each join must give for it.
struct JoinCase {
    const char* name;
    std::string children;
    std::string addresses;   // the address-list join of the children
    std::string categories;  // the category-list join
};

// Reuses the ItemValues fixture's parse, so each row's list is the first child of <r>.
class ListJoin : public ItemValues, public testing::WithParamInterface<JoinCase> {};

TEST_P(ListJoin, JoinsEveryChild)
{
    const JoinCase& c = GetParam();
    // Both joins read the same list, so each row also shows what one join ignores that the other
    // reads.
    const TiXmlElement& list = Element("<list>" + c.children + "</list>");
    EXPECT_EQ(reader::JoinAddressList(list, "OPFContactEmailAddressName", "OPFContactEmailAddressAddress"),
              c.addresses);
    EXPECT_EQ(reader::JoinCategoryList(list), c.categories);
}

// The address join writes "name<address>" for every child whatever its tag and attribute order,
// and "<>" where both attributes are missing. The category join leaves out empty or missing names.
// "x," and "y,," would give "x,,y,,", but the expected "x,,y" shows commas at the end are cut.
// Bytes that are not valid UTF-8 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListJoin,
    testing::Values(
        JoinCase{"two_addresses",
                 "<emailAddress OPFContactEmailAddressAddress='a@x.org' OPFContactEmailAddressName='Ann'/>"
                 "<other OPFContactEmailAddressName='B\xC3\xBC' OPFContactEmailAddressAddress='b@x.org'/>",
                 "Ann<a@x.org>,B\xC3\xBC<b@x.org>", ""},
        JoinCase{"no_children", "", "", ""},
        JoinCase{"no_attributes", "<emailAddress/>", "<>", ""},
        JoinCase{"empty_names_at_the_end",
                 "<c OPFCategoryCopyName='A'/><c OPFCategoryCopyName=''/><c/>", "<>,<>,<>", "A"},
        JoinCase{"commas_in_the_last_name", "<c OPFCategoryCopyName='x,'/><c OPFCategoryCopyName='y,,'/>",
                 "<>,<>", "x,,y"},
        JoinCase{"legacy_bytes_unchanged", "<c OPFCategoryCopyName='\xC3\xA9\x81\x9D'/>", "<>",
                 "\xC3\xA9\x81\x9D"}),
    [](const testing::TestParamInfo<JoinCase>& p) { return p.param.name; });

} // namespace

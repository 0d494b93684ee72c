// Contact and contact-group records: their readers and release.
#include "ItemXmlFixture.h"

#include <gtest/gtest.h>

using itemtest::Parse;

namespace {

// Builds one self-closing email element. The default mark is added only when one is given, and the
// element name can be changed so a test can use a tag other than contactEmailAddress. For example,
// Email("a@x", "1") yields an element with the address 'a@x', IsDefault '1' and Type '0'.
std::string Email(const char* address, const char* isDefault = nullptr, const char* element = "contactEmailAddress")
{
    std::string s = std::string("<") + element + " OPFContactEmailAddressAddress='" + address + "'";
    if (isDefault != nullptr) s += std::string(" OPFContactEmailAddressIsDefault='") + isDefault + "'";
    return s + " OPFContactEmailAddressType='0'/>";
}

// Reads the first contact of a "Contacts.xml" holding the given fields.
class ContactReader : public testing::Test {
protected:
    // Frees the record left by any earlier call first, so fields from a previous contact cannot
    // leak into this one when a test calls Contact several times. EXPECT is used instead of ASSERT
    // because gtest ASSERT macros need a void return. The returned reference stays valid only
    // until the next call.
    const ContactRecord& Contact(const std::string& fields)
    {
        COlmItemReader::FreeContactRecord(&m_reader.m_contact);
        EXPECT_EQ(Parse(m_reader, "<contacts><contact>" + fields + "</contact></contacts>"), 1);
        EXPECT_EQ(m_reader.ReadContactElements(itemtest::Item(m_reader, 1)), 1);
        return m_reader.m_contact;
    }
    COlmItemReader m_reader;
};

TEST_F(ContactReader, ReadsEveryKindOfField)
{
    const ContactRecord& c = Contact(
        "<OPFContactAddPicture>/9j/4AAQSkZJRg==</OPFContactAddPicture>"
        "<OPFContactCopyAge>4.2E1</OPFContactCopyAge>"
        "<OPFContactCopyBirthday>1976-02-29T00:00:00</OPFContactCopyBirthday>"
        "<OPFContactCopyBusinessCity>M\xC3\xBCnchen</OPFContactCopyBusinessCity>"
        "<OPFContactCopyBusinessCompany>Beispiel GmbH</OPFContactCopyBusinessCompany>"
        "<OPFContactCopyChildren><child>Lena</child><child>Tom</child></OPFContactCopyChildren>"
        "<OPFContactCopyContactImage>1E0</OPFContactCopyContactImage>"
        "<OPFContactCopyDisplayName>J\xC3\xBCrgen M\xC3\xBCller</OPFContactCopyDisplayName>"
        "<OPFContactCopyFirstName>J\xC3\xBCrgen</OPFContactCopyFirstName>"
        "<OPFContactCopyLastName>M\xC3\xBCller</OPFContactCopyLastName>"
        "<OPFContactCopyModDate>2018-06-21T03:26:46</OPFContactCopyModDate>"
        "<OPFContactCopyNotes>&lt;b&gt;VIP&lt;/b&gt;</OPFContactCopyNotes>"
        "<OPFContactCopyNotesPlain>VIP</OPFContactCopyNotesPlain>"
        "<OPFContactMainPhone>+49 89 123</OPFContactMainPhone>"
        "<OPFMessageCopyCategoryList><category OPFCategoryCopyName='Family'/></OPFMessageCopyCategoryList>"
        "<OPFContactCopyDefaultIMAddress>" + Email("jm@im.example") + "</OPFContactCopyDefaultIMAddress>");
    // The picture text is kept as written, not decoded. Its length of 16 is the number of
    // characters in that text.
    EXPECT_EQ(c.addPicture, "/9j/4AAQSkZJRg==");
    EXPECT_EQ(c.addPictureLength, 16u);
    // "4.2E1" is read as the integer 42.
    EXPECT_EQ(c.age, 42);
    EXPECT_EQ(c.birthday, platform::CivilToFileTime({1976, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.modDate, platform::CivilToFileTime({2018, 6, 21, 3, 26, 46, 0, 0}));
    EXPECT_EQ(c.businessCity, "M\xC3\xBCnchen");
    EXPECT_EQ(c.businessCompany, "Beispiel GmbH");
    // Only the first child's text is expected, even though two children are present.
    EXPECT_EQ(c.children, "Lena");
    EXPECT_EQ(c.contactImage, 1);
    EXPECT_EQ(c.displayName, "J\xC3\xBCrgen M\xC3\xBCller");
    EXPECT_EQ(c.firstName, "J\xC3\xBCrgen");
    EXPECT_EQ(c.lastName, "M\xC3\xBCller");
    EXPECT_EQ(c.notes, "<b>VIP</b>");
    // 10 is the length of the decoded "<b>VIP</b>" (3 + 3 + 4).
    EXPECT_EQ(c.notesLength, 10u);
    EXPECT_EQ(c.notesPlain, "VIP");
    EXPECT_EQ(c.notesPlainLength, 3u);
    EXPECT_EQ(c.mainPhone, "+49 89 123");
    // The category name comes from the OPFCategoryCopyName attribute, not from element text.
    EXPECT_EQ(c.categoryList, "Family");
    // The IM address is taken from an entry that has no IsDefault mark at all, unlike the default
    // email field tested below.
    EXPECT_EQ(c.defaultIMAddress, "jm@im.example");
    // Group-only fields stay unset when a contact is read.
    EXPECT_EQ(c.groupName, std::nullopt);
    EXPECT_EQ(c.members, std::nullopt);
}

TEST_F(ContactReader, EmailListFillsFieldsByPosition)
{
    // Six entries fill the slots by position: 1, 2, 3, work, then home. The third entry uses a
    // different tag name and still takes slot 3, so position decides, not the tag. The sixth entry
    // has no slot checked here.
    const ContactRecord& c = Contact("<OPFContactCopyEmailAddressList>" + Email("1@x", "1") + Email("2@x")
                                     + Email("3@x", nullptr, "other") + Email("4@x") + Email("5@x") + Email("6@x")
                                     + "</OPFContactCopyEmailAddressList>");
    EXPECT_EQ(c.emailAddress1, "1@x");
    EXPECT_EQ(c.emailAddress2, "2@x");
    EXPECT_EQ(c.emailAddress3, "3@x");
    EXPECT_EQ(c.emailAddressWork, "4@x");
    EXPECT_EQ(c.emailAddressHome, "5@x");
}

TEST_F(ContactReader, TheFirstAddressCountsOnlyWhenMarkedDefault)
{
    // A first entry marked "0" and a first entry with no mark both leave emailAddress1 empty. The
    // second entry still fills slot 2. The cast lets the braced list deduce const char*.
    for (const char* mark : {"0", static_cast<const char*>(nullptr)}) {
        const ContactRecord& c = Contact("<OPFContactCopyEmailAddressList>" + Email("1@x", mark) + Email("2@x")
                                         + "</OPFContactCopyEmailAddressList>");
        EXPECT_EQ(c.emailAddress1, std::nullopt);
        EXPECT_EQ(c.emailAddress2, "2@x");
    }
    // A second list replaces positions 2 to 5; the first address stays.
    const ContactRecord& c = Contact("<OPFContactCopyEmailAddressList>" + Email("1@x", "1") + Email("2@x")
                                     + "</OPFContactCopyEmailAddressList><OPFContactCopyEmailAddressList>"
                                     + Email("1b@x", "1") + Email("2b@x") + "</OPFContactCopyEmailAddressList>");
    EXPECT_EQ(c.emailAddress1, "1@x");
    EXPECT_EQ(c.emailAddress2, "2b@x");
}

TEST_F(ContactReader, DefaultEmailLooksAtTheFirstEntryOnly)
{
    // A first entry marked "1" supplies the default address.
    EXPECT_EQ(Contact("<OPFContactCopyDefaultEmailAddress>" + Email("a@x", "1")
                      + "</OPFContactCopyDefaultEmailAddress>").defaultEmailAddress,
              "a@x");
    // When the first entry is marked "0", no default is recorded, even though a later entry is
    // marked "1".
    EXPECT_EQ(Contact("<OPFContactCopyDefaultEmailAddress>" + Email("a@x", "0") + Email("b@x", "1")
                      + "</OPFContactCopyDefaultEmailAddress>").defaultEmailAddress,
              std::nullopt);
}

TEST_F(ContactReader, FieldsAreFoundThroughWrappers)
{
    // A field nested two wrapper levels deep is still found.
    EXPECT_EQ(Contact("<x><y><OPFContactCopyFirstName>Ann</OPFContactCopyFirstName></y></x>").firstName, "Ann");
}

TEST_F(ContactReader, ReadsGroupsAndTheirMembers)
{
    // The first group holds member entries with varied types, and one entry has no attributes. It
    // also holds a contact-only display name that the group reader is expected to ignore. The
    // second group hides its name inside a wrapper.
    ASSERT_EQ(Parse(m_reader,
                    "<groups><group>"
                    "<OPFGroupCopyDisplayName>Team: Vertrieb &amp; Marketing</OPFGroupCopyDisplayName>"
                    "<OPFGroupCopyDueDateTime>2018-07-01T09:00:00</OPFGroupCopyDueDateTime>"
                    "<OPFGroupCopyMemberList>"
                    "<groupMember OPFContactEmailAddressAddress='dana@x' OPFContactEmailAddressName="
                    "'\xD7\x93\xD7\xA0\xD7\x94' OPFContactEmailAddressType='0'/>"
                    "<groupMember OPFContactEmailAddressAddress='b@x' OPFContactEmailAddressName='B'"
                    " OPFContactEmailAddressType='1E0'/>"
                    // A legacy byte: the parser's UTF-8 mode takes E9 and the two
                    // bytes after it as one character, the decoder the ANSI code page.
                    "<groupMember OPFContactEmailAddressName='Caf\xE9 Bar' OPFContactEmailAddressType='0E0'/>"
                    "<groupMember/>"
                    "</OPFGroupCopyMemberList>"
                    "<OPFGroupCopyNotes>&lt;i&gt;n&lt;/i&gt;</OPFGroupCopyNotes>"
                    "<OPFGroupCopyNotesPlain>n</OPFGroupCopyNotesPlain>"
                    "<OPFContactCopyDisplayName>not a group field</OPFContactCopyDisplayName>"
                    "</group><group><w><OPFGroupCopyDisplayName>wrapped</OPFGroupCopyDisplayName></w></group>"
                    "</groups>"),
              1);
    ASSERT_EQ(m_reader.ReadGroupElements(itemtest::Item(m_reader, 1)), 1);
    ContactRecord expected;
    // The &amp; entity is decoded to a single ampersand.
    expected.groupName = "Team: Vertrieb & Marketing";
    // The group's due date is stored in modDate.
    expected.modDate = platform::CivilToFileTime({2018, 7, 1, 9, 0, 0, 0, 0});
    // Each entry holds name, type, then address. A type of "0" or "0E0" becomes "SMTP" while "1E0"
    // becomes an empty string. A missing address becomes an empty string, and a bare groupMember
    // gives an all-empty entry.
    expected.members = std::vector<EmailAddressEntry>{
        {u"\u05D3\u05E0\u05D4", u"SMTP", u"dana@x"},
        {u"B", u"", u"b@x"},
        {u"Caf\u00E9 Bar", u"SMTP", u""},
        {},
    };
    expected.notes = "<i>n</i>";
    // 8 is the length of the decoded "<i>n</i>" (3 + 1 + 4).
    expected.notesLength = 8;
    expected.notesPlain = "n";
    expected.notesPlainLength = 1;
    EXPECT_EQ(m_reader.m_contact, expected);

    EXPECT_EQ(COlmItemReader::FreeContactRecord(&m_reader.m_contact), 1);
    EXPECT_EQ(m_reader.m_contact, ContactRecord{});
    // Reading the second group after the reset still yields an empty record.
    ASSERT_EQ(m_reader.ReadGroupElements(itemtest::Item(m_reader, 2)), 1);
    EXPECT_EQ(m_reader.m_contact, ContactRecord{}) << "groups are not searched through wrappers";
    EXPECT_EQ(COlmItemReader::FreeContactRecord(nullptr), 1);
}

TEST_F(ContactReader, AnEmptyMemberListIsAList)
{
    // A self-closing member list sets members to an empty vector rather than leaving it unset.
    ASSERT_EQ(Parse(m_reader, "<groups><group><OPFGroupCopyMemberList/></group></groups>"), 1);
    ASSERT_EQ(m_reader.ReadGroupElements(itemtest::Item(m_reader, 1)), 1);
    ASSERT_TRUE(m_reader.m_contact.members);
    EXPECT_TRUE(m_reader.m_contact.members->empty());
}

} // namespace

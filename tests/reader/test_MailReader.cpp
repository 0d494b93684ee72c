// Mail and note records: the mail and note readers, release and the preview file.
#include "ItemXmlFixture.h"

#include "platform/File.h"
#include "reader/ItemFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using itemtest::Parse;

namespace {

// Turns a wall-clock date into the FILETIME the reader stores, through the same CivilToFileTime
// the record's dates are compared with. The two trailing fields are passed as zero.
platform::FILETIME At(int y, int mo, int d, int h, int mi, int s)
{
    // The optional is dereferenced without a check, so every date passed here must be a valid one.
    return *platform::CivilToFileTime({y, mo, d, h, mi, s, 0, 0});
}

// A mail as the exports write it: CR LF, xml:space, "1E0" numbers, an
// escaped HTML body, children in alphabetical order.
const char* const kExportedMail =
    "<emails elementCount=\"1\" xml:space=\"preserve\">\r\n"
    "<email xml:space=\"preserve\">\r\n"
    "<OPFMessageCopyAttachmentList xml:space=\"preserve\">\r\n"
    "<messageAttachment OPFAttachmentContentID=\"img1@x\" OPFAttachmentContentType=\"image/png\" "
    "OPFAttachmentName=\"logo.png\" OPFAttachmentURL=\"com.microsoft.__Attachments/ABC_0000\" xml:space=\"preserve\"/>\r\n"
    "<messageAttachment OPFAttachmentName=\"Bericht \xC3\xBC" "ber Q2.pdf\" xml:space=\"preserve\"/>\r\n"
    "</OPFMessageCopyAttachmentList>\r\n"
    "<OPFMessageCopyBody xml:space=\"preserve\">Hello Taro,\r\n\r\nsee the numbers.</OPFMessageCopyBody>\r\n"
    "<OPFMessageCopyCCAddresses xml:space=\"preserve\">\r\n"
    "<emailAddress OPFContactEmailAddressAddress=\"dana.cohen@example.co.il\" "
    "OPFContactEmailAddressName=\"\xD7\x93\xD7\xA0\xD7\x94\" OPFContactEmailAddressType=\"0\" xml:space=\"preserve\"/>\r\n"
    "</OPFMessageCopyCCAddresses>\r\n"
    "<OPFMessageCopyCategoryList xml:space=\"preserve\">\r\n"
    "<category OPFCategoryCopyName=\"Work\" xml:space=\"preserve\"/>\r\n"
    "<category OPFCategoryCopyName=\"Travel\" xml:space=\"preserve\"/>\r\n"
    "</OPFMessageCopyCategoryList>\r\n"
    "<OPFMessageCopyDisplayTo xml:space=\"preserve\">Taro Yamada</OPFMessageCopyDisplayTo>\r\n"
    "<OPFMessageCopyFromAddresses xml:space=\"preserve\">\r\n"
    "<emailAddress OPFContactEmailAddressAddress=\"anna.berg@example.com\" "
    "OPFContactEmailAddressName=\"Anna Berg\" OPFContactEmailAddressType=\"0\" xml:space=\"preserve\"/>\r\n"
    "</OPFMessageCopyFromAddresses>\r\n"
    "<OPFMessageCopyHTMLBody xml:space=\"preserve\">&lt;html&gt;&lt;body&gt;&lt;p&gt;Hello &amp;amp; bye&lt;/p&gt;"
    "&lt;/body&gt;&lt;/html&gt;</OPFMessageCopyHTMLBody>\r\n"
    "<OPFMessageCopyInReplyTo xml:space=\"preserve\">&lt;1234@mail.example.com&gt;</OPFMessageCopyInReplyTo>\r\n"
    "<OPFMessageCopyMessageID xml:space=\"preserve\">&lt;5678@mail.example.com&gt;</OPFMessageCopyMessageID>\r\n"
    "<OPFMessageCopyModDate xml:space=\"preserve\">2018-06-21T03:30:00</OPFMessageCopyModDate>\r\n"
    "<OPFMessageCopyReceivedTime xml:space=\"preserve\">2018-06-21T03:26:50</OPFMessageCopyReceivedTime>\r\n"
    "<OPFMessageCopySentTime xml:space=\"preserve\">2018-06-21T03:26:46</OPFMessageCopySentTime>\r\n"
    "<OPFMessageCopySubject xml:space=\"preserve\">\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE3\x81\x8A\xE7\x9F\xA5"
    "\xE3\x82\x89\xE3\x81\x9B</OPFMessageCopySubject>\r\n"
    "<OPFMessageCopyThreadTopic xml:space=\"preserve\">Meeting</OPFMessageCopyThreadTopic>\r\n"
    "<OPFMessageCopyToAddresses xml:space=\"preserve\">\r\n"
    "<emailAddress OPFContactEmailAddressAddress=\"taro.yamada@example.jp\" "
    "OPFContactEmailAddressName=\"Taro Yamada\" OPFContactEmailAddressType=\"0\" xml:space=\"preserve\"/>\r\n"
    "<emailAddress OPFContactEmailAddressAddress=\"minjun.kim@example.kr\" "
    "OPFContactEmailAddressName=\"\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80\" OPFContactEmailAddressType=\"0\" "
    "xml:space=\"preserve\"/>\r\n"
    "</OPFMessageCopyToAddresses>\r\n"
    "<OPFMessageGetIsRead xml:space=\"preserve\">1E0</OPFMessageGetIsRead>\r\n"
    "<OPFMessageGetPriority xml:space=\"preserve\">3E0</OPFMessageGetPriority>\r\n"
    "<OPFMessageCopyGetFlagStatus xml:space=\"preserve\">2E0</OPFMessageCopyGetFlagStatus>\r\n"
    "</email>\r\n"
    "</emails>\r\n";

// One mail, as the exports write it, read into a record. The checks that follow cover several
// rules: addresses are joined as name<address> with commas and no blank, an absent list or date
// stays nullopt, and numbers written as "1E0" are read as integers.
TEST(MailReader, ReadsAnExportedMail)
{
    COlmItemReader reader;
    // Parse gives 1 when the text parses.
    ASSERT_EQ(Parse(reader, kExportedMail), 1);
    const MessageRecord m = itemtest::MailOf(reader);
    EXPECT_EQ(m.subject, "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B");
    EXPECT_EQ(m.threadTopic, "Meeting");
    EXPECT_EQ(m.fromAddresses, "Anna Berg<anna.berg@example.com>");
    EXPECT_EQ(m.toAddresses, "Taro Yamada<taro.yamada@example.jp>,"
                             "\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80<minjun.kim@example.kr>");
    EXPECT_EQ(m.ccAddresses, "\xD7\x93\xD7\xA0\xD7\x94<dana.cohen@example.co.il>");
    EXPECT_EQ(m.bccAddresses, std::nullopt);
    // The display line is kept only because it comes before the to-address list in this export.
    EXPECT_EQ(m.displayTo, "Taro Yamada") << "exports write it before the to-address list";
    EXPECT_EQ(m.categoryList, "Work,Travel");
    // The CR LF CR LF between the two lines collapses to a single blank: "Hello Taro,\r\n\r\nsee"
    // becomes "Hello Taro, see".
    EXPECT_EQ(m.body, "Hello Taro, see the numbers.");
    // The length is the byte size of the body as stored, so multi-byte UTF-8 counts each byte.
    EXPECT_EQ(m.bodyLength, m.body->size());
    // The XML parse undoes one level of escaping only, so "&amp;amp;" in the export becomes
    // "&amp;" in the HTML and stays escaped there.
    EXPECT_EQ(m.htmlBody, "<html><body><p>Hello &amp; bye</p></body></html>");
    EXPECT_EQ(m.htmlBodyLength, m.htmlBody->size());
    EXPECT_EQ(m.inReplyTo, "<1234@mail.example.com>");
    // Times are the written wall-clock values, with no zone shift.
    EXPECT_EQ(m.sentTime, At(2018, 6, 21, 3, 26, 46));
    EXPECT_EQ(m.receivedTime, At(2018, 6, 21, 3, 26, 50));
    EXPECT_EQ(m.modDate, At(2018, 6, 21, 3, 30, 0));
    EXPECT_EQ(m.creationDate, std::nullopt);
    EXPECT_EQ(m.reminderDateTime, std::nullopt);
    // "1E0", "3E0" and "2E0" read as 1, 3 and 2.
    EXPECT_EQ(m.isRead, 1);
    EXPECT_EQ(m.priority, 3);
    EXPECT_EQ(m.flagStatus, 2);
    ASSERT_TRUE(m.attachments);
    ASSERT_EQ(m.attachments->size(), 2u);
    // The entry's fields follow the attributes: name, content type, content ID, then URL.
    EXPECT_EQ((*m.attachments)[0],
              (AttachmentEntry{"logo.png", "image/png", "img1@x", "com.microsoft.__Attachments/ABC_0000"}));
    // An attachment that carries only a name leaves the other three fields empty.
    EXPECT_EQ((*m.attachments)[1], (AttachmentEntry{"Bericht \xC3\xBC" "ber Q2.pdf", {}, {}, {}}));
}

// A copied record still holds its attachment names and URLs after the document is cleared and
// another item is parsed into the same reader, so the entries own their text.
TEST(MailReader, AttachmentsOutliveTheDocument)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, kExportedMail), 1);
    const MessageRecord copy = itemtest::MailOf(reader);
    // ClearDocument gives 1 on success.
    ASSERT_EQ(reader.ClearDocument(), 1);
    ASSERT_EQ(Parse(reader, "<emails><email><OPFMessageCopySubject>other</OPFMessageCopySubject></email></emails>"), 1);
    EXPECT_EQ(copy.attachments->at(0).name, "logo.png");
    EXPECT_EQ(copy.attachments->at(0).url, "com.microsoft.__Attachments/ABC_0000");
}

// Fields are found at any depth under the item element, whatever the intervening elements are
// called, and with or without an enclosing list element.
TEST(MailReader, FieldsAreFoundThroughWrappersOfAnyName)
{
    const std::string fields =
        "<OPFMessageCopySubject>s</OPFMessageCopySubject><OPFMessageGetIsRead>1E0</OPFMessageGetIsRead>";
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, "<email>" + fields + "</email>"), 1);
    const MessageRecord direct = itemtest::MailOf(reader);
    EXPECT_EQ(direct.subject, "s");
    ASSERT_EQ(Parse(reader, "<emails><email><x><y>" + fields + "</y></x></email></emails>"), 1);
    // Two extra wrapper levels give a record equal to the one read from the bare element.
    EXPECT_EQ(itemtest::MailOf(reader), direct);
}

// The display line counts only when it comes before the to-address list. The same element placed
// after the list leaves displayTo nullopt, while the list itself is read in either order.
TEST(MailReader, DisplayToCountsOnlyBeforeTheToAddresses)
{
    const std::string to = "<OPFMessageCopyToAddresses><emailAddress OPFContactEmailAddressAddress='t@x' "
                           "OPFContactEmailAddressName='T'/></OPFMessageCopyToAddresses>";
    const std::string display = "<OPFMessageCopyDisplayTo>T</OPFMessageCopyDisplayTo>";
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, "<email>" + display + to + "</email>"), 1);
    const MessageRecord before = itemtest::MailOf(reader);
    EXPECT_EQ(before.displayTo, "T");
    EXPECT_EQ(before.toAddresses, "T<t@x>");
    ASSERT_EQ(Parse(reader, "<email>" + to + display + "</email>"), 1);
    const MessageRecord after = itemtest::MailOf(reader);
    EXPECT_EQ(after.displayTo, std::nullopt);
    EXPECT_EQ(after.toAddresses, "T<t@x>");
}

// When a field's element repeats, the later one wins, with one exception: an element with no text
// leaves the earlier value in place. An empty list element, by contrast, still replaces the
// earlier list with an empty one.
TEST(MailReader, ALaterElementReplacesAnEarlierOne)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, "<email>"
                            "<OPFMessageCopyToAddresses><a OPFContactEmailAddressAddress='1'/></OPFMessageCopyToAddresses>"
                            "<OPFMessageCopySubject>first</OPFMessageCopySubject>"
                            "<OPFMessageCopyAttachmentList><a OPFAttachmentName='x'/></OPFMessageCopyAttachmentList>"
                            "<OPFMessageCopyToAddresses><a OPFContactEmailAddressAddress='2'/></OPFMessageCopyToAddresses>"
                            "<OPFMessageCopySubject>second</OPFMessageCopySubject>"
                            "<OPFMessageCopySubject/>"
                            "<OPFMessageCopyAttachmentList/>"
                            "</email>"),
              1);
    const MessageRecord m = itemtest::MailOf(reader);
    // An address without a name is written as "<address>", with nothing before the bracket.
    EXPECT_EQ(m.toAddresses, "<2>");
    EXPECT_EQ(m.subject, "second") << "an element without text keeps the value";
    ASSERT_TRUE(m.attachments);
    // The list is present but empty, which is different from nullopt.
    EXPECT_TRUE(m.attachments->empty());
}

// Every child of the attachment list becomes an entry, whatever its name. A child without
// attributes gives a default entry.
TEST(MailReader, AttachmentListsAndBodiesWhenEmptyOrMissing)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, "<email><OPFMessageCopyAttachmentList><a/><b OPFAttachmentName='2'/><c/>"
                            "</OPFMessageCopyAttachmentList><OPFMessageCopyBody/></email>"),
              1);
    const MessageRecord m = itemtest::MailOf(reader);
    ASSERT_EQ(m.attachments->size(), 3u);
    EXPECT_EQ((*m.attachments)[0], AttachmentEntry{});
    EXPECT_EQ((*m.attachments)[1].name, "2");
    // An empty body element gives no body and a zero length.
    EXPECT_EQ(m.body, std::nullopt);
    EXPECT_EQ(m.bodyLength, 0u);

    ASSERT_EQ(Parse(reader, "<email><OPFMessageCopySubject>x</OPFMessageCopySubject></email>"), 1);
    // The earlier attachments do not carry over, because each read starts from an empty record.
    EXPECT_EQ(itemtest::MailOf(reader).attachments, std::nullopt) << "a mail is read into an empty record";
}

// A document with only a declaration and a comment still parses. Reading from a null element gives
// 0 and leaves the record empty.
TEST(MailReader, ADocumentWithoutElementsGivesAnEmptyRecord)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, "<?xml version=\"1.0\"?><!-- nothing -->"), 1);
    EXPECT_EQ(itemtest::MailOf(reader), MessageRecord{});
    EXPECT_EQ(reader.ReadMessageElements(nullptr), 0);
}

// The first note mixes in a mail field, which the note reader ignores. The second note places its
// title inside a wrapper, which the note reader does not look into, unlike the mail reader.
const char* const kNotes =
    "<notes>"
    "<note><OPFNoteCopyCreationDate>2017-01-02T10:00:00</OPFNoteCopyCreationDate>"
    "<OPFNoteCopyModDate>2017-01-03T11:00:00</OPFNoteCopyModDate>"
    "<OPFNoteCopyNonHTMLText>Milk, eggs</OPFNoteCopyNonHTMLText>"
    "<OPFNoteCopyText>&lt;p&gt;Milk, eggs&lt;/p&gt;</OPFNoteCopyText>"
    "<OPFNoteCopyTitle>Einkaufsliste</OPFNoteCopyTitle>"
    "<OPFMessageCopySubject>not a note field</OPFMessageCopySubject></note>"
    "<note><wrapper><OPFNoteCopyTitle>hidden</OPFNoteCopyTitle></wrapper></note>"
    "</notes>";

// In a note, NonHTMLText becomes the body, Text becomes the unescaped HTML body, and Title becomes
// the subject.
TEST(NoteReader, ReadsNotesAndPassesOverWrappers)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, kNotes), 1);
    ASSERT_EQ(reader.ReadNoteElements(itemtest::Item(reader, 1)), 1);
    MessageRecord expected;
    expected.creationDate = At(2017, 1, 2, 10, 0, 0);
    expected.modDate = At(2017, 1, 3, 11, 0, 0);
    expected.body = "Milk, eggs";
    // "Milk, eggs" is 10 bytes; "<p>Milk, eggs</p>" is 17 bytes.
    expected.bodyLength = 10;
    expected.htmlBody = "<p>Milk, eggs</p>";
    expected.htmlBodyLength = 17;
    expected.subject = "Einkaufsliste";
    EXPECT_EQ(reader.m_message, expected);

    // FreeMessageRecord is static, gives 1, and resets the record to its default state.
    EXPECT_EQ(COlmItemReader::FreeMessageRecord(&reader.m_message), 1);
    EXPECT_EQ(reader.m_message, MessageRecord{});
    // The wrapped title is not found, so the record stays empty even though the read still gives
    // 1.
    ASSERT_EQ(reader.ReadNoteElements(itemtest::Item(reader, 2)), 1);
    EXPECT_EQ(reader.m_message, MessageRecord{});
}

// Releasing a null record, or one that is already empty, gives 1 and changes nothing.
TEST(MailReader, ReleaseEmptiesTheRecord)
{
    COlmItemReader reader;
    EXPECT_EQ(COlmItemReader::FreeMessageRecord(nullptr), 1);
    EXPECT_EQ(COlmItemReader::FreeMessageRecord(&reader.m_message), 1);
    EXPECT_EQ(reader.m_message, MessageRecord{});
    ASSERT_EQ(Parse(reader, kExportedMail), 1);
    // Reading from the list root finds the mail's fields through the email element beneath it.
    ASSERT_EQ(reader.ReadMessageElements(reader.m_document.RootElement()), 1);
    ASSERT_NE(reader.m_message, MessageRecord{});
    EXPECT_EQ(COlmItemReader::FreeMessageRecord(&reader.m_message), 1);
    EXPECT_EQ(reader.m_message, MessageRecord{});
}

// What a use returns of a record outlives the record's release: a use that
// hands back one of its fields by reference gives a copy, taken while the
// record is filled.
TEST(MailReader, WhatAUseReturnsOutlivesTheRelease)
{
    COlmItemReader reader;
    ASSERT_EQ(Parse(reader, kExportedMail), 1);
    // The use receives the filled record and an int, and returns a reference into the reader's own
    // record.
    const auto thread = [](const MessageRecord& mail, int) -> const std::optional<std::string>& {
        return mail.threadTopic;
    };
    const auto topic = reader::ReadMailItem(reader, thread);
    // ReadMailItem releases the record once the use returns, yet the topic it gave back is still
    // readable.
    EXPECT_EQ(reader.m_message, MessageRecord{});
    EXPECT_EQ(topic, "Meeting");
}

// Each test writes into its own temporary directory, named after the run's random seed and the
// test. TearDown removes the directory with everything in it.
class PreviewFile : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
              / ("lumeris-preview-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // WriteHtmlBodyFile takes a UTF-16 path, so the filesystem path is converted first.
    std::u16string Path(const char* name) const { return platform::FromPath(m_dir / name); }

    // Writes the record's preview file and returns its bytes.
    std::string Written(const MessageRecord& record)
    {
        // The file is read back in binary mode, so the bytes compared are exactly the bytes
        // written.
        EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(Path("mail.html"), &record), 1);
        std::ifstream in(m_dir / "mail.html", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
};

// Builds the expected file bytes: the FF FE mark, then each UTF-16 unit low byte first. For
// example, u"a" gives FF FE 61 00, and a character outside the BMP gives two units.
std::string Utf16Le(std::u16string_view text)
{
    std::string out("\xFF\xFE", 2);
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// A record with no body writes the mark and nothing else.
TEST_F(PreviewFile, HoldsTheMarkAndTheHtmlBody)
{
    MessageRecord mail;
    EXPECT_EQ(Written(mail), std::string("\xFF\xFE", 2));
    mail.htmlBody = "ab";
    EXPECT_EQ(Written(mail), std::string("\xFF\xFE" "a\0b\0", 6));
    // The UTF-8 é (C3 A9) is written as the single unit E9 00.
    mail.htmlBody = "\xC3\xA9";
    EXPECT_EQ(Written(mail), std::string("\xFF\xFE\xE9\0", 4));
    // E9 80 is not well-formed UTF-8, so E9 becomes U+00E9 and 80 becomes U+20AC, written as AC
    // 20.
    mail.htmlBody = "\xE9\x80";  // a legacy body goes through the ANSI code page
    EXPECT_EQ(Written(mail), std::string("\xFF\xFE\xE9\0\xAC\x20", 6));
    // The emoji becomes a surrogate pair.
    mail.htmlBody = "\xF0\x9F\x98\x80";
    EXPECT_EQ(Written(mail), Utf16Le(u"\U0001F600"));
    mail.htmlBody = "x";
    EXPECT_EQ(Written(mail), std::string("\xFF\xFEx\0", 4)) << "a second write replaces the first";
}

// Without an HTML body, the plain body is shown instead: <, > and & are escaped, and the text is
// wrapped in a pre that keeps line breaks and breaks long words.
TEST_F(PreviewFile, APlainBodyIsShownEscapedAndWrapped)
{
    MessageRecord mail;
    mail.body = "a<b> & \xC3\xA9";
    EXPECT_EQ(Written(mail), Utf16Le(u"<pre style=\"white-space: pre-wrap; overflow-wrap: anywhere;\">"
                                     u"a&lt;b&gt; &amp; \u00E9</pre>"));
    mail.htmlBody = "<p>html</p>";
    EXPECT_EQ(Written(mail), Utf16Le(u"<p>html</p>")) << "the HTML body wins";
}

// When the directory does not exist, the write fails with 0 and does not create the directory.
TEST_F(PreviewFile, FailsWhenTheFileCannotBeCreated)
{
    MessageRecord mail;
    mail.htmlBody = "x";
    EXPECT_EQ(COlmItemReader::WriteHtmlBodyFile(Path("missing/mail.html"), &mail), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
}

} // namespace

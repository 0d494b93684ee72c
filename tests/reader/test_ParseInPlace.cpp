// An extracted item is parsed in the block extraction made, and its texts
// move into the record: an item never costs more than twice its size.
#include "platform/Text.h"
#include "reader/COlmItemReader.h"
#include "tests/reader/ScanFixture.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// The largest single allocation while watching is on.
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size)
{
    if (g_watching.load()) {
        std::size_t seen = g_largest.load();
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Some 170 KB of small elements: nothing the parse keeps comes near the
// item's size, so a block that large can only be a copy of the buffer.
std::string LargeItem(std::size_t elements)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><emails>";
    for (std::size_t i = 0; i < elements; ++i) text += "<b>" + std::to_string(i) + "</b>";
    text += "</emails>";
    return text;
}

TEST(ParseInPlace, AnExtractedItemIsParsedWithoutASecondBlock)
{
    constexpr std::size_t kElements = 20'000;
    const std::string item = LargeItem(kElements);
    // Item texts that keep their length (no CR to drop) are the ones that
    // need the parse's padding past the text's closing zero.
    ASSERT_EQ(item.find('\r'), std::string::npos);
    const std::string withMark = "\xEF\xBB\xBF" + item;

    testsupport::ZipEntryOptions deflated;
    deflated.method = testsupport::ZipMethod::Deflated;
    testsupport::ZipWriter zip;
    zip.Add("stored.xml", item);
    zip.Add("deflated.xml", item, deflated);
    zip.Add("mark.xml", withMark, deflated);
    readertest::ScannedBytes scan(zip.Finish());
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.Entries().size(), 3u);

    COlmItemReader reader;
    for (std::size_t i = 0; i < scan.Entries().size(); ++i) {
        const OlmArchiveEntry& entry = scan.Entries()[i];
        SCOPED_TRACE(platform::Utf16ToUtf8(entry.name));
        auto buffer = scan.Extract(i);
        ASSERT_TRUE(buffer.has_value());
        ASSERT_EQ(buffer->size(), entry.uncompressedSize + 1);

        g_largest = 0;
        g_watching = true;
        const int parsed = reader.ParseItemXml(std::move(*buffer), static_cast<int>(entry.uncompressedSize));
        g_watching = false;
        ASSERT_EQ(parsed, 1);
        EXPECT_LT(g_largest.load(), entry.uncompressedSize / 2) << "the parse copied the item";

        std::size_t children = 0;
        for (const TiXmlElement* e = reader.m_document.RootElement()->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement())
            ++children;
        EXPECT_EQ(children, kElements);
        reader.ClearDocument();
    }
}

TEST(ParseInPlace, ReadingTakesTheTextsOverWithoutACopy)
{
    // A 4 MiB subject, body and note text: the record is their last user, so
    // no block near their size is made while they are read.
    constexpr std::size_t kText = std::size_t{4} << 20;
    const std::string large(kText, 'a');
    const std::string mail = "<emails><email><OPFMessageCopySubject>" + large +
                             "</OPFMessageCopySubject><OPFMessageCopyBody>" + large +
                             "</OPFMessageCopyBody></email></emails>";
    const std::string notes = "<notes><note><OPFNoteCopyText>" + large + "</OPFNoteCopyText></note></notes>";

    COlmItemReader reader;
    const auto parse = [&reader](const std::string& text) {
        EntryBuffer buffer(text.begin(), text.end());
        buffer.push_back('\0');
        return reader.ParseItemXml(std::move(buffer), static_cast<int>(text.size()));
    };

    ASSERT_EQ(parse(mail), 1);
    g_largest = 0;
    g_watching = true;
    const MessageRecord* record = reader.ReadMail();
    g_watching = false;
    EXPECT_LT(g_largest.load(), kText / 2) << "a text was copied";
    ASSERT_TRUE(record->subject && record->body);
    EXPECT_EQ(*record->subject, large);
    EXPECT_EQ(*record->body, large);
    EXPECT_EQ(record->bodyLength, kText);
    COlmItemReader::FreeMessageRecord(&reader.m_message);

    ASSERT_EQ(parse(notes), 1);
    g_largest = 0;
    g_watching = true;
    reader.ReadNoteElements(reader.m_document.RootElement()->FirstChildElement());
    g_watching = false;
    EXPECT_LT(g_largest.load(), kText / 2) << "a text was copied";
    EXPECT_EQ(reader.m_message.htmlBody, large);
    EXPECT_EQ(reader.m_message.htmlBodyLength, kText);
    COlmItemReader::FreeMessageRecord(&reader.m_message);
    reader.ClearDocument();
}

TEST(ParseInPlace, ALargeTextIsParsedIntoABlockOfItsSize)
{
    // Built byte by byte, a 4 MiB text would end in a block of twice the
    // size: the parse's largest block stays within the text's own size.
    constexpr std::size_t kText = std::size_t{4} << 20;
    const std::string text = "<emails><email><OPFMessageCopySubject>" + std::string(kText, 's') +
                             "</OPFMessageCopySubject></email></emails>";
    EntryBuffer buffer(text.begin(), text.end());
    buffer.push_back('\0');
    COlmItemReader reader;
    g_largest = 0;
    g_watching = true;
    const int parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(text.size()));
    g_watching = false;
    ASSERT_EQ(parsed, 1);
    EXPECT_LE(g_largest.load(), kText + 64) << "the text grew in doubling blocks";
    EXPECT_EQ(reader.ReadMail()->subject, std::string(kText, 's'));
}

} // namespace

// An extracted item is parsed in the block extraction made, and its texts
// move into the record: an item never costs more than twice its size.
#include "platform/Memory.h"
#include "platform/Text.h"
#include "reader/COlmItemReader.h"
#include "reader/ItemFiles.h"
#include "reader/ItemValues.h"
#include "reader/XmlPrescan.h"
#include "tests/reader/ScanFixture.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes of every block the program holds, also as the C library's heap
// holds them (header and rounding included), and while watching is on, the
// largest single allocation and the most bytes held at once.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_heap{0};
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::int64_t> g_mostLive{0};

void Raise(auto& most, auto value)
{
    auto seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}

// A block's size in glibc's heap; the same figure under a sanitizer's
// allocator, whose usable size is what was asked for.
std::int64_t HeapBytes(void* p)
{
    const std::size_t usable = ::malloc_usable_size(p);
    return static_cast<std::int64_t>(std::max<std::size_t>(32, (usable + 8 + 15) & ~std::size_t{15}));
}

void* Allocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    g_heap += HeapBytes(p);
    const std::int64_t live = g_live += static_cast<std::int64_t>(::malloc_usable_size(p));
    if (g_watching.load()) {
        Raise(g_largest, size);
        Raise(g_mostLive, live);
    }
    return p;
}

void Free(void* p)
{
    if (p != nullptr) {
        g_live -= static_cast<std::int64_t>(::malloc_usable_size(p));
        g_heap -= HeapBytes(p);
    }
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
// The library's temporary buffers ask without exceptions.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

// What work made: its largest block, and the most bytes it held at once
// beyond what was held before (blocks it freed that it had not made count
// against it).
struct Watched {
    std::size_t largest;
    std::int64_t mostAdded;
};

Watched Watch(const std::function<void()>& work)
{
    const std::int64_t before = g_live.load();
    g_largest = 0;
    g_mostLive = before;
    g_watching = true;
    work();
    g_watching = false;
    return {g_largest.load(), g_mostLive.load() - before};
}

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

// As extraction makes it: the text, its closing zero and the parse's room.
EntryBuffer BufferOf(const std::string& text)
{
    EntryBuffer buffer;
    buffer.reserve(text.size() + 1 + reader::kParsePadding);
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

// Built byte by byte, a 4 MiB value would end in a block of twice its size
// beside the buffer. Whatever its form, the parse makes one block of its size
// and holds at most the item and that block at once; the record then takes
// it with one block of its size at most.
TEST(ParseInPlace, EveryLargeValueIsParsedIntoABlockOfItsSize)
{
    constexpr std::size_t kText = std::size_t{4} << 20;
    const std::string large(kText, 's');
    const auto mail = [](const std::string& inside) { return "<emails><email>" + inside + "</email></emails>"; };
    const auto category = [&mail](const std::string& value) {
        return mail("<OPFMessageCopyCategoryList><c OPFCategoryCopyName=" + value + "/></OPFMessageCopyCategoryList>");
    };
    struct Case {
        const char* name;
        std::string item;
        std::optional<std::string> MessageRecord::*field;  // where the record holds it, or null
    };
    const Case cases[] = {
        {"element text", mail("<OPFMessageCopySubject>" + large + "</OPFMessageCopySubject>"), &MessageRecord::subject},
        {"CDATA", mail("<OPFMessageCopySubject><![CDATA[" + large + "]]></OPFMessageCopySubject>"),
         &MessageRecord::subject},
        {"quoted attribute value", category("'" + large + "'"), &MessageRecord::categoryList},
        {"unquoted attribute value", category(large), &MessageRecord::categoryList},
        {"comment", mail("<!--" + large + "-->"), nullptr},
        {"other node", "<!DOCTYPE " + large + "><emails/>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COlmItemReader reader;
        EntryBuffer buffer = BufferOf(c.item);
        const auto bufferBytes = static_cast<std::int64_t>(buffer.capacity());
        int parsed = 0;
        const Watched parse = Watch([&] {
            parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(c.item.size()));
        });
        ASSERT_EQ(parsed, 1);
        EXPECT_LE(parse.largest, kText + 64) << "the value grew in doubling blocks";
        EXPECT_LE(bufferBytes + parse.mostAdded, static_cast<std::int64_t>(2 * kText + (64 << 10)));
        if (c.field == nullptr) continue;
        const MessageRecord* record = nullptr;
        const Watched read = Watch([&] { record = reader.ReadMail(); });
        EXPECT_LE(read.largest, kText + 64);
        EXPECT_LE(read.mostAdded, static_cast<std::int64_t>(kText + (64 << 10)));
        EXPECT_EQ(record->*c.field, large);
    }
}

// The listing decodes files side by side within a budget, asking each file's
// cost before it is read: the estimate from its size must cover what its
// parse holds at most, for the densest files of tiny parts too.
TEST(ParseInPlace, TheCostEstimateCoversWhatTheParseHolds)
{
    const auto repeat = [](const std::string& piece, std::size_t count) {
        std::string out;
        out.reserve(piece.size() * count);
        for (std::size_t i = 0; i < count; ++i) out += piece;
        return out;
    };
    std::string attributes = "<e";
    for (std::size_t i = 0; i < reader::kMaxXmlAttributes; ++i) attributes += " a" + std::to_string(i) + "=''";
    attributes += "/>";
    constexpr std::size_t kUnits = 100'000;
    const std::string items[] = {
        "<r>" + repeat("x<a/>", kUnits) + "</r>",
        "<r>" + repeat("<a/>", kUnits) + "</r>",
        "<r>" + repeat("<a>x</a>", kUnits) + "</r>",
        "<r>" + repeat("x<!>", kUnits) + "</r>",
        "<r>" + repeat("<!---->", kUnits) + "</r>",
        "<r>" + repeat(attributes, kUnits / reader::kMaxXmlAttributes) + "</r>",
        "<r>" + std::string(std::size_t{4} << 20, 't') + "</r>",
        "<r><![CDATA[" + std::string(std::size_t{4} << 20, 't') + "]]></r>",
    };
    for (const std::string& item : items) {
        SCOPED_TRACE(item.substr(0, 24));
        COlmItemReader reader;
        EntryBuffer buffer = BufferOf(item);
        const auto bufferBytes = static_cast<std::int64_t>(buffer.capacity());
        int parsed = 0;
        const Watched parse =
            Watch([&] { parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(item.size())); });
        ASSERT_EQ(parsed, 1);
        EXPECT_LE(static_cast<std::uint64_t>(bufferBytes + parse.mostAdded), reader::EstimatedParseBytes(item.size()));
    }
}

// A date is short: reading one looks at its first bytes only, however long
// its text, and decodes no copy of the rest.
TEST(ParseInPlace, ADateIsReadFromItsFirstBytes)
{
    constexpr std::size_t kText = std::size_t{4} << 20;
    std::string date = "2018-03-01T09:00:00";
    date.resize(kText, '7');
    COlmItemReader reader;
    const std::string item = "<emails><email><OPFMessageCopyModDate>" + date + "</OPFMessageCopyModDate></email></emails>";
    ASSERT_EQ(reader.ParseItemXml(BufferOf(item), static_cast<int>(item.size())), 1);
    const Watched read = Watch([&] { reader.ReadMail(); });
    EXPECT_LT(read.largest, std::size_t{4096});
    EXPECT_EQ(reader.m_message.modDate, std::nullopt) << "digits after the seconds";
}

// A folder's contacts all live in one file. Read child by child, its parse
// holds one contact at a time beside the text, whatever their number: the
// whole document would hold an object of every node, several times the text.
TEST(ParseInPlace, ACollectionIsReadHoldingOneChildAtATime)
{
    testsupport::SampleRandom random(11);
    const std::string item = testsupport::ContactsXml(testsupport::MakeSampleContacts(random, 4'000));
    ASSERT_GT(item.size(), std::size_t{10} << 20);
    COlmItemReader reader;
    EntryBuffer buffer = BufferOf(item);
    std::uint32_t read = 0;
    std::optional<std::string> lastName;
    auto how = COlmXmlDocument::ChildRead::Failed;
    const Watched parse = Watch([&] {
        how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(item.size()),
                                          [&](TiXmlElement* contact, std::uint32_t ordinal) {
                                              read = ordinal;
                                              reader.ReadContactElements(contact);
                                              lastName = reader.m_contact.lastName;
                                              COlmItemReader::FreeContactRecord(&reader.m_contact);
                                              return true;
                                          });
    });
    EXPECT_EQ(how, COlmXmlDocument::ChildRead::Whole);
    EXPECT_EQ(read, 4'000u);
    EXPECT_TRUE(lastName.has_value());
    EXPECT_LT(parse.mostAdded, std::int64_t{256} << 10);
}

// `piece` `count` times, made by doubling: tens of megabytes in a moment,
// also in a sanitizer's build.
std::string Repeated(const std::string& piece, std::size_t count)
{
    const std::size_t total = piece.size() * count;
    std::string out;
    out.reserve(total);
    if (count > 0) out = piece;
    while (out.size() < total) out.append(out, 0, std::min(out.size(), total - out.size()));
    return out;
}

// What the scan finds the parser's objects of text cost, in one unit.
std::uint64_t ObjectBytes(std::string text, reader::XmlUnit unit = reader::XmlUnit::Document)
{
    text.append(4, '\0');
    reader::XmlBounds bounds;
    bounds.unit = unit;
    return reader::MeasureXml(text.c_str(), true, bounds).heaviest;
}

// The bound on the parser's objects stands on the scan's figure: it must
// not fall below what the parser allocates, nor be far above it.
TEST(ParseInPlace, TheScanCountsWhatTheParserAllocates)
{
    const std::string shapes[] = {
        "<a/>",
        "<aaaaaaaaaaaaa/>",
        "<abcdefghijklmn/>",
        "<" + std::string(16, 'n') + "/>",
        "<" + std::string(40, 'n') + "/>",
        "<e a='' b='' c=''/>",
        "<e " + std::string(29, 'n') + "='v'/>",
        "<e a='" + std::string(24, 'v') + "'/>",
        "<e a=" + std::string(100, 'v') + "/>",
        "x<a/>",
        "<a>" + std::string(16, 't') + "</a>",
        "<a>" + std::string(1000, 't') + "</a>",
        "<a>&lt;&#x263A;&amp;</a>",
        "<!---->",
        "<!--" + std::string(100, 'c') + "-->",
        "<?p?>",
        "<!DOCTYPE " + std::string(100, 'd') + ">",
        "<![CDATA[]]>",
        "<![CDATA[" + std::string(100, 'c') + "]]>",
        "<?xml version='1.0' encoding='UTF-8'?>",
        "<groupMember OPFContactEmailAddressAddress=\"member123456@example.com\" "
        "OPFContactEmailAddressName=\"Member 123456\" OPFContactEmailAddressType=\"0\"/>",
        "<messageAttachment OPFAttachmentName=\"scan-123456.pdf\"/>",
    };
    for (const std::string& shape : shapes) {
        SCOPED_TRACE(shape.substr(0, 40));
        const std::string text = "<r>" + Repeated(shape, 2'000) + "</r>";
        const std::uint64_t counted = ObjectBytes(text);
        TiXmlDocument document;
        const std::int64_t before = g_heap.load();
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const auto held = static_cast<std::uint64_t>(g_heap.load() - before);
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        // Now and then glibc hands out a block 16 bytes larger than asked,
        // when the rest of a free one would be too small to keep.
        EXPECT_GE(counted + counted / 100, held);
        EXPECT_LE(counted, held + held / 4);
    }
}

// Whatever its shape, an item whose parser objects would pass the bound is
// refused before the parser sees it, as a mail and as one contact of a
// contacts file, holding little beside its text: the bound is a constant,
// however many bytes each node takes.
TEST(ParseInPlace, EveryShapePastTheBoundIsRefusedHoldingItsTextAlone)
{
    struct Shape {
        std::string unit;
        bool inContactToo;
    };
    // Comments, other nodes, CDATA and longer values take more text to pass
    // the bound; the scan counts them as closely (above).
    const Shape shapes[] = {
        {"<a/>", true},
        {"<aaaaaaaaaaaaa/>", false},
        {"<abcdefghijklmn/>", true},
        {"<e a='' b='' c=''/>", false},
        {"x<a/>", false},
        {"<p>x<b>y</b>z</p>", false},
        {"<?p?>", false},
    };
    for (const auto& [shape, inContactToo] : shapes) {
        SCOPED_TRACE(shape);
        const std::uint64_t unitBytes = ObjectBytes("<r>" + shape + shape + "</r>") - ObjectBytes("<r>" + shape + "</r>");
        const std::string many = Repeated(shape, static_cast<std::size_t>(reader::kMaxXmlUnitBytes / unitBytes) + 1);

        const std::string mail = "<emails><email>" + many + "</email></emails>";
        COlmItemReader reader;
        int parsed = 1;
        EntryBuffer buffer = BufferOf(mail);
        const Watched parse =
            Watch([&] { parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(mail.size())); });
        EXPECT_EQ(parsed, 0);
        EXPECT_LT(parse.mostAdded, std::int64_t{1} << 20);
        if (!inContactToo) continue;

        // In a collection file that contact alone is left unread, unparsed.
        const std::string contacts = "<contacts><contact/><contact>" + many + "</contact></contacts>";
        std::vector<bool> visited;  // read, or left unread
        auto how = COlmXmlDocument::ChildRead::Failed;
        buffer = BufferOf(contacts);
        const Watched read = Watch([&] {
            how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(contacts.size()),
                                              [&visited](const TiXmlElement* contact, std::uint32_t) {
                                                  visited.push_back(contact != nullptr);
                                                  return true;
                                              });
        });
        EXPECT_EQ(how, COlmXmlDocument::ChildRead::Whole);
        EXPECT_EQ(visited, (std::vector<bool>{true, false}));
        EXPECT_LT(read.mostAdded, std::int64_t{1} << 20);
    }
}

// A group of `members` with a name, an address and a type each.
std::string Groups(int members)
{
    std::string group = "<groups><group><OPFGroupCopyDisplayName>Everyone</OPFGroupCopyDisplayName>"
                        "<OPFGroupCopyMemberList>";
    group.reserve(group.size() + 145 * static_cast<std::size_t>(members) + 64);
    for (int i = 0; i < members; ++i) {
        const std::string n = std::to_string(i);
        group.append("<groupMember OPFContactEmailAddressAddress=\"member").append(n);
        group.append("@example.com\" OPFContactEmailAddressName=\"Member ").append(n);
        group.append("\" OPFContactEmailAddressType=\"0\"/>");
    }
    return group + "</OPFGroupCopyMemberList></group></groups>";
}

// The largest real shapes stay within the bound and parse: a mail of
// 1,000,000 attachment names and a group of 500,000 members. A group of
// 1,000,000 members is one element past the bound: refused, as its own
// failure, before any of it is parsed.
TEST(ParseInPlace, AMillionAttachmentsAndHalfAMillionMembersStillParse)
{
    std::string mail = "<emails><email><OPFMessageCopyAttachmentList>";
    mail.reserve(std::size_t{56} << 20);
    for (int i = 0; i < 1'000'000; ++i)
        mail.append("<messageAttachment OPFAttachmentName=\"scan-").append(std::to_string(i)).append(".pdf\"/>");
    mail += "</OPFMessageCopyAttachmentList><OPFMessageCopySubject>Scans</OPFMessageCopySubject></email></emails>";
    COlmItemReader reader;
    int parsed = 0;
    EntryBuffer buffer = BufferOf(mail);
    const auto mailBytes = static_cast<std::int64_t>(buffer.capacity());
    const Watched parse =
        Watch([&] { parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(mail.size())); });
    ASSERT_EQ(parsed, 1);
    EXPECT_LE(static_cast<std::uint64_t>(mailBytes + parse.mostAdded), reader::EstimatedParseBytes(mail.size()));
    const MessageRecord* record = reader.ReadMail();
    ASSERT_TRUE(record->attachments.has_value());
    EXPECT_EQ(record->attachments->size(), 1'000'000u);
    EXPECT_EQ(record->attachments->back().name, "scan-999999.pdf");
    COlmItemReader::FreeMessageRecord(&reader.m_message);
    reader.ClearDocument();
    mail = {};

    for (const int members : {500'000, 1'000'000}) {
        SCOPED_TRACE(members);
        const std::string groups = Groups(members);
        std::size_t read = 0;
        int visits = 0;
        buffer = BufferOf(groups);
        const auto how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(groups.size()),
                                                     [&](TiXmlElement* group, std::uint32_t) {
                                                         ++visits;
                                                         if (group == nullptr) return true;  // left unread
                                                         reader.ReadGroupElements(group);
                                                         read = reader.m_contact.members->size();
                                                         COlmItemReader::FreeContactRecord(&reader.m_contact);
                                                         return true;
                                                     });
        const bool fits = members == 500'000;
        EXPECT_EQ(how, COlmXmlDocument::ChildRead::Whole);
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(read, fits ? 500'000u : 0u);
    }
}

// Threads that read large items in turn, as the listing's decode threads
// do, each keeping the item's row: once each has let go of its item, the
// process holds little of what one item cost, not most of one per thread.
// Also when the item fails at its end, once all of it was parsed.
TEST(ParseInPlace, ThreadsThatReadLargeItemsInTurnHoldNoneOfThemAfter)
{
#if !defined(__GLIBC__) || defined(LUMERIS_OWN_ALLOCATOR)
    GTEST_SKIP() << "the C library's own heaps only";
#else
    std::string mail = "<emails><email><OPFMessageCopySubject>Scans</OPFMessageCopySubject>"
                       "<OPFMessageCopyAttachmentList>";
    for (int i = 0; i < 100'000; ++i)
        mail.append("<messageAttachment OPFAttachmentName=\"scan-").append(std::to_string(i)).append(".pdf\"/>");
    mail += "</OPFMessageCopyAttachmentList></email>";
    ASSERT_GE(reader::EstimatedParseBytes(mail.size()), COlmItemReader::kGiveBackAfterBytes);

    std::size_t heldByOne = 0;  // while the first thread holds the whole item and its record
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "with a wrong last end tag");
        const std::string item = mail + (whole ? "</emails>" : "</emailz>");
        // All threads live until the last is done: each has a heap of its own.
        constexpr int kThreads = 4;
        std::mutex mutex;
        std::condition_variable turnChanged;
        int turn = 0;
        std::vector<std::string> rows(kThreads);
        // Each thread's reader lives as long as the listing would keep it.
        std::vector<COlmItemReader> readers(kThreads);
        const std::size_t before = platform::ResidentBytes();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::unique_lock lock(mutex);
                turnChanged.wait(lock, [&] { return turn == t; });
                COlmItemReader& reader = readers[static_cast<std::size_t>(t)];
                if (reader.ParseItemXml(BufferOf(item), static_cast<int>(item.size())) == 1) {
                    // A row as the grid shows it: the subject and a list of names.
                    rows[t] = reader::ReadMailItem(reader, [&](const MessageRecord& m, int) {
                        const std::size_t now = platform::ResidentBytes();
                        if (t == 0) heldByOne = now - std::min(before, now);
                        std::string row = *m.subject + ":";
                        for (std::size_t i = 0; i < 20 && i < m.attachments->size(); ++i)
                            row += " " + m.attachments->at(i).name.value_or("");
                        return row;
                    });
                    reader.ClearDocument();
                } else {
                    rows[t] = "failed";
                }
                ++turn;
                turnChanged.notify_all();
                turnChanged.wait(lock, [&] { return turn == kThreads; });
            });
        }
        for (std::thread& thread : threads) thread.join();
        const std::size_t after = platform::ResidentBytes();

        const std::string expected = whole ? "Scans: scan-0.pdf scan-1.pdf" : "failed";
        for (const std::string& row : rows) EXPECT_EQ(row.substr(0, expected.size()), expected);
        // Kept otherwise: the document of a failed parse in each reader, and
        // what the heaps keep of each thread's item under a row made after it.
        ASSERT_GT(heldByOne, std::size_t{32} << 20);
        EXPECT_LT(after - std::min(after, before), heldByOne / 8) << "one item holds " << heldByOne;
    }
#endif
}

} // namespace

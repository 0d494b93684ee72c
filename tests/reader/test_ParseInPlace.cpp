// An extracted item is parsed in the block extraction made, and its texts
// move into the record: an item never costs more than twice its size.
#include "platform/Text.h"
#include "reader/COlmItemReader.h"
#include "reader/ItemFiles.h"
#include "reader/ItemValues.h"
#include "reader/XmlPrescan.h"
#include "tests/reader/ScanFixture.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ResidentMemory.h"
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
std::atomic<std::int64_t> g_mostHeap{0};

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
    const std::int64_t heap = g_heap += HeapBytes(p);
    const std::int64_t live = g_live += static_cast<std::int64_t>(::malloc_usable_size(p));
    if (g_watching.load()) {
        Raise(g_largest, size);
        Raise(g_mostLive, live);
        Raise(g_mostHeap, heap);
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
// against it), also as the heap holds them.
struct Watched {
    std::size_t largest;
    std::int64_t mostAdded;
    std::int64_t mostHeapAdded;
};

Watched Watch(const std::function<void()>& work)
{
    const std::int64_t before = g_live.load();
    const std::int64_t heapBefore = g_heap.load();
    g_largest = 0;
    g_mostLive = before;
    g_mostHeap = heapBefore;
    g_watching = true;
    work();
    g_watching = false;
    return {g_largest.load(), g_mostLive.load() - before, g_mostHeap.load() - heapBefore};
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
    reader.ReadMessageElements(reader.m_document.RootElement());
    g_watching = false;
    const MessageRecord* record = &reader.m_message;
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
        const Watched read = Watch([&] { reader.ReadMessageElements(reader.m_document.RootElement()); });
        EXPECT_LE(read.largest, kText + 64);
        EXPECT_LE(read.mostAdded, static_cast<std::int64_t>(kText + (64 << 10)));
        EXPECT_EQ(reader.m_message.*c.field, large);
    }
}

// The listing decodes files side by side within a budget, asking each file's
// cost before it is read: the estimate from its size must cover what its
// parse and its record hold at most, for the densest files of tiny parts
// too, and for lists of which every child becomes a record.
TEST(ParseInPlace, TheCostEstimateCoversWhatTheParseAndTheRecordHold)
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
    const auto list = [&repeat](const char* name, const std::string& child) {
        return "<r><" + std::string(name) + ">" + repeat(child, kUnits) + "</" + name + "></r>";
    };
    const std::string items[] = {
        "<r>" + repeat("x<a/>", kUnits) + "</r>",
        "<r>" + repeat("x<>", kUnits) + "</r>",
        list("OPFMessageCopyAttachmentList", "<a/>"),
        list("OPFGroupCopyMemberList", "<m/>"),
        list("OPFMessageCopyToAddresses", "<a/>"),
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
        const Watched parse = Watch([&] {
            parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(item.size()));
            reader.ReadMessageElements(reader.m_document.RootElement());
            reader.ReadGroupElements(reader.m_document.RootElement());
        });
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
    const Watched read = Watch([&] { reader.ReadMessageElements(reader.m_document.RootElement()); });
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

using testsupport::Repeated;

// What the scan finds text costs in its costliest unit: the parser's
// objects and the records and rows made of them, counted past the bound.
std::uint64_t ObjectBytes(std::string text, reader::XmlUnit unit = reader::XmlUnit::Document)
{
    text.append(4, '\0');
    reader::XmlBounds bounds;
    bounds.unit = unit;
    bounds.unitBytes = ~std::uint64_t{0};
    return reader::MeasureXml(text.c_str(), true, bounds).heaviest;
}

// What the bound counts for the records and rows made of the elements under
// node and of their attribute values (as long as the text spells them).
std::uint64_t UsesOf(const TiXmlNode& node)
{
    std::uint64_t bytes = 0;
    for (const TiXmlElement* e = node.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        bytes += reader::ElementUseBytes() + UsesOf(*e);
        for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next())
            bytes += reader::ValueUseBytes(a->ValueStr().size());
    }
    return bytes;
}

// The parser's objects alone, as the scan counts them in text's costliest
// unit: its figure less the records and rows counted with them (those of
// the whole text: a collection of one child at most).
std::uint64_t ParserBytes(const std::string& text, reader::XmlUnit unit = reader::XmlUnit::Document)
{
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return ObjectBytes(text, unit) - UsesOf(document);
}

// text is refused before any of it is parsed, holding little beside it: as
// a document, or as a collection read child by child, its last child handed
// over unread.
void ExpectRefused(const std::string& text, bool collection)
{
    COlmItemReader reader;
    EntryBuffer buffer = BufferOf(text);
    if (!collection) {
        int parsed = 1;
        const Watched parse =
            Watch([&] { parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(text.size())); });
        EXPECT_EQ(parsed, 0);
        EXPECT_LT(parse.mostAdded, std::int64_t{1} << 20);
        return;
    }
    // In a collection file the child past the bound is handed over unread, as null, in its place.
    std::vector<bool> read;  // each child handed over: read, or left unread
    auto how = COlmXmlDocument::ChildRead::Failed;
    const Watched walk = Watch([&] {
        how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(text.size()),
                                          [&read](const TiXmlElement* child, std::uint32_t) {
                                              read.push_back(child != nullptr);
                                              return true;
                                          });
    });
    EXPECT_EQ(how, COlmXmlDocument::ChildRead::Whole);
    ASSERT_FALSE(read.empty());
    EXPECT_FALSE(read.back());
    EXPECT_LT(walk.mostAdded, std::int64_t{1} << 20);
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
        const std::uint64_t counted = ParserBytes(text);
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

        ExpectRefused("<emails><email>" + many + "</email></emails>", false);
        if (inContactToo) ExpectRefused("<contacts><contact/><contact>" + many + "</contact></contacts>", true);
    }
}

// The parser spells the end tag of each element while it is open, and a
// collection file's root, read child by child, stays whole with its
// attribute names beside each child: the scan counts both.
TEST(ParseInPlace, TheScanCountsWhatOpenElementsHold)
{
    const std::string name(40, 'n');
    const std::string nested = "<r>" + Repeated("<" + name + ">", 250) + Repeated("</" + name + ">", 250) + "</r>";
    COlmItemReader reader;
    EntryBuffer buffer = BufferOf(nested);
    int parsed = 0;
    const Watched parse = Watch([&] { parsed = reader.ParseItemXml(std::move(buffer), static_cast<int>(nested.size())); });
    ASSERT_EQ(parsed, 1);
    // The document's own few blocks are no object of the parser's.
    EXPECT_GE(ParserBytes(nested) + 4096, static_cast<std::uint64_t>(parse.mostHeapAdded));
    reader.ClearDocument();

    std::string root = "<contacts";
    for (int i = 0; i < 100; ++i) root += " " + std::string(60'000, 'a') + std::to_string(i) + "=''";
    const std::string contacts = root + "><contact>" + Repeated("<a/>", 30'000) + "</contact></contacts>";
    buffer = BufferOf(contacts);
    auto how = COlmXmlDocument::ChildRead::Failed;
    const Watched read = Watch([&] {
        how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(contacts.size()),
                                          [](TiXmlElement*, std::uint32_t) { return true; });
    });
    ASSERT_EQ(how, COlmXmlDocument::ChildRead::Whole);
    EXPECT_GE(ParserBytes(contacts, reader::XmlUnit::TopChild), static_cast<std::uint64_t>(read.mostHeapAdded));
}

// Past a bound the scan walks a child of the root to its end holding
// nothing for its levels: a contact nested a million levels deep, closed
// or cut by the end of the text, costs the scan a few blocks, and the read
// its text and a few blocks more.
TEST(ParseInPlace, AChildNestedWithoutEndCostsTheScanNothingPerLevel)
{
    constexpr std::size_t kLevels = 1'000'000;
    const std::string head = "<contacts><contact/><contact>" + Repeated("<a>", kLevels);
    const std::string tail = Repeated("</a>", kLevels) + "</contact></contacts>";
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "cut");
        const std::string text = closed ? head + tail : head;
        std::string scanned = text;
        scanned.append(4, '\0');
        reader::XmlBounds bounds;
        bounds.unit = reader::XmlUnit::TopChild;
        std::vector<reader::XmlChildSpan> leftOut;
        leftOut.reserve(4);
        reader::XmlShape shape;
        const Watched scan = Watch([&] {
            shape = reader::MeasureXml(scanned.c_str(), true, bounds, {}, nullptr, reader::kLargeTextBytes, &leftOut);
        });
        EXPECT_TRUE(reader::Fits(shape, bounds));
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_EQ(leftOut[0].start, text.find("<contact>"));
        EXPECT_EQ(leftOut[0].end, closed ? text.rfind("</contacts>") : reader::XmlChildSpan::kTextEnds);
        EXPECT_LT(scan.mostAdded, std::int64_t{64} << 10);
        if (closed) ExpectRefused(text, true);
    }
}

// A mail of `count` attachments, each `child`.
std::string AttachmentList(const std::string& child, std::size_t count)
{
    return "<emails><email><OPFMessageCopySubject>Scans</OPFMessageCopySubject><OPFMessageCopyAttachmentList>" +
           Repeated(child, count) + "</OPFMessageCopyAttachmentList></email></emails>";
}

// A groups file of one group of `count` members, each `child`.
std::string MemberList(const std::string& child, std::size_t count)
{
    return "<groups><group><OPFGroupCopyDisplayName>Everyone</OPFGroupCopyDisplayName><OPFGroupCopyMemberList>" +
           Repeated(child, count) + "</OPFGroupCopyMemberList></group></groups>";
}

// A member as the export writes it, its number in its name and address.
std::string ExportedMember(int n)
{
    const std::string number = std::to_string(n);
    return "<groupMember OPFContactEmailAddressAddress=\"member" + number +
           "@example.com\" OPFContactEmailAddressName=\"Member " + number + "\" OPFContactEmailAddressType=\"0\"/>";
}

std::string AttachmentNamed(std::size_t nameBytes)
{
    return "<messageAttachment OPFAttachmentContentType=\"application/pdf\" OPFAttachmentName=\"" +
           std::string(nameBytes - 4, 'n') + ".pdf\" OPFAttachmentURL=\"com.microsoft.__Attachments/0123456789\"/>";
}

const std::string kEmptyChild = "<a/>";

// The largest of the records, and the list they are in, count with the
// parser's objects: a read holds at most what the scan counts, for lists of
// children that carry nothing and of children as the exports write them.
TEST(ParseInPlace, TheScanCountsTheRecordsOfEveryListChild)
{
    struct Case {
        const char* name;
        bool group;
        std::string child;
    };
    const Case cases[] = {
        {"empty attachments", false, kEmptyChild},
        {"exported attachments", false, AttachmentNamed(40)},
        {"empty members", true, kEmptyChild},
        {"exported members", true, ExportedMember(123456)},
        {"members with long names", true, "<m OPFContactEmailAddressName='" + std::string(200, 'n') + "'/>"},
    };
    constexpr std::size_t kChildren = 20'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COlmItemReader reader;
        std::size_t records = 0;
        if (!c.group) {
            const std::string mail = AttachmentList(c.child, kChildren);
            EntryBuffer buffer = BufferOf(mail);
            const Watched read = Watch([&] {
                ASSERT_EQ(reader.ParseItemXml(std::move(buffer), static_cast<int>(mail.size())), 1);
                reader::ReadMailItem(reader, [&](const MessageRecord& record, int) { records = record.attachments->size(); });
            });
            EXPECT_LE(static_cast<std::uint64_t>(read.mostHeapAdded), ObjectBytes(mail));
        } else {
            const std::string groups = MemberList(c.child, kChildren);
            EntryBuffer buffer = BufferOf(groups);
            const Watched read = Watch([&] {
                reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(groups.size()),
                                            [&](TiXmlElement* group, std::uint32_t) {
                                                reader.ReadGroupElements(group);
                                                records = reader.m_contact.members->size();
                                                COlmItemReader::FreeContactRecord(&reader.m_contact);
                                                return true;
                                            });
            });
            EXPECT_LE(static_cast<std::uint64_t>(read.mostHeapAdded), ObjectBytes(groups, reader::XmlUnit::TopChild));
        }
        EXPECT_EQ(records, kChildren);
    }
}

// Some 8 MB of children that carry nothing: the parser's objects alone would
// fit, but with a record of each the item is past the bound, and it is
// refused before any of it is parsed.
TEST(ParseInPlace, AListOfTwoMillionEmptyChildrenIsRefused)
{
    constexpr std::size_t kChildren = 2'000'000;
    const std::string mail = AttachmentList(kEmptyChild, kChildren);
    const std::string groups = MemberList(kEmptyChild, kChildren);
    // A record and a row of each child and of the four elements around them.
    const std::uint64_t uses = (kChildren + 4) * reader::ElementUseBytes();
    ASSERT_LT(ObjectBytes(mail) - uses, reader::kMaxXmlUnitBytes);
    ASSERT_LT(ObjectBytes(groups, reader::XmlUnit::TopChild) - uses, reader::kMaxXmlUnitBytes);

    ExpectRefused(mail, false);
    ExpectRefused(groups, true);
}

// What real exports hold reads, within the cost estimated from its size: a
// group of 200,000 members as the export writes them and a mail of 200,000
// attachments with 40-byte names. Past the bound, the same lists fail as
// their own item, whatever the length of their names.
TEST(ParseInPlace, RealListsReadAndListsPastTheBoundFail)
{
    constexpr int kReal = 200'000;
    std::string members;
    for (int i = 0; i < kReal; ++i) members += ExportedMember(i);
    const std::string groups = MemberList(members, 1);
    const std::string mail = AttachmentList(AttachmentNamed(40), kReal);
    {
        COlmItemReader reader;
        EntryBuffer buffer = BufferOf(mail);
        const auto mailBytes = static_cast<std::int64_t>(buffer.capacity());
        std::size_t attachments = 0;
        const Watched read = Watch([&] {
            ASSERT_EQ(reader.ParseItemXml(std::move(buffer), static_cast<int>(mail.size())), 1);
            reader::ReadMailItem(reader, [&](const MessageRecord& record, int) { attachments = record.attachments->size(); });
        });
        EXPECT_EQ(attachments, static_cast<std::size_t>(kReal));
        EXPECT_LE(static_cast<std::uint64_t>(mailBytes + read.mostAdded), reader::EstimatedParseBytes(mail.size()));
        COlmItemReader::FreeMessageRecord(&reader.m_message);
        reader.ClearDocument();

        buffer = BufferOf(groups);
        std::size_t memberCount = 0;
        const auto how = reader.ParseItemXmlChildren(std::move(buffer), static_cast<int>(groups.size()),
                                                     [&](TiXmlElement* group, std::uint32_t) {
                                                         reader.ReadGroupElements(group);
                                                         memberCount = reader.m_contact.members->size();
                                                         COlmItemReader::FreeContactRecord(&reader.m_contact);
                                                         return true;
                                                     });
        EXPECT_EQ(how, COlmXmlDocument::ChildRead::Whole);
        EXPECT_EQ(memberCount, static_cast<std::size_t>(kReal));
    }

    for (const std::size_t nameBytes : {15, 16, 40, 300}) {
        SCOPED_TRACE(nameBytes);
        const std::string child = AttachmentNamed(nameBytes);
        const std::uint64_t each = ObjectBytes(AttachmentList(child, 2)) - ObjectBytes(AttachmentList(child, 1));
        ExpectRefused(AttachmentList(child, static_cast<std::size_t>(reader::kMaxXmlUnitBytes / each) + 1), false);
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
        const std::size_t before = testsupport::ResidentBytes();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::unique_lock lock(mutex);
                turnChanged.wait(lock, [&] { return turn == t; });
                COlmItemReader& reader = readers[static_cast<std::size_t>(t)];
                if (reader.ParseItemXml(BufferOf(item), static_cast<int>(item.size())) == 1) {
                    // A row as the grid shows it: the subject and a list of names.
                    rows[t] = reader::ReadMailItem(reader, [&](const MessageRecord& m, int) {
                        const std::size_t now = testsupport::ResidentBytes();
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
        const std::size_t after = testsupport::ResidentBytes();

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

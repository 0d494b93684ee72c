// The local-header search and the entry list built from it.
#include "ScanFixture.h"
#include "reader/ZipFormat.h"
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;
using readertest::Content;
using readertest::ScannedBytes;

namespace {

OlmArchiveEntry Expected(const ZipWrittenEntry& w, std::u16string name)
{
    return {std::move(name), w.dataOffset, w.compressedSize, w.uncompressedSize};
}

// A hand-made local header: signature and the 26 fixed bytes after it.
std::string Header(std::uint16_t version, std::uint16_t flags, std::uint32_t compressed,
                   std::uint32_t uncompressed, std::uint16_t nameLength, std::uint16_t extraLength)
{
    std::string h;
    PutU32(h, 0x04034B50);
    PutU16(h, version);
    PutU16(h, flags);
    PutU16(h, 0);
    PutU32(h, 0);
    PutU32(h, 0);
    PutU32(h, compressed);
    PutU32(h, uncompressed);
    PutU16(h, nameLength);
    PutU16(h, extraLength);
    return h;
}

TEST(ArchiveScan, ListsEveryKindOfEntryInFileOrder)
{
    ZipWriter zip;
    ZipEntryOptions deflated;
    deflated.method = ZipMethod::Deflated;
    ZipEntryOptions zip64;
    zip64.zip64 = true;
    ZipEntryOptions zip64Deflated = zip64;
    zip64Deflated.method = ZipMethod::Deflated;
    ZipEntryOptions latin1;
    latin1.utf8 = false;
    const std::string text(5000, 'x');
    std::vector<OlmArchiveEntry> expected;
    expected.push_back(Expected(zip.Add("stored.txt", "hello"), u"stored.txt"));
    expected.push_back(Expected(zip.Add("deflated.txt", text, deflated), u"deflated.txt"));
    expected.push_back(Expected(zip.Add("Caf\xC3\xA9/z64.xml", "<a/>", zip64), u"Caf\u00E9/z64.xml"));
    expected.push_back(Expected(zip.Add("z64d.xml", text, zip64Deflated), u"z64d.xml"));
    // Plain headers: UTF-8 when flag bit 11 says so, else ISO 8859-1.
    expected.push_back(Expected(zip.Add("Caf\xC3\xA9.txt", "1"), u"Caf\u00E9.txt"));
    expected.push_back(Expected(zip.Add("Caf\xE9.txt", "2", latin1), u"Caf\u00E9.txt"));
    expected.push_back(Expected(zip.Add("folder/", ""), u"folder/"));
    ScannedBytes scan(zip.Finish());
    ASSERT_TRUE(scan.ok);
    EXPECT_EQ(scan.Entries(), expected);
    EXPECT_EQ(Content(*scan.Extract(1)), text);
    EXPECT_EQ(Content(*scan.Extract(3)), text);
}

TEST(ArchiveScan, TheSampleArchiveIsListedAsWritten)
{
    const std::string bytes = MakeSampleOlm();
    ScannedBytes scan(bytes);
    ASSERT_TRUE(scan.ok);
    ASSERT_GT(scan.Entries().size(), 100u);
    EXPECT_EQ(scan.Entries().front().name, u"Categories.xml");
    for (const OlmArchiveEntry& e : scan.Entries()) {
        EXPECT_EQ(e.compressedSize, e.uncompressedSize) << "stored";
        EXPECT_LE(e.dataOffset + e.compressedSize, bytes.size());
    }
    const auto accounts = std::count_if(scan.Entries().begin(), scan.Entries().end(),
                                        [](const OlmArchiveEntry& e) { return e.name == u"Accounts/"; });
    EXPECT_GE(accounts, 2);
}

TEST(ArchiveScan, FilesWithoutHeadersGiveAnEmptyList)
{
    std::string tail(40, 'x');
    tail.replace(tail.size() - 29, 4, "PK\x03\x04");  // within the last 29 bytes: no room for a header
    for (const std::string& bytes : {std::string("PK\x03\x04", 4), std::string(29, '\0'), std::string(5000, 'P'), tail}) {
        ScannedBytes scan(bytes);
        EXPECT_TRUE(scan.ok);
        EXPECT_TRUE(scan.Entries().empty());
    }
}

TEST(ArchiveScan, FailuresAreReportedWithTheirMessages)
{
    ScannedBytes empty("");
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.notify.messages, std::vector<std::u16string>{u"file size zero .returning......."});
    EXPECT_FALSE(empty.scanner.m_archiveFile.IsOpen());

    readertest::RecordingNotify notify;
    COlmArchiveScanner scanner;
    scanner.m_hNotifyWnd = &notify;
    scanner.m_entries.push_back({u"kept", 1, 2, 3});
    EXPECT_FALSE(scanner.Scan(platform::FromPath(ScratchDir() / "missing.olm")));
    EXPECT_EQ(notify.messages, std::vector<std::u16string>{u"cant open source file......."});
    EXPECT_EQ(scanner.m_entries.size(), 1u);
    EXPECT_FALSE(scanner.m_archiveFile.IsOpen());
    EXPECT_FALSE(scanner.ExtractEntry({u"x", 0, 1, 1}, u""));
}

TEST(ArchiveScan, ProgressCoversBothPasses)
{
    ScannedBytes scan(MakeSampleOlm());
    const auto& n = scan.notify;
    ASSERT_EQ(n.ranges, (std::vector<std::pair<int, int>>{{0, 1000}}));
    ASSERT_FALSE(n.positions.empty());
    EXPECT_EQ(n.positions.back(), 1000);
    // The header search climbs to 1000, then the entry building starts again at 0.
    const auto restart = std::find(n.positions.begin(), n.positions.end(), 0);
    ASSERT_NE(restart, n.positions.end());
    EXPECT_TRUE(std::is_sorted(n.positions.begin(), restart));
    EXPECT_TRUE(std::is_sorted(restart, n.positions.end()));
    EXPECT_TRUE(std::all_of(n.positions.begin(), n.positions.end(), [](int p) { return p >= 0 && p <= 1000; }));
}

TEST(ArchiveScan, HeadersAcrossChunkBordersAreFound)
{
    // Entries whose headers start in the last 29 bytes of the first 1 MB
    // chunk, and stored data holding the signature.
    for (std::size_t before : {std::size_t{10}, std::size_t{29}, std::size_t{30}}) {
        ZipWriter zip;
        const std::size_t chunk = COlmArchiveScanner::kSearchBufferSize;
        zip.AddRaw(std::string(chunk - before, '\0'));
        const auto& a = zip.Add("a.txt", std::string("PK\x03\x04 inside", 11));
        const OlmArchiveEntry first = Expected(a, u"a.txt");
        const auto& b = zip.Add("b.txt", std::string(3 * chunk, 'b'));
        const OlmArchiveEntry second = Expected(b, u"b.txt");
        zip.AddRaw(std::string(chunk / 2, '\0'));
        const OlmArchiveEntry third = Expected(zip.Add("c.txt", "c"), u"c.txt");
        ScannedBytes scan(zip.Finish(false));
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.Entries(), (std::vector<OlmArchiveEntry>{first, second, third})) << before;
    }
}

TEST(ArchiveScan, ImplausibleHeadersAreSkippedThirtyBytesOn)
{
    struct Case {
        const char* name;
        std::string header;
    };
    const Case cases[] = {
        {"name_1025", Header(20, 0, 0, 0, 1025, 0)},
        {"flags_8000", Header(20, 0x8000, 0, 0, 0, 0)},
        {"version_8000", Header(0x8000, 0, 0, 0, 0, 0)},
        {"extra_8000", Header(20, 0, 0, 0, 0, 0x8000)},
    };
    for (const Case& c : cases) {
        ZipWriter zip;
        zip.AddRaw(c.header);
        const OlmArchiveEntry real = Expected(zip.Add("real.txt", "data"), u"real.txt");
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.Entries(), std::vector<OlmArchiveEntry>{real}) << c.name;
        EXPECT_EQ(scan.scanner.m_offsets, std::vector<std::uint64_t>{30}) << c.name;
    }
    // Version 46 and above is a plain header: name bytes as ISO 8859-1.
    ZipEntryOptions v46;
    v46.versionNeeded = 46;
    v46.utf8 = false;
    ZipWriter zip;
    const auto& w = zip.Add("\xC3\xA9", "x", v46);
    ScannedBytes scan(zip.Finish());
    EXPECT_EQ(scan.Entries(), std::vector<OlmArchiveEntry>{Expected(w, u"\u00C3\u00A9")});
}

// Flag bit 11 marks a plain header's name as UTF-8 (Python's zipfile, Info-ZIP
// and Java write non-ASCII names so); without it the bytes stay ISO 8859-1.
TEST(ArchiveScan, PlainHeaderNamesFollowTheUtf8Flag)
{
    struct Case {
        const char* label;
        std::string name;
        std::uint16_t flags;
        std::u16string expected;
    };
    const Case cases[] = {
        {"utf8", "Mail/\xC3\x9C" "bersicht/x.xml", 0x0800, u"Mail/\u00DCbersicht/x.xml"},
        {"utf8 outside the BMP", "\xF0\x9F\x93\xA7.xml", 0x0800, u"\U0001F4E7.xml"},
        {"utf8 beside other bits", "d\xC3\xA9j\xC3\xA0", 0x0802, u"d\u00E9j\u00E0"},
        {"ill-formed utf8", "Caf\xE9 \xC3(\x80", 0x0800, u"Caf\uFFFD \uFFFD(\uFFFD"},
        {"utf8 up to a NUL", std::string("ab\0\xC3\xA9", 5), 0x0800, u"ab"},
        {"no flag", "Mail/\xC3\x9C" "bersicht/x.xml", 0x0000, u"Mail/\u00C3\u009Cbersicht/x.xml"},
        {"no flag, other bits", "Caf\xE9", 0x0002, u"Caf\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipEntryOptions o;
        o.flags = c.flags;
        ZipWriter zip;
        const auto& w = zip.Add(c.name, "x", o);
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.Entries(), std::vector<OlmArchiveEntry>{Expected(w, c.expected)});
    }
}

struct DescriptorCase {
    const char* name;
    ZipDescriptor form;
    ZipMethod method;
};

class DataDescriptor : public testing::TestWithParam<DescriptorCase> {};

TEST_P(DataDescriptor, SizesComeFromAFittingDescriptor)
{
    ZipEntryOptions o;
    o.descriptor = GetParam().form;
    o.method = GetParam().method;
    const std::string text = "descriptor content " + std::string(300, 'd');

    // The archive as a streaming writer makes it, ended in several ways: the
    // last entry's descriptor ends where the central directory begins.
    struct Ending {
        const char* name;
        bool centralDirectory;
        bool zip64End;
        std::string after;  // a comment (its length patched in) or bytes past the end record
        bool comment;
    };
    std::string fakeEnd;  // an end record inside the comment, naming offset 0
    PutU32(fakeEnd, 0x06054B50);
    fakeEnd += std::string(12, '\0');
    PutU32(fakeEnd, 0);
    PutU16(fakeEnd, 0);
    const Ending endings[] = {
        {"no central directory", false, false, "", false},
        {"central directory", true, false, "", false},
        {"ZIP64 end records", true, true, "", false},
        {"a comment holding an end record", true, false, fakeEnd + "tail", true},
        {"zeros after the end record", true, false, std::string(9000, '\0'), false},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        ZipWriter zip;
        const OlmArchiveEntry first = Expected(zip.Add("first.txt", text, o), u"first.txt");
        const OlmArchiveEntry middle = Expected(zip.Add("middle.txt", "m"), u"middle.txt");
        const OlmArchiveEntry last = Expected(zip.Add("last.txt", text, o), u"last.txt");
        std::string bytes = zip.Finish(ending.centralDirectory, ending.zip64End);
        if (ending.comment) {
            bytes[bytes.size() - 2] = static_cast<char>(ending.after.size() & 0xFF);
            bytes[bytes.size() - 1] = static_cast<char>(ending.after.size() >> 8);
        }
        bytes += ending.after;
        ScannedBytes scan(bytes);
        ASSERT_TRUE(scan.ok);
        // Without a central directory nothing says where the last data ends.
        const OlmArchiveEntry lastSeen =
            ending.centralDirectory ? last : OlmArchiveEntry{u"last.txt", last.dataOffset, 0, 0};
        EXPECT_EQ(scan.Entries(), (std::vector<OlmArchiveEntry>{first, middle, lastSeen}));
        EXPECT_EQ(Content(*scan.Extract(0)), text);
        if (ending.centralDirectory) {
            EXPECT_EQ(Content(*scan.Extract(2)), text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DataDescriptor,
    testing::Values(DescriptorCase{"signed32_stored", ZipDescriptor::Signed32, ZipMethod::Stored},
                    DescriptorCase{"signed32_deflated", ZipDescriptor::Signed32, ZipMethod::Deflated},
                    DescriptorCase{"signed64_deflated", ZipDescriptor::Signed64, ZipMethod::Deflated},
                    DescriptorCase{"bare32_deflated", ZipDescriptor::Bare32, ZipMethod::Deflated},
                    DescriptorCase{"bare64_stored", ZipDescriptor::Bare64, ZipMethod::Stored}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DataDescriptorRules, OnlyAFittingDescriptorCounts)
{
    const std::string text(200, 't');
    ZipEntryOptions deflated;
    deflated.method = ZipMethod::Deflated;
    const std::string packed = RawDeflate(text);

    // bsdtar's form: uncompressed size in the header, compressed size 0.
    ZipEntryOptions known = deflated;
    known.descriptor = ZipDescriptor::Signed32;
    known.headerUncompressedSize = static_cast<std::uint32_t>(text.size());
    // Bit 11 alone with a real descriptor behind the data.
    ZipEntryOptions utf8Only = deflated;
    utf8Only.descriptor = ZipDescriptor::Signed32;
    utf8Only.flags = 0x0800;
    // A folder entry with bit 11 and zero sizes: the 16 bytes before the next
    // header are its own header, not a descriptor.
    ZipEntryOptions folder;
    folder.flags = 0x0808;

    ZipWriter zip;
    const OlmArchiveEntry a = Expected(zip.Add("known.txt", text, known), u"known.txt");
    const OlmArchiveEntry b = Expected(zip.Add("utf8only.txt", text, utf8Only), u"utf8only.txt");
    const auto& f = zip.Add("folder/", "", folder);
    // A descriptor whose compressed size does not match the distance: ignored.
    ZipEntryOptions lying = deflated;
    lying.headerCompressedSize = 0;
    lying.headerUncompressedSize = 0;
    lying.flags = 0x0008;
    const auto& l = zip.Add("lying.txt", text, lying);
    std::string fake;
    PutU32(fake, 0x08074B50);
    PutU32(fake, 0);
    PutU32(fake, static_cast<std::uint32_t>(packed.size() + 1));
    PutU32(fake, static_cast<std::uint32_t>(text.size()));
    zip.AddRaw(fake);
    const OlmArchiveEntry end = Expected(zip.Add("end.txt", "e"), u"end.txt");
    ScannedBytes scan(zip.Finish(false));
    ASSERT_TRUE(scan.ok);
    EXPECT_EQ(scan.Entries(), (std::vector<OlmArchiveEntry>{a, b, {u"folder/", f.dataOffset, 0, 0},
                                                            {u"lying.txt", l.dataOffset, 0, 0}, end}));
}

// Info-ZIP reading a pipe writes a ZIP64 header with flag bit 3, zeros in its
// block and a 24-byte descriptor after the data. Such a header waits for its
// descriptor as a plain one does: before the next header, or for the last
// entry before the central directory.
TEST(DataDescriptorRules, Zip64HeaderWithBit3AndZeroSizesTakesTheDescriptor)
{
    const std::string text = "read from a pipe " + std::string(300, 'p');
    struct Case {
        const char* name;
        ZipDescriptor form;
        ZipMethod method;
        bool block;  // zero sizes in the block, or in the header without one
    };
    const Case cases[] = {
        {"Info-ZIP's form", ZipDescriptor::Signed64, ZipMethod::Deflated, true},
        {"16-byte descriptor, stored", ZipDescriptor::Signed32, ZipMethod::Stored, true},
        {"bare 20-byte descriptor", ZipDescriptor::Bare64, ZipMethod::Deflated, true},
        {"no block, zero header sizes", ZipDescriptor::Signed64, ZipMethod::Deflated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipEntryOptions o;
        o.zip64 = true;
        o.utf8 = false;
        o.descriptor = c.form;
        o.method = c.method;
        if (!c.block) {
            o.extraField = "";
            o.headerCompressedSize = 0;
            o.headerUncompressedSize = 0;
        }
        ZipWriter zip;
        const OlmArchiveEntry first = Expected(zip.Add("-", text, o), u"-");
        const OlmArchiveEntry middle = Expected(zip.Add("middle.txt", "m"), u"middle.txt");
        const OlmArchiveEntry last = Expected(zip.Add("caf\xC3\xA9", text, o), u"caf\u00E9");
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.Entries(), (std::vector<OlmArchiveEntry>{first, middle, last}));
        EXPECT_EQ(Content(*scan.Extract(0)), text);
        EXPECT_EQ(Content(*scan.Extract(2)), text);
    }
}

// Any other ZIP64 header keeps what its block says, even with a fitting
// descriptor behind its data.
TEST(DataDescriptorRules, OtherZip64HeadersIgnoreDescriptors)
{
    const std::string text = "not waiting " + std::string(200, 'w');
    struct Case {
        const char* name;
        ZipEntryOptions options;
        std::uint64_t compressed;
        std::uint64_t uncompressed;
    };
    ZipEntryOptions base;
    base.zip64 = true;
    base.method = ZipMethod::Deflated;
    base.descriptor = ZipDescriptor::Signed64;
    std::vector<Case> cases;
    // Bit 11 alone: enough for a plain header, not for a ZIP64 one.
    ZipEntryOptions o = base;
    o.flags = 0x0800;
    cases.push_back({"bit 11 only", o, 0, 0});
    o = base;
    o.zip64UncompressedSize = text.size();
    cases.push_back({"uncompressed size known", o, 0, text.size()});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter zip;
        const auto& w = zip.Add("z.txt", text, c.options);
        const OlmArchiveEntry next = Expected(zip.Add("next.txt", "n"), u"next.txt");
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.Entries(),
                  (std::vector<OlmArchiveEntry>{{u"z.txt", w.dataOffset, c.compressed, c.uncompressed}, next}));
    }
}

TEST(ArchiveScan, HeadersInsideZeroSizeEntriesAreListed)
{
    ZipWriter inner;
    const auto innerA = inner.Add("inner/a.txt", "alpha");
    const auto innerB = inner.Add("inner/b.txt", "beta");
    const std::string nested = inner.Finish();

    ZipEntryOptions zeroSizes;
    zeroSizes.headerCompressedSize = 0;
    zeroSizes.headerUncompressedSize = 0;
    ZipWriter outer;
    const auto& holder = outer.Add("nested.zip", nested, zeroSizes);
    const auto& after = outer.Add("after.txt", "after");
    ScannedBytes scan(outer.Finish());
    ASSERT_TRUE(scan.ok);
    const std::uint64_t base = holder.dataOffset;
    const std::vector<OlmArchiveEntry> expected = {
        {u"nested.zip", holder.dataOffset, 0, 0},
        {u"inner/a.txt", base + innerA.dataOffset, 5, 5},
        {u"inner/b.txt", base + innerB.dataOffset, 4, 4},
        Expected(after, u"after.txt"),
    };
    EXPECT_EQ(scan.Entries(), expected);
    EXPECT_EQ(Content(*scan.Extract(2)), "beta");
}

// A ZIP64 header whose first extra block does not give a size it marks
// 0xFFFFFFFF gives no entry: the marker is no size.
TEST(Zip64, SizesComeFromTheFirstExtraBlock)
{
    constexpr std::uint64_t kNone = ~std::uint64_t{0};  // no entry
    struct Case {
        const char* name;
        ZipEntryOptions options;
        std::uint64_t compressed;
        std::uint64_t uncompressed;
    };
    std::vector<Case> cases;
    ZipEntryOptions o;
    o.zip64 = true;
    cases.push_back({"full_block", o, 4, 4});
    // An 8-byte block replaces the first marked size only.
    o.extraField = std::string("\x01\x00\x08\x00", 4) + std::string("\x04\0\0\0\0\0\0\0", 8);
    o.headerCompressedSize = 4;
    cases.push_back({"short_block_uncompressed_marked", o, 4, 4});
    o.headerCompressedSize = 0xFFFFFFFF;
    cases.push_back({"short_block_both_marked", o, kNone, kNone});
    o.headerUncompressedSize = 4;
    cases.push_back({"short_block_compressed_marked", o, 4, 4});
    // A block that claims 16 bytes but is cut by the extra field's length.
    o = {};
    o.zip64 = true;
    o.extraField = std::string("\x01\x00\x10\x00", 4) + std::string("\x04\0\0\0\0\0\0\0\x09\0\0\0", 12);
    cases.push_back({"cut_block", o, kNone, kNone});
    o.headerCompressedSize = 4;
    cases.push_back({"cut_block_compressed_unmarked", o, 4, 4});
    // The first block is not ZIP64: nothing gives the marked sizes.
    o = {};
    o.zip64 = true;
    o.extraField = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9) + std::string("\x01\x00\x10\x00", 4) +
                   std::string("\x04\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0", 16);
    cases.push_back({"not_first_block", o, kNone, kNone});
    o.headerCompressedSize = 4;
    o.headerUncompressedSize = 4;
    cases.push_back({"not_first_block_unmarked", o, 4, 4});
    o = {};
    o.zip64 = true;
    o.extraField = "";
    cases.push_back({"no_extra_field", o, kNone, kNone});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter zip;
        const auto& w = zip.Add("d\xC3\xA9.xml", "data", c.options);
        const auto& next = zip.Add("next.txt", "n");
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok);
        std::vector<OlmArchiveEntry> expected;
        if (c.compressed != kNone) expected.push_back({u"d\u00E9.xml", w.dataOffset, c.compressed, c.uncompressed});
        expected.push_back(Expected(next, u"next.txt"));
        EXPECT_EQ(scan.Entries(), expected);
    }
}

TEST(HostileSizes, TheSearchAlwaysMovesForwardAndKeepsGoing)
{
    struct Case {
        const char* name;
        ZipEntryOptions options;
    };
    std::vector<Case> cases;
    ZipEntryOptions o;
    o.zip64 = true;
    o.zip64CompressedSize = ~std::uint64_t{0} - 15;  // 2^64 - 16: would wrap the position
    cases.push_back({"zip64_wraps", o});
    o.zip64CompressedSize = ~std::uint64_t{0};
    cases.push_back({"zip64_max", o});
    o.zip64CompressedSize = std::uint64_t{1} << 40;
    cases.push_back({"zip64_past_end", o});
    o = {};
    o.headerCompressedSize = 0xFFFFFFF0;
    cases.push_back({"plain_past_end", o});
    o = {};
    o.headerCompressedSize = 0xFFFFFFFF;  // a ZIP64 marker without a block to read
    cases.push_back({"marker_without_block", o});

    for (const Case& c : cases) {
        ZipWriter zip;
        zip.Add("hostile.bin", "0123456789", c.options);
        const auto& next = zip.Add("next.txt", "still found");
        ScannedBytes scan(zip.Finish());
        ASSERT_TRUE(scan.ok) << c.name;
        ASSERT_EQ(scan.Entries().size(), 2u) << c.name;
        EXPECT_EQ(scan.Entries()[1], Expected(next, u"next.txt")) << c.name;
        EXPECT_TRUE(std::is_sorted(scan.scanner.m_offsets.begin(), scan.scanner.m_offsets.end())) << c.name;
        for (std::size_t i = 0; i < scan.Entries().size(); ++i) scan.Extract(i);  // must not run away
    }
}

// The last header of a streamed archive, cut by the end of the file or with
// a ZIP64 block too short for what it claims: a header whose name, or whose
// marked ZIP64 sizes, do not lie whole in the file and its extra field gives
// no entry; the entries before it are listed. The whole rows show the fixture
// is otherwise sound.
TEST(ArchiveScan, HeadersCutByTheEndOfTheFile)
{
    constexpr std::size_t kWhole = std::string::npos;
    const std::string folder = "Inbox/Sub/";
    const std::size_t nameEnd = reader::kLocalHeaderSize + folder.size();  // in the folder's record
    ZipEntryOptions zip64;
    zip64.zip64 = true;
    ZipEntryOptions claims16In8 = zip64;  // tag 1 claiming 16 bytes, 4 of them there
    claims16In8.extraField = std::string("\x01\x00\x10\x00\0\0\0\0", 8);
    ZipEntryOptions claims16In12 = zip64;  // the uncompressed size only
    claims16In12.extraField = std::string("\x01\x00\x10\x00", 4) + std::string(8, '\0');
    ZipEntryOptions unmarked;  // version 45 with its sizes in the header
    unmarked.versionNeeded = 45;
    struct Case {
        const char* name;
        ZipEntryOptions options;
        std::size_t kept;  // bytes of the folder's record left in the file
        bool listed;
    };
    const Case cases[] = {
        {"plain, name cut", {}, nameEnd - 7, false},
        {"ZIP64, name cut", zip64, nameEnd - 7, false},
        {"ZIP64, name whole, extra field empty", zip64, nameEnd, false},
        {"ZIP64, extra field cut in the block's header", zip64, nameEnd + 3, false},
        {"ZIP64, block cut after the uncompressed size", zip64, nameEnd + 12, false},
        {"ZIP64, block one byte short", zip64, nameEnd + 19, false},
        {"ZIP64 block claiming 16 bytes in an 8-byte field", claims16In8, kWhole, false},
        {"ZIP64 block claiming 16 bytes in a 12-byte field", claims16In12, kWhole, false},
        {"plain, whole", {}, kWhole, true},
        {"ZIP64, whole", zip64, kWhole, true},
        {"ZIP64 without marked sizes", unmarked, kWhole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter zip;
        const auto& first = zip.Add("Inbox/m.xml", "<mail/>");
        const auto& last = zip.Add(folder, "", c.options);
        std::string bytes = zip.Finish(false);
        if (c.kept != kWhole) bytes.resize(last.localOffset + c.kept);
        ScannedBytes scan(bytes);
        ASSERT_TRUE(scan.ok);
        EXPECT_EQ(scan.scanner.m_offsets, (std::vector<std::uint64_t>{first.localOffset, last.localOffset}));
        std::vector<OlmArchiveEntry> expected{Expected(first, u"Inbox/m.xml")};
        if (c.listed) expected.push_back({u"Inbox/Sub/", last.dataOffset, 0, 0});
        EXPECT_EQ(scan.Entries(), expected);
    }
}

TEST(ArchiveScan, AFolderHeaderThatEndsTheFileIsListed)
{
    // A streamed archive (no central directory) whose last header, a folder
    // without data, ends exactly at the end of the file.
    struct Case {
        const char* name;
        int before;  // entries ahead of the folder
        bool zip64;
    };
    const Case cases[] = {
        {"alone", 0, false},
        {"alone_zip64", 0, true},
        {"last", 2, false},
        {"last_zip64", 2, true},
    };
    for (const Case& c : cases) {
        ZipWriter zip;
        std::vector<OlmArchiveEntry> expected;
        for (int i = 0; i < c.before; ++i) {
            const std::string name = "Inbox/m" + std::to_string(i) + ".xml";
            expected.push_back(Expected(zip.Add(name, "<mail/>"), std::u16string(name.begin(), name.end())));
        }
        ZipEntryOptions options;
        options.zip64 = c.zip64;
        const auto& folder = zip.Add("Inbox/Sub/", "", options);
        expected.push_back({u"Inbox/Sub/", folder.dataOffset, 0, 0});
        const std::string bytes = zip.Finish(false);
        ASSERT_EQ(folder.dataOffset, bytes.size()) << c.name;
        ScannedBytes scan(bytes);
        ASSERT_TRUE(scan.ok) << c.name;
        EXPECT_EQ(scan.Entries(), expected) << c.name;
    }
}

TEST(ArchiveScan, ASecondScanReplacesTheArchiveAndAppendsEntries)
{
    ZipWriter one;
    one.Add("one.txt", "first archive");
    ZipWriter two;
    two.Add("two.txt", "second");
    ScannedBytes scan(one.Finish());
    ScratchFile second("second.zip", two.Finish());
    ASSERT_TRUE(scan.scanner.Scan(platform::FromPath(second.Path())));
    ASSERT_EQ(scan.Entries().size(), 2u);
    EXPECT_EQ(scan.Entries()[0].name, u"one.txt");
    EXPECT_EQ(scan.Entries()[1].name, u"two.txt");
    EXPECT_EQ(scan.scanner.m_offsets, std::vector<std::uint64_t>{0});
    EXPECT_EQ(Content(*scan.Extract(1)), "second");
}

TEST(Utf8ToWide, StopsAtTheFirstNul)
{
    EXPECT_EQ(COlmArchiveScanner::Utf8ToWide(std::string("Caf\xC3\xA9\0rest", 10)), u"Caf\u00E9");
    EXPECT_EQ(COlmArchiveScanner::Utf8ToWide("\xE9"), u"\uFFFD");
}

} // namespace

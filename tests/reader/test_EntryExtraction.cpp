// Extracting entries into memory: stored and deflated data, damage and size caps.
#include "ScanFixture.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

using namespace testsupport;
using readertest::Content;
using readertest::ScannedBytes;

namespace {

// Text that deflates well but not trivially, so large inputs take many
// input steps and several output windows per step.
std::string Text(std::size_t size)
{
    std::string s;
    unsigned v = 1;
    while (s.size() < size) {
        v = v * 1103515245u + 12345u;
        s += "line " + std::to_string(v % 1000) + " of the mail body\r\n";
    }
    s.resize(size);
    return s;
}

ZipEntryOptions Deflated()
{
    ZipEntryOptions o;
    o.method = ZipMethod::Deflated;
    return o;
}

TEST(EntryExtraction, StoredAndDeflatedComeBackWhole)
{
    const std::string binary("\0\x01\xFFPK\x03\x04\0", 8);
    const std::string small = Text(5000);
    const std::string large = Text(3 << 20);  // compressed well above 16 KB
    ZipWriter zip;
    zip.Add("stored.bin", binary);
    zip.Add("empty.txt", "");
    zip.Add("small.txt", small, Deflated());
    const auto& big = zip.Add("large.txt", large, Deflated());
    ASSERT_GT(big.compressedSize, 16384u * 4);
    ScannedBytes scan(zip.Finish());
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.Entries().size(), 4u);

    const auto stored = scan.Extract(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), binary.size() + 1);
    EXPECT_EQ(Content(*stored), binary);
    EXPECT_EQ(stored->back(), '\0');
    EXPECT_EQ(*scan.Extract(1), EntryBuffer(1, '\0'));
    EXPECT_EQ(Content(*scan.Extract(2)), small);
    EXPECT_TRUE(Content(*scan.Extract(3)) == large);
}

TEST(EntryExtraction, SizesDecideTheMethod)
{
    const std::string text = Text(2000);
    ZipWriter zip;
    const auto& w = zip.Add("a.txt", text, Deflated());
    const std::string packed = RawDeflate(text);
    ScannedBytes scan(zip.Finish());
    // Equal sizes mean stored, whatever the header's method says.
    const auto raw = scan.scanner.ExtractEntry({u"a.txt", w.dataOffset, packed.size(), packed.size()}, u"");
    ASSERT_TRUE(raw);
    EXPECT_EQ(Content(*raw), packed);
    // Data but an uncompressed size of 0: a lone zero byte, no inflation.
    EXPECT_EQ(*scan.scanner.ExtractEntry({u"a.txt", w.dataOffset, packed.size(), 0}, u""), EntryBuffer(1, '\0'));
}

TEST(EntryExtraction, WrongSizesNeverOverrunTheBuffer)
{
    const std::string text = Text(100000);
    ZipWriter zip;
    const auto& w = zip.Add("a.txt", text, Deflated());
    ScannedBytes scan(zip.Finish());
    const std::uint64_t c = w.compressedSize;

    // Claimed smaller than the data: the whole output windows that fit, zeros after.
    const auto shorter = scan.scanner.ExtractEntry({u"a", w.dataOffset, c, 40000}, u"");
    ASSERT_TRUE(shorter);
    ASSERT_EQ(shorter->size(), 40001u);
    EXPECT_TRUE(Content(*shorter) == text.substr(0, 32768) + std::string(40000 - 32768, '\0'));

    // Claimed larger: the content, then zeros.
    const auto longer = scan.scanner.ExtractEntry({u"a", w.dataOffset, c, text.size() + 500}, u"");
    ASSERT_TRUE(longer);
    EXPECT_TRUE(Content(*longer) == text + std::string(500, '\0'));
}

TEST(EntryExtraction, DamagedAndShortDataLeaveZeros)
{
    const std::string text = Text(200000);
    std::string packed = RawDeflate(text);
    ZipWriter zip;
    // Corrupt the stream in the middle: an invalid block type ends inflation.
    std::string corrupt = packed;
    corrupt[corrupt.size() / 2] = static_cast<char>(0xFF);
    corrupt[corrupt.size() / 2 + 1] = static_cast<char>(0xFF);
    const auto& bad = zip.Add("bad.bin", corrupt);
    const auto& cut = zip.Add("cut.bin", packed.substr(0, packed.size() / 3));
    const std::string bytes = zip.Finish(false);
    ScannedBytes scan(bytes);

    const auto damaged = scan.scanner.ExtractEntry({u"bad", bad.dataOffset, corrupt.size(), text.size()}, u"");
    ASSERT_TRUE(damaged);
    ASSERT_EQ(damaged->size(), text.size() + 1);
    // The output before the damage is there (what zlib emits before it
    // notices may be garbage), and the rest stays 0.
    const std::string got = Content(*damaged);
    EXPECT_TRUE(got.compare(0, 1000, text, 0, 1000) == 0);
    EXPECT_FALSE(got == text);

    // The archive ends before the entry's data does.
    const auto truncated = scan.scanner.ExtractEntry({u"cut", cut.dataOffset, packed.size(), text.size()}, u"");
    ASSERT_TRUE(truncated);
    const std::string part = Content(*truncated);
    const std::size_t produced = part.find_last_not_of('\0') + 1;
    EXPECT_GT(produced, 0u);
    EXPECT_TRUE(part.compare(0, produced, text, 0, produced) == 0);

    const auto storedPast = scan.scanner.ExtractEntry({u"s", bytes.size() - 3, 10, 10}, u"");
    ASSERT_TRUE(storedPast);
    EXPECT_EQ(Content(*storedPast), bytes.substr(bytes.size() - 3) + std::string(7, '\0'));
}

TEST(EntryExtraction, AbsurdSizesAreRefusedBeforeAnyAllocation)
{
    ZipWriter zip;
    const auto& w = zip.Add("a.txt", Text(1000), Deflated());
    ScannedBytes scan(zip.Finish());
    const std::uint64_t gib = std::uint64_t{1} << 30;
    const std::uint64_t mib = std::uint64_t{1} << 20;
    struct Case {
        const char* name;
        std::uint64_t compressed;
        std::uint64_t uncompressed;
        bool extracted;
    };
    const Case cases[] = {
        {"stored_over_1gib", gib + 1, gib + 1, false},
        {"stored_max", ~std::uint64_t{0}, ~std::uint64_t{0}, false},
        {"deflated_over_1gib", ~std::uint64_t{0}, gib + 1, false},
        {"deflated_over_ratio", 100, 1032 * 100 + mib + 1, false},
        {"deflated_at_ratio", 100, 1032 * 100 + mib, true},
        {"deflated_huge_compressed", ~std::uint64_t{0}, 1000, true},
    };
    for (const Case& c : cases) {
        const auto buffer = scan.scanner.ExtractEntry({u"a", w.dataOffset, c.compressed, c.uncompressed}, u"");
        EXPECT_EQ(buffer.has_value(), c.extracted) << c.name;
        if (buffer) {
            EXPECT_EQ(buffer->size(), c.uncompressed + 1) << c.name;
        }
    }
    // A data offset past anything the file holds: nothing to read, all zeros.
    const auto far = scan.scanner.ExtractEntry({u"a", ~std::uint64_t{0} - 5, 100, 2000}, u"");
    ASSERT_TRUE(far);
    EXPECT_EQ(*far, EntryBuffer(2001, '\0'));
}

} // namespace

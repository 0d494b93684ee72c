// Truncated archives and random bytes: the scan lists what it can and
// extraction stays within its bounds.
#include "ScanFixture.h"
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

using namespace testsupport;
using readertest::ScannedBytes;

namespace {

TEST(DamagedArchives, TruncatedArchivesKeepTheirWholeEntries)
{
    SampleArchiveOptions options;
    options.mails = 24;
    const std::string full = MakeSampleOlm(options);
    ScannedBytes whole(full);
    ASSERT_TRUE(whole.ok);
    const auto& all = whole.Entries();

    SampleRandom random(7);
    for (int round = 0; round < 40; ++round) {
        const std::size_t cut = round == 0 ? 31 : static_cast<std::size_t>(random.Next() % full.size());
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ScannedBytes scan(full.substr(0, cut));
        ASSERT_TRUE(scan.ok);
        // Every entry whose data ends before the cut is listed as in the whole archive, in order.
        std::size_t complete = 0;
        while (complete < all.size() && all[complete].dataOffset + all[complete].compressedSize <= cut) ++complete;
        ASSERT_GE(scan.Entries().size(), complete);
        for (std::size_t i = 0; i < complete; ++i) EXPECT_EQ(scan.Entries()[i], all[i]);
        readertest::ExtractEvery(scan);
    }
}

TEST(DamagedArchives, RandomBytesNeverBreakTheScan)
{
    SampleRandom random(2018);
    const std::string signature("PK\x03\x04", 4);
    for (int round = 0; round < 60; ++round) {
        std::string bytes(static_cast<std::size_t>(random.Between(1, 70000)), '\0');
        random.Fill(bytes.data(), bytes.size());
        // Plenty of signatures, many followed by small, plausible fields.
        const int headers = random.Between(0, 40);
        for (int k = 0; k < headers && bytes.size() > 40; ++k) {
            const std::size_t at = random.Next() % (bytes.size() - 34);
            bytes.replace(at, 4, signature);
            if (k % 2 == 0) {
                bytes[at + 5] = 0;                                 // version below 0x8000
                bytes[at + 7] = static_cast<char>(random.Between(0, 0x7F));
                bytes[at + 27] = static_cast<char>(random.Between(0, 3));  // name length
                bytes[at + 29] = 0;                                // small extra field
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ScannedBytes scan(bytes);
        ASSERT_TRUE(scan.ok);
        EXPECT_LE(scan.scanner.m_offsets.size(), bytes.size() / 30 + 1);
        readertest::ExtractEvery(scan);
    }
}

TEST(DamagedArchives, SizesThatDisagreeWithTheData)
{
    // A deflated entry whose header claims a tiny uncompressed size, and a
    // deflated entry that claims far more than its data.
    SampleRandom random(3);
    const std::string body = MailXml(MakeSampleMail(random, 0, 40));
    ZipEntryOptions smaller;
    smaller.method = ZipMethod::Deflated;
    smaller.headerUncompressedSize = 10;
    ZipEntryOptions larger = smaller;
    larger.headerUncompressedSize = static_cast<std::uint32_t>(body.size() * 50);
    ZipWriter zip;
    zip.Add("smaller.xml", body, smaller);
    zip.Add("larger.xml", body, larger);
    ScannedBytes scan(zip.Finish());
    ASSERT_EQ(scan.Entries().size(), 2u);
    const auto a = scan.Extract(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), 11u);
    const auto b = scan.Extract(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::string(b->data(), body.size()), body);
    EXPECT_EQ(b->at(body.size()), '\0');
}

// End records that lie about where the central directory begins: the last
// entry's descriptor does not fit there, so its sizes stay 0. The first row
// is the truth, to show the fixture is otherwise sound.
TEST(DamagedArchives, HostileEndRecordsLeaveTheLastEntryUnsized)
{
    ZipEntryOptions streamed;
    streamed.method = ZipMethod::Deflated;
    streamed.descriptor = ZipDescriptor::Signed32;
    const std::string text = "streamed " + std::string(500, 's');
    ZipWriter zip;
    const ZipWrittenEntry first = zip.Add("first.txt", "one");
    const ZipWrittenEntry last = zip.Add("last.txt", text, streamed);
    const std::string body = zip.Finish(false);
    const std::uint64_t directory = body.size();  // where a central directory would begin

    const auto end = [](std::uint32_t offset, std::uint16_t commentLength = 0) {
        std::string e;
        PutU32(e, 0x06054B50);
        e += std::string(12, '\0');
        PutU32(e, offset);
        PutU16(e, commentLength);
        return e;
    };
    // A ZIP64 end record at recordAt naming directoryAt, its locator
    // pointing at locatorTarget, and the end record after them.
    const auto zip64 = [&](std::uint64_t directoryAt, std::uint64_t locatorTarget) {
        std::string r;
        PutU32(r, 0x06064B50);
        PutU64(r, 44);
        r += std::string(36, '\0');
        PutU64(r, directoryAt);
        PutU32(r, 0x07064B50);
        PutU32(r, 0);
        PutU64(r, locatorTarget);
        PutU32(r, 1);
        return r + end(0xFFFFFFFF);
    };
    struct Case {
        const char* name;
        std::string tail;
        bool sized;
    };
    const Case cases[] = {
        {"the true offset", end(static_cast<std::uint32_t>(directory)), true},
        {"the true offset by ZIP64 records", zip64(directory, directory), true},
        {"offset past the file", end(0x7FFFFFF0), false},
        {"offset past the end record", end(static_cast<std::uint32_t>(directory + 1)), false},
        {"offset before the last entry's data", end(0), false},
        {"offset inside the last entry's data", end(static_cast<std::uint32_t>(last.dataOffset + 3)), false},
        {"offset one byte short", end(static_cast<std::uint32_t>(directory - 1)), false},
        {"ZIP64 marker without a locator", end(0xFFFFFFFF), false},
        {"locator pointing past the file", zip64(directory, std::uint64_t{1} << 40), false},
        {"locator pointing at itself", zip64(directory, directory + 56), false},
        {"locator pointing into the data", zip64(directory, last.dataOffset), false},
        {"ZIP64 offset 2^64-1", zip64(~std::uint64_t{0}, directory), false},
        {"ZIP64 offset past its record", zip64(directory + 8, directory), false},
        {"comment longer than the file", end(static_cast<std::uint32_t>(directory), 100), false},
        {"end record cut short", end(static_cast<std::uint32_t>(directory)).substr(0, 21), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannedBytes scan(body + c.tail);
        ASSERT_TRUE(scan.ok);
        const OlmArchiveEntry lastSeen = c.sized ? OlmArchiveEntry{u"last.txt", last.dataOffset, last.compressedSize,
                                                                   last.uncompressedSize}
                                                 : OlmArchiveEntry{u"last.txt", last.dataOffset, 0, 0};
        EXPECT_EQ(scan.Entries(), (std::vector<OlmArchiveEntry>{{u"first.txt", first.dataOffset, 3, 3}, lastSeen}));
        readertest::ExtractEvery(scan);
    }

    // Nothing but end records, or one alone: no entries, no failure.
    for (const std::string& bytes : {end(0), end(0xFFFFFFFF), zip64(0, 0), end(5) + end(0, 22)}) {
        ScannedBytes scan(bytes);
        EXPECT_TRUE(scan.ok);
        EXPECT_TRUE(scan.Entries().empty());
    }
}

// A streamed archive whose end record states a wrong directory offset: the
// directory is taken to begin where its size, counted back from the end
// record (the ZIP64 one when there is one), says, when a central directory
// header lies there. A wrong size as well leaves the last entry unsized.
TEST(DamagedArchives, WrongDirectoryOffsetsAreCountedBackFromTheEndRecords)
{
    ZipEntryOptions streamed;
    streamed.method = ZipMethod::Deflated;
    streamed.descriptor = ZipDescriptor::Signed32;
    const std::string text = "streamed " + std::string(500, 's');
    const auto put = [](std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64 end records" : "end record");
        ZipWriter zip;
        const ZipWrittenEntry first = zip.Add("first.txt", "one");
        const ZipWrittenEntry last = zip.Add("last.txt", text, streamed);
        const std::uint64_t directory = zip.Offset();
        const std::string good = zip.Finish(true, zip64);
        const std::size_t eocd = good.size() - 22;
        const std::size_t record = eocd - 20 - 56;  // the ZIP64 end record, before its locator
        const std::size_t width = zip64 ? 8 : 4;
        const std::size_t sizeAt = zip64 ? record + 40 : eocd + 12;
        const std::size_t offsetAt = zip64 ? record + 48 : eocd + 16;
        const std::uint64_t size = eocd - (zip64 ? 76 : 0) - directory;

        struct Case {
            const char* name;
            std::uint64_t offset;
            std::uint64_t size;
            bool sized;
        };
        const Case cases[] = {
            {"the true offset", directory, size, true},
            {"the true offset, size 0", directory, 0, true},
            {"offset 0", 0, size, true},
            {"offset inside the last entry's data", last.dataOffset + 3, size, true},
            {"offset one byte short", directory - 1, size, true},
            {"offset past the end records", eocd + 1, size, true},
            {"offset past the file", 0x7FFFFFF0, size, true},
            {"offset 0, size one byte more", 0, size + 1, false},
            {"offset 0, size one byte less", 0, size - 1, false},
            {"offset 0, size 0", 0, 0, false},
            {"offset 0, size past the file", 0, 0x7FFFFFF0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string bytes = good;
            put(bytes, offsetAt, c.offset, width);
            put(bytes, sizeAt, c.size, width);
            ScannedBytes scan(bytes);
            ASSERT_TRUE(scan.ok);
            const OlmArchiveEntry lastSeen =
                c.sized ? OlmArchiveEntry{u"last.txt", last.dataOffset, last.compressedSize, last.uncompressedSize}
                        : OlmArchiveEntry{u"last.txt", last.dataOffset, 0, 0};
            EXPECT_EQ(scan.Entries(),
                      (std::vector<OlmArchiveEntry>{{u"first.txt", first.dataOffset, 3, 3}, lastSeen}));
            if (c.sized) {
                EXPECT_EQ(readertest::Content(*scan.Extract(1)), text);
            }
            readertest::ExtractEvery(scan);
        }
    }
}

} // namespace

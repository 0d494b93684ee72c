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

} // namespace

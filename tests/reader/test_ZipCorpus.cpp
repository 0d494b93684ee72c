// Other readers' ZIP test files: the entries the scan can see match an
// independent reader's, and no file makes the scan or extraction crash, hang
// or run away in memory. The corpus is read in place.
#include "ScanFixture.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct ExpectedEntry {
    std::uint64_t localOffset = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    unsigned flags = 0;
    unsigned versionNeeded = 0;
    std::string name;  // raw bytes
};

fs::path CorpusDir()
{
    const char* dir = std::getenv("LUMERIS_CORPUS");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// expected.tsv: file, index, local_offset, data_offset, compressed,
// uncompressed, crc32, method, flags, version_needed, name_hex.
std::map<std::string, std::vector<ExpectedEntry>> ReadExpected(const fs::path& tsv)
{
    std::map<std::string, std::vector<ExpectedEntry>> out;
    std::ifstream in(tsv);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) f.push_back(cell);
        if (f.size() < 10) continue;
        ExpectedEntry e;
        e.localOffset = std::stoull(f[2]);
        e.dataOffset = std::stoull(f[3]);
        e.compressed = std::stoull(f[4]);
        e.uncompressed = std::stoull(f[5]);
        e.flags = static_cast<unsigned>(std::stoul(f[8]));
        e.versionNeeded = static_cast<unsigned>(std::stoul(f[9]));
        e.name = f.size() > 10 ? FromHex(f[10]) : std::string();
        out[f[0]].push_back(e);
    }
    return out;
}

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The name as the scan decodes it: UTF-8 for a version-45 header or one with
// flag bit 11, ISO 8859-1 otherwise, up to the first NUL.
std::u16string ScannedName(const ExpectedEntry& e)
{
    const std::string bytes = e.name.substr(0, e.name.find('\0'));
    const bool utf8 = e.versionNeeded == 45 || (e.flags & 0x0800) != 0;
    return utf8 ? platform::Utf8ToUtf16(bytes) : platform::Latin1ToWide(bytes);
}

class ZipCorpus : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = CorpusDir();
        if (m_dir.empty() || !fs::is_regular_file(m_dir / "expected.tsv"))
            GTEST_SKIP() << "ZIP corpus not found (LUMERIS_CORPUS=" << m_dir << ")";
    }
    fs::path m_dir;
};

std::uint64_t Le(const std::string& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
        v |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return v;
}

// Whether the local header itself states the sizes the central directory
// gives: in its 32-bit fields, or for ZIP64 in a first extra block of tag 1.
// Deliberately inconsistent archives (libzip's incons-*) state others.
bool LocalHeaderAgrees(const std::string& file, const ExpectedEntry& e)
{
    const std::size_t h = static_cast<std::size_t>(e.localOffset);
    std::uint64_t compressed = Le(file, h + 18, 4);
    std::uint64_t uncompressed = Le(file, h + 22, 4);
    const std::size_t extra = h + 30 + Le(file, h + 26, 2);
    if (e.versionNeeded == 45 && Le(file, extra, 2) == 1 && Le(file, extra + 2, 2) >= 16) {
        uncompressed = Le(file, extra + 4, 8);
        compressed = Le(file, extra + 12, 8);
    }
    return compressed == e.compressed && uncompressed == e.uncompressed;
}

TEST_F(ZipCorpus, SeenEntriesMatchAnIndependentReader)
{
    const auto expected = ReadExpected(m_dir / "expected.tsv");
    ASSERT_FALSE(expected.empty());
    std::size_t checked = 0;
    std::size_t sized = 0;
    for (const auto& [file, rows] : expected) {
        SCOPED_TRACE(file);
        const std::string bytes = Slurp(m_dir / file);
        readertest::ScannedBytes scan(bytes, "corpus.zip");
        ASSERT_TRUE(scan.ok);
        const std::set<std::uint64_t> seen(scan.scanner.m_offsets.begin(), scan.scanner.m_offsets.end());
        for (const ExpectedEntry& e : rows) {
            // Seen: the header was recorded and its name and extra field lie in the file.
            if (seen.count(e.localOffset) == 0 || e.dataOffset >= bytes.size()) continue;
            const auto it = std::find_if(scan.Entries().begin(), scan.Entries().end(),
                                         [&](const OlmArchiveEntry& s) { return s.dataOffset == e.dataOffset; });
            ASSERT_NE(it, scan.Entries().end()) << "entry at " << e.localOffset;
            EXPECT_EQ(it->name, ScannedName(e)) << "entry at " << e.localOffset;
            ++checked;
            if ((e.flags & 0x0008) == 0 && LocalHeaderAgrees(bytes, e)) {
                EXPECT_EQ(it->compressedSize, e.compressed) << "entry at " << e.localOffset;
                EXPECT_EQ(it->uncompressedSize, e.uncompressed) << "entry at " << e.localOffset;
                ++sized;
            }
        }
    }
    std::printf("%zu entries seen, %zu with sizes\n", checked, sized);
    EXPECT_GT(checked, 600u);
    EXPECT_GT(sized, 500u);
}

TEST_F(ZipCorpus, EveryFileScansAndExtractsWithinBounds)
{
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(m_dir)) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().string());
        const std::string bytes = Slurp(item.path());
        readertest::ScannedBytes scan(bytes, "corpus.bin");
        EXPECT_EQ(scan.ok, !bytes.empty());
        // Every accepted header takes at least its own 30 bytes.
        EXPECT_LE(scan.scanner.m_offsets.size(), bytes.size() / 30 + 1);
        readertest::ExtractEvery(scan);
        ++files;
    }
    EXPECT_GT(files, 300u);
}

} // namespace

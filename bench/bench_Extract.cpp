// Extraction of 10,000 deflated item files of about 8 KiB against the same
// inflates done with bare zlib calls, reading the same bytes the same way.
#include "BenchUtil.h"

#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::filesystem::path ItemArchive(const std::filesystem::path& dir)
{
    // Built only when missing and kept between runs; seed 8 gives the same 10,000 mails of 7
    // paragraphs on every build.
    const auto path = dir / "deflated-items.zip";
    if (std::filesystem::exists(path)) return path;
    testsupport::SampleRandom random(8);
    testsupport::ZipEntryOptions o;
    o.method = testsupport::ZipMethod::Deflated;
    testsupport::ZipWriter zip(path);
    for (int i = 0; i < 10'000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Local/com.microsoft.__Messages/Inbox/message_%05d.xml", i);
        zip.Add(name, testsupport::MailXml(testsupport::MakeSampleMail(random, i, 7)), o);
    }
    zip.Finish();
    return path;
}

// Reads the compressed bytes and inflates them in one call into a buffer
// kept between items.
std::uint64_t BareInflate(const platform::CFile& file, const std::vector<OlmArchiveEntry>& entries)
{
    std::vector<unsigned char> in, out;
    std::uint64_t sum = 0;
    for (const OlmArchiveEntry& e : entries) {
        in.resize(e.compressedSize);
        out.resize(e.uncompressedSize + 1);
        file.ReadAt(e.dataOffset, in.data(), in.size());
        z_stream zs{};
        // Negative window bits make zlib read raw deflate data with no zlib header, as ZIP entries
        // store it.
        inflateInit2(&zs, -MAX_WBITS);
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(in.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        // Any entry that does not end in this one call exits with 1, so no timing ever counts a
        // partial inflate.
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) std::exit(1);
        inflateEnd(&zs);
        // One byte from the middle of each item is summed so the inflated output is used: an
        // 8,192-byte item adds its byte at index 4,096.
        sum += out[e.uncompressedSize / 2];
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    const auto path = ItemArchive(bench::DataDir(argc, argv));
    COlmArchiveScanner scanner;
    if (!scanner.Scan(platform::FromPath(path))) return 1;
    std::vector<OlmArchiveEntry> items;
    std::uint64_t inflated = 0;
    for (const OlmArchiveEntry& e : scanner.m_entries) {
        // Entries whose two sizes match are dropped: folder entries, where both are 0, and stored
        // entries, leaving the deflated items.
        if (e.compressedSize == e.uncompressedSize) continue;
        items.push_back(e);
        inflated += e.uncompressedSize;
    }
    platform::CFile bare;
    bare.Open(path);

    std::uint64_t sink = BareInflate(bare, items);  // warm the cache
    std::vector<double> ours, zlibOnly;
    // Seven rounds alternate the two loops so both meet the same cache state; Median then takes
    // the fourth of the seven sorted times.
    for (int round = 0; round < 7; ++round) {
        ours.push_back(bench::Time([&] {
            for (const OlmArchiveEntry& e : items) {
                const auto buffer = scanner.ExtractEntry(e, u"");
                if (!buffer) std::exit(1);
                // The same middle byte BareInflate sums, so both loops touch their output alike.
                sink += static_cast<unsigned char>((*buffer)[e.uncompressedSize / 2]);
            }
        }));
        zlibOnly.push_back(bench::Time([&] { sink += BareInflate(bare, items); }));
    }
    const double a = bench::Median(ours), b = bench::Median(zlibOnly);
    std::printf("%zu deflated items, %.1f KiB on average\n", items.size(),
                static_cast<double>(inflated) / static_cast<double>(items.size()) / 1024);
    std::printf("ExtractEntry: %.3f s (%.0f items/s)\n", a, static_cast<double>(items.size()) / a);
    std::printf("bare zlib:    %.3f s (%.0f items/s)\n", b, static_cast<double>(items.size()) / b);
    std::printf("ratio ExtractEntry / bare zlib: %.2f (target <= 1.2)\n", a / b);
    // The exit status depends on sink, so every sampled byte is used; it is 1 only when sink
    // happens to be 42.
    return sink == 42 ? 1 : 0;
}

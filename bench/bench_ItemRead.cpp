// Reading mails: extraction, parse, ReadMail and release, against a bare
// inflate and a bare TinyXML parse of the same entries, in one run.
#include "bench/BenchUtil.h"
#include "bench/MailBench.h"
#include "platform/File.h"
#include "reader/COlmItemReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMails = 10'000;
constexpr int kRounds = 5;

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path path = bench::DataDir(argc, argv) / "item-read-mails.olm";
    try {
        const std::uint64_t xmlBytes = bench::WriteMailArchive(path, kMails, 7, false);
        COlmItemReader reader;
        // Scanning fills m_entries, which both timed readers below depend on, so a failed scan
        // aborts the run before any timing.
        if (!reader.m_scanner.Scan(platform::FromPath(path))) throw std::runtime_error("scan failed");
        // Only entries with a nonzero uncompressed size are timed, and the scanner's list is
        // replaced by them, so both readers walk the same set.
        std::vector<OlmArchiveEntry> entries;
        for (const OlmArchiveEntry& e : reader.m_scanner.m_entries)
            if (e.uncompressedSize > 0) entries.push_back(e);
        reader.m_scanner.m_entries = entries;
        platform::CFile file;
        if (!file.Open(path)) throw std::runtime_error("cannot open the archive");

        // Each figure starts at 1e9 so the first round's time always replaces it, and std::min
        // then keeps the best round.
        double ours = 1e9, bare = 1e9;
        // The two checks add up across the same number of rounds, so they end equal when both
        // paths see the same subject lengths.
        std::size_t ourCheck = 0, bareCheck = 0;
        for (int round = 0; round < kRounds; ++round) {
            ours = std::min(ours, bench::Time([&] { bench::ReadMails(reader, entries, ourCheck); }));
            bare = std::min(bare, bench::Time([&] { bench::ParseBare(file, entries, bareCheck); }));
        }
        const double n = static_cast<double>(entries.size());
        std::printf("mails: %zu, %.1f KiB of XML each on average (best of %d rounds)\n", entries.size(),
                    static_cast<double>(xmlBytes) / n / 1024.0, kRounds);
        std::printf("extraction + parse + ReadMail + release: %9.0f items/s\n", n / ours);
        std::printf("bare inflate + bare TinyXML parse:       %9.0f items/s\n", n / bare);
        // A ratio above 1 means the full read path is slower than the bare inflate and parse.
        std::printf("ratio: %.2f (target: at most 1.30)%s\n", ours / bare,
                    ourCheck == bareCheck ? "" : "  [subject lengths differ]");
        std::filesystem::remove(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ItemRead: %s\n", e.what());
        return 1;
    }
    return 0;
}

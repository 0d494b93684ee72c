// Scan of a 1 GiB export against a plain sequential read of the same file
// (warm cache), and bsdtar -tf, which reads the local headers too.
#include "BenchArchive.h"
#include "BenchUtil.h"

#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps only the last progress position; the scan's other notifications are dropped.
class CountingNotify : public IScanNotify {
public:
    void OnProgressRange(int, int) override {}
    void OnProgressPos(int pos) override { m_last = pos; }
    void OnScanMessage(const std::u16string&) override {}
    int m_last = 0;
};

// Reads the whole file in 1 MiB chunks until ReadAt returns 0, adding the last byte of each chunk
// to sum. That way every read yields a value the caller uses. If the file cannot be opened, the
// process exits with 1.
std::uint64_t PlainRead(const std::filesystem::path& path)
{
    platform::CFile file;
    if (!file.Open(path)) std::exit(1);
    std::vector<unsigned char> buffer(1 << 20);
    std::uint64_t offset = 0;
    std::uint64_t sum = 0;
    for (;;) {
        const std::size_t n = file.ReadAt(offset, buffer.data(), buffer.size());
        if (n == 0) break;
        sum += buffer[n - 1];
        offset += n;
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    const auto path = bench::LargeArchive(bench::DataDir(argc, argv));
    const auto size = std::filesystem::file_size(path);
    // This first read is not timed; it only fills the cache.
    std::uint64_t sink = PlainRead(path);  // warm the cache

    std::vector<double> plain, scan;
    std::size_t entries = 0;
    // Plain read and scan alternate over five rounds, and the median of each is reported.
    for (int round = 0; round < 5; ++round) {
        plain.push_back(bench::Time([&] { sink += PlainRead(path); }));
        scan.push_back(bench::Time([&] {
            COlmArchiveScanner scanner;
            CountingNotify notify;
            scanner.m_hNotifyWnd = &notify;
            if (!scanner.Scan(platform::FromPath(path))) std::exit(1);
            entries = scanner.m_entries.size();
        }));
    }
    // bsdtar's output is discarded; only its time matters, and its exit status is added to sink.
    const std::string command = "bsdtar -tf '" + path.string() + "' > /dev/null 2>&1";
    std::vector<double> bsdtar;
    for (int round = 0; round < 3; ++round)
        bsdtar.push_back(bench::Time([&] { sink += static_cast<std::uint64_t>(std::system(command.c_str())); }));

    const double p = bench::Median(plain), s = bench::Median(scan), b = bench::Median(bsdtar);
    std::printf("archive: %.2f GiB, %zu entries\n", static_cast<double>(size) / (1 << 30), entries);
    std::printf("plain sequential read: %.3f s (%.0f MiB/s)\n", p, static_cast<double>(size) / (1 << 20) / p);
    std::printf("scan:                  %.3f s (%.0f MiB/s)\n", s, static_cast<double>(size) / (1 << 20) / s);
    std::printf("bsdtar -tf:            %.3f s\n", b);
    std::printf("ratio scan / plain read: %.2f (target <= 1.3)\n", s / p);
    std::printf("ratio bsdtar / plain read: %.2f\n", b / p);
    // The exit code depends on sink, so every read's result is used.
    return sink == 42 ? 1 : 0;
}

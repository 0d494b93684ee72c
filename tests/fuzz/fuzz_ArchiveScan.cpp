// libFuzzer target: scan an archive held in memory and extract every entry.
#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One memory-backed file, rewritten for every input.
int MemoryFile()
{
    static const int fd = memfd_create("lumeris-fuzz", 0);
    return fd;
}

class Quiet : public IScanNotify {
public:
    void OnProgressRange(int, int) override {}
    void OnProgressPos(int pos) override
    {
        if (pos < 0 || pos > 1000) __builtin_trap();
    }
    void OnScanMessage(const std::u16string&) override {}
};

// Claims up to the size cap are legal and cost only a zeroed buffer each;
// keeping them small keeps the run fast (the caps have unit tests).
constexpr std::uint64_t kEntryLimit = std::uint64_t{8} << 20;
constexpr std::uint64_t kInputBudget = std::uint64_t{64} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    COlmArchiveScanner scanner;
    Quiet quiet;
    scanner.m_hNotifyWnd = &quiet;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (!scanner.Scan(platform::FromPath(path))) return 0;

    // Every accepted header takes at least its own 30 bytes.
    if (scanner.m_offsets.size() > size / 30 + 1) __builtin_trap();
    std::uint64_t spent = 0;
    for (const OlmArchiveEntry& entry : scanner.m_entries) {
        if (entry.uncompressedSize > kEntryLimit || spent + entry.uncompressedSize > kInputBudget) continue;
        spent += entry.uncompressedSize;
        const auto buffer = scanner.ExtractEntry(entry, u"");
        if (buffer && buffer->size() != entry.uncompressedSize + 1) __builtin_trap();
    }
    return 0;
}

// olm-inspect list and cat: the entry list and an entry's content.
#include "tools/olm-inspect/InspectCommands.h"

#include "platform/Text.h"

#include <cinttypes>
#include <cstdio>

namespace {

// One line per entry in archive order: index, dataOffset, compressedSize,
// uncompressedSize and the name as UTF-8 with its controls escaped (a tab or
// line break in it cannot split the line), tab-separated.
int RunList(const std::vector<std::string>& args)
{
    if (args.size() != 1) return inspect::Usage("list");
    COlmArchiveScanner scanner;
    if (!inspect::ScanArchive(args[0], scanner)) return 1;
    inspect::Output out("list");
    for (std::size_t i = 0; i < scanner.m_entries.size(); ++i) {
        const OlmArchiveEntry& e = scanner.m_entries[i];
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%zu\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t", i, e.dataOffset,
                      e.compressedSize, e.uncompressedSize);
        out.Pending() += numbers;
        out.Pending() += inspect::Escaped(platform::Utf16ToUtf8(e.name), inspect::Escape::Terminal);
        out.Pending() += '\n';
        out.WriteFrom(1 << 16);
    }
    out.Finish();
    return 0;
}

// The extracted content of one entry, without the closing zero byte.
int RunCat(const std::vector<std::string>& args)
{
    if (args.size() != 2) return inspect::Usage("cat");
    COlmArchiveScanner scanner;
    std::size_t index = 0;
    if (!inspect::ScanArchive(args[0], scanner) || !inspect::ParseIndex(args[1], scanner, index)) return 1;
    const auto buffer = inspect::Extract(scanner, index);
    if (!buffer) return 1;
    inspect::Output out("content");
    out.Write(buffer->data(), buffer->size() - 1);
    out.Finish();
    return 0;
}

const InspectCommandRegistration listCommand{{"list", "ARCHIVE", &RunList}};
const InspectCommandRegistration catCommand{{"cat", "ARCHIVE INDEX", &RunCat}};

} // namespace

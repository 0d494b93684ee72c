// Scanning archive bytes from a scratch file, with the notifications recorded.
#pragma once

#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"
#include "tests/support/ScratchFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace readertest {

class RecordingNotify : public IScanNotify {
public:
    void OnProgressRange(int lo, int hi) override { ranges.emplace_back(lo, hi); }
    void OnProgressPos(int pos) override { positions.push_back(pos); }
    void OnScanMessage(const std::u16string& text) override { messages.push_back(text); }

    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    std::vector<std::u16string> messages;
};

// Archive bytes in a scratch file, scanned by a scanner that keeps it open.
struct ScannedBytes {
    explicit ScannedBytes(const std::string& bytes, const std::string& name = "archive.zip")
        : file(std::make_unique<testsupport::ScratchFile>(name, bytes))
    {
        scanner.m_hNotifyWnd = &notify;
        ok = scanner.Scan(platform::FromPath(file->Path()));
    }

    std::unique_ptr<testsupport::ScratchFile> file;
    RecordingNotify notify;
    COlmArchiveScanner scanner;
    bool ok = false;

    const std::vector<OlmArchiveEntry>& Entries() const { return scanner.m_entries; }
    std::optional<EntryBuffer> Extract(std::size_t index)
    {
        return scanner.ExtractEntry(scanner.m_entries.at(index), u"");
    }
};

// Extracts every entry and checks the buffer sizes. Entries claiming more
// than skipAbove bytes are left out to keep tests fast: the size caps have
// tests of their own, and such claims only cost a large zeroed buffer.
inline void ExtractEvery(ScannedBytes& scan, std::uint64_t skipAbove = std::uint64_t{64} << 20)
{
    for (std::size_t i = 0; i < scan.Entries().size(); ++i) {
        const OlmArchiveEntry& e = scan.Entries()[i];
        if (e.uncompressedSize > skipAbove) continue;
        const auto buffer = scan.Extract(i);
        if (buffer) {
            ASSERT_EQ(buffer->size(), e.uncompressedSize + 1) << "entry " << i;
        }
    }
}

// The entry content as a string, without the closing zero byte.
inline std::string Content(const EntryBuffer& buffer)
{
    return std::string(buffer.data(), buffer.size() - 1);
}

} // namespace readertest

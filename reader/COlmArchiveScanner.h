// The archive scanner: finds an OLM archive's entries by its ZIP local headers
// and extracts entries into memory.
#pragma once

#include "platform/File.h"
#include "reader/IScanNotify.h"
#include "reader/OlmArchiveEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An extracted entry: its content followed by at least one zero byte.
using EntryBuffer = std::vector<char>;

class COlmArchiveScanner {
public:
    COlmArchiveScanner();
    ~COlmArchiveScanner();
    COlmArchiveScanner(const COlmArchiveScanner&) = delete;
    COlmArchiveScanner& operator=(const COlmArchiveScanner&) = delete;

    // Searches the whole file for local headers and appends one entry per
    // accepted header to m_entries (never empties it). true when the list was
    // built; the archive then stays open for ExtractEntry.
    bool Scan(const std::u16string& path);

    // The entry's content, uncompressedSize + 1 bytes, zero-filled where the
    // data ends early; nullopt on a read error or an absurd size. Reads the
    // archive open in the scanner; archivePath is not consulted.
    std::optional<EntryBuffer> ExtractEntry(OlmArchiveEntry entry, const std::u16string& archivePath);

    // UTF-8 up to the first NUL byte to a wide string.
    static std::u16string Utf8ToWide(const std::string& bytes);

    platform::CFile m_archiveFile;
    std::vector<std::uint64_t> m_offsets;
    IScanNotify* m_hNotifyWnd = nullptr;  // progress and messages; may be null
    std::int64_t m_rangeStart = 0;
    std::int64_t m_rangeEnd = 0;
    std::uint8_t m_stopRequested = 0;
    std::uint8_t m_abortRequested = 0;
    std::vector<OlmArchiveEntry> m_entries;
};

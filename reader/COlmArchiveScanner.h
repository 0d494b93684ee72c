// The archive scanner: finds an OLM archive's entries by its ZIP local headers
// and extracts entries into memory.
#pragma once

#include "platform/File.h"
#include "reader/IScanNotify.h"
#include "reader/OlmArchiveEntry.h"
#include "reader/StopCheck.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An extracted entry: its content followed by at least one zero byte.
using EntryBuffer = std::vector<char>;

namespace reader {
// Zero bytes the XML parse writes after the text's closing zero (TinyXML's
// UTF-8 mode steps over a whole multi-byte sequence even where the text ends
// inside one). Extraction reserves them, so the parse never moves the buffer.
inline constexpr std::size_t kParsePadding = 4;
} // namespace reader

// One scanner per item reader. Scan runs on a worker thread while nothing else
// uses the scanner (the application's busy flag keeps the others away).
// ExtractEntry may run on several threads at once between scans: its reads
// are positioned and it changes nothing here. Nothing here is locked.
class COlmArchiveScanner {
public:
    // Entries larger than this are never extracted.
    static constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 30;
    // A local header naming more bytes than this is no header: no entry name
    // of a scan is longer.
    static constexpr std::size_t kMaxNameBytes = 1024;
    // Bytes of the header search's read buffer.
    static constexpr std::size_t kSearchBufferSize = std::size_t{1} << 20;

    COlmArchiveScanner();
    ~COlmArchiveScanner();
    COlmArchiveScanner(const COlmArchiveScanner&) = delete;
    COlmArchiveScanner& operator=(const COlmArchiveScanner&) = delete;

    // Searches the whole file for local headers and appends one entry per
    // accepted header to m_entries (never empties it). true when the list was
    // built; the archive then stays open for ExtractEntry. false when the path
    // cannot be opened ("cant open source file......." to m_hNotifyWnd), the
    // file is empty ("file size zero .returning......."), or a read fails
    // (no message; the archive stays open, what was added stays).
    // Progress: OnProgressRange(0, 1000), then positions 0 to 1000 over the
    // header search and again over the recorded headers (where data
    // descriptors are resolved: the one before the next header, or for the
    // last header the one before the central directory); a position equal
    // to the last one sent is not sent again.
    bool Scan(const std::u16string& path);

    // The entry's content, uncompressedSize + 1 bytes (with room for
    // reader::kParsePadding more, unused), zero-filled where the
    // data ends early or is damaged. Equal sizes mean stored, other sizes raw
    // deflate. nullopt on a read error, when no archive is open, when the
    // uncompressed size is above kMaxEntrySize, or above what the entry's
    // data inside the file can give: those bytes + 1 MiB when stored,
    // 1032 x those bytes + 1 MiB when deflated (more than deflate can produce).
    // Reads the archive open in the scanner; archivePath is not consulted.
    // stop is asked between the steps (16 KB output windows, 1 MiB reads of
    // stored data); when it says so the extraction gives up with nullopt.
    std::optional<EntryBuffer> ExtractEntry(OlmArchiveEntry entry, const std::u16string& archivePath,
                                            const reader::StopCheck& stop = {}) const;

    // UTF-8 up to the first NUL byte to a wide string; ill-formed bytes
    // become U+FFFD.
    static std::u16string Utf8ToWide(std::string_view bytes);

    platform::CFile m_archiveFile;
    std::vector<std::uint64_t> m_offsets;  // accepted local headers, ascending
    IScanNotify* m_hNotifyWnd = nullptr;   // progress and messages; may be null
    std::int64_t m_rangeStart = 0;
    std::int64_t m_rangeEnd = 0;
    std::uint8_t m_stopRequested = 0;
    std::uint8_t m_abortRequested = 0;
    std::vector<OlmArchiveEntry> m_entries;

private:
    // An entry whose sizes may come from a data descriptor, found once the
    // next header's offset is known.
    struct PendingDescriptor {
        std::size_t offsetIndex;
        std::size_t entryIndex;
    };
    void SearchHeaders(std::uint64_t length, std::vector<unsigned char>& buffer,
                       std::vector<PendingDescriptor>& descriptors);
    void FinishEntries(const std::vector<PendingDescriptor>& descriptors, std::uint64_t length);
    std::optional<EntryBuffer> Inflate(const OlmArchiveEntry& entry, const reader::StopCheck& stop) const;
    void SendProgress(std::uint64_t done, std::uint64_t total);

    int m_lastProgress = -1;  // the last position sent, so repeats are not sent again
    std::chrono::steady_clock::time_point m_lastProgressTime;  // when it was sent
};

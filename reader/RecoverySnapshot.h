// The snapshot file: an archive path and its whole entry list, saved to be
// loaded again without scanning the archive.
#pragma once

#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"
#include "reader/OlmArchiveEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace reader {

// What tells the archive a snapshot was made from apart from another file
// put at its path: a new export of the same mailbox can have the same length
// and even the same entry sizes, seldom the same time and first and last bytes.
struct ArchiveIdentity {
    std::uint64_t length = 0;
    std::int64_t modifiedTime = 0;  // nanoseconds since 1970 (UTC)
    std::uint64_t digest = 0;       // FNV-1a of the first and the last kIdentitySampleBytes
    bool operator==(const ArchiveIdentity&) const = default;
};

inline constexpr std::uint64_t kIdentitySampleBytes = 64 * 1024;

// The identity of an open archive; reads at most 2 * kIdentitySampleBytes.
// Throws platform::FileError.
ArchiveIdentity IdentifyArchive(const platform::CFile& archive);

} // namespace reader

// Layout, all little-endian, texts UTF-16LE without mark or terminator:
//   u32 P, P bytes archive path, u64 N, then N records of
//   u64 data offset, u64 compressed size, u64 uncompressed size, u32 L, L bytes name;
// then, in snapshots that name their archive, kSnapshotIdentityTag and the
// archive's u64 length, u64 modification time and u64 digest. Readers that
// stop after the records never see this trailer, and a snapshot without it
// names no archive. There is no header or checksum.
struct RecoverySnapshot {
    std::u16string archivePath;
    std::vector<OlmArchiveEntry> entries;
    std::optional<reader::ArchiveIdentity> archive;
};

namespace reader {

inline constexpr char kSnapshotExtension[] = "OLMKEEP";
// The fixed bytes of one entry record (before its name).
inline constexpr std::uint64_t kSnapshotRecordFixedSize = 28;
// The trailer: this tag (its first byte is no ASCII), then three u64.
inline constexpr unsigned char kSnapshotIdentityTag[8] = {0x89, 'L', 'M', 'R', 'S', 'A', 'R', 'C'};
inline constexpr std::uint64_t kSnapshotIdentitySize = sizeof kSnapshotIdentityTag + 3 * 8;

// Why a snapshot could not be read. Reading never allocates more than the
// bytes left in the file can hold, and stops at the first defect.
struct SnapshotError {
    enum Kind {
        kNone,
        kIo,           // the file could not be read
        kTruncated,    // the file ends inside a field or a record
        kInconsistent, // a length or count the rest of the file cannot hold
        kImplausible,  // an entry name longer than a scan of any archive gives
    };
    Kind kind = kNone;
    std::uint64_t entryIndex = 0;  // 0-based record the defect lies in; 0 in the path or count,
                                   // the entry count in the trailer
    std::string detail;            // one sentence for the user, e.g. "The file ends inside entry 3 of 7."
    explicit operator bool() const { return kind != kNone; }
};

// The bytes of a snapshot of archivePath and entries, with the trailer when
// archive is given. A length above 0xFFFFFFFF bytes (never seen: paths and
// names are short) is cut to fit.
std::string EncodeRecoverySnapshot(const std::u16string& archivePath, const std::vector<OlmArchiveEntry>& entries,
                                   const std::optional<ArchiveIdentity>& archive = std::nullopt);

// Writes the snapshot to path (created or emptied). false when the file cannot
// be created or a write fails (the part written is then removed);
// *createFailed tells which, errorText (when given) gets the system's reason.
bool WriteRecoverySnapshot(const std::filesystem::path& path, const std::u16string& archivePath,
                           const std::vector<OlmArchiveEntry>& entries,
                           const std::optional<ArchiveIdentity>& archive = std::nullopt,
                           bool* createFailed = nullptr, std::string* errorText = nullptr);

// The longest entry name a snapshot may hold, in bytes: a scan reads at most
// COlmArchiveScanner::kMaxNameBytes bytes of a name, and each byte gives at
// most one UTF-16 unit.
inline constexpr std::uint64_t kSnapshotNameMaxBytes = std::uint64_t{COlmArchiveScanner::kMaxNameBytes} * 2;

// Reads a snapshot: the path, the count and the records it announces, and
// the archive's identity when the trailer follows them; anything else after
// the last record is ignored, but a trailer cut short, even inside its tag,
// is a defect. A name of more than
// kSnapshotNameMaxBytes bytes is a defect: no scan made it. Texts are taken up to their
// first U+0000 (a name of an odd byte count gets a last unit whose high byte
// is 0). On a defect out is left empty and the error says what and where.
SnapshotError ReadRecoverySnapshot(const platform::CFile& file, RecoverySnapshot& out);
SnapshotError ReadRecoverySnapshot(std::span<const unsigned char> bytes, RecoverySnapshot& out);

} // namespace reader

// The snapshot file: writing it, and reading it through a bounds-checked cursor.
#include "reader/RecoverySnapshot.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace reader {
namespace {

void PutLe(std::string& out, std::uint64_t value, int width)
{
    // The value is written low byte first, width bytes of it; any higher bytes are dropped.
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A text's byte count and its bytes; the count is cut to what 32 bits hold.
void PutText(std::string& out, std::u16string_view text)
{
    // Capping the units at half of 32 bits' maximum keeps units * 2 inside the 4-byte count; a
    // text of 3 units is written as the count 6 followed by 6 bytes.
    const std::size_t units = std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max() / 2);
    PutLe(out, units * 2, 4);
    for (std::size_t i = 0; i < units; ++i) PutLe(out, text[i], 2);
}

// The bytes of a snapshot file or buffer.
struct SpanSource {
    std::span<const unsigned char> bytes;
    std::uint64_t Length() const { return bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        // An offset at or past the end reads nothing, and a count that runs past the end is
        // clamped to the bytes that remain.
        if (offset >= bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    }
};

struct FileSource {
    const platform::CFile& file;
    std::uint64_t Length() const { return file.Length(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        return file.ReadAt(offset, buffer, count);
    }
};

// Reads little-endian fields front to back through a window of the source.
// A read past the end yields nothing and clears the sticky ok flag; Remaining
// bounds every length and count before anything is allocated from it.
template <typename Source>
class SnapshotCursor {
public:
    // The length is taken once here, and every bound the cursor checks is measured against it,
    // even if the source changes afterwards.
    explicit SnapshotCursor(const Source& source) : m_source(source), m_length(source.Length()) {}

    std::uint64_t Remaining() const { return m_length - m_pos; }
    bool Ok() const { return m_ok; }

    std::uint64_t Le(std::size_t width)
    {
        unsigned char bytes[8] = {};
        // A failed read returns 0 and leaves m_ok false, so a caller can read several fields in a
        // row and check Ok once afterwards.
        if (!Take(bytes, width)) return 0;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        return v;
    }

    // count bytes as they stand; false (and nothing more read) past the end.
    bool Bytes(unsigned char* out, std::size_t count) { return Take(out, count); }

    // byteCount bytes of UTF-16LE, up to the first U+0000; the caller has
    // checked byteCount against Remaining.
    std::u16string Text(std::uint64_t byteCount)
    {
        std::u16string text;
        text.reserve(static_cast<std::size_t>((byteCount + 1) / 2));
        bool ended = false;
        unsigned char pair[2];
        // Every byte of the count is consumed even after a U+0000, so the cursor stays aligned on
        // the field that follows; an odd last byte becomes a unit whose high byte is 0.
        while (byteCount > 0 && m_ok) {
            const std::size_t width = byteCount >= 2 ? 2 : 1;
            pair[1] = 0;
            if (!Take(pair, width)) break;
            byteCount -= width;
            const char16_t unit = static_cast<char16_t>(pair[0] | (pair[1] << 8));
            if (unit == 0) ended = true;
            if (!ended) text.push_back(unit);
        }
        return text;
    }

private:
    bool Take(unsigned char* out, std::size_t width)
    {
        // Once m_ok is cleared it stays cleared, and a width beyond Remaining fails without
        // reading anything.
        if (!m_ok || width > Remaining()) {
            m_ok = false;
            return false;
        }
        while (width > 0) {
            // The window is refilled only when it is used up, so one Take can span several
            // refills.
            if (m_windowPos == m_window.size()) Refill();
            const std::size_t n = std::min(width, m_window.size() - m_windowPos);
            std::memcpy(out, m_window.data() + m_windowPos, n);
            out += n;
            width -= n;
            m_windowPos += n;
            m_pos += n;
        }
        return true;
    }

    void Refill()
    {
        constexpr std::uint64_t kWindow = 64 * 1024;
        // The window never reaches past the length taken at construction, so a short read can only
        // mean the source got shorter.
        m_window.resize(static_cast<std::size_t>(std::min(kWindow, Remaining())));
        const std::size_t got = m_source.ReadAt(m_pos, m_window.data(), m_window.size());
        // The file shrank under us: what is missing reads as a read failure.
        if (got != m_window.size()) throw platform::FileError("the snapshot file changed while it was read");
        m_windowPos = 0;
    }

    const Source& m_source;
    std::uint64_t m_length;
    std::uint64_t m_pos = 0;
    std::vector<unsigned char> m_window;
    std::size_t m_windowPos = 0;
    bool m_ok = true;
};

SnapshotError Defect(SnapshotError::Kind kind, std::uint64_t entryIndex, std::string detail)
{
    SnapshotError error;
    error.kind = kind;
    error.entryIndex = entryIndex;
    error.detail = std::move(detail);
    return error;
}

template <typename Source>
SnapshotError Read(const Source& source, RecoverySnapshot& out)
{
    // out is emptied first and filled only at the end, so every failure leaves it empty rather
    // than half read.
    out = {};
    RecoverySnapshot snapshot;
    try {
        SnapshotCursor<Source> in(source);
        using E = SnapshotError;

        const std::uint64_t pathBytes = in.Le(4);
        if (!in.Ok()) return Defect(E::kTruncated, 0, "The file ends inside the archive path's length.");
        // Checking the length against Remaining before Text runs keeps its reserve bounded by what
        // the file actually holds.
        if (pathBytes > in.Remaining())
            return Defect(E::kInconsistent, 0, "The archive path is longer than the file.");
        snapshot.archivePath = in.Text(pathBytes);

        const std::uint64_t count = in.Le(8);
        if (!in.Ok()) return Defect(E::kTruncated, 0, "The file ends inside the entry count.");
        // Each record takes at least kSnapshotRecordFixedSize bytes, so this division bounds count
        // before the reserve below; dividing avoids the overflow a multiplication could hit.
        if (count > in.Remaining() / kSnapshotRecordFixedSize)
            return Defect(E::kInconsistent, 0,
                          "The entry count " + std::to_string(count) + " is more than the file can hold.");
        snapshot.entries.reserve(static_cast<std::size_t>(count));

        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string where = " entry " + std::to_string(i + 1) + " of " + std::to_string(count);
            OlmArchiveEntry entry;
            // These three reads and the name length are checked together after the fourth, since a
            // failed read leaves Ok false and the rest return 0.
            entry.dataOffset = in.Le(8);
            entry.compressedSize = in.Le(8);
            entry.uncompressedSize = in.Le(8);
            const std::uint64_t nameBytes = in.Le(4);
            if (!in.Ok()) return Defect(E::kTruncated, i, "The file ends inside" + where + ".");
            if (nameBytes > in.Remaining())
                return Defect(E::kInconsistent, i, "The name of" + where + " is longer than the file.");
            // A name that fits in the file but exceeds kSnapshotNameMaxBytes is reported
            // separately from a truncation.
            if (nameBytes > kSnapshotNameMaxBytes)
                return Defect(E::kImplausible, i, "The name of" + where + " is longer than any archive's entry names.");
            entry.name = in.Text(nameBytes);
            snapshot.entries.push_back(std::move(entry));
        }
        // After the records: the archive's identity, or bytes left unread as
        // ever (the count says where the records end).
        unsigned char tag[sizeof kSnapshotIdentityTag] = {};
        // Only as many tag bytes as remain are compared, so a file that stops partway through the
        // tag matches that prefix and is then reported as truncated.
        const std::size_t tagBytes = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof tag, in.Remaining()));
        // Remaining bytes that do not match the tag are left unread without error, and archive
        // stays null.
        if (tagBytes > 0 && in.Bytes(tag, tagBytes) && std::memcmp(tag, kSnapshotIdentityTag, tagBytes) == 0) {
            ArchiveIdentity archive;
            archive.length = in.Le(8);
            archive.modifiedTime = static_cast<std::int64_t>(in.Le(8));
            archive.digest = in.Le(8);
            // A tag cut short leaves nothing for the numbers either.
            if (!in.Ok())
                return Defect(E::kTruncated, count, "The file ends inside the archive's identity.");
            snapshot.archive = archive;
        }
    } catch (const std::exception& e) {
        // A std::exception thrown while reading, such as the one from Refill or a failed
        // allocation, is turned into kIo with its message.
        return Defect(SnapshotError::kIo, 0, std::string("The file cannot be read: ") + e.what() + ".");
    }
    out = std::move(snapshot);
    return {};
}

// FNV-1a, 64 bits.
std::uint64_t Digest(std::uint64_t hash, const unsigned char* bytes, std::size_t count)
{
    // Each byte is XORed in and then multiplied, with the product wrapping modulo 2^64.
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
    return hash;
}

} // namespace

ArchiveIdentity IdentifyArchive(const platform::CFile& archive)
{
    ArchiveIdentity identity;
    identity.length = archive.Length();
    identity.modifiedTime = archive.ModifiedTime();
    // The tail comes from the bytes the head left over, so the two samples never overlap; an
    // archive no longer than the sample size is read whole as the head, and the tail is empty.
    const std::uint64_t head = std::min(identity.length, kIdentitySampleBytes);
    const std::uint64_t tail = std::min(identity.length - head, kIdentitySampleBytes);
    std::vector<unsigned char> sample(static_cast<std::size_t>(head + tail));
    std::size_t got = archive.ReadAt(0, sample.data(), static_cast<std::size_t>(head));
    if (tail > 0) got += archive.ReadAt(identity.length - tail, sample.data() + head, static_cast<std::size_t>(tail));
    // Shorter than its length a moment ago: it changes as we look.
    if (got != sample.size()) throw platform::FileError("the archive changed while it was read");
    // The digest covers only the sampled head and tail, together with the length and modified time
    // stored beside it, so a change confined to the middle of a large archive leaves the digest
    // unchanged.
    identity.digest = Digest(0xCBF29CE484222325ULL, sample.data(), sample.size());
    return identity;
}

std::string EncodeRecoverySnapshot(const std::u16string& archivePath, const std::vector<OlmArchiveEntry>& entries,
                                   const std::optional<ArchiveIdentity>& archive)
{
    // The size is computed in advance with the same widths the writes below use, so the single
    // reserve covers the whole output.
    std::size_t size = 4 + archivePath.size() * 2 + 8 + (archive ? kSnapshotIdentitySize : 0);
    for (const OlmArchiveEntry& e : entries) size += kSnapshotRecordFixedSize + e.name.size() * 2;
    std::string out;
    out.reserve(size);
    PutText(out, archivePath);
    // The entry count is written in full 8 bytes; Read checks it against the bytes that follow it.
    PutLe(out, entries.size(), 8);
    for (const OlmArchiveEntry& e : entries) {
        PutLe(out, e.dataOffset, 8);
        PutLe(out, e.compressedSize, 8);
        PutLe(out, e.uncompressedSize, 8);
        PutText(out, e.name);
    }
    if (archive) {
        // The tag's presence alone tells Read that the identity follows the records.
        out.append(reinterpret_cast<const char*>(kSnapshotIdentityTag), sizeof kSnapshotIdentityTag);
        PutLe(out, archive->length, 8);
        PutLe(out, static_cast<std::uint64_t>(archive->modifiedTime), 8);
        PutLe(out, archive->digest, 8);
    }
    return out;
}

bool WriteRecoverySnapshot(const std::filesystem::path& path, const std::u16string& archivePath,
                           const std::vector<OlmArchiveEntry>& entries, const std::optional<ArchiveIdentity>& archive,
                           bool* createFailed, std::string* errorText)
{
    if (createFailed != nullptr) *createFailed = false;
    // The whole file is encoded in memory first, so nothing is created when encoding throws.
    const std::string bytes = EncodeRecoverySnapshot(archivePath, entries, archive);
    platform::Utf16LeWriter writer;
    // createFailed separates a file that could not be created from one that failed while being
    // written or closed.
    if (!writer.Create(path)) {
        if (createFailed != nullptr) *createFailed = true;
        if (errorText != nullptr) *errorText = writer.Error().message();
        return false;
    }
    const bool written = writer.WriteBytes(bytes.data(), bytes.size());
    // Close runs even when the write failed, and success needs both the write and the close.
    if (writer.Close() && written) return true;
    if (errorText != nullptr) *errorText = writer.Error().message();
    // A part of a snapshot is of no use to anyone.
    std::error_code ignored;
    // The removal's own failure is ignored; the error text reported is still the writer's.
    std::filesystem::remove(path, ignored);
    return false;
}

SnapshotError ReadRecoverySnapshot(const platform::CFile& file, RecoverySnapshot& out)
{
    // The file and the in-memory form share one reader, so both give the same errors for the same
    // bytes.
    return Read(FileSource{file}, out);
}

SnapshotError ReadRecoverySnapshot(std::span<const unsigned char> bytes, RecoverySnapshot& out)
{
    return Read(SpanSource{bytes}, out);
}

} // namespace reader

// The archive scanner: local-header search, entry list and extraction.
#include "reader/COlmArchiveScanner.h"

#include "platform/Memory.h"
#include "platform/Text.h"
#include "reader/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace reader {
namespace {

constexpr std::uint64_t kProgressStride = 10'000;  // bytes between reports of the byte-wise search
constexpr std::size_t kInflateStep = 16'384;
constexpr std::size_t kStoredStep = std::size_t{1} << 20;  // a read of stored data between stop checks
constexpr auto kProgressInterval = std::chrono::milliseconds(25);
constexpr std::uint64_t kDeflateMaxRatio = 1032;  // deflate's largest expansion (zlib technical notes)
constexpr std::uint64_t kDeflateSlack = std::uint64_t{1} << 20;

// A header is plausible when these fields stay small (bit 15 clear) and the
// name fits the limit.
bool IsPlausible(const LocalHeader& h)
{
    return h.versionNeeded < 0x8000 && h.flags < 0x8000 && h.extraLength < 0x8000 &&
           h.nameLength <= COlmArchiveScanner::kMaxNameBytes;
}

// First index in [from, last] where the local-header signature starts, or npos.
std::size_t FindSignature(const unsigned char* data, std::size_t from, std::size_t last)
{
    while (from <= last) {
        const void* p = std::memchr(data + from, 'P', last - from + 1);
        if (p == nullptr) return std::string::npos;
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(p) - data);
        if (data[at + 1] == 'K' && data[at + 2] == 3 && data[at + 3] == 4) return at;
        from = at + 1;
    }
    return std::string::npos;
}

// The bytes up to the first NUL.
std::string_view UpToNul(std::string_view bytes)
{
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

// Sizes from a data descriptor that ends at `next` (the following header),
// when one of the four APPNOTE 4.3.9 forms fits: 16 or 24 bytes with the
// signature, 12 or 20 without, 32- or 64-bit sizes, and its compressed size is
// exactly the distance from the entry's data to the descriptor.
bool ReadDescriptor(const platform::CFile& file, std::uint64_t dataOffset, std::uint64_t next,
                    std::uint64_t& compressed, std::uint64_t& uncompressed)
{
    if (next < dataOffset) return false;
    const std::size_t avail = static_cast<std::size_t>(std::min<std::uint64_t>(24, next - dataOffset));
    std::array<unsigned char, 24> tail{};
    if (file.ReadAt(next - avail, tail.data(), avail) != avail) return false;
    struct Form {
        std::size_t size;
        bool signature;
        bool wide;
    };
    static constexpr std::array<Form, 4> forms = {{{16, true, false}, {24, true, true},
                                                   {12, false, false}, {20, false, true}}};
    for (const Form& form : forms) {
        if (form.size > avail) continue;
        LeCursor in(tail.data() + (avail - form.size), form.size);
        if (form.signature && in.U32() != kDescriptorSignature) continue;
        in.Skip(4);  // CRC-32
        const std::uint64_t c = form.wide ? in.U64() : in.U32();
        const std::uint64_t u = form.wide ? in.U64() : in.U32();
        if (in.Ok() && c == next - form.size - dataOffset) {
            compressed = c;
            uncompressed = u;
            return true;
        }
    }
    return false;
}

// Where the central directory may begin: the offset the end records state
// and, for writers that put a wrong one there, the position their directory
// size gives, counted back from the record that follows the directory.
struct DirectoryStarts {
    std::optional<std::uint64_t> stated;
    std::optional<std::uint64_t> counted;
};

// A counted start is taken only where a central directory header lies.
std::optional<std::uint64_t> CountedStart(const platform::CFile& file, std::uint64_t limit, std::uint64_t size)
{
    if (size == 0 || size > limit) return std::nullopt;
    std::array<unsigned char, 4> signature{};
    if (file.ReadAt(limit - size, signature.data(), signature.size()) != signature.size() ||
        LeCursor(signature.data(), signature.size()).U32() != kCentralHeaderSignature)
        return std::nullopt;
    return limit - size;
}

// The starts an end-of-central-directory record (APPNOTE 4.3.16) at eocdPos
// gives, through the ZIP64 locator and end record (4.3.14, 4.3.15) when they
// precede it. A stated offset past the end records is none.
DirectoryStarts DirectoryStartFrom(const platform::CFile& file, std::uint64_t eocdPos, std::uint32_t size32,
                                   std::uint32_t offset32)
{
    DirectoryStarts starts;
    std::array<unsigned char, kZip64EndRecordSize> record{};
    if (eocdPos >= kZip64EndLocatorSize &&
        file.ReadAt(eocdPos - kZip64EndLocatorSize, record.data(), kZip64EndLocatorSize) == kZip64EndLocatorSize) {
        LeCursor locator(record.data(), kZip64EndLocatorSize);
        const std::uint32_t signature = locator.U32();
        locator.Skip(4);  // disk
        const std::uint64_t recordPos = locator.U64();
        const std::uint64_t locatorPos = eocdPos - kZip64EndLocatorSize;
        if (signature == kZip64EndLocatorSignature && recordPos <= locatorPos &&
            locatorPos - recordPos >= kZip64EndRecordSize &&
            file.ReadAt(recordPos, record.data(), kZip64EndRecordSize) == kZip64EndRecordSize) {
            LeCursor in(record.data(), kZip64EndRecordSize);
            if (in.U32() == kZip64EndRecordSignature) {
                in.Skip(36);  // record size, versions, disks, counts
                const std::uint64_t size = in.U64();
                const std::uint64_t offset = in.U64();
                if (offset <= recordPos) starts.stated = offset;
                starts.counted = CountedStart(file, recordPos, size);
                return starts;
            }
        }
    }
    if (offset32 != kZip64Marker && offset32 <= eocdPos) starts.stated = offset32;
    if (size32 != kZip64Marker) starts.counted = CountedStart(file, eocdPos, size32);
    return starts;
}

// Where the central directory may begin. The end record is the last one
// whose comment ends the file or, failing that, the last one that lies
// inside it (bsdtar pads its output with zeros to a whole block). Nothing
// else of the central directory is read.
DirectoryStarts CentralDirectoryStarts(const platform::CFile& file, std::uint64_t length)
{
    if (length < kEndOfCentralDirSize) return {};
    const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(length, kEndOfCentralDirSize + 0xFFFF));
    const std::uint64_t tailStart = length - tailSize;
    std::vector<unsigned char> tail(tailSize);
    if (file.ReadAt(tailStart, tail.data(), tailSize) != tailSize) return {};

    struct EndRecord {
        std::uint64_t pos;
        std::uint32_t size;
        std::uint32_t offset;
    };
    std::optional<EndRecord> padded;
    for (std::size_t at = tailSize - kEndOfCentralDirSize + 1; at-- > 0;) {
        LeCursor eocd(tail.data() + at, tailSize - at);
        if (eocd.U32() != kEndOfCentralDirSignature) continue;
        eocd.Skip(8);  // disk numbers, entry counts
        const std::uint32_t size32 = eocd.U32();
        const std::uint32_t offset32 = eocd.U32();
        const std::uint16_t commentLength = eocd.U16();
        if (!eocd.Ok() || eocd.Remaining() < commentLength) continue;
        if (eocd.Remaining() == commentLength) return DirectoryStartFrom(file, tailStart + at, size32, offset32);
        if (!padded) padded = EndRecord{tailStart + at, size32, offset32};
    }
    if (padded) return DirectoryStartFrom(file, padded->pos, padded->size, padded->offset);
    return {};
}

// Sizes from the ZIP64 extended-information block (APPNOTE 4.5.3) when it is
// the first block of the extra field; extra holds the field's bytes that lie
// in the file. A block of 16 bytes or more gives both sizes (uncompressed
// first); a shorter one replaces, in that order, only the sizes marked
// 0xFFFFFFFF, as far as it holds them. false when a marked size is left: the
// block is missing, or cut by the field or the file, or short of what it claims.
bool ApplyZip64Block(const unsigned char* extra, std::size_t size, std::uint64_t& compressed,
                     std::uint64_t& uncompressed)
{
    bool compressedMarked = compressed == kZip64Marker;
    bool uncompressedMarked = uncompressed == kZip64Marker;
    LeCursor block(extra, size);
    const std::uint16_t tag = block.U16();
    const std::uint16_t declared = block.U16();
    if (block.Ok() && tag == kZip64ExtraTag) {
        LeCursor data(extra + 4, std::min<std::size_t>(declared, block.Remaining()));
        if (data.Remaining() >= 16) {
            uncompressed = data.U64();
            compressed = data.U64();
            return true;
        }
        if (uncompressedMarked && data.Remaining() >= 8) {
            uncompressed = data.U64();
            uncompressedMarked = false;
        }
        if (compressedMarked && data.Remaining() >= 8) {
            compressed = data.U64();
            compressedMarked = false;
        }
    }
    return !compressedMarked && !uncompressedMarked;
}

// The entry a local header describes, from the header's 30 bytes, name and
// extra field in record (got bytes: fewer where the file ends). ZIP64 mode
// (version needed 45): UTF-8 name, sizes from the first extra block. Other
// headers: name bytes as ISO 8859-1 unless flag bit 11 marks them UTF-8, as
// zip writers do for names outside ASCII. No entry when the name runs past
// the end of the file, nor for a ZIP64 header whose block does not give the
// sizes it marks: 0xFFFFFFFF is no size. A name or extra field that ends the
// file is whole: a streamed archive's last entry may be a folder without data.
std::optional<OlmArchiveEntry> MakeEntry(std::uint64_t header, const LocalHeader& h, const unsigned char* record,
                                         std::size_t got, std::uint64_t length)
{
    const std::size_t nameGot = std::min<std::size_t>(h.nameLength, got - kLocalHeaderSize);
    const std::string_view name(reinterpret_cast<const char*>(record) + kLocalHeaderSize, nameGot);
    const unsigned char* extra = record + kLocalHeaderSize + nameGot;
    const std::size_t extraGot = std::min<std::size_t>(h.extraLength, got - kLocalHeaderSize - nameGot);
    const std::uint64_t nameEnd = header + kLocalHeaderSize + h.nameLength;
    if (nameEnd > length) return std::nullopt;

    OlmArchiveEntry entry;
    entry.dataOffset = nameEnd + h.extraLength;
    entry.compressedSize = h.compressedSize;
    entry.uncompressedSize = h.uncompressedSize;
    if (h.versionNeeded == kZip64VersionNeeded) {
        if (!ApplyZip64Block(extra, extraGot, entry.compressedSize, entry.uncompressedSize)) return std::nullopt;
        entry.name = COlmArchiveScanner::Utf8ToWide(name);
        return entry;
    }
    entry.name = (h.flags & kFlagUtf8Name) != 0 ? COlmArchiveScanner::Utf8ToWide(name)
                                                 : platform::Latin1ToWide(UpToNul(name));
    return entry;
}

// A header whose writer did not know the sizes when it wrote it may have a
// data descriptor after its data: a plain header with a zero compressed size
// and flag bit 3 or any above it, or a ZIP64 header with bit 3 whose sizes,
// block applied, are both zero (Info-ZIP's entry read from a pipe).
bool MayHaveDescriptor(std::uint64_t header, const LocalHeader& h, const OlmArchiveEntry& entry,
                       std::uint64_t length)
{
    if (header + 42 >= length) return false;
    if (h.versionNeeded == kZip64VersionNeeded)
        return (h.flags & kFlagDataDescriptor) != 0 && entry.compressedSize == 0 && entry.uncompressedSize == 0;
    return h.flags >= 8 && h.compressedSize == 0;
}

// available: the bytes of the entry's data that lie inside the file. Sizes are
// judged by those, so a small file cannot claim a huge entry of zeros.
bool ExtractionSizeIsSane(std::uint64_t compressed, std::uint64_t uncompressed, std::uint64_t available)
{
    if (uncompressed > COlmArchiveScanner::kMaxEntrySize) return false;
    // Checked forms of uncompressed <= available + 1 MiB (stored) and
    // uncompressed <= 1032 * available + 1 MiB (deflated).
    if (available >= COlmArchiveScanner::kMaxEntrySize) return true;
    const std::uint64_t limit = compressed == uncompressed ? available : kDeflateMaxRatio * available;
    return uncompressed <= limit + kDeflateSlack;
}

// An empty buffer with room for size bytes, a closing zero and the parse's
// padding. Its bytes are written as they come: zeroing a large block first
// would touch every page of it before the first question to stop.
EntryBuffer MakeEntryBuffer(std::uint64_t size)
{
    EntryBuffer buffer;
    buffer.reserve(static_cast<std::size_t>(size) + 1 + kParsePadding);
    platform::AdviseLargeBlock(buffer.data(), buffer.capacity());
    return buffer;
}

// The rest of the buffer up to size bytes, and the closing zero, made zero.
EntryBuffer Finished(EntryBuffer buffer, std::uint64_t size)
{
    buffer.resize(static_cast<std::size_t>(size) + 1, '\0');
    return buffer;
}

struct InflateEnd {
    z_stream* stream;
    ~InflateEnd() { inflateEnd(stream); }
};

} // namespace
} // namespace reader

using namespace reader;

COlmArchiveScanner::COlmArchiveScanner() = default;
COlmArchiveScanner::~COlmArchiveScanner() = default;

std::u16string COlmArchiveScanner::Utf8ToWide(std::string_view bytes)
{
    return platform::Utf8ToUtf16(UpToNul(bytes));
}

void COlmArchiveScanner::SendProgress(std::uint64_t done, std::uint64_t total)
{
    if (m_hNotifyWnd == nullptr || total == 0) return;
    const double ratio = static_cast<double>(done) * 1000.0 / static_cast<double>(total);
    const int pos = static_cast<int>(std::clamp(ratio, 0.0, 1000.0));
    if (pos == m_lastProgress) return;
    // Each position is a synchronous hand-over to the window: between the two
    // ends of a pass, send one at most every kProgressInterval, as the bar
    // shows no more, and thousands of them cost more than scanning a small archive.
    const auto now = std::chrono::steady_clock::now();
    if (pos != 0 && pos != 1000 && now - m_lastProgressTime < kProgressInterval) return;
    m_lastProgress = pos;
    m_lastProgressTime = now;
    m_hNotifyWnd->OnProgressPos(pos);
}

bool COlmArchiveScanner::Scan(const std::u16string& path)
{
    m_archiveFile.Close();
    m_offsets.clear();
    m_lastProgress = -1;
    if (!m_archiveFile.Open(platform::ToPath(path))) {
        if (m_hNotifyWnd != nullptr) m_hNotifyWnd->OnScanMessage(u"cant open source file.......");
        return false;
    }
    try {
        const std::uint64_t length = m_archiveFile.Length();
        if (length == 0) {
            m_archiveFile.Close();
            if (m_hNotifyWnd != nullptr) m_hNotifyWnd->OnScanMessage(u"file size zero .returning.......");
            return false;
        }
        std::vector<unsigned char> buffer;
        try {
            buffer.resize(kSearchBufferSize);
        } catch (const std::bad_alloc&) {
            m_archiveFile.Close();
            return false;
        }
        if (m_hNotifyWnd != nullptr) m_hNotifyWnd->OnProgressRange(0, 1000);
        m_lastProgress = 0;
        std::vector<PendingDescriptor> descriptors;
        SearchHeaders(length, buffer, descriptors);
        buffer = {};
        FinishEntries(descriptors, length);
        SendProgress(1, 1);
        return true;
    } catch (...) {
        return false;
    }
}

// First pass: walks the file front to back through one buffer. A candidate
// header's 30 bytes always lie in the current chunk; an accepted header's
// data is skipped unread. Every step moves forward, and no sum of sizes from
// the file can overflow: a size that runs past the end of the file is
// replaced before it is added.
void COlmArchiveScanner::SearchHeaders(std::uint64_t length, std::vector<unsigned char>& buffer,
                                       std::vector<PendingDescriptor>& descriptors)
{
    std::vector<unsigned char> record;
    std::uint64_t pos = 0;
    std::uint64_t chunkStart = 0;
    std::size_t chunkLen = 0;
    const auto stepTo = [&](std::uint64_t next) {
        // The byte-wise search reports at every multiple of the stride it reaches.
        if (next / kProgressStride > pos / kProgressStride)
            SendProgress(next / kProgressStride * kProgressStride, length);
        pos = next;
    };

    while (pos <= length && length - pos >= kLocalHeaderSize) {
        if (pos < chunkStart || pos - chunkStart + kLocalHeaderSize > chunkLen) {
            chunkStart = pos;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - pos));
            chunkLen = m_archiveFile.ReadAt(pos, buffer.data(), want);
            if (chunkLen < kLocalHeaderSize) return;  // the file shrank under us
        }
        const unsigned char* chunk = buffer.data();
        const std::size_t last = chunkLen - kLocalHeaderSize;
        const std::size_t found = FindSignature(chunk, static_cast<std::size_t>(pos - chunkStart), last);
        if (found == std::string::npos) {
            stepTo(chunkStart + last + 1);
            continue;
        }
        stepTo(chunkStart + found);

        const std::uint64_t header = pos;
        LocalHeader h;
        ParseLocalHeader(chunk + found, kLocalHeaderSize, h);
        if (!IsPlausible(h)) {
            pos = header + kLocalHeaderSize;
            SendProgress(pos, length);
            continue;
        }
        m_offsets.push_back(header);

        // The entry is made here, from the chunk in hand, so that no header
        // is read twice; only a record cut by the chunk's end is read again.
        const std::size_t wanted = kLocalHeaderSize + h.nameLength + h.extraLength;
        const unsigned char* rec = chunk + found;
        std::size_t got = wanted;
        if (chunkLen - found < wanted) {
            const std::size_t have = chunkLen - found;  // at least the 30 header bytes
            record.assign(rec, rec + have);
            record.resize(wanted);
            got = have + m_archiveFile.ReadAt(header + have, record.data() + have, wanted - have);
            rec = record.data();
        }
        if (auto entry = MakeEntry(header, h, rec, got, length)) {
            if (MayHaveDescriptor(header, h, *entry, length)) descriptors.push_back({m_offsets.size() - 1, m_entries.size()});
            m_entries.push_back(std::move(*entry));
        }

        const std::uint64_t dataStart = header + wanted;
        std::uint64_t dataSize = h.compressedSize;
        bool fromZip64Block = false;
        if (h.compressedSize == kZip64Marker) {
            // The compressed size of a ZIP64 block at the start of the extra
            // field (its tag is not compared), only when the field holds it.
            const std::size_t at = kLocalHeaderSize + h.nameLength + 12;
            dataSize = 0;
            if (h.extraLength >= 20 && got >= at + 8) {
                dataSize = LeCursor(rec + at, 8).U64();
                fromZip64Block = true;
            }
        }
        // Data that runs past the end of the file belongs to a false or
        // damaged header: go on right after its name and extra field (one
        // byte further for a ZIP64 size), so the rest of the archive is found.
        if (dataStart > length || dataSize > length - dataStart) dataSize = fromZip64Block ? 1 : 0;
        pos = dataStart + dataSize;
        SendProgress(pos, length);
    }
}

// Second pass, over the recorded headers in file order: the sizes of entries
// whose data descriptor ends where the next header begins. The last header
// has no next one; a streamed archive's last descriptor ends where its
// central directory begins.
void COlmArchiveScanner::FinishEntries(const std::vector<PendingDescriptor>& descriptors, std::uint64_t length)
{
    const std::size_t count = m_offsets.size();
    auto pending = descriptors.begin();
    for (std::size_t i = 0; i < count; ++i) {
        SendProgress(i, count);
        if (pending == descriptors.end() || pending->offsetIndex != i) continue;
        OlmArchiveEntry& entry = m_entries[pending->entryIndex];
        if (i + 1 < count) {
            ReadDescriptor(m_archiveFile, entry.dataOffset, m_offsets[i + 1], entry.compressedSize,
                           entry.uncompressedSize);
        } else {
            // The stated start first; the counted one when the descriptor does not end there.
            const DirectoryStarts directory = CentralDirectoryStarts(m_archiveFile, length);
            for (const auto& start : {directory.stated, directory.counted}) {
                if (start && ReadDescriptor(m_archiveFile, entry.dataOffset, *start, entry.compressedSize,
                                            entry.uncompressedSize))
                    break;
            }
        }
        ++pending;
    }
}

std::optional<EntryBuffer> COlmArchiveScanner::ExtractEntry(OlmArchiveEntry entry,
                                                            const std::u16string& /*archivePath*/,
                                                            const reader::StopCheck& stop) const
{
    try {
        if (!m_archiveFile.IsOpen()) return std::nullopt;
        const std::uint64_t length = m_archiveFile.Length();
        const std::uint64_t available =
            entry.dataOffset < length ? std::min(entry.compressedSize, length - entry.dataOffset) : 0;
        if (!ExtractionSizeIsSane(entry.compressedSize, entry.uncompressedSize, available))
            return std::nullopt;
        if (StopWanted(stop)) return std::nullopt;
        if (entry.compressedSize != entry.uncompressedSize) return Inflate(entry, stop);
        EntryBuffer buffer = MakeEntryBuffer(entry.uncompressedSize);
        // Bytes past the end of the file stay 0.
        const auto size = static_cast<std::size_t>(entry.compressedSize);
        for (std::size_t done = 0; done < size;) {
            if (done > 0 && StopWanted(stop)) return std::nullopt;
            const std::size_t step = std::min(size - done, kStoredStep);
            buffer.resize(done + step);
            if (m_archiveFile.ReadAt(entry.dataOffset + done, buffer.data() + done, step) < step) break;
            done += step;
        }
        return Finished(std::move(buffer), entry.uncompressedSize);
    } catch (...) {
        return std::nullopt;
    }
}

// Raw deflate (no zlib header or trailer) in 16 KB input steps and 16 KB
// output windows. Output that would pass uncompressedSize is dropped and ends
// the inflation; a stream that ends early or is damaged leaves the rest 0.
std::optional<EntryBuffer> COlmArchiveScanner::Inflate(const OlmArchiveEntry& entry,
                                                       const reader::StopCheck& stop) const
{
    const std::uint64_t total = entry.uncompressedSize;
    EntryBuffer buffer = MakeEntryBuffer(total);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    const InflateEnd end{&stream};

    const std::uint64_t step = std::min<std::uint64_t>(entry.compressedSize, kInflateStep);
    // Neither array needs zeroing: only bytes read or produced are used.
    const std::unique_ptr<unsigned char[]> in(new unsigned char[static_cast<std::size_t>(step)]);
    const std::unique_ptr<unsigned char[]> out(new unsigned char[kInflateStep]);
    std::uint64_t requested = 0;
    std::uint64_t appended = 0;
    bool ended = false;
    while (!ended && appended < total && requested < entry.compressedSize) {
        if (entry.dataOffset > UINT64_MAX - requested) break;
        const std::size_t got =
            m_archiveFile.ReadAt(entry.dataOffset + requested, in.get(), static_cast<std::size_t>(step));
        requested += step;
        if (got == 0) break;  // the archive ends before the data does
        stream.next_in = in.get();
        stream.avail_in = static_cast<uInt>(got);
        do {
            if (StopWanted(stop)) return std::nullopt;
            stream.next_out = out.get();
            stream.avail_out = static_cast<uInt>(kInflateStep);
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc == Z_MEM_ERROR) {
                ended = true;
                break;
            }
            const std::size_t produced = kInflateStep - stream.avail_out;
            if (produced > total - appended) {
                ended = true;
                break;
            }
            const auto* bytes = reinterpret_cast<const char*>(out.get());
            buffer.insert(buffer.end(), bytes, bytes + produced);
            appended += produced;
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ended = true;  // end of stream, or damaged data
                break;
            }
        } while (stream.avail_out == 0);
    }
    return Finished(std::move(buffer), total);
}

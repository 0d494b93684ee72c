// The archive scanner: local-header search, entry list and extraction.
#include "reader/COlmArchiveScanner.h"

#include "platform/Text.h"
#include "reader/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace reader {
namespace {

constexpr std::uint64_t kProgressStride = 10'000;  // bytes between reports of the byte-wise search
constexpr std::size_t kInflateStep = 16'384;
constexpr std::uint64_t kDeflateMaxRatio = 1032;  // deflate's largest expansion (zlib technical notes)
constexpr std::uint64_t kDeflateSlack = std::uint64_t{1} << 20;

// A header is plausible when these fields stay small (bit 15 clear) and the
// name fits the limit.
bool IsPlausible(const LocalHeader& h)
{
    return h.versionNeeded < 0x8000 && h.flags < 0x8000 && h.extraLength < 0x8000 &&
           h.nameLength <= 1024;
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

// Sizes from the ZIP64 extended-information block (APPNOTE 4.5.3) when it is
// the first block of the extra field. A block of 16 bytes or more gives both
// sizes (uncompressed first); a shorter one replaces, in that order, only the
// sizes marked 0xFFFFFFFF, as far as it holds them.
void ApplyZip64Block(const unsigned char* extra, std::size_t size, std::uint64_t& compressed,
                     std::uint64_t& uncompressed)
{
    LeCursor block(extra, size);
    const std::uint16_t tag = block.U16();
    const std::uint16_t declared = block.U16();
    if (!block.Ok() || tag != kZip64ExtraTag) return;
    LeCursor data(extra + 4, std::min<std::size_t>(declared, block.Remaining()));
    if (data.Remaining() >= 16) {
        uncompressed = data.U64();
        compressed = data.U64();
        return;
    }
    if (uncompressed == kZip64Marker && data.Remaining() >= 8) uncompressed = data.U64();
    if (compressed == kZip64Marker && data.Remaining() >= 8) compressed = data.U64();
}

bool ExtractionSizeIsSane(std::uint64_t compressed, std::uint64_t uncompressed)
{
    if (uncompressed > COlmArchiveScanner::kMaxEntrySize) return false;
    if (compressed == uncompressed) return true;
    // Checked form of uncompressed <= 1032 * compressed + 1 MiB.
    if (compressed >= COlmArchiveScanner::kMaxEntrySize) return true;
    return uncompressed <= kDeflateMaxRatio * compressed + kDeflateSlack;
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

std::u16string COlmArchiveScanner::Utf8ToWide(const std::string& bytes)
{
    return platform::Utf8ToUtf16(UpToNul(bytes));
}

void COlmArchiveScanner::SendProgress(std::uint64_t done, std::uint64_t total)
{
    if (m_hNotifyWnd == nullptr || total == 0) return;
    const double ratio = static_cast<double>(done) * 1000.0 / static_cast<double>(total);
    const int pos = static_cast<int>(std::clamp(ratio, 0.0, 1000.0));
    if (pos == m_lastProgress) return;
    m_lastProgress = pos;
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
        SearchHeaders(length, buffer);
        buffer = {};
        BuildEntries(length);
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
void COlmArchiveScanner::SearchHeaders(std::uint64_t length, std::vector<unsigned char>& buffer)
{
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

        const std::uint64_t nameEnd = header + kLocalHeaderSize + h.nameLength;
        const std::uint64_t dataStart = nameEnd + h.extraLength;
        std::uint64_t dataSize = h.compressedSize;
        bool fromZip64Block = false;
        if (h.compressedSize == kZip64Marker) {
            // The compressed size of a ZIP64 block at the start of the extra
            // field; its tag is not compared. Only when the field holds it.
            dataSize = 0;
            if (h.extraLength >= 20) {
                std::array<unsigned char, 8> raw{};
                const std::uint64_t at = nameEnd + 12;
                std::size_t got = 0;
                if (at + 8 - chunkStart <= chunkLen) {
                    std::memcpy(raw.data(), chunk + (at - chunkStart), 8);
                    got = 8;
                } else {
                    got = m_archiveFile.ReadAt(at, raw.data(), 8);
                }
                if (got == 8) {
                    dataSize = LeCursor(raw.data(), 8).U64();
                    fromZip64Block = true;
                }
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

// Second pass: one entry per recorded header, in file order.
void COlmArchiveScanner::BuildEntries(std::uint64_t length)
{
    const std::size_t count = m_offsets.size();
    m_entries.reserve(m_entries.size() + count);
    std::array<unsigned char, kLocalHeaderSize> raw{};
    std::string name;
    std::vector<unsigned char> extra;

    for (std::size_t i = 0; i < count; ++i) {
        SendProgress(i, count);
        const std::uint64_t header = m_offsets[i];
        LocalHeader h;
        if (m_archiveFile.ReadAt(header, raw.data(), raw.size()) != raw.size() ||
            !ParseLocalHeader(raw.data(), raw.size(), h) || h.signature != kLocalHeaderSignature)
            continue;

        const std::uint64_t nameEnd = header + kLocalHeaderSize + h.nameLength;
        const std::uint64_t dataStart = nameEnd + h.extraLength;
        OlmArchiveEntry entry;
        entry.dataOffset = dataStart;
        entry.compressedSize = h.compressedSize;
        entry.uncompressedSize = h.uncompressedSize;

        const bool nameInFile = nameEnd < length;
        if (nameInFile) {
            name.resize(h.nameLength);
            name.resize(m_archiveFile.ReadAt(header + kLocalHeaderSize, name.data(), name.size()));
        }

        if (h.versionNeeded == kZip64VersionNeeded) {
            // ZIP64 mode: UTF-8 names, sizes from the first extra block; no
            // data descriptor is consulted.
            if (nameInFile) entry.name = Utf8ToWide(name);
            if (dataStart < length && h.extraLength >= 4) {
                extra.resize(h.extraLength);
                extra.resize(m_archiveFile.ReadAt(nameEnd, extra.data(), extra.size()));
                ApplyZip64Block(extra.data(), extra.size(), entry.compressedSize, entry.uncompressedSize);
            }
        } else {
            if (!nameInFile) continue;
            // A writer that did not know the compressed size when it wrote the
            // header put it in a descriptor after the data (flag bit 3).
            if (header + 42 < length && h.flags >= 8 && i + 1 < count && h.compressedSize == 0)
                ReadDescriptor(m_archiveFile, dataStart, m_offsets[i + 1], entry.compressedSize,
                               entry.uncompressedSize);
            entry.name = platform::Latin1ToWide(UpToNul(name));
        }
        m_entries.push_back(std::move(entry));
    }
}

std::optional<EntryBuffer> COlmArchiveScanner::ExtractEntry(OlmArchiveEntry entry,
                                                            const std::u16string& /*archivePath*/)
{
    try {
        if (!m_archiveFile.IsOpen()) return std::nullopt;
        if (!ExtractionSizeIsSane(entry.compressedSize, entry.uncompressedSize)) return std::nullopt;
        if (entry.compressedSize != entry.uncompressedSize) return Inflate(entry);
        EntryBuffer buffer(static_cast<std::size_t>(entry.uncompressedSize) + 1, 0);
        // Bytes past the end of the file stay 0.
        m_archiveFile.ReadAt(entry.dataOffset, buffer.data(), static_cast<std::size_t>(entry.compressedSize));
        return buffer;
    } catch (...) {
        return std::nullopt;
    }
}

// Raw deflate (no zlib header or trailer) in 16 KB input steps and 16 KB
// output windows. Output that would pass uncompressedSize is dropped and ends
// the inflation; a stream that ends early or is damaged leaves the rest 0.
std::optional<EntryBuffer> COlmArchiveScanner::Inflate(const OlmArchiveEntry& entry)
{
    const std::uint64_t total = entry.uncompressedSize;
    EntryBuffer buffer(static_cast<std::size_t>(total) + 1, 0);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    const InflateEnd end{&stream};

    std::vector<unsigned char> in(kInflateStep);
    std::array<unsigned char, kInflateStep> out{};
    const std::uint64_t step = std::min<std::uint64_t>(entry.compressedSize, kInflateStep);
    std::uint64_t requested = 0;
    std::uint64_t appended = 0;
    bool ended = false;
    while (!ended && appended < total && requested < entry.compressedSize) {
        if (entry.dataOffset > UINT64_MAX - requested) break;
        const std::size_t got =
            m_archiveFile.ReadAt(entry.dataOffset + requested, in.data(), static_cast<std::size_t>(step));
        requested += step;
        if (got == 0) break;  // the archive ends before the data does
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc == Z_MEM_ERROR) {
                ended = true;
                break;
            }
            const std::size_t produced = out.size() - stream.avail_out;
            if (produced > total - appended) {
                ended = true;
                break;
            }
            std::memcpy(buffer.data() + appended, out.data(), produced);
            appended += produced;
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ended = true;  // end of stream, or damaged data
                break;
            }
        } while (stream.avail_out == 0);
    }
    return buffer;
}

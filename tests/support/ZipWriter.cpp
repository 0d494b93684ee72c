// A small ZIP writer for tests, fixtures and tools.
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace testsupport {
namespace {

// A 32-bit size or offset field holding this value tells readers to take the real value from the
// zip64 extra field.
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionStored = 10;
// 2018-06-21 03:26:46 in MS-DOS form.
constexpr std::uint16_t kDosTime = (3 << 11) | (26 << 5) | (46 / 2);
// Packs year minus 1980 (38) into bits 9 to 15, month 6 into bits 5 to 8 and day 21 into bits 0 to
// 4; the time beside it halves the seconds (46 becomes 23) because its seconds field has only 5
// bits.
constexpr std::uint16_t kDosDate = ((2018 - 1980) << 9) | (6 << 5) | 21;
// Put writes the buffer out once it reaches 4 MiB, so large archives need not sit whole in memory.
constexpr std::size_t kFlushSize = std::size_t{4} << 20;

// 8 is the ZIP code for deflate and 0 for stored; only these two methods are written.
std::uint16_t MethodCode(ZipMethod m)
{
    return m == ZipMethod::Deflated ? 8 : 0;
}

} // namespace

// ZIP integers are little-endian: 0x0102 becomes the bytes 02 01. PutU32 and PutU64 build on this,
// low half first.
void PutU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutU64(std::string& out, std::uint64_t v)
{
    PutU32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    PutU32(out, static_cast<std::uint32_t>(v >> 32));
}

// Negative window bits make zlib write raw deflate without its own header and checksum, which is
// the form ZIP entries store. The output buffer is sized with deflateBound so one Z_FINISH call
// must finish the stream.
std::string RawDeflate(std::string_view data, int level)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// The close result is checked too, since buffered write errors may only surface when the file is
// closed.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path.string());
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path.string());
}

ZipWriter::ZipWriter() = default;

// Opening with "wb" truncates any existing file. The default constructor leaves m_file null, so
// every byte stays in m_pending and Finish returns it.
ZipWriter::ZipWriter(const std::filesystem::path& path)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) throw std::runtime_error("cannot create " + path.string());
}

ZipWriter::~ZipWriter()
{
    if (m_file != nullptr) std::fclose(m_file);
}

void ZipWriter::Flush()
{
    if (m_file == nullptr || m_pending.empty()) return;
    if (std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) != m_pending.size())
        throw std::runtime_error("cannot write the archive");
    m_pending.clear();
}

// m_offset counts every byte ever emitted, flushed or not, so it is always the current position in
// the archive that local and central directory offsets rely on.
void ZipWriter::Put(std::string_view bytes)
{
    m_pending.append(bytes);
    m_offset += bytes.size();
    if (m_pending.size() >= kFlushSize) Flush();
}

// Bytes added here belong to no entry but still advance m_offset, so later offsets remain correct.
void ZipWriter::AddRaw(std::string_view bytes)
{
    Put(bytes);
}

ZipWrittenEntry ZipWriter::Add(std::string_view name, std::string_view content,
                                      const ZipEntryOptions& o)
{
    ZipWrittenEntry e;
    e.name = std::string(name);
    e.method = o.method;
    e.zip64 = o.zip64;
    // The CRC is taken over the uncompressed content, as ZIP requires.
    e.crc32 = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const std::string deflated = o.method == ZipMethod::Deflated ? RawDeflate(content, o.level) : std::string();
    const std::string_view data = o.method == ZipMethod::Deflated ? std::string_view(deflated) : content;
    e.compressedSize = data.size();
    e.uncompressedSize = content.size();

    // With a descriptor, flag bit 0x0008 is set, the local header holds zero CRC and sizes, and
    // the real values follow the data.
    const bool descriptor = o.descriptor != ZipDescriptor::None;
    // Each optional override replaces the computed value, so headers can be made inconsistent on
    // purpose.
    e.versionNeeded = o.versionNeeded.value_or(
        o.zip64 ? kVersionZip64 : (o.method == ZipMethod::Deflated ? kVersionDeflate : kVersionStored));
    e.flags = o.flags.value_or(static_cast<std::uint16_t>((o.utf8 ? 0x0800 : 0) | (descriptor ? 0x0008 : 0)));

    std::string extra;
    // Zip64 extra block: tag 1, 16 bytes, uncompressed size then compressed size; both are zero
    // when a descriptor carries them.
    if (o.zip64) {
        PutU16(extra, 0x0001);
        PutU16(extra, 16);
        PutU64(extra, o.zip64UncompressedSize.value_or(descriptor ? 0 : e.uncompressedSize));
        PutU64(extra, o.zip64CompressedSize.value_or(descriptor ? 0 : e.compressedSize));
    }
    // A given extraField replaces the whole block, zip64 part included; extraSuffix is appended in
    // either case.
    if (o.extraField) extra = *o.extraField;
    extra += o.extraSuffix;

    std::uint32_t headerCompressed = static_cast<std::uint32_t>(e.compressedSize);
    std::uint32_t headerUncompressed = static_cast<std::uint32_t>(e.uncompressedSize);
    // Precedence: descriptor zeros first, then the zip64 marker over them, then explicit header
    // sizes over both.
    if (descriptor) headerCompressed = headerUncompressed = 0;
    if (o.zip64) headerCompressed = headerUncompressed = kMarker32;
    headerCompressed = o.headerCompressedSize.value_or(headerCompressed);
    headerUncompressed = o.headerUncompressedSize.value_or(headerUncompressed);

    std::string header;
    PutU32(header, 0x04034B50);
    PutU16(header, e.versionNeeded);
    PutU16(header, e.flags);
    PutU16(header, MethodCode(o.method));
    PutU16(header, kDosTime);
    PutU16(header, kDosDate);
    PutU32(header, descriptor ? 0 : e.crc32);
    PutU32(header, headerCompressed);
    PutU32(header, headerUncompressed);
    PutU16(header, static_cast<std::uint16_t>(name.size()));
    PutU16(header, static_cast<std::uint16_t>(extra.size()));
    header.append(name);
    header.append(extra);

    // Both offsets are taken before Put advances m_offset.
    e.localOffset = m_offset;
    e.dataOffset = m_offset + header.size();
    Put(header);
    Put(data);

    if (descriptor) {
        std::string d;
        // The Signed variants start with the descriptor signature and the Bare ones omit it; the
        // 64 variants write 8-byte sizes.
        if (o.descriptor == ZipDescriptor::Signed32 || o.descriptor == ZipDescriptor::Signed64)
            PutU32(d, 0x08074B50);
        PutU32(d, e.crc32);
        if (o.descriptor == ZipDescriptor::Signed64 || o.descriptor == ZipDescriptor::Bare64) {
            PutU64(d, e.compressedSize);
            PutU64(d, e.uncompressedSize);
        } else {
            PutU32(d, static_cast<std::uint32_t>(e.compressedSize));
            PutU32(d, static_cast<std::uint32_t>(e.uncompressedSize));
        }
        Put(d);
    }
    // The entry is kept for the central directory that Finish writes.
    m_entries.push_back(e);
    return e;
}

// With centralDirectory false, only local entries are written.
std::string ZipWriter::Finish(bool centralDirectory, bool forceZip64End)
{
    if (centralDirectory) {
        const std::uint64_t cdOffset = m_offset;
        for (const ZipWrittenEntry& e : m_entries) {
            // Both sizes move into the extra field when either one needs it, and the offset only
            // when it overflows itself; fields go uncompressed, compressed, offset.
            const bool wideSizes = e.zip64 || e.compressedSize >= kMarker32 || e.uncompressedSize >= kMarker32;
            const bool wideOffset = e.localOffset >= kMarker32;
            std::string extra;
            if (wideSizes || wideOffset) {
                std::string fields;
                if (wideSizes) {
                    PutU64(fields, e.uncompressedSize);
                    PutU64(fields, e.compressedSize);
                }
                if (wideOffset) PutU64(fields, e.localOffset);
                PutU16(extra, 0x0001);
                PutU16(extra, static_cast<std::uint16_t>(fields.size()));
                extra += fields;
            }
            std::string c;
            PutU32(c, 0x02014B50);
            // Version made by: high byte 3 for Unix, low byte 45 for 4.5.
            PutU16(c, static_cast<std::uint16_t>((3 << 8) | 45));  // Unix, 4.5
            PutU16(c, e.versionNeeded);
            PutU16(c, e.flags);
            PutU16(c, MethodCode(e.method));
            PutU16(c, kDosTime);
            PutU16(c, kDosDate);
            PutU32(c, e.crc32);
            PutU32(c, wideSizes ? kMarker32 : static_cast<std::uint32_t>(e.compressedSize));
            PutU32(c, wideSizes ? kMarker32 : static_cast<std::uint32_t>(e.uncompressedSize));
            PutU16(c, static_cast<std::uint16_t>(e.name.size()));
            PutU16(c, static_cast<std::uint16_t>(extra.size()));
            PutU16(c, 0);  // comment
            PutU16(c, 0);  // disk
            PutU16(c, 0);  // internal attributes
            PutU32(c, 0);  // external attributes
            PutU32(c, wideOffset ? kMarker32 : static_cast<std::uint32_t>(e.localOffset));
            c += e.name;
            c += extra;
            Put(c);
        }
        const std::uint64_t cdSize = m_offset - cdOffset;
        const std::uint64_t count = m_entries.size();
        // For example, 70000 entries do not fit the 16-bit counts, so the zip64 records are added
        // and the classic record holds 0xFFFF.
        const bool zip64End = forceZip64End || count >= 0xFFFF || cdOffset >= kMarker32 || cdSize >= kMarker32;
        std::string end;
        if (zip64End) {
            // The locator below points back to where the zip64 end record starts.
            const std::uint64_t recordOffset = m_offset;
            PutU32(end, 0x06064B50);
            // 44 is the length of the record after this field: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8
            // bytes.
            PutU64(end, 44);
            PutU16(end, 45);
            PutU16(end, 45);
            PutU32(end, 0);
            PutU32(end, 0);
            PutU64(end, count);
            PutU64(end, count);
            PutU64(end, cdSize);
            PutU64(end, cdOffset);
            // The locator gives disk 0, the record offset and a total of 1 disk.
            PutU32(end, 0x07064B50);
            PutU32(end, 0);
            PutU64(end, recordOffset);
            PutU32(end, 1);
        }
        PutU32(end, 0x06054B50);
        PutU16(end, 0);
        PutU16(end, 0);
        PutU16(end, zip64End ? 0xFFFF : static_cast<std::uint16_t>(count));
        PutU16(end, zip64End ? 0xFFFF : static_cast<std::uint16_t>(count));
        PutU32(end, zip64End ? kMarker32 : static_cast<std::uint32_t>(cdSize));
        PutU32(end, zip64End ? kMarker32 : static_cast<std::uint32_t>(cdOffset));
        PutU16(end, 0);
        Put(end);
    }
    // In memory mode the whole archive is returned. Otherwise the data is flushed and the file
    // closed and nulled, so the destructor does not close it again.
    if (m_file == nullptr) return std::move(m_pending);
    Flush();
    const int rc = std::fclose(m_file);
    m_file = nullptr;
    if (rc != 0) throw std::runtime_error("cannot write the archive");
    return {};
}

} // namespace testsupport

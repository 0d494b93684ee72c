// ZIP local-header layout (APPNOTE 4.3.7), the end records' signatures and
// a bounds-checked little-endian cursor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reader {

// Reads little-endian fields front to back. A read past the end yields 0 and
// clears the sticky ok flag, so a caller reads every field and checks once.
class LeCursor {
public:
    LeCursor(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
    std::uint64_t U64() { return Read(8); }
    void Skip(std::size_t count)
    {
        if (count > m_size - m_pos) {
            m_ok = false;
            m_pos = m_size;
        } else {
            m_pos += count;
        }
    }
    bool Ok() const { return m_ok; }
    std::size_t Remaining() const { return m_size - m_pos; }

private:
    std::uint64_t Read(std::size_t width)
    {
        if (width > m_size - m_pos) {
            m_ok = false;
            m_pos = m_size;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(m_data[m_pos + i]) << (8 * i);
        m_pos += width;
        return v;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;  // "PK\3\4"
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;   // "PK\7\8"
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;      // "PK\1\2"
constexpr std::uint32_t kEndOfCentralDirSignature = 0x06054B50;    // "PK\5\6"
constexpr std::uint32_t kZip64EndLocatorSignature = 0x07064B50;    // "PK\6\7"
constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;     // "PK\6\6"
constexpr std::size_t kEndOfCentralDirSize = 22;                   // APPNOTE 4.3.16, without the comment
constexpr std::size_t kZip64EndLocatorSize = 20;                   // APPNOTE 4.3.15
constexpr std::size_t kZip64EndRecordSize = 56;                    // APPNOTE 4.3.14, fixed part
constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t kZip64VersionNeeded = 45;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // bit 3: sizes follow the data
constexpr std::uint16_t kFlagUtf8Name = 0x0800;        // bit 11: the name is UTF-8 (APPNOTE 4.4.4)

// The 30 fixed bytes of a local file header.
struct LocalHeader {
    std::uint32_t signature = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
};

// Parses the 30 bytes at data; false when fewer are given.
inline bool ParseLocalHeader(const unsigned char* data, std::size_t size, LocalHeader& h)
{
    LeCursor in(data, size);
    h.signature = in.U32();
    h.versionNeeded = in.U16();
    h.flags = in.U16();
    h.method = in.U16();
    in.Skip(4);  // modification time and date
    h.crc32 = in.U32();
    h.compressedSize = in.U32();
    h.uncompressedSize = in.U32();
    h.nameLength = in.U16();
    h.extraLength = in.U16();
    return in.Ok();
}

} // namespace reader

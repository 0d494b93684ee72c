// A small ZIP writer for tests, fixtures and tools: stored and raw-deflate
// entries, plain and ZIP64 local headers, data descriptors, raw bytes between
// entries and an optional central directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class ZipMethod { Stored, Deflated };

// Data descriptor forms after the data (APPNOTE 4.3.9): with or without the
// signature 50 4B 07 08, with 32- or 64-bit sizes.
enum class ZipDescriptor {
    None,
    Signed32,  // 16 bytes
    Signed64,  // 24 bytes
    Bare32,    // 12 bytes
    Bare64,    // 20 bytes
};

struct ZipEntryOptions {
    ZipMethod method = ZipMethod::Stored;
    int level = 6;  // deflate level
    // Version needed 45, both header sizes 0xFFFFFFFF and a first extra block
    // with tag 0x0001 holding the uncompressed, then the compressed size.
    bool zip64 = false;
    // Sets flag bit 3 and writes zero CRC and sizes in the header (the ZIP64
    // block then holds zeros too); the descriptor follows the data.
    ZipDescriptor descriptor = ZipDescriptor::None;
    // Flag bit 11: the name bytes are UTF-8. Names are written as given.
    bool utf8 = true;

    // Overrides for unusual or damaged headers; the central directory keeps
    // the true values.
    std::optional<std::uint16_t> versionNeeded;
    std::optional<std::uint16_t> flags;
    std::optional<std::uint32_t> headerCompressedSize;
    std::optional<std::uint32_t> headerUncompressedSize;
    std::optional<std::uint64_t> zip64CompressedSize;
    std::optional<std::uint64_t> zip64UncompressedSize;
    std::optional<std::string> extraField;  // replaces the whole extra field
    std::string extraSuffix;                // appended to the extra field
};

// Where an entry landed and what its local header says.
struct ZipWrittenEntry {
    std::string name;  // the name bytes
    std::uint64_t localOffset = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedSize = 0;  // bytes of data written
    std::uint64_t uncompressedSize = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    ZipMethod method = ZipMethod::Stored;
    bool zip64 = false;
};

class ZipWriter {
public:
    // Writes into memory; Finish returns the bytes.
    ZipWriter();
    // Streams to a file; throws std::runtime_error when it cannot be written.
    explicit ZipWriter(const std::filesystem::path& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Appends one entry: local header, name, extra field, data, descriptor;
    // returns where it landed.
    ZipWrittenEntry Add(std::string_view name, std::string_view content,
                               const ZipEntryOptions& options = {});
    // Appends bytes as they are (between entries, or a damaged tail).
    void AddRaw(std::string_view bytes);

    // Ends the archive, with the central directory (ZIP64 end records when
    // the counts or offsets need them, or when zip64End) unless told
    // otherwise. In memory the bytes are returned; a file is flushed and
    // closed and "" is returned. Throws std::runtime_error when the file
    // cannot be written.
    std::string Finish(bool centralDirectory = true, bool zip64End = false);

    std::uint64_t Offset() const { return m_offset; }
    const std::vector<ZipWrittenEntry>& Entries() const { return m_entries; }

private:
    void Put(std::string_view bytes);
    void Flush();

    std::FILE* m_file = nullptr;
    std::string m_pending;
    std::uint64_t m_offset = 0;
    std::vector<ZipWrittenEntry> m_entries;
};

// zlib's raw deflate (no header or trailer) of data.
std::string RawDeflate(std::string_view data, int level = 6);

// Little-endian field appenders, for hand-made headers in tests.
void PutU16(std::string& out, std::uint16_t v);
void PutU32(std::string& out, std::uint32_t v);
void PutU64(std::string& out, std::uint64_t v);

// Writes bytes to a file; throws std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace testsupport

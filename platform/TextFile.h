// Writing UTF-16LE text files, the form of every file the program writes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// A file created (or emptied) for writing UTF-16LE text, little-endian on
// every host. Each call returns false once a write has failed.
class Utf16LeWriter {
public:
    Utf16LeWriter() = default;
    ~Utf16LeWriter();
    Utf16LeWriter(const Utf16LeWriter&) = delete;
    Utf16LeWriter& operator=(const Utf16LeWriter&) = delete;

    // Through OpenFileForWriting: only a regular file, never waited on.
    bool Create(const std::filesystem::path& path);
    bool WriteBom();  // FF FE
    bool Write(std::u16string_view text);
    bool WriteBytes(const void* data, std::size_t size);
    // Flushes and closes; false when anything failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    // Why the first failure happened; empty while all went well.
    const std::error_code& Error() const { return m_error; }

private:
    void Fail();

    std::FILE* m_file = nullptr;
    bool m_ok = false;
    std::error_code m_error;
};

// Creates path holding the optional mark FF FE and then text; on failure
// *error (when given) says why.
bool WriteUtf16LeFile(const std::filesystem::path& path, std::u16string_view text, bool withBom,
                      std::error_code* error = nullptr);

} // namespace platform

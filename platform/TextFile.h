// Writing UTF-16LE text files, the form of every file the program writes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace platform {

// A file created (or emptied) for writing UTF-16LE text, little-endian on
// every host. Each call returns false once a write has failed.
class Utf16LeWriter {
public:
    Utf16LeWriter() = default;
    ~Utf16LeWriter();
    Utf16LeWriter(const Utf16LeWriter&) = delete;
    Utf16LeWriter& operator=(const Utf16LeWriter&) = delete;

    bool Create(const std::filesystem::path& path);
    bool WriteBom();  // FF FE
    bool Write(std::u16string_view text);
    bool WriteBytes(const void* data, std::size_t size);
    // Flushes and closes; false when anything failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
    bool m_ok = false;
};

// Creates path holding the optional mark FF FE and then text.
bool WriteUtf16LeFile(const std::filesystem::path& path, std::u16string_view text, bool withBom);

} // namespace platform

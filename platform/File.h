// Files: a read-only file with positioned reads, the open for writing, and
// path conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

// A read or seek error of an open file; end of file is not an error.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wide (UTF-16) paths of the program to the file system's paths and back.
std::filesystem::path ToPath(std::u16string_view wide);
std::u16string FromPath(const std::filesystem::path& path);

// The existence test of the commands and dialogs: true when path names a file
// or a folder (links followed); false for an empty path or on any error.
bool PathExists(std::u16string_view path);
// true when path names a folder (links followed); false otherwise.
bool IsFolder(std::u16string_view path);

// Opens path for writing, the one way every file the program writes is
// opened: a regular file, created (mode 0666 less the umask) or emptied.
// Anything else (FIFO, device, folder, socket) is refused at once, before it
// is opened (opening a device acts on it), never waited on, and left as it
// is. The descriptor, or -1 with error saying why.
int OpenFileForWriting(const std::filesystem::path& path, std::error_code& error);
// The reason given for a path that exists but is no regular file.
std::error_code NotRegularFileError();

// A file opened for reading. Reads are positioned (pread), so no file
// position is shared between callers.
class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // false when the path cannot be opened for reading or is not a regular
    // file (FIFO, device, folder, socket); never opens or waits on such a path.
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Current length in bytes; throws FileError.
    std::uint64_t Length() const;
    // Last modification, in nanoseconds since 1970 (UTC); throws FileError.
    std::int64_t ModifiedTime() const;
    // Exchanges the open files of the two objects.
    void Swap(CFile& other) noexcept { std::swap(m_fd, other.m_fd); }

    // Reads up to count bytes at offset; returns fewer only at the end of the
    // file. Throws FileError on an error.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
    int m_fd = -1;
};

} // namespace platform

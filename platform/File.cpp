// Files: a read-only file with positioned reads, the open for writing, and
// path conversion.
#include "platform/File.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::filesystem::path ToPath(std::u16string_view wide)
{
    const std::string utf8 = Utf16ToUtf8(wide);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::u16string FromPath(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

bool PathExists(std::u16string_view path)
{
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(ToPath(path), error);
}

bool IsFolder(std::u16string_view path)
{
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_directory(ToPath(path), error);
}

namespace {

class FileErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int) const override { return "Not a regular file"; }
};

// The refusal of a path that exists and is no regular file: a folder opened
// for writing is refused as open itself refuses it.
std::error_code NotRegularFile(const struct stat& st, int flags)
{
    if (S_ISDIR(st.st_mode) && (flags & O_ACCMODE) != O_RDONLY) return {EISDIR, std::generic_category()};
    return NotRegularFileError();
}

// Opening a device acts on it (a tape rewinds, a serial line resets), so what
// exists is asked its type first and refused unopened (links followed: a link
// to a regular file is one). Without O_NONBLOCK an open waits on a FIFO for
// the other end, on a device perhaps for its hardware; the open file is asked
// again, as the path may have changed in between. A regular file never
// blocks, so the flag goes again once the file is known to be one.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::error_code& error)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        error = NotRegularFile(before, flags);
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        // A FIFO no one reads refuses a writer that will not wait.
        error = errno == ENXIO ? NotRegularFileError() : std::error_code(errno, std::generic_category());
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = NotRegularFile(st, flags);
        ::close(fd);
        return -1;
    }
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return -1;
    }
    error.clear();
    return fd;
}

} // namespace

std::error_code NotRegularFileError()
{
    static const FileErrors category;
    return {1, category};
}

int OpenFileForWriting(const std::filesystem::path& path, std::error_code& error)
{
    // Emptied only once it is known to be a regular file.
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT, error);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return -1;
    }
    return fd;
}

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const std::filesystem::path& path)
{
    Close();
    std::error_code ignored;
    m_fd = OpenRegularFile(path, O_RDONLY, ignored);
    return m_fd >= 0;
}

void CFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::uint64_t CFile::Length() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        throw FileError("cannot read the file's length");
    return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t CFile::ModifiedTime() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        throw FileError("cannot read the file's modification time");
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::size_t CFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (m_fd < 0) throw FileError("file not open");
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(std::string("read error: ") + std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace platform

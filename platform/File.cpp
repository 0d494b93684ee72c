// Files: a read-only file with positioned reads, and path conversion.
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

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const std::filesystem::path& path)
{
    Close();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; a device may wait for its hardware.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Regular files never block; the flag goes so reads behave plainly.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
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

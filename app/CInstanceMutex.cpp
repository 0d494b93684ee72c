// The single-instance holder: a machine-wide name held for the life of the process.
#include "app/CInstanceMutex.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

CInstanceMutex::CInstanceMutex(const char* name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract namespace: a leading NUL, no file on disk.
    const std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name, length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);

    m_handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
        m_lastError = static_cast<std::uint32_t>(errno);
        return;
    }
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        m_lastError = errno == EADDRINUSE ? kErrorAlreadyExists : static_cast<std::uint32_t>(errno);
        ::close(m_handle);
        m_handle = -1;
    }
}

CInstanceMutex::~CInstanceMutex()
{
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

// A FIFO for tests of code that must not wait on one: a reader stuck in its
// open is released after a delay, so a regression fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class FifoWatchdog {
public:
    // Makes a FIFO at path (replacing what is there) and watches it.
    explicit FifoWatchdog(std::filesystem::path path,
                          std::chrono::milliseconds delay = std::chrono::seconds(3))
        : m_path(std::move(path))
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this, delay] { Watch(delay); });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool Made() const { return m_made; }
    // true once the watchdog had to open the write end for a waiting reader.
    bool Fired() const
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void Watch(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, delay, [this] { return m_stop; })) return;
        // A non-blocking open of the write end succeeds only while a reader
        // has the FIFO open (or is waiting in its open).
        while (!m_stop) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_fired = true;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
        }
    }

    std::filesystem::path m_path;
    bool m_made = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;    // guarded by m_mutex
    bool m_fired = false;   // guarded by m_mutex
    std::thread m_thread;
};

} // namespace testsupport

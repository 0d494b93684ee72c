// A FIFO for tests of code that must not wait on one: a reader or writer
// stuck in its open is released after a delay, so a regression fails
// instead of hanging.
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
    // Which open of the code under test may wait on the FIFO.
    enum class Waiter { Reader, Writer };

    // Makes a FIFO at path (replacing what is there) and watches it.
    explicit FifoWatchdog(std::filesystem::path path, Waiter waiter = Waiter::Reader,
                          std::chrono::milliseconds delay = std::chrono::seconds(3))
        : m_path(std::move(path)), m_waiter(waiter)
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
        if (m_readEnd >= 0) ::close(m_readEnd);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool Made() const { return m_made; }
    // true once the watchdog had to open the other end for a waiting reader
    // or writer.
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
        while (!m_stop) {
            if (m_waiter == Waiter::Reader)
                ReleaseReader();
            else
                ReleaseWriter();
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
        }
    }

    // A non-blocking open of the write end succeeds only while a reader has
    // the FIFO open (or is waiting in its open).
    void ReleaseReader()
    {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            m_fired = true;
        }
    }

    // The read end stays open and drained to the end, so a released writer
    // neither dies of a broken pipe nor fills the pipe. A read that finds
    // data, or a writer that has not written yet, shows one came through.
    void ReleaseWriter()
    {
        if (m_readEnd < 0) m_readEnd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_readEnd < 0) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_readEnd, buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EAGAIN)) m_fired = true;
            if (n <= 0) break;
        }
    }

    std::filesystem::path m_path;
    Waiter m_waiter;
    bool m_made = false;
    int m_readEnd = -1;     // the watch thread's alone
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;    // guarded by m_mutex
    bool m_fired = false;   // guarded by m_mutex
    std::thread m_thread;
};

} // namespace testsupport

// A small fixed pool of threads that works through numbered jobs ahead of one
// consumer, which takes their results strictly in number order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// Runs jobs 0 .. count-1 on `threads` threads (at least one). Each thread calls
// makeWork once and runs its jobs through what that returns, so a thread can
// keep state of its own (a parser, records). Jobs start in number order, and
// job k starts only
//   - while k < Taken() + ahead: no more than `ahead` results are in hand or
//     waiting, however many jobs there are;
//   - when cost is given, while the costs of the jobs in hand stay within
//     budget; a job that alone exceeds it starts only when it is the next
//     one taken (so no other is in hand): the consumer may stop before it
//     gets there, and a job that large is not worth starting for nothing.
// The destructor stops the pool: no job starts any more, the jobs in hand see
// their stop token, and it waits for them. Take() is for one consumer thread.
template <typename R>
class OrderedPool {
public:
    using Work = std::function<R(std::size_t job, std::stop_token stop)>;
    using Cost = std::function<std::uint64_t(std::size_t job)>;

    // Fewer threads run when the system refuses some; throws
    // std::system_error when it refuses the first.
    OrderedPool(std::size_t count, unsigned threads, std::size_t ahead, std::function<Work()> makeWork,
                Cost cost = {}, std::uint64_t budget = 0)
        : m_count(count), m_ahead(ahead > 0 ? ahead : 1), m_makeWork(std::move(makeWork)), m_cost(std::move(cost)),
          m_budget(budget), m_slots(m_ahead)
    {
        if (threads == 0) threads = 1;
        m_threads.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                m_threads.emplace_back([this](std::stop_token stop) { Run(stop); });
            } catch (const std::system_error&) {
                if (i == 0) throw;
                break;
            }
        }
    }

    ~OrderedPool() { Stop(); }

    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // The result of job Taken(), waiting for it; an exception that the job
    // (or its thread's makeWork) threw is thrown here instead. Only while
    // Taken() < count.
    R Take()
    {
        std::unique_lock lock(m_mutex);
        Outcome& slot = m_slots[m_taken % m_ahead];
        if (slot.index() == 0) {
            // Whatever can start now should, before this thread sleeps.
            if (m_startWaiters > 0) m_canStart.notify_all();
            m_consumerWaiting = true;
            m_done.wait(lock, [&slot] { return slot.index() != 0; });
            m_consumerWaiting = false;
        }
        Outcome outcome = std::exchange(slot, Outcome{});
        ++m_taken;
        // Threads waiting for room are woken once half the window is free,
        // not at every result taken: fewer wake-ups and switches.
        const bool wake = m_startWaiters > 0 && m_taken + m_ahead >= m_next + (m_ahead + 1) / 2;
        lock.unlock();
        if (wake) m_canStart.notify_all();
        if (outcome.index() == 2) std::rethrow_exception(std::get<2>(outcome));
        return std::move(std::get<1>(outcome));
    }

    std::size_t Taken() const
    {
        const std::lock_guard lock(m_mutex);
        return m_taken;
    }

private:
    using Outcome = std::variant<std::monostate, R, std::exception_ptr>;

    void Stop()
    {
        for (std::jthread& thread : m_threads) thread.request_stop();
        m_threads.clear();  // joins
    }

    // Under m_mutex.
    bool CanStart() const
    {
        if (m_next >= m_count) return true;  // to leave
        if (m_next >= m_taken + m_ahead) return false;
        if (!m_cost) return true;
        // Costs come from outside (sizes an archive declares): compared
        // without a sum that could wrap.
        const std::uint64_t cost = m_cost(m_next);
        if (cost > m_budget) return m_next == m_taken;
        return m_inHand <= m_budget - cost;
    }

    void Run(std::stop_token stop)
    {
        Work work;
        std::exception_ptr failed;
        try {
            work = m_makeWork();
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_startWaiters;
            const bool go = m_canStart.wait(lock, stop, [this] { return CanStart(); });
            --m_startWaiters;
            if (!go || stop.stop_requested() || m_next >= m_count) return;
            const std::size_t job = m_next++;
            const std::uint64_t cost = m_cost ? m_cost(job) : 0;
            m_inHand += cost;
            lock.unlock();
            Outcome outcome;
            if (failed) {
                outcome.template emplace<2>(failed);
            } else {
                try {
                    outcome.template emplace<1>(work(job, stop));
                } catch (...) {
                    outcome.template emplace<2>(std::current_exception());
                }
            }
            lock.lock();
            m_inHand -= cost;
            m_slots[job % m_ahead] = std::move(outcome);
            if (m_consumerWaiting && job == m_taken) m_done.notify_one();
            if (cost > 0 && m_startWaiters > 0) m_canStart.notify_all();  // the cost in hand went down
        }
    }

    const std::size_t m_count;
    const std::size_t m_ahead;
    const std::function<Work()> m_makeWork;
    const Cost m_cost;
    const std::uint64_t m_budget;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_canStart;  // a job may start, or the pool stops
    std::condition_variable m_done;          // a result was stored
    std::size_t m_next = 0;                  // guarded by m_mutex: the next job to start
    std::size_t m_taken = 0;                 // guarded by m_mutex
    std::uint64_t m_inHand = 0;              // guarded by m_mutex: cost of the jobs running
    std::vector<Outcome> m_slots;            // guarded by m_mutex: job k's result at k % ahead
    int m_startWaiters = 0;                  // guarded by m_mutex: threads waiting to start a job
    bool m_consumerWaiting = false;          // guarded by m_mutex

    std::vector<std::jthread> m_threads;  // last: stopped and joined before the rest goes
};

} // namespace platform

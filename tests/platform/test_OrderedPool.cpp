// The ordered pool: results in job order whatever order the threads finish
// in, bounded work ahead of the consumer, the cost budget, failures handed
// to the consumer, and stopping.
#include "platform/OrderedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

using platform::OrderedPool;
using namespace std::chrono_literals;

namespace {

// Raises max to value when that is larger.
void Raise(std::atomic<std::size_t>& max, std::size_t value)
{
    // When the swap fails, compare_exchange_weak reloads seen with the stored value, so the loop
    // ends once the stored maximum is at least value or the swap lands. For example, max 3 and
    // value 5 stores 5, while value 2 never enters the loop.
    std::size_t seen = max.load();
    while (value > seen && !max.compare_exchange_weak(seen, value)) {
    }
}

} // namespace

TEST(OrderedPool, HandsResultsOverInJobOrderWithBoundedWorkAhead)
{
    struct Case {
        unsigned threads;
        std::size_t ahead;
        bool slowConsumer;
    };
    // A window of 1 with one thread runs strictly one job ahead. The slow-consumer cases let
    // workers fill the window, so the bound is tested while it is full.
    for (const Case c : {Case{1, 1, false}, Case{4, 3, true}, Case{8, 16, false}, Case{8, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.ahead << " ahead");
        constexpr std::size_t kJobs = 300;
        std::atomic<int> workers{0};
        std::atomic<std::size_t> runs{0};
        std::atomic<std::size_t> maxAhead{0};
        std::unique_ptr<OrderedPool<std::string>> pool;
        std::atomic<bool> ready{false};
        // The test counts calls to this factory in workers and expects at most c.threads of them.
        // Each call returns work that holds a generator seeded with the count at that moment.
        pool = std::make_unique<OrderedPool<std::string>>(kJobs, c.threads, c.ahead, [&] {
            ++workers;
            // Each thread's own state: its random delays.
            return [&, random = std::make_shared<std::minstd_rand>(workers.load())](std::size_t job,
                                                                                 std::stop_token) {
                while (!ready) std::this_thread::yield();
                ++runs;
                // job + 1 - Taken() is how many jobs, this one included, stand ahead of the
                // consumer. For example, job 7 starting with 4 taken gives 4, which must stay
                // within c.ahead. The ready spin above keeps this from reading pool before
                // make_unique returns and it is assigned.
                Raise(maxAhead, job + 1 - pool->Taken());
                std::this_thread::sleep_for(std::chrono::microseconds((*random)() % 200));
                return std::to_string(job);
            };
        });
        // Set only after pool holds the pool, so workers never read a null pool.
        ready = true;
        for (std::size_t job = 0; job < kJobs; ++job) {
            if (c.slowConsumer && job % 7 == 0) std::this_thread::sleep_for(300us);
            ASSERT_EQ(pool->Take(), std::to_string(job));
        }
        // The pool is destroyed before the counters are read. Runs equal to kJobs means each job
        // ran once and no work ran past the last job.
        pool.reset();
        EXPECT_EQ(runs.load(), kJobs);
        EXPECT_LE(workers.load(), static_cast<int>(c.threads));
        EXPECT_LE(maxAhead.load(), c.ahead);
    }
}

TEST(OrderedPool, KeepsTheCostInHandWithinTheBudget)
{
    // Costs 1..5, and one job far above the budget, which must run alone.
    constexpr std::uint64_t kBudget = 8;
    // Job 20 costs 100, and every other job costs job % 5 + 1 (for example, job 7 costs 3).
    const auto cost = [](std::size_t job) -> std::uint64_t { return job == 20 ? 100 : job % 5 + 1; };
    std::atomic<std::uint64_t> inHand{0};
    std::atomic<std::uint64_t> maxInHand{0};
    std::atomic<bool> bigAlone{true};
    OrderedPool<int> pool(60, 6, 60, [&] {
        return [&](std::size_t job, std::stop_token) {
            // inHand sums the costs of the jobs running now. If job 20 sees exactly 100, no other
            // job's cost was in hand when it added its own.
            const std::uint64_t now = inHand += cost(job);
            if (job == 20 && now != 100) bigAlone = false;
            // Job 20 is left out of the maximum because its 100 alone is above the budget.
            if (job != 20) {
                std::uint64_t seen = maxInHand.load();
                while (now > seen && !maxInHand.compare_exchange_weak(seen, now)) {
                }
            }
            std::this_thread::sleep_for(100us);
            inHand -= cost(job);
            return static_cast<int>(job);
        };
    }, cost, kBudget);
    for (int job = 0; job < 60; ++job) ASSERT_EQ(pool.Take(), job);
    EXPECT_TRUE(bigAlone.load());
    EXPECT_LE(maxInHand.load(), kBudget);
    // The largest single cost is 5, so a maximum above 5 means at least two jobs were running at
    // once.
    EXPECT_GT(maxInHand.load(), 5u);  // jobs did run side by side
}

TEST(OrderedPool, AFailureReachesTheConsumerAtItsPlace)
{
    OrderedPool<int> pool(10, 4, 4, [] {
        return [](std::size_t job, std::stop_token) {
            if (job == 5) throw std::runtime_error("job 5");
            return static_cast<int>(job);
        };
    });
    for (int job = 0; job < 5; ++job) EXPECT_EQ(pool.Take(), job);
    EXPECT_THROW(pool.Take(), std::runtime_error);
    // The failure is handed over once, at job 5's place, and the next Take gives job 6.
    EXPECT_EQ(pool.Take(), 6);  // the pool goes on; the consumer decides

    // A thread whose state cannot be made fails each job it takes.
    OrderedPool<int> broken(3, 1, 3, []() -> OrderedPool<int>::Work { throw std::bad_alloc(); });
    // The only thread's factory throws, so the first Take gets that exception and does not wait
    // forever.
    EXPECT_THROW(broken.Take(), std::bad_alloc);
}

TEST(OrderedPool, StopsJobsInHandAndStartsNoMore)
{
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> stoppedInHand{0};
    {
        OrderedPool<int> pool(1000, 4, 8, [&] {
            return [&](std::size_t job, std::stop_token stop) {
                ++started;
                // Job 0 returns at once so the consumer can take it. Every other job blocks until
                // a stop is requested.
                if (job == 0) return 0;
                while (!stop.stop_requested()) std::this_thread::sleep_for(100us);
                ++stoppedInHand;
                return -1;
            };
        });
        EXPECT_EQ(pool.Take(), 0);
        while (started < 5) std::this_thread::sleep_for(100us);
    }  // leaves without taking the rest: must not hang
    // Every started job except job 0 saw the stop, because destroying the pool requested it.
    EXPECT_EQ(stoppedInHand.load(), started.load() - 1);
    // Nine is job 0 plus a window of 8 beyond the one job taken.
    EXPECT_LE(started.load(), 9u);  // never past the window
}

TEST(OrderedPool, ACostNearTheTopOfItsRangeNeverRunsBesideAnother)
{
    // Job 0 fits the budget; job 1 declares a cost that would wrap a sum.
    constexpr std::uint64_t kBudget = 8;
    // With job 0's cost of 5, UINT64_MAX + 5 wraps to 4 and UINT64_MAX - 2 + 5 wraps to 2. Both
    // are within the budget of 8, so an unguarded sum would let job 1 start beside job 0.
    for (const std::uint64_t huge : {UINT64_MAX, UINT64_MAX - 2, UINT64_MAX - kBudget + 1}) {
        SCOPED_TRACE(huge);
        const auto cost = [huge](std::size_t job) -> std::uint64_t { return job == 1 ? huge : 5; };
        std::atomic<int> running{0};
        std::atomic<int> maxRunning{0};
        OrderedPool<int> pool(3, 3, 3, [&] {
            return [&](std::size_t job, std::stop_token) {
                const int now = ++running;
                int seen = maxRunning.load();
                while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
                }
                // Job 0 runs 20 ms, long enough for job 1 to overlap it if it were started early.
                std::this_thread::sleep_for(job == 0 ? 20ms : 1ms);
                --running;
                return static_cast<int>(job);
            };
        }, cost, kBudget);
        for (int job = 0; job < 3; ++job) ASSERT_EQ(pool.Take(), job);
        EXPECT_EQ(maxRunning.load(), 1);
    }
}

TEST(OrderedPool, AJobAboveTheBudgetStartsOnlyWhenItIsTheNextTaken)
{
    // Jobs 0-2 are done long before the consumer takes them; the large job 3
    // must still wait for it.
    constexpr std::uint64_t kBudget = 8;
    const auto cost = [](std::size_t job) -> std::uint64_t { return job == 3 ? 100 : 1; };
    // SIZE_MAX makes the final check fail if job 3 never ran.
    std::atomic<std::size_t> takenAtStart{SIZE_MAX};
    std::unique_ptr<OrderedPool<int>> pool;
    std::atomic<bool> ready{false};
    pool = std::make_unique<OrderedPool<int>>(6, 4, 6, [&] {
        return [&](std::size_t job, std::stop_token) {
            while (!ready) std::this_thread::yield();
            // Records how many jobs the consumer had taken when job 3 began.
            if (job == 3) takenAtStart = pool->Taken();
            return static_cast<int>(job);
        };
    }, cost, kBudget);
    ready = true;
    for (int job = 0; job < 6; ++job) {
        // The 10 ms sleep lets jobs 0-2 finish long before they are taken, so threads and budget
        // are free while job 3 waits.
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(pool->Take(), job);
    }
    // Three taken means job 3 started only after jobs 0-2 had been handed over.
    EXPECT_EQ(takenAtStart.load(), 3u);
}

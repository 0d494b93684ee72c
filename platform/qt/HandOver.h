// A worker's results handed to the user-interface thread in steps, each
// bounded by that thread's time, with the window's own turn between them.
#pragma once

#include "platform/qt/UiThread.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

using HandOverClock = std::chrono::steady_clock;

// A worker hands over at most this often, the first at once: each hand-over
// waits for the user-interface thread, and the screen shows no more anyway.
inline constexpr auto kHandOverInterval = std::chrono::milliseconds(25);
// One hand-over holds the user-interface thread about this long at most,
// whatever follows its work (attaching, layout) included; the rest waits
// for the next, so the window repaints and takes a Stop click in between.
inline constexpr auto kHandOverBudget = std::chrono::milliseconds(60);

// The time of one hand-over, asked on the user-interface thread while it works.
class HandOverBudget {
public:
    explicit HandOverBudget(HandOverClock::duration budget)
        : m_start(HandOverClock::now()), m_budget(budget)
    {
    }
    // Whether more work fits: the time spent so far plus after, the foreseen
    // cost of what still follows in this hand-over, stays within the budget.
    bool Fits(HandOverClock::duration after = {}) const { return Spent() + after < m_budget; }
    HandOverClock::duration Spent() const { return HandOverClock::now() - m_start; }
    HandOverClock::duration Total() const { return m_budget; }

private:
    HandOverClock::time_point m_start;
    HandOverClock::duration m_budget;
};

struct WindowTurn;

// Used by one worker for one run of results. Send runs a step on the
// user-interface thread with a budget; the step does what fits and leaves
// the rest to the next Send. Before each Send the worker waits for the
// window's turn: a zero timer started at the end of the last hand-over,
// which comes after every timer and input event then due (a Stop click
// among them), since posted hand-overs would otherwise go first and starve them.
class PacedHandOver {
public:
    explicit PacedHandOver(QObject* window, HandOverClock::duration budget = kHandOverBudget,
                           HandOverClock::duration interval = kHandOverInterval);
    ~PacedHandOver();
    PacedHandOver(const PacedHandOver&) = delete;
    PacedHandOver& operator=(const PacedHandOver&) = delete;

    // Worker. Whether the interval has passed since the last hand-over ended
    // (the first is due at once).
    bool Due() const;

    // Any thread. Waits for the window's turn (bounded: a window on its way
    // out may never give it), then runs step(budget) on the user-interface
    // thread and returns its result. On that thread itself step runs at once.
    template <typename F>
    auto Send(F&& step) -> std::invoke_result_t<F&, const HandOverBudget&>
    {
        using R = std::invoke_result_t<F&, const HandOverBudget&>;
        // On the user-interface thread itself nothing waits for a turn.
        const bool onWorker = QThread::currentThread() != m_window->thread();
        WaitForTurn();
        const auto run = [&]() -> R {
            const HandOverBudget budget(m_budget);
            struct EndTurn {
                PacedHandOver* self;
                bool start;
                ~EndTurn()
                {
                    if (start) self->StartTurn();
                }
            } end{this, onWorker};
            return step(budget);
        };
        if constexpr (std::is_void_v<R>) {
            ui::Send(m_window, run);
            m_last = HandOverClock::now();
        } else {
            R result = ui::Send(m_window, run);
            m_last = HandOverClock::now();
            return result;
        }
    }

    // The number of hand-overs so far (tests count them).
    std::size_t Count() const { return m_count; }

private:
    void WaitForTurn();
    // On the user-interface thread, at the end of a hand-over.
    void StartTurn();

    QObject* m_window;
    HandOverClock::duration m_budget;
    HandOverClock::duration m_interval;
    std::shared_ptr<WindowTurn> m_turn;  // of the last hand-over; set on the UI thread while the worker waits in Send
    HandOverClock::time_point m_last;    // none yet: the first is due at once
    std::size_t m_count = 0;
};

// What a worker collects for the window, handed over in paced steps: the
// worker adds to Waiting(); each step runs take(waiting, next, budget) on the
// user-interface thread, which hands over what fits from next on (next being
// the first one not handed over yet) and returns the first one it left. A
// take that hands nothing over (the window gone, a Stop) returns
// waiting.size(): what waits is dropped. What went over leaves Waiting() once
// it is all of it (Pending offers size() and clear()), or, where Pending can
// drop its front (erase), once it is half of it: each item is moved once
// more at most on average, and no pile of emptied ones stays behind.
template <class Pending>
class HandOverQueue {
public:
    using Take = std::function<std::size_t(Pending& waiting, std::size_t next, const HandOverBudget& budget)>;

    HandOverQueue(QObject* window, Take take, HandOverClock::duration budget = kHandOverBudget)
        : m_take(std::move(take)), m_handOver(window, budget)
    {
    }

    // Worker. Read by a step while the worker waits for it.
    Pending& Waiting() { return m_waiting; }
    // Worker. The items waiting that have not gone over yet.
    std::size_t Left() const { return static_cast<std::size_t>(m_waiting.size()) - m_next; }
    // Worker. Whether a step is due (see PacedHandOver::Due).
    bool Due() const { return m_handOver.Due(); }

    // Worker. One step, also when nothing waits (a take may have more to
    // do); returns how many items went over.
    std::size_t Step()
    {
        const std::size_t from = m_next;
        m_handOver.Send([this](const HandOverBudget& budget) { m_next = m_take(m_waiting, m_next, budget); });
        const std::size_t taken = m_next - from;
        const auto size = static_cast<std::size_t>(m_waiting.size());
        if constexpr (requires { m_waiting.erase(m_waiting.begin(), m_waiting.begin()); }) {
            if (m_next >= size / 2) {
                m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(m_next));
                m_next = 0;
            }
        } else if (m_next == size) {
            m_waiting.clear();
            m_next = 0;
        }
        return taken;
    }
    // Worker. A step when one is due and something waits.
    void StepIfDue()
    {
        if (Left() > 0 && Due()) Step();
    }
    // Worker. Steps until nothing waits.
    void StepAll()
    {
        while (Left() > 0) Step();
    }

private:
    Take m_take;
    Pending m_waiting;
    std::size_t m_next = 0;  // the first of m_waiting not handed over
    PacedHandOver m_handOver;
};

// A worker's run of items handed to the window through a HandOverQueue: each
// item goes into the queue through collect(item, waiting), a step going when
// one is due and at the end until every collected one went over. A step ends
// the run when goOn() no longer holds (a Stop handled meanwhile), else takes
// what fits with take(waiting, next, budget). Returns false when goOn ended
// the run.
template <class Pending, class Items, class Collect, class GoOn, class Take>
bool HandOverInSteps(QObject* window, const Items& items, Collect&& collect, GoOn&& goOn, Take&& take)
{
    bool stopped = false;
    HandOverQueue<Pending> queue(window, [&](Pending& waiting, std::size_t next, const HandOverBudget& budget) {
        if (!goOn()) {
            stopped = true;
            return static_cast<std::size_t>(waiting.size());
        }
        return static_cast<std::size_t>(take(std::as_const(waiting), next, budget));
    });
    for (const auto& item : items) {
        if (!collect(item, queue.Waiting())) continue;
        queue.StepIfDue();
        if (stopped) return false;
    }
    queue.StepAll();
    return !stopped;
}

} // namespace ui

// A worker's results handed to the user-interface thread in bounded steps.
#include "platform/qt/HandOver.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace ui {

struct WindowTurn {
    std::mutex mutex;
    std::condition_variable came;
    bool done = false;  // guarded by mutex
};

PacedHandOver::PacedHandOver(QObject* window, HandOverClock::duration budget, HandOverClock::duration interval)
    : m_window(window), m_budget(budget), m_interval(interval)
{
}

PacedHandOver::~PacedHandOver() = default;

bool PacedHandOver::Due() const
{
    return m_count == 0 || HandOverClock::now() - m_last >= m_interval;
}

void PacedHandOver::WaitForTurn()
{
    ++m_count;
    // Taking the turn means each timer is waited for only once; the first Send finds none and goes
    // straight on.
    const std::shared_ptr<WindowTurn> turn = std::exchange(m_turn, nullptr);
    if (turn == nullptr) return;
    std::unique_lock lock(turn->mutex);
    // The one-second bound ends the wait when the timer never fires, as with a closing window; the
    // predicate covers a notify that comes before the wait.
    turn->came.wait_for(lock, std::chrono::seconds(1), [&] { return turn->done; });
}

void PacedHandOver::StartTurn()
{
    auto turn = std::make_shared<WindowTurn>();
    // The window owns the timer, so the timer goes with it; the lambda's copy of the turn keeps
    // the worker's wait valid.
    auto* timer = new QTimer(m_window);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [turn, timer] {
        {
            const std::lock_guard lock(turn->mutex);
            turn->done = true;
        }
        turn->came.notify_all();
        timer->deleteLater();
    });
    timer->start(0);
    m_turn = std::move(turn);
}

} // namespace ui

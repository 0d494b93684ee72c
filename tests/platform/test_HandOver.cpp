// Paced hand-overs: the window's turn between them, the budget within one,
// and the queue a worker hands over through them.
#include "platform/qt/HandOver.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// A list that can only grow and be emptied as a whole.
class ClearOnly {
public:
    void push_back(int item) { m_items.push_back(item); }
    std::size_t size() const { return m_items.size(); }
    int operator[](std::size_t index) const { return m_items[index]; }
    void clear() { m_items.clear(); }

private:
    std::vector<int> m_items;
};

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT

    struct Queued {
        std::vector<int> shown;       // in the order they went over
        std::size_t mostWaiting = 0;  // in the queue at a step
        std::size_t left = 0;         // not handed over at the end
    };

    // A worker queues items 0 .. count-1 and steps after every tenth, each
    // step taking seven at most, then steps until none is left.
    template <class Pending>
    static Queued QueueAll(std::size_t count)
    {
        QObject window;
        Queued queued;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            ui::HandOverQueue<Pending> queue(&window, [&](Pending& waiting, std::size_t next,
                                                          const ui::HandOverBudget&) {
                queued.mostWaiting = std::max(queued.mostWaiting, static_cast<std::size_t>(waiting.size()));
                const std::size_t end = std::min<std::size_t>(waiting.size(), next + 7);
                for (std::size_t i = next; i < end; ++i) queued.shown.push_back(waiting[i]);
                return end;
            });
            for (std::size_t item = 0; item < count; ++item) {
                queue.Waiting().push_back(static_cast<int>(item));
                if (item % 10 == 9) queue.Step();
            }
            queue.StepAll();
            queued.left = queue.Left();
            finished = true;
        });
        // The worker waits for this thread at every step: it cannot end without it.
        if (!QTest::qWaitFor([&] { return finished.load(); }, 60'000)) qFatal("the worker did not end");
        worker.join();
        return queued;
    }

private slots:
    // A timer started during one hand-over fires before the next runs: the
    // worker's posted hand-overs would otherwise go first and starve it.
    void theWindowTakesItsTimersBetweenHandOvers()
    {
        QObject window;
        constexpr int kHandOvers = 20;
        std::vector<int> firedBefore(kHandOvers, -1);
        std::atomic<int> fired{0};
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            ui::PacedHandOver handOver(&window);
            for (int k = 0; k < kHandOvers; ++k) {
                handOver.Send([&](const ui::HandOverBudget&) {
                    firedBefore[static_cast<std::size_t>(k)] = fired.load();
                    // A timer proper, as the window's own are (a zero
                    // single shot would be a posted call).
                    auto* timer = new QTimer(&window);
                    timer->setSingleShot(true);
                    QObject::connect(timer, &QTimer::timeout, timer, [&fired, timer] {
                        ++fired;
                        timer->deleteLater();
                    });
                    timer->start(0);
                    // A hand-over that takes a while: the next is posted
                    // the moment it ends.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                });
            }
            finished = true;
        });
        QTRY_VERIFY(finished.load());
        worker.join();
        for (int k = 0; k < kHandOvers; ++k) QCOMPARE(firedBefore[static_cast<std::size_t>(k)], k);
    }

    // The first hand-over is due at once, the next only after the interval;
    // each is counted.
    void dueAtOnceThenAfterTheInterval()
    {
        QObject window;
        ui::PacedHandOver handOver(&window, ui::kHandOverBudget, std::chrono::hours(1));
        QVERIFY(handOver.Due());
        handOver.Send([](const ui::HandOverBudget&) {});
        QVERIFY(!handOver.Due());
        QCOMPARE(handOver.Count(), std::size_t{1});
    }

    // Items queued on a worker reach the window once each and in order,
    // however few a step takes, whether what went over leaves the queue by
    // its front (a vector) or all at once (a list that can only be emptied).
    void queuedItemsGoOverOnceEachInOrder()
    {
        std::vector<int> inOrder(1000);
        std::iota(inOrder.begin(), inOrder.end(), 0);

        const Queued byFront = QueueAll<std::vector<int>>(inOrder.size());
        QCOMPARE(byFront.shown, inOrder);
        QCOMPARE(byFront.left, std::size_t{0});
        // 10 come for every 7 that go, and the front goes once it is half.
        QVERIFY2(byFront.mostWaiting < 700, qPrintable(QString::number(byFront.mostWaiting)));

        const Queued whole = QueueAll<ClearOnly>(inOrder.size());
        QCOMPARE(whole.shown, inOrder);
        QCOMPARE(whole.left, std::size_t{0});
    }

    // A take that hands nothing over (the window gone, a Stop) drops what
    // waits: nothing is left to step.
    void aTakeThatHandsNothingOverDropsWhatWaits()
    {
        QObject window;
        int steps = 0;
        std::size_t left = 1;
        bool empty = false;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            ui::HandOverQueue<std::vector<int>> queue(
                &window, [&](std::vector<int>& waiting, std::size_t, const ui::HandOverBudget&) {
                    ++steps;
                    return waiting.size();
                });
            queue.Waiting().assign(100, 1);
            queue.StepAll();
            left = queue.Left();
            empty = queue.Waiting().empty();
            finished = true;
        });
        QTRY_VERIFY(finished.load());
        worker.join();
        QCOMPARE(steps, 1);
        QCOMPARE(left, std::size_t{0});
        QVERIFY(empty);
    }

    // What is foreseen to follow counts against the budget.
    void theBudgetCountsWhatFollows()
    {
        const ui::HandOverBudget budget(std::chrono::hours(1));
        QVERIFY(budget.Fits());
        QVERIFY(budget.Fits(std::chrono::minutes(59)));
        QVERIFY(!budget.Fits(std::chrono::hours(1)));
        const ui::HandOverBudget spent(std::chrono::nanoseconds(0));
        QVERIFY(!spent.Fits());
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "test_HandOver.moc"

// Appending listing rows to the item grid from a worker thread: one hand-over per
// row against batches, with the grid on screen (offscreen platform) and sorted;
// and rows handed over in paced steps, as the listing does, to a grid sorted
// by Subject, with the window's longest stall per part of the rows and the
// longest hand-over, then a From header click on all of them.
// Usage: bench_GridAppend [ROWS]   (prints milliseconds per run)
// Environment: SORTED=1 sorts the grid by date first; HIDDEN=1 leaves it off screen;
// PACED=1 runs the paced steps alone (ROWS defaults to 1,200,000 there);
// BYTES=1 measures the bytes a row costs (heap and resident) in a grid
// sorted by Subject, for contacts of one name, empty elements and mails
// (ROWS defaults to 1,000,000 there), against what the listing counts.
// Bytes a row on this machine (1,000,000 rows, heap / resident / counted):
//   contact of one 16-letter name   252 / 259 / 388   (575 heap in 20,000 rows before they were packed)
//   <c/> (an empty element)         155 / 156 / 292
//   mail, three texts of 20-40      496 / 509 / 628
// PACED=1 HIDDEN=1 with 2,000,000 rows: the From header click sorts on a
// thread and lands in steps, 1.5 s in all with the window's longest stall 50 ms.
#include "bench/BenchUtil.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/GridFilterProxy.h"
#include "platform/qt/HandOver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

namespace {

controls::GridRow MakeRow(int i)
{
    controls::GridRow row;
    row.cells[0] = {std::int64_t{i + 1}, 54};
    row.cells[1] = {QString("Email"), i % 3 ? 52 : 51};
    row.cells[3].value = QString("Recipient %1 <r%1@example.org>").arg(i % 97);
    row.cells[4].value = QString("Sender %1 <s%1@example.org>").arg(i % 89);
    row.cells[5].value = QString("Subject line number %1").arg(i);
    platform::CivilTime t;
    t.year = 2000 + i % 25;
    t.month = 1 + i % 12;
    t.day = 1 + i % 28;
    row.cells[6].value = t;
    row.locator = RowLocator{static_cast<std::uint64_t>(i), 0, ROW_MAIL};
    return row;
}

double Millis(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Rows as a listing of contacts makes them: subjects in random order.
void PacedIntoSortedGrid(CCorvaneGridCtrl& grid, int rows)
{
    grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
    constexpr int kParts = 6;
    std::vector<qint64> longest(kParts, 0);
    std::vector<double> longestStep(kParts, 0);
    std::atomic<int> shown{0};
    std::atomic<bool> handedOver{false};
    int relayouts = 0;
    int insertions = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::layoutChanged, [&] { ++relayouts; });
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    QElapsedTimer beat;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] {
        const int part = std::min(kParts - 1, shown.load() * kParts / rows);
        longest[std::size_t(part)] = std::max(longest[std::size_t(part)], beat.restart());
    });
    beat.start();
    heart.start(10);
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        std::mt19937 random(1200);
        ui::PacedHandOver handOver(&grid);
        std::vector<controls::GridRow> pending;
        std::size_t next = 0;
        const auto send = [&] {
            handOver.Send([&](const ui::HandOverBudget& budget) {
                const auto begun = std::chrono::steady_clock::now();
                const int part = std::min(kParts - 1, shown.load() * kParts / rows);
                const std::size_t taken = grid.AppendRowsWithin(pending, next, budget);
                next += taken;
                shown += int(taken);
                longestStep[std::size_t(part)] = std::max(longestStep[std::size_t(part)], Millis(begun));
            });
            if (next == pending.size()) {
                pending.clear();
                next = 0;
            }
        };
        for (int i = 0; i < rows; ++i) {
            controls::GridRow row = MakeRow(i);
            row.cells[5].value = QString("Contact %1").arg(random() % 10'000'000);
            CCorvaneGridCtrl::PrepareRow(row);
            pending.push_back(std::move(row));
            if (handOver.Due()) send();
        }
        while (next < pending.size()) send();
        handedOver = true;
    });
    // Until every row is shown in its place.
    const auto* proxy = qobject_cast<const controls::GridFilterProxy*>(grid.model());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (handedOver && !proxy->IsPlacing()) QApplication::quit();
    });
    poll.start(1);
    QApplication::exec();
    worker.join();
    poll.stop();
    std::printf("%d rows into a grid sorted by Subject, paced: %8.1f ms\n", rows, Millis(start));
    for (int part = 0; part < kParts; ++part)
        std::printf("  rows %7d to %7d shown: longest stall %4lld ms, longest hand-over %6.1f ms\n",
                    part * rows / kParts, (part + 1) * rows / kParts, static_cast<long long>(longest[std::size_t(part)]),
                    longestStep[std::size_t(part)]);
    std::printf("  changes of layout: %d, insertions: %d, rows shown %d\n", relayouts, insertions,
                grid.model()->rowCount());

    // A header click on all of them: sorted on a thread, shown in one step.
    qint64 stall = 0;
    QObject::disconnect(&heart, nullptr, nullptr, nullptr);
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&heart, &QTimer::timeout, [&] { stall = std::max(stall, beat.restart()); });
    const auto clicked = std::chrono::steady_clock::now();
    beat.restart();
    grid.sortByColumn(CCorvaneGridCtrl::ColFrom, Qt::AscendingOrder);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!proxy->IsSorting() && !proxy->IsPlacing()) QApplication::quit();
    });
    poll.start(1);
    QApplication::exec();
    std::printf("From header clicked: %8.1f ms, longest stall %lld ms\n", Millis(clicked), static_cast<long long>(stall));
}

std::size_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Rows made as the listing makes them, handed over in chunks to a grid sorted
// by Subject, for each shape: bytes a row in the heap and resident.
void BytesPerRow(int rows)
{
    struct Shape {
        const char* name;
        std::function<controls::GridRow(int)> make;
    };
    const auto date = [](int i) {
        platform::CivilTime t;
        t.year = 2000 + i % 25;
        t.month = 1 + i % 12;
        t.day = 1 + i % 28;
        return t;
    };
    const Shape shapes[] = {
        {"contact of one 16-letter name", [&](int i) {
             controls::GridRow row;
             row.cells[0] = {std::int64_t{i + 1}, 58};
             row.cells[1] = {QStringLiteral("Contact"), 10};
             row.cells[5].value = QString::fromUtf8(QByteArray("Contact ") + QByteArray::number(10'000'000 + i % 10'000'000));
             row.cells[6].value = date(i);
             row.locator = RowLocator{2, std::uint32_t(i + 1), ROW_CONTACT_OR_EVENT};
             return row;
         }},
        {"<c/> (an empty element)", [&](int i) {
             controls::GridRow row;
             row.cells[0] = {std::int64_t{i + 1}, 58};
             row.cells[1] = {QStringLiteral("Contact"), 10};
             row.locator = RowLocator{2, std::uint32_t(i + 1), ROW_CONTACT_OR_EVENT};
             return row;
         }},
        {"mail (To, From, Subject of 20 to 40 letters)", [&](int i) {
             controls::GridRow row = MakeRow(i);
             row.cells[1].value = QStringLiteral("Email");
             return row;
         }},
    };
    for (const Shape& shape : shapes) {
        // The grid before has been freed on a thread of its own.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        malloc_trim(0);
        const std::size_t heap = HeapBytes();
        const double resident = bench::ResidentMiB();
        std::size_t counted = 0;
        {
            CCorvaneGridCtrl grid;
            if (!qEnvironmentVariableIsSet("UNSORTED")) grid.sortByColumn(CCorvaneGridCtrl::ColSubject, Qt::AscendingOrder);
            std::vector<controls::GridRow> pending;
            for (int i = 0; i < rows; ++i) {
                controls::GridRow row = shape.make(i);
                CCorvaneGridCtrl::PrepareRow(row);
                counted += controls::GridRowCost(row);
                pending.push_back(std::move(row));
                if (pending.size() == 4096) grid.AddRows(std::exchange(pending, {}));
            }
            grid.AddRows(std::move(pending));
            const auto* proxy = qobject_cast<const controls::GridFilterProxy*>(grid.model());
            while (proxy->IsPlacing() || proxy->IsSorting()) QCoreApplication::processEvents();
            const double n = rows;
            std::printf("%-46s %8.0f heap bytes a row, %6.0f resident, %6.0f counted by the listing\n", shape.name,
                        double(HeapBytes() - heap) / n, (bench::ResidentMiB() - resident) * 1048576.0 / n,
                        double(counted) / n);
            grid.RemoveAll();
        }
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool paced = qEnvironmentVariableIsSet("PACED");
    if (qEnvironmentVariableIsSet("BYTES")) {
        BytesPerRow(argc > 1 ? std::atoi(argv[1]) : 1'000'000);
        return 0;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : paced ? 1'200'000 : 20000;
    CCorvaneGridCtrl grid;
    grid.resize(1000, 700);
    if (!qEnvironmentVariableIsSet("HIDDEN")) grid.show();
    if (paced) {
        PacedIntoSortedGrid(grid, rows);
        return 0;
    }
    if (qEnvironmentVariableIsSet("SORTED")) grid.sortByColumn(CCorvaneGridCtrl::ColDateTime, Qt::DescendingOrder);

    std::thread worker([&] {
        for (int batch : {1, 10, 100, 1000}) {
            grid.RemoveAll();
            const auto start = std::chrono::steady_clock::now();
            std::vector<controls::GridRow> pending;
            for (int i = 0; i < rows; ++i) {
                pending.push_back(MakeRow(i));
                if (static_cast<int>(pending.size()) == batch) grid.AddRows(std::exchange(pending, {}));
            }
            grid.AddRows(std::move(pending));
            std::printf("%d rows, %4d per hand-over: %8.1f ms (%d rows in the grid)\n", rows, batch, Millis(start),
                        grid.GetRowCount());
        }
        QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
    });
    const int result = QApplication::exec();
    worker.join();
    return result;
}

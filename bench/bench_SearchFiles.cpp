// The dialog "Search OLM files" in the program: a search of a folder holding
// 20,000 archives in one folder beside 200,000 other files, from the click on
// the search button until the controls are back, against a bare walk of the
// same tree; the window's longest stall (2 ms heartbeat), the batches the
// list took, and a Stop clicked once 5,000 rows are listed in a second search
// (its delay and the rows it kept).
// Usage: bench_SearchFiles [DATA_DIR]   Offscreen unless QT_QPA_PLATFORM is set.
#include "app/CCorvaneSearchFilesDlg.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "controls/CImageButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kArchives = 20'000;
constexpr int kOtherFolders = 200;
constexpr int kOtherPerFolder = 1'000;
constexpr int kProbeMs = 2;
constexpr int kStopAtRows = 5'000;

// The tree searched: "archives" with every archive, "other/dNNN" with the rest.
fs::path SearchTree(const fs::path& dir)
{
    return bench::MadeOnce(dir / "search-tree", [](const fs::path& partial) {
        char name[32];
        fs::create_directories(partial / "archives");
        for (int i = 0; i < kArchives; ++i) {
            std::snprintf(name, sizeof name, "mailbox-%05d.olm", i);
            std::ofstream(partial / "archives" / name) << "PK";
        }
        for (int d = 0; d < kOtherFolders; ++d) {
            std::snprintf(name, sizeof name, "d%03d", d);
            const fs::path folder = partial / "other" / name;
            fs::create_directories(folder);
            for (int f = 0; f < kOtherPerFolder; ++f) {
                std::snprintf(name, sizeof name, "message-%04d.eml", f);
                std::ofstream(folder / name);
            }
        }
    });
}

// The archives found by a bare walk of the tree, and its time.
std::pair<int, double> BareWalk(const fs::path& tree)
{
    int found = 0;
    const double seconds = bench::Time([&] {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
            if (entry.is_regular_file() && entry.path().extension() == ".olm") ++found;
        }
    });
    return {found, seconds};
}

struct Search {
    double seconds = 0;
    qint64 longestStallMs = 0;
    int rows = 0;
    int batches = 0;  // insertions into the list
    int rowsAtStop = 0;
    std::optional<double> stopDelay;  // from the Stop click to the controls' return
};

// One search of tree in the shown dialog, from the click on the search
// button until the walk has ended; with Stop clicked once kStopAtRows are
// listed when stop.
Search Run(CCorvaneSearchFilesDlg& dialog, const fs::path& tree, bool stop)
{
    Search result;
    dialog.FolderEdit()->setText(QString::fromStdString(tree.string()));
    const QMetaObject::Connection batches =
        QObject::connect(dialog.FoundList()->model(), &QAbstractItemModel::rowsInserted, [&] { ++result.batches; });
    const Clock::time_point start = Clock::now();
    QElapsedTimer beat;
    QTimer heart;
    std::optional<Clock::time_point> stopped;
    QObject::connect(&heart, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, beat.restart());
        if (stop && !stopped && theApp().IsBusy() != 0 && dialog.FoundList()->rowCount() >= kStopAtRows) {
            stopped = Clock::now();
            result.rowsAtStop = dialog.FoundList()->rowCount();
            dialog.StopButton()->click();
        }
    });
    beat.start();
    heart.start(kProbeMs);
    dialog.SearchButton()->click();
    bench::RunUntil([] { return !theApp().IsWorkPending(); });
    const Clock::time_point end = Clock::now();
    heart.stop();
    QObject::disconnect(batches);
    result.seconds = std::chrono::duration<double>(end - start).count();
    if (stopped) result.stopDelay = std::chrono::duration<double>(end - *stopped).count();
    result.rows = dialog.FoundList()->rowCount();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const fs::path dir = bench::DataDir(argc, argv);
    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv);
    bench::QuietShell(app);
    // Stop's question is answered Yes.
    app.m_shell.messageBox = [](QWidget*, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
        return QMessageBox::Yes;
    };
    const fs::path tree = SearchTree(dir);
    const auto [walkFound, walkSeconds] = BareWalk(tree);

    // Each search in a new showing of the dialog, which starts with an empty list.
    CCorvaneSearchFilesDlg dialog;
    const auto shown = [&](bool stop) {
        Search result;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &dialog || !dialog.isVisible()) return;
            driver.stop();
            result = Run(dialog, tree, stop);
            dialog.reject();
        });
        driver.start(1);
        dialog.DoModal();
        return result;
    };
    const Search full = shown(false);
    const Search stopped = shown(true);

    std::printf("search of %d archives in one folder beside %d other files:\n", kArchives,
                kOtherFolders * kOtherPerFolder);
    std::printf("  dialog   %8.3f s, %d rows in %d batches, longest stall %lld ms\n", full.seconds, full.rows,
                full.batches, static_cast<long long>(full.longestStallMs));
    std::printf("  bare walk %7.3f s, %d archives; ratio %.2f\n", walkSeconds, walkFound, full.seconds / walkSeconds);
    if (stopped.stopDelay) {
        std::printf("  Stop at %d rows: taken in %.3f s, %d rows kept, longest stall %lld ms\n", stopped.rowsAtStop,
                    *stopped.stopDelay, stopped.rows, static_cast<long long>(stopped.longestStallMs));
    } else {
        std::printf("  Stop: the search ended before %d rows were listed\n", kStopAtRows);
    }
    return full.rows == walkFound ? 0 : 1;
}

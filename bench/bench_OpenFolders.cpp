// Opening archives of many folders in the program, from the click on OK in
// "Select OLM file" to the completion box (scan and folder tree included),
// against a plain scan of the same file (olm-inspect list); then, for
// 200,000 folders, the window's longest stall and the delay of a Stop click
// during the open and during a snapshot's rebuild of the same tree; last,
// deep and long folder names: an entry path as deep and a name as long as a
// scan can give, by Open and by a snapshot, and snapshots beyond that.
// Usage: bench_OpenFolders [DATA_DIR] [FOLDERS...]
//   Without FOLDERS: 1,000, 5,000, 10,000 and 50,000 sibling folders and
//   1,000, 10,000 and 50,000 nested ones (depth 5), then the two targets,
//   then the stalls and Stop delays, then the deep and long names.
//   With FOLDERS: only sibling archives of those sizes (for runs under a
//   screen reader's accessibility bus or a real X server); 0 stands for the
//   stalls and Stop delays, "deep" for the deep and long names, and "flat:N"
//   for N subfolders of one folder: one open watched for stalls, then the
//   root's check box clicked three times (the first click and the later ones);
//   "chains:N" for N entries Local/d<i>/ followed by "a/" 505 times (N x 506
//   nested folders, one header each), by Open and by a snapshot.
// Offscreen unless QT_QPA_PLATFORM is set.
#include "app/CCorvaneFileSettingDlg.h"
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "app/CommandIds.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "app/AppTexts.h"
#include "controls/CCheckTreeCtrl.h"
#include "reader/RecoverySnapshot.h"
#include "tests/support/ZipWriter.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <malloc.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr char kCompletedBox[] =
    "Scanning process completed for selected olm file, click on folder to see email items.";
constexpr char kLoadedBox[] = "Loading snapshot process completed.";
// A snapshot refused as damaged ends the load with this box.
constexpr char kRefusedBox[] = "Failed to load recovery snapshot:";
// The stall probe's tick; a gap well above it is the window standing still.
constexpr int kProbeMs = 2;
// Stop is clicked this long after the first folder is in the tree.
constexpr auto kStopAfter = std::chrono::milliseconds(400);

// A tiny item, so that each folder holds one as in an export.
constexpr char kItemXml[] = "<emails/>";

// The folder paths of an archive, parents before children: count folders
// side by side below Local/Folders/, or nested five deep below Local/ with
// the fan-out that reaches count.
std::vector<std::string> FolderPaths(int count, bool nested)
{
    std::vector<std::string> paths;
    if (!nested) {
        for (int i = 0; i < count; ++i) paths.push_back("Local/Folders/Folder " + std::to_string(i) + "/");
        return paths;
    }
    int fanOut = 2;
    while (fanOut + std::pow(fanOut, 2) + std::pow(fanOut, 3) + std::pow(fanOut, 4) + std::pow(fanOut, 5) < count)
        ++fanOut;
    std::vector<std::string> stack{"Local/"};
    std::vector<int> depth{0};
    while (!stack.empty() && static_cast<int>(paths.size()) < count) {
        const std::string parent = stack.back();
        const int level = depth.back();
        stack.pop_back();
        depth.pop_back();
        if (level > 0) paths.push_back(parent);
        if (level == 5) continue;
        for (int c = fanOut - 1; c >= 0; --c) {
            stack.push_back(parent + "Level " + std::to_string(level + 1) + " No " + std::to_string(c) + "/");
            depth.push_back(level + 1);
        }
    }
    return paths;
}

std::filesystem::path FolderArchive(const std::filesystem::path& dir, int count, bool nested)
{
    const auto path = dir / ("folders-" + std::string(nested ? "nested-" : "siblings-") + std::to_string(count) + ".olm");
    return bench::MadeOnce(path, [&](const std::filesystem::path& partial) {
        testsupport::ZipWriter zip(partial);
        zip.Add("Local/", "");
        if (!nested) zip.Add("Local/Folders/", "");
        int i = 0;
        for (const std::string& folder : FolderPaths(count, nested)) {
            zip.Add(folder, "");
            zip.Add(folder + std::to_string(i) + ".xml", kItemXml);
            ++i;
        }
        zip.Finish();
    });
}

// Ticks on the user-interface thread every kProbeMs while watching() holds;
// the largest gap between two ticks is the longest the window stood still.
// tick(now) runs on each tick.
struct StallProbe {
    QTimer timer;
    Clock::time_point last{};
    double longest = 0;
    Clock::time_point started = Clock::now();
    double longestAt = 0;  // seconds from the probe's start to the end of the longest stall

    StallProbe(const std::function<bool()>& watching, const std::function<void(Clock::time_point)>& tick = {})
    {
        QObject::connect(&timer, &QTimer::timeout, [this, watching, tick] {
            const Clock::time_point now = Clock::now();
            if (last != Clock::time_point{} && watching())
            {
                const double gap = std::chrono::duration<double>(now - last).count();
                if (gap > longest) {
                    longest = gap;
                    longestAt = std::chrono::duration<double>(now - started).count();
                }
            }
            last = now;
            if (tick) tick(now);
        });
        timer.start(kProbeMs);
    }
};

struct Program {
    CTessalyApp& app;
    std::deque<QString> paths;              // answers of the file and folder prompts
    Clock::time_point completed;            // when the completion box came
    bool sawCompletion = false;
    bool refused = false;                   // the completion box was the damaged snapshot's

    explicit Program(CTessalyApp& a) : app(a)
    {
        app.m_shell.messageBox = [this](QWidget*, const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            if (text == QLatin1String(kCompletedBox) || text == QLatin1String(kLoadedBox) ||
                text.startsWith(QLatin1String(kRefusedBox))) {
                completed = Clock::now();
                sawCompletion = true;
                refused = text.startsWith(QLatin1String(kRefusedBox));
            } else if (text == QLatin1String(app::text::kAskStop)) {
                return QMessageBox::Yes;
            } else {
                std::printf("message: %s\n", qPrintable(text));
            }
            return QMessageBox::Ok;
        };
        app.m_shell.openUrl = [](const QUrl&) { return false; };
        app.m_shell.askPath = [this](QWidget*, const CTessalyApp::PathRequest&) {
            if (paths.empty()) return QString();
            QString path = paths.front();
            paths.pop_front();
            return path;
        };
    }

    // What one run of a command showed while the window built the tree.
    struct Run {
        double seconds = 0;       // click to completion box
        double longestStall = 0;  // largest gap between two probe ticks
        double longestAt = 0;     // when it ended, from the probe's start
        double stopDelay = 0;     // from the planned Stop click to the completion box
        int atStop = 0;           // tree items when Stop was taken
        int afterStop = 0;        // tree items added after it
    };

    // Runs the command until its completion box, a probe on the
    // user-interface thread watching; with withStop, Stop is clicked
    // kStopAfter after the first folder node came.
    Run Watch(const std::function<Clock::time_point()>& start, bool withStop)
    {
        CCheckTreeCtrl* tree = app.GetMainFrame()->GetFolderTree();
        Run run;
        sawCompletion = false;
        Clock::time_point firstFolder{};
        bool stopped = false;
        StallProbe probe([&] { return !sawCompletion; }, [&](Clock::time_point now) {
            if (!withStop || stopped || sawCompletion) return;
            if (firstFolder == Clock::time_point{} && tree->GetCount() >= 2) firstFolder = now;
            if (firstFolder != Clock::time_point{} && now >= firstFolder + kStopAfter) {
                stopped = true;
                run.atStop = tree->GetCount();
                app.GetMainFrame()->GetCommand(app::ID_RIBBON_STOP)->trigger();
            }
        });
        const Clock::time_point clicked = start();
        bench::RunUntil([&] { return sawCompletion && app.LiveWorkers() == 0; });
        run.longestStall = probe.longest;
        run.longestAt = probe.longestAt;
        run.seconds = std::chrono::duration<double>(completed - clicked).count();
        if (stopped) {
            run.stopDelay = std::chrono::duration<double>(completed - (firstFolder + kStopAfter)).count();
            run.afterStop = tree->GetCount() - run.atStop;
        }
        return run;
    }

    // Seconds from the click on OK to the completion box; the tree emptied beforehand.
    double Open(const std::filesystem::path& archive) { return WatchOpen(archive, false).seconds; }

    Run WatchOpen(const std::filesystem::path& archive, bool withStop)
    {
        CMainFrame* frame = app.GetMainFrame();
        frame->GetFolderTree()->RemoveAllItems();
        paths = {QString::fromStdString(archive.string()), QString::fromStdU16String(app.m_strTempFolder)};
        Clock::time_point clicked;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CCorvaneFileSettingDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            driver.stop();
            dialog->BrowseOlmButton()->click();
            dialog->BrowseTempButton()->click();
            clicked = Clock::now();
            dialog->OkButton()->click();
        });
        driver.start(1);
        return Watch(
            [&] {
                // The command runs the dialog modally: the driver clicks OK from in there.
                frame->GetCommand(app::ID_RIBBON_OPEN)->trigger();
                return clicked;
            },
            withStop);
    }

    // Loading a snapshot: from the click on Load to its completion box.
    Run WatchLoad(const std::filesystem::path& snapshot, bool withStop)
    {
        paths = {QString::fromStdString(snapshot.string())};
        return Watch(
            [&] {
                const Clock::time_point clicked = Clock::now();
                app.GetMainFrame()->GetCommand(app::ID_RIBBON_SNAPSHOT_LOAD)->trigger();
                return clicked;
            },
            withStop);
    }
};

void PrintRun(const char* what, const Program::Run& run)
{
    std::printf("  %-34s %7.3f s, longest stall %6.3f s (ending %.2f s in)", what, run.seconds, run.longestStall,
                run.longestAt);
    if (run.atStop > 0)
        std::printf(", Stop taken after %6.3f s (%d tree items then, %d added after)", run.stopDelay, run.atStop,
                    run.afterStop);
    std::printf("\n");
    std::fflush(stdout);
}

// The window's stalls and Stop's delay while 200,000 folders go into the
// tree, by Open and by a snapshot's rebuild.
void ReportStalls(Program& program, const std::filesystem::path& dir)
{
    constexpr int kFolders = 200'000;
    const auto archive = FolderArchive(dir, kFolders, false);
    std::printf("%d sibling folders:\n", kFolders);
    PrintRun("open", program.WatchOpen(archive, false));
    const auto snapshot = dir / "folders-siblings-200000.OLMKEEP";
    CMainFrame* frame = program.app.GetMainFrame();
    if (!reader::WriteRecoverySnapshot(snapshot, frame->m_strArchivePath, frame->m_itemReader.m_scanner.m_entries)) {
        std::fprintf(stderr, "cannot write %s\n", snapshot.c_str());
        return;
    }
    PrintRun("open, Stop clicked", program.WatchOpen(archive, true));
    PrintRun("snapshot load", program.WatchLoad(snapshot, false));
    PrintRun("snapshot load, Stop clicked", program.WatchLoad(snapshot, true));
}

// The deepest entry path a scan can give ("a/" over the whole 1,024-byte
// name: 512 levels), the longest folder name (1,023 characters and "/"), and
// snapshots beyond what a scan gives: 10,000 levels, and a name of
// 50,000,000 characters. Each by a snapshot; the first two also by Open.
void ReportDeepAndLong(Program& program, const std::filesystem::path& dir)
{
    constexpr std::size_t kScanName = 1024;  // the longest name a scan reads
    struct Case {
        const char* what;
        std::string name;
        bool open;  // a scan can give it
    };
    std::string deepest;
    for (std::size_t i = 0; i < kScanName / 2; ++i) deepest += "a/";
    std::string deeper;
    for (int i = 0; i < 10'000; ++i) deeper += "a/";
    const Case cases[] = {
        {"512 levels", deepest, true},
        {"a name of 1,023 characters", std::string(kScanName - 1, 'n') + "/", true},
        {"10,000 levels", deeper, false},
        {"a name of 50,000,000 characters", std::string(50'000'000, 'n') + "/", false},
    };
    std::printf("deep and long folder names:\n");
    int n = 0;
    for (const Case& c : cases) {
        const std::string stem = "deep-" + std::to_string(n++);
        const auto archive = bench::MadeOnce(dir / (stem + ".olm"), [&](const std::filesystem::path& partial) {
            testsupport::ZipWriter zip(partial);
            if (c.open) zip.Add(c.name, "");
            zip.Add("Local/", "");
            zip.Finish();
        });
        const auto snapshot = bench::MadeOnce(dir / (stem + ".OLMKEEP"), [&](const std::filesystem::path& partial) {
            const std::u16string name(c.name.begin(), c.name.end());
            const std::string bytes =
                reader::EncodeRecoverySnapshot(archive.u16string(), {{name, 0, 0, 0}, {u"Local/", 0, 0, 0}});
            std::ofstream(partial, std::ios::binary) << bytes;
        });
        if (c.open) {
            const Program::Run run = program.WatchOpen(archive, false);
            PrintRun((std::string("open, ") + c.what).c_str(), run);
        }
        const Program::Run run = program.WatchLoad(snapshot, false);
        PrintRun((std::string("snapshot, ") + c.what + (program.refused ? " (refused)" : "")).c_str(), run);
    }
}

// The root's check box clicked as a user clicks it, the probe watching the
// window: seconds until the last folder shows the new look, and the longest
// stall meanwhile.
Program::Run ClickRootCheck(Program& program)
{
    CCheckTreeCtrl* tree = program.app.GetMainFrame()->GetFolderTree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* last = root;
    while (last->childCount() > 0) last = last->child(last->childCount() - 1);
    const int before = last->data(0, CCheckTreeCtrl::StateImageRole).toInt() & 3;
    const int wanted = before == CCheckTreeCtrl::kStateChecked ? CCheckTreeCtrl::kStateUnchecked
                                                               : CCheckTreeCtrl::kStateChecked;
    tree->scrollToTop();
    const QRect row = tree->NodeRect(root, false);
    QPoint at(-1, row.center().y());
    for (int x = 0; x < tree->viewport()->width() && at.x() < 0; ++x) {
        unsigned flags = 0;
        if (tree->HitTest(QPoint(x, at.y()), &flags) == root && flags == CCheckTreeCtrl::TVHT_ONITEMSTATEICON)
            at.setX(x + 4);
    }
    Program::Run run;
    bool done = false;
    StallProbe probe([&] { return !done; });
    bench::RunUntil([&] { return probe.last != Clock::time_point{}; });
    Clock::time_point clicked;
    QTimer::singleShot(0, tree, [&] {
        clicked = Clock::now();
        const QPoint global = tree->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &release);
    });
    bench::RunUntil([&] {
        if (clicked == Clock::time_point{} || (last->data(0, CCheckTreeCtrl::StateImageRole).toInt() & 3) != wanted)
            return false;
        const Clock::time_point now = Clock::now();
        run.seconds = std::chrono::duration<double>(now - clicked).count();
        run.longestStall = std::max(probe.longest, std::chrono::duration<double>(now - probe.last).count());
        done = true;
        return true;
    });
    return run;
}

// N subfolders of one folder: the open watched, then three clicks on the root's check box.
void ReportFlat(Program& program, const std::filesystem::path& dir, int count)
{
    const auto archive = FolderArchive(dir, count, false);
    std::printf("%d subfolders of one folder (peak %.0f MiB before):\n", count, bench::OwnPeakMiB());
    PrintRun("open", program.WatchOpen(archive, false));
    bench::RunUntil([&] { return program.app.GetMainFrame()->GetFolderTree()->updatesEnabled(); });
    PrintRun("first click on the root's check box", ClickRootCheck(program));
    PrintRun("second click", ClickRootCheck(program));
    PrintRun("third click", ClickRootCheck(program));
    std::printf("  peak resident %.0f MiB\n", bench::OwnPeakMiB());
    std::fflush(stdout);
}

// N entries Local/d<i>/ followed by "a/" 505 times: N x 506 folders nested
// 506 deep, every name under the 1,024 bytes a scan reads. By Open and by a
// snapshot of the same entries: time, the longest stall, and the resident
// memory above what the window held before the open.
void ReportChains(Program& program, const std::filesystem::path& dir, int count)
{
    std::string chain;
    for (int k = 0; k < 505; ++k) chain += "a/";
    const auto archive =
        bench::MadeOnce(dir / ("folders-chains-" + std::to_string(count) + ".olm"), [&](const std::filesystem::path& partial) {
            testsupport::ZipWriter zip(partial);
            for (int i = 0; i < count; ++i) zip.Add("Local/d" + std::to_string(i) + "/" + chain, "");
            zip.Finish();
        });
    std::uint64_t nameBytes = 0;
    std::vector<OlmArchiveEntry> entries;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Local/d" + std::to_string(i) + "/" + chain;
        nameBytes += name.size();
        entries.push_back({std::u16string(name.begin(), name.end()), 0, 0, 0});
    }
    const auto snapshot =
        bench::MadeOnce(dir / ("folders-chains-" + std::to_string(count) + ".OLMKEEP"), [&](const std::filesystem::path& partial) {
            std::ofstream(partial, std::ios::binary) << reader::EncodeRecoverySnapshot(archive.u16string(), entries);
        });
    std::printf("%d chains of 506 folders (%d folders, %.1f MB of names, archive %.1f MB, snapshot %.1f MB):\n", count,
                count * 506, nameBytes / 1e6, std::filesystem::file_size(archive) / 1e6,
                std::filesystem::file_size(snapshot) / 1e6);
    CCheckTreeCtrl* tree = program.app.GetMainFrame()->GetFolderTree();
    for (const bool load : {false, true}) {
        tree->RemoveAllItems();
        program.app.GetMainFrame()->m_itemReader.m_scanner.m_entries.clear();
        program.app.GetMainFrame()->m_itemReader.m_scanner.m_entries.shrink_to_fit();
        bench::RunUntil([&] { return tree->updatesEnabled(); });
        ::malloc_trim(0);  // what the last tree freed leaves the resident size
        const double before = bench::ResidentMiB();
        bench::ResetPeak();
        const Program::Run run = load ? program.WatchLoad(snapshot, false) : program.WatchOpen(archive, false);
        const double peak = static_cast<double>(bench::StatusKiB("VmHWM")) / 1024.0;
        PrintRun(load ? "snapshot load" : "open", run);
        std::printf("    %d tree items; resident before %.0f MiB, peak %.0f MiB: %.0f MiB above (bound 517)\n",
                    tree->GetCount(), before, peak, peak - before);
        std::fflush(stdout);
    }
    tree->RemoveAllItems();
}

double BestOpen(Program& program, const std::filesystem::path& archive)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) best = std::min(best, program.Open(archive));
    return best;
}

// olm-inspect list with its output thrown away: best of the rounds.
double BestPlainScan(const std::filesystem::path& archive)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QProcess inspect;
        inspect.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        inspect.start(QStringLiteral(LUMERIS_OLM_INSPECT), {QStringLiteral("list"), QString::fromStdString(archive.string())});
        if (!inspect.waitForFinished(-1) || inspect.exitCode() != 0) {
            std::fprintf(stderr, "olm-inspect list failed\n");
            return 0;
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path dir = bench::DataDir(std::min(argc, 2), argv);
    std::vector<int> only;
    std::vector<int> flat;
    std::vector<int> chains;
    bool deep = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "deep")
            deep = true;
        else if (std::string(argv[i]).rfind("flat:", 0) == 0)
            flat.push_back(std::atoi(argv[i] + 5));
        else if (std::string(argv[i]).rfind("chains:", 0) == 0)
            chains.push_back(std::atoi(argv[i] + 7));
        else
            only.push_back(std::atoi(argv[i]));
    }

    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv);
    Program program(app);
    app.m_strTempFolder = dir.u16string();
    const std::string instanceName = bench::InstanceName();
    CInstanceMutex instance(instanceName.c_str());
    if (!app.InitInstance(instance)) return 1;
    CCheckTreeCtrl* tree = app.GetMainFrame()->GetFolderTree();

    const auto report = [&](int count, bool nested) {
        const auto archive = FolderArchive(dir, count, nested);
        const double open = BestOpen(program, archive);
        const double scan = BestPlainScan(archive);
        // The whole tree shows: to its last row and back, painted each time
        // (once the tree paints again after the build).
        bench::RunUntil([&] { return tree->updatesEnabled(); });
        const double scroll = bench::Time([&] {
            tree->scrollToBottom();
            tree->viewport()->repaint();
            tree->scrollToTop();
            tree->viewport()->repaint();
        });
        std::printf("%6d %-8s folders (%6.1f MiB): open %8.3f s, olm-inspect list %6.3f s, ratio %5.2f; "
                    "%d tree items, to the end and back %.3f s\n",
                    count, nested ? "nested" : "sibling", std::filesystem::file_size(archive) / 1048576.0, open, scan,
                    open / scan, tree->GetCount(), scroll);
        std::fflush(stdout);
        return std::pair{open, scan};
    };

    if (!only.empty() || deep || !flat.empty() || !chains.empty()) {
        for (int count : flat) ReportFlat(program, dir, count);
        for (int count : chains) ReportChains(program, dir, count);
        for (int count : only) {
            if (count == 0)
                ReportStalls(program, dir);
            else
                report(count, false);
        }
        if (deep) ReportDeepAndLong(program, dir);
        return 0;
    }
    std::map<int, std::pair<double, double>> siblings;
    for (int count : {1'000, 5'000, 10'000, 50'000}) siblings[count] = report(count, false);
    for (int count : {1'000, 10'000, 50'000}) report(count, true);

    const double growth = siblings[50'000].first / siblings[5'000].first;
    const double toScan = siblings[50'000].first / siblings[50'000].second;
    std::printf("50,000 / 5,000 sibling folders: %.2f (target: at most 12; linear is 10)\n", growth);
    std::printf("50,000 sibling folders against olm-inspect list: %.2f (target: at most 3)\n", toScan);
    ReportStalls(program, dir);
    std::printf("longest stall target: about 0.1 s; Stop taken within about 0.1 s\n");
    ReportDeepAndLong(program, dir);
    return 0;
}

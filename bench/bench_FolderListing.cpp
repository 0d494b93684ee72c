// Listing folders of 20,000 and 100,000 mails in the program, from the click on
// the folder to the last row shown in the grid, on every core and on one core
// with one decode thread, against the bare single-thread loops over the same
// files (the reader's extract-parse-read road, and bare zlib + TinyXML), with
// the listing's peak memory.
// Usage: bench_FolderListing [DATA_DIR [MAX_MAILS]]  (offscreen unless QT_QPA_PLATFORM is set);
// MAX_MAILS leaves out the larger folders.
#include "app/CCaptionBar.h"
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "bench/MailBench.h"
#include "controls/CCorvaneGridCtrl.h"

#include <QEventLoop>
#include <QTimer>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// One folder of the test archive: its name under the messages path and how many mails are written
// into it, which is also the row count each listing must reach.
struct Folder {
    const char* name;
    int mails;
};
// MAX_MAILS of, say, 50000 keeps Inbox and skips Archive, since 100,000 > 50,000.
constexpr Folder kFolders[] = {{"Inbox", 20'000}, {"Archive", 100'000}};
constexpr int kRounds = 3;

std::string FolderPath(const Folder& folder)
{
    // The trailing slash keeps the prefix match below from also taking a folder whose name merely
    // starts with this one; for Inbox this gives "Local/com.microsoft.__Messages/Inbox/".
    return std::string("Local/com.microsoft.__Messages/") + folder.name + "/";
}

// Threads started from here on run on the cores of mask.
void RunOn(const cpu_set_t& mask)
{
    // Pid 0 is the calling thread; the result is not checked.
    sched_setaffinity(0, sizeof mask, &mask);
}

struct Listing {
    // Starts high so the first round's time always wins the std::min.
    double seconds = 1e9;
    long peakKiB = 0;  // peak resident size above the one at the click, first round
};

// Lists folder best of kRounds times.
Listing List(CTessalyApp& app, CMainFrame* frame, HTREEITEM folder, int rows)
{
    Listing best;
    // Each round clicks the same folder again; the time is the best round's, but the peak comes
    // from round 0 alone.
    for (int round = 0; round < kRounds; ++round) {
        bench::ResetPeak();
        const long before = bench::StatusKiB("VmRSS");
        best.seconds = std::min(best.seconds, bench::Time([&] {
            frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL);
            // Both conditions must hold, so work still pending after the last row appears is
            // counted in the time.
            bench::RunUntil([&] { return !app.IsWorkPending() && frame->GetGrid()->model()->rowCount() == rows; });
        }));
        // VmHWM was reset just before, so this is the high-water mark of this round above the
        // resident size at the click.
        if (round == 0) best.peakKiB = bench::StatusKiB("VmHWM") - before;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path dir = bench::DataDir(argc, argv);
    // The writer fills `partial`; the fixed seed 2018 gives the same mails on every build.
    const std::filesystem::path path = bench::MadeOnce(dir / "folder-listing-20000-100000.olm", [](const std::filesystem::path& partial) {
        testsupport::ZipWriter zip(partial);
        testsupport::SampleRandom random(2018);
        testsupport::ZipEntryOptions options;
        // Zip64 on every entry, since 120,000 entries pass the 65,535 entries a classic zip can
        // hold.
        options.zip64 = true;
        zip.Add("Local/", "", options);
        zip.Add("Local/com.microsoft.__Messages/", "", options);
        for (const Folder& folder : kFolders) {
            const std::string name = FolderPath(folder);
            zip.Add(name, "", options);
            bench::AddMails(zip, random, name.c_str(), folder.mails, 6);
        }
        zip.Finish();
    });

    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CTessalyApp& app = program.App();
    CMainFrame* frame = program.Frame();

    const HTREEITEM root = bench::LoadArchive(app, frame, path);
    if (root == nullptr) return 1;
    const HTREEITEM messages =
        frame->FindChildItem(u"com.microsoft.__Messages", frame->FindChildItem(u"Local", root));

    COlmItemReader reader;  // the bare loops' own, so they share nothing with the window
    platform::CFile file;
    // The bare loops need both the scanned entries and the open file; either failing ends the run
    // with 1.
    if (!reader.m_scanner.Scan(platform::FromPath(path)) || !file.Open(path)) return 1;

    // The cores this process may use; `one` becomes the lowest-numbered of them, e.g. {2, 3, 5}
    // gives {2}.
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // Counts the allowed cores, which can be fewer than the hardware threads printed beside it.
    const unsigned cores = static_cast<unsigned>(CPU_COUNT(&all));
    std::printf("cores: %u (hardware threads %u); decode threads: %s; best of %d rounds\n", cores,
                std::thread::hardware_concurrency(),
                qEnvironmentVariableIsEmpty("LUMERIS_LISTING_THREADS")
                    ? "one per core"
                    : qPrintable(qEnvironmentVariable("LUMERIS_LISTING_THREADS")),
                kRounds);

    // Absent or 0 lists every folder.
    const long maxMails = argc > 2 ? std::atol(argv[2]) : 0;
    for (const Folder& folder : kFolders) {
        if (maxMails > 0 && folder.mails > maxMails) continue;
        const std::u16string prefix = platform::FromPath(FolderPath(folder));
        std::vector<OlmArchiveEntry> mails;
        // Entries of this folder whose names contain ".xml"; rates below divide by this count, not
        // by folder.mails.
        for (const OlmArchiveEntry& e : frame->m_itemReader.m_scanner.m_entries)
            if (e.name.rfind(prefix, 0) == 0 && e.name.find(u".xml") != std::u16string::npos) mails.push_back(e);
        const HTREEITEM item = frame->FindChildItem(platform::FromPath(folder.name), messages);

        // Saved so that after the one-thread run the variable is restored to this value, or unset
        // if it was empty.
        const QByteArray threads = qgetenv("LUMERIS_LISTING_THREADS");
        const Listing every = List(app, frame, item, folder.mails);
        // The one-core, one-thread run happens second; all cores are restored before the bare
        // loops run.
        RunOn(one);
        qputenv("LUMERIS_LISTING_THREADS", "1");
        const Listing single = List(app, frame, item, folder.mails);
        RunOn(all);
        if (threads.isEmpty()) qunsetenv("LUMERIS_LISTING_THREADS");
        else qputenv("LUMERIS_LISTING_THREADS", threads);

        // Best of kRounds for each bare loop, alternating the two within every round.
        double road = 1e9, bare = 1e9;
        std::size_t roadCheck = 0, bareCheck = 0;
        for (int round = 0; round < kRounds; ++round) {
            road = std::min(road, bench::Time([&] { bench::ReadMails(reader, mails, roadCheck); }));
            bare = std::min(bare, bench::Time([&] { bench::ParseBare(file, mails, bareCheck); }));
        }

        const double n = static_cast<double>(mails.size());
        std::printf("\n%s: %zu mails\n", folder.name, mails.size());
        // The integer division truncates, so 1,500 KiB prints as 1 MiB.
        std::printf("  listing, every core:           %7.3f s  %8.0f rows/s  peak +%ld MiB\n", every.seconds,
                    n / every.seconds, every.peakKiB / 1024);
        std::printf("  listing, one core, one thread: %7.3f s  %8.0f rows/s  peak +%ld MiB\n", single.seconds,
                    n / single.seconds, single.peakKiB / 1024);
        std::printf("  reader's loop, one thread:     %7.3f s  %8.0f items/s\n", road, n / road);
        std::printf("  bare zlib + TinyXML loop:      %7.3f s  %8.0f items/s\n", bare, n / bare);
        // Listing time over bare-loop time: 0.7 s against 2.0 s prints 0.35.
        std::printf("  to the bare loop: every core %.2f (target: at most 0.35 with 8 cores), "
                    "one core %.2f (target: at most 1.30)\n",
                    every.seconds / bare, single.seconds / bare);
        std::printf("  grid rows: %d, caption \"%s\"\n", frame->GetGrid()->GetRowCount(),
                    qPrintable(frame->GetCaptionBar()->Text()));
    }
    return 0;
}

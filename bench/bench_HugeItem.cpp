// One mail whose subject is 1 GiB of one letter (some 1 MB deflated): peak
// memory and time of listing its folder, of previewing it, and of
// olm-inspect items on it; and how long a threaded listing takes to end after
// Stop when a 400 MiB mail lies ahead of it. Each case runs in a process of
// its own, so that its peak is its own.
// Usage: bench_HugeItem [DATA_DIR]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CInstanceMutex.h"
#include "app/CMainFrame.h"
#include "app/CRibbonStatusBarCls.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneGridCtrl.h"
#include "tests/support/ZipWriter.h"

#include <QElapsedTimer>
#include <QProgressBar>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The whole item just inside the 1 GiB entry cap.
constexpr std::size_t kHugeSubject = (std::size_t{1} << 30) - 256;
constexpr std::size_t kStopMail = std::size_t{400} << 20;
constexpr int kSmallMails = 20;
constexpr int kStopMailAt = 14;  // among the folder's files, past the tenth

std::string Mail(const std::string& subject)
{
    return "<emails elementCount=\"1\"><email><OPFMessageCopySubject>" + subject +
           "</OPFMessageCopySubject><OPFMessageCopyModDate>2018-03-01T09:00:00"
           "</OPFMessageCopyModDate></email></emails>";
}

// Written once into the data folder.
template <class Fill>
std::filesystem::path Archive(const std::filesystem::path& dir, const char* name, Fill fill)
{
    return bench::MadeOnce(dir / name, [&](const std::filesystem::path& partial) {
        testsupport::ZipWriter zip(partial);
        fill(zip);
        zip.Finish();
    });
}

testsupport::ZipEntryOptions Deflated()
{
    testsupport::ZipEntryOptions o;
    o.method = testsupport::ZipMethod::Deflated;
    return o;
}

struct Outcome {
    double peakMiB = -1;
    double seconds = 0;
};

// Runs argv in a child process; its peak resident size and wall time.
Outcome RunChild(const std::vector<std::string>& args, const char* threads = nullptr)
{
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return outcome;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        if (threads != nullptr) ::setenv("LUMERIS_LISTING_THREADS", threads, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
    return outcome;
}

// The program, in this process: lists the archive's one folder, then
// previews its first row ("preview"), or presses Stop when the tenth file's
// position arrives and prints how long the worker took to end ("stop").
int RunProgram(int argc, char** argv, const std::string& mode, const std::filesystem::path& path)
{
    bench::PrepareQtEnvironment();
    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv);
    bench::QuietShell(app);
    app.m_strTempFolder = path.parent_path().u16string();
    const std::string instanceName = bench::InstanceName();
    CInstanceMutex instance(instanceName.c_str());
    if (!app.InitInstance(instance)) return 1;
    CMainFrame* frame = app.GetMainFrame();
    const HTREEITEM root = bench::LoadArchive(app, frame, path);
    if (root == nullptr) return 1;
    const HTREEITEM folder = frame->GetFolderTree()->GetChildItem(frame->GetFolderTree()->GetChildItem(root));

    QElapsedTimer sinceStop;
    if (mode == "stop") {
        QObject::connect(frame->GetStatusBar()->m_wndProgress, &QProgressBar::valueChanged, [&](int value) {
            if (value != 10 || sinceStop.isValid()) return;
            theApp().SetBusy(0);  // what Stop does once the user confirms
            sinceStop.start();
        });
    }
    frame->OnFolderClicked(folder, CCheckTreeCtrl::TVHT_ONITEMLABEL);
    bench::RunUntil([] { return !theApp().IsWorkPending(); });
    if (mode == "stop") {
        std::fprintf(stderr, "%lld\n", static_cast<long long>(sinceStop.isValid() ? sinceStop.elapsed() : -1));
        return 0;
    }
    if (frame->GetGrid()->GetRowCount() != 1) return 1;
    if (mode == "preview") {
        frame->OnItemClicked(0);
        bench::RunUntil([] { return !theApp().IsWorkPending(); });
    }
    return 0;
}

// Milliseconds from Stop to the end of the listing worker, as the child
// prints them on standard error; -1 on a failure.
long long StopLatency(const std::string& self, const std::filesystem::path& archive, const char* threads)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        ::setenv("LUMERIS_LISTING_THREADS", threads, 1);
        ::execl(self.c_str(), self.c_str(), "--program", "stop", archive.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char chunk[256];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // The last line: the program may warn before it.
    const auto last = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
    return std::atoll(out.c_str() + (last == std::string::npos ? 0 : last + 1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--program") == 0) return RunProgram(1, argv, argv[2], argv[3]);

    const auto dir = bench::DataDir(argc, argv);
    const auto huge = Archive(dir, "gib-subject.olm", [](testsupport::ZipWriter& zip) {
        zip.Add("Local/", "");
        zip.Add("Local/Huge/", "");
        zip.Add("Local/Huge/m1.xml", Mail(std::string(kHugeSubject, 's')), Deflated());
    });
    const auto heavy = Archive(dir, "stop-400mib.olm", [](testsupport::ZipWriter& zip) {
        zip.Add("Local/", "");
        zip.Add("Local/Heavy/", "");
        for (int i = 0, small = 0; i <= kSmallMails; ++i) {
            const std::string name = "Local/Heavy/m" + std::to_string(100 + i) + ".xml";
            zip.Add(name, Mail(i == kStopMailAt ? std::string(kStopMail, 'h') : "Small " + std::to_string(++small)),
                    Deflated());
        }
    });
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::printf("archive %s: %.0f KiB, one mail with a subject of %zu KiB\n", huge.c_str(),
                double(std::filesystem::file_size(huge)) / 1024, kHugeSubject >> 10);
    const Outcome items = RunChild({LUMERIS_OLM_INSPECT, "items", huge.string(), "2"});
    const Outcome list = RunChild({self, "--program", "list", huge.string()}, "1");
    const Outcome preview = RunChild({self, "--program", "preview", huge.string()}, "1");
    std::printf("olm-inspect items: peak %7.0f MiB, %6.2f s\n", items.peakMiB, items.seconds);
    std::printf("listing:           peak %7.0f MiB, %6.2f s (with the program's start)\n", list.peakMiB,
                list.seconds);
    std::printf("listing + preview: peak %7.0f MiB, %6.2f s\n", preview.peakMiB, preview.seconds);
    std::printf("target: each peak under about 2.5 GiB (twice the item, plus the program)\n\n");

    std::printf("archive %s: %d small mails and one of %zu MiB at place %d; Stop at the tenth row\n",
                heavy.c_str(), kSmallMails, kStopMail >> 20, kStopMailAt + 1);
    for (const char* threads : {"1", "8"})
        std::printf("%s decode thread(s): the worker ended %lld ms after Stop\n", threads,
                    StopLatency(self, heavy, threads));
    std::printf("target: a few ms, whatever the number of threads\n");
    return 0;
}

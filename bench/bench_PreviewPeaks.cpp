// Peak memory of previewing one huge item, each in a process of its own: a
// contact whose first name is 100 MB, a mail whose plain body is 100 MB of
// ">", and mails whose HTML body is 100 MB and 500 MB. For each: the
// program's own peak, the page file's size, the render process's peak and
// how the page ended; and olm-inspect preview on the mails.
// Usage: bench_PreviewPeaks [DATA_DIR] [CASE...]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchChild.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "tests/support/ZipWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One mebibyte. It sets the case sizes and converts byte counts to MiB for printing.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// One measured item. The name selects the case on the command line and names its archive, bytes is
// the size of the huge field, and kind decides both the XML that Item builds and the entry name it
// is stored under.
struct Case {
    const char* name;
    std::size_t bytes;
    enum Kind { FirstName, PlainBody, HtmlBody } kind;
};

// The cases in the order they run. Each chosen case runs in a child process of its own, so one
// case's peak never includes another's.
const Case kCases[] = {
    {"first-name-100mb", 100 * kMiB, Case::FirstName},
    {"plain-body-100mb", 100 * kMiB, Case::PlainBody},
    {"html-body-100mb", 100 * kMiB, Case::HtmlBody},
    {"html-body-500mb", 500 * kMiB, Case::HtmlBody},
};

// Paragraphs of words, XML-escaped: about `bytes` of HTML once the parse
// has decoded the entities.
std::string EscapedHtml(std::size_t bytes)
{
    // Words are picked as (w * 7) % 12 rather than at random. Because 7 and 12 share no factor,
    // every twelve words pass through all twelve in the same fixed order.
    static const char* const words[] = {"the",     "quarterly", "figures", "meeting", "agenda", "notes",
                                        "project", "budget",    "review",  "team",    "draft",  "minutes"};
    std::string text = "&lt;html&gt;&lt;body&gt;";
    // The escaped text is only a few percent longer than its decoded size (about 12 extra
    // characters per paragraph of over 200), so a quarter more is enough room to build it without
    // reallocating.
    text.reserve(bytes + bytes / 4);
    // "<html><body>" decodes to 6 + 6 = 12 characters.
    std::size_t decoded = 12;
    std::size_t w = 0;
    while (decoded < bytes) {
        text += "&lt;p&gt;";
        std::size_t line = 0;
        // Words are added until the line reaches 200 characters. The longest word plus its space
        // is 10 characters, so a line ends up 200 to 209 long.
        while (line < 200) {
            const char* word = words[(w++ * 7) % 12];
            text += word;
            text += ' ';
            line += std::strlen(word) + 1;
        }
        text += "&lt;/p&gt;\n";
        // "<p>", "</p>" and the line break decode to 3 + 4 + 1 = 8 characters. The loop stops at
        // the first paragraph that reaches bytes, so the total can exceed it by one paragraph, and
        // the closing tags are not counted.
        decoded += line + 8;
    }
    return text + "&lt;/body&gt;&lt;/html&gt;";
}

// The first-name case is bytes of 'f' and the plain body is bytes of '>', which XML text may hold
// unescaped. Only the HTML body needs escaping, because its markup sits inside an element.
std::string Item(const Case& c)
{
    switch (c.kind) {
    case Case::FirstName:
        return "<contacts><contact><OPFContactCopyFirstName>" + std::string(c.bytes, 'f') +
               "</OPFContactCopyFirstName><OPFContactCopyLastName>Berg</OPFContactCopyLastName></contact></contacts>";
    case Case::PlainBody:
        return "<emails><email><OPFMessageCopySubject>Plain</OPFMessageCopySubject><OPFMessageCopyBody>" +
               std::string(c.bytes, '>') + "</OPFMessageCopyBody></email></emails>";
    case Case::HtmlBody:
        return "<emails><email><OPFMessageCopySubject>Html</OPFMessageCopySubject><OPFMessageCopyHTMLBody>" +
               EscapedHtml(c.bytes) + "</OPFMessageCopyHTMLBody></email></emails>";
    }
    // Reached only for a kind outside the three enumerators.
    return {};
}

// The archive is stored as peak-<case>.olm in dir. The lambda writes it to the path it is handed.
std::filesystem::path Archive(const std::filesystem::path& dir, const Case& c)
{
    return bench::MadeOnce(dir / (std::string("peak-") + c.name + ".olm"), [&](const std::filesystem::path& partial) {
        testsupport::ZipEntryOptions deflated;
        deflated.method = testsupport::ZipMethod::Deflated;
        deflated.level = 1;
        testsupport::ZipWriter zip(partial);
        zip.Add("Local/", "");
        zip.Add("Local/Huge/", "");
        // The item sits alone in Local/Huge: a contact as Contacts.xml, a mail as m1.xml.
        zip.Add(c.kind == Case::FirstName ? "Local/Huge/Contacts.xml" : "Local/Huge/m1.xml", Item(c), deflated);
        zip.Finish();
    });
}

// The resident peak of a process so far (VmHWM), in MiB; -1 when it is gone.
double ProcessPeakMiB(qint64 pid)
{
    // This is the Linux per-process status file. Its VmHWM value is in kB, so "VmHWM:   204800 kB"
    // becomes 204800 / 1024 = 200 MiB. A pid of zero or less returns -1 before the file is opened.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    // The process exists but its status has no VmHWM line.
    return -1;
}

// In this process: lists the archive's folder and previews its one row; for
// a mail, waits for its page (at most three minutes), watching the render
// process; writes what it saw to report.
int RunProgram(int argc, char** argv, bool mail, const std::filesystem::path& path, const char* report)
{
    bench::PrepareQtEnvironment();
    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CMainFrame* frame = program.Frame();
    // The archive holds a single item, so anything other than one listed row means the listing
    // went wrong.
    if (!bench::ListOnlyFolder(program.App(), frame, path)) return 1;
    if (frame->GetGrid()->GetRowCount() != 1) return 1;

    CCorvaneWebBrowser* browser = frame->GetFileViewer()->Browser();
    QWebEnginePage* page = browser->page();
    QString end = QStringLiteral("no page");
    // Filled only when a load ends; other loading states are ignored.
    QMap<QUrl, bool> loads;  // url: loaded
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [&](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) loads[info.url()] = true;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) loads[info.url()] = false;
    });
    // Set when the render process ends; end then holds its status and exit code in place of the
    // page outcome.
    bool terminated = false;
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [&](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         terminated = true;
                         end = QStringLiteral("render process ended (status %1, code %2)").arg(status).arg(code);
                     });
    QElapsedTimer clock;
    clock.start();
    // Previews the only row. previewSeconds covers the time until the program has no work pending.
    frame->OnItemClicked(0);
    bench::RunUntil([] { return !theApp().IsWorkPending(); });
    const double previewSeconds = clock.elapsed() / 1000.0;
    // The program's peak at this point, kept to compare with its final peak once the page has had
    // time to load.
    const double programAfterWorker = bench::OwnPeakMiB();
    // The url is read after the preview work, and the wait below looks for a load of this url.
    const QUrl url = browser->url();
    double rendererPeak = -1;
    // Only mails have a page. The render process's peak is polled on each turn until the url's
    // load ends, the render process ends, or 180,000 ms (three minutes) pass. rendererPeak stays
    // -1 if its status was never readable.
    if (mail) {
        bench::RunUntil([&] {
            rendererPeak = std::max(rendererPeak, ProcessPeakMiB(page->renderProcessPid()));
            return loads.contains(url) || terminated || clock.elapsed() > 180'000;
        });
        // A missing load entry means the wait timed out. For a contact, end stays "no page".
        if (!terminated) end = !loads.contains(url) ? QStringLiteral("timeout") : loads[url] ? QStringLiteral("loaded") : QStringLiteral("load failed");
    }
    // The parent reads this file. If it cannot be opened, RunProgram returns 1 without writing it.
    std::FILE* out = std::fopen(report, "w");
    if (out == nullptr) return 1;
    // The page file is whatever local file the browser's url names.
    std::fprintf(out, "preview worker %.2f s, page after %.2f s; program peak %.0f MiB (%.0f when the worker ended); "
                 "page file %.1f MiB; render process peak %.0f MiB; %s\n",
                 previewSeconds, clock.elapsed() / 1000.0, bench::OwnPeakMiB(), programAfterWorker,
                 double(QFileInfo(url.toLocalFile()).size()) / kMiB, rendererPeak, qPrintable(end));
    std::fclose(out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode: argv[2] is "mail" or "contact", argv[3] the archive and argv[4] the report.
    // Passing 1 as argc hands the program only argv[0], not these flags.
    if (argc == 5 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(1, argv, std::strcmp(argv[2], "mail") == 0, argv[3], argv[4]);

    const auto dir = bench::DataDir(argc, argv);
    // Resolves this very executable so the same binary can be started again in child mode.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const Case& c : kCases) {
        // With nothing after DATA_DIR, every case runs; otherwise only the named ones do. For
        // example, "bench_PreviewPeaks data html-body-500mb" runs just the last case.
        bool chosen = argc <= 2;
        for (int i = 2; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], c.name) == 0;
        if (!chosen) continue;
        const auto archive = Archive(dir, c);
        std::printf("%s (archive %.1f MiB)\n", c.name, double(std::filesystem::file_size(archive)) / kMiB);
        std::fflush(stdout);
        const std::string report = (dir / "peak-report.txt").string();
        // Removed before each child starts, so a child that fails before writing cannot leave an
        // earlier case's report to be printed.
        std::filesystem::remove(report);
        // The kind word must match the "mail" test at the top of main.
        const bench::ChildOutcome run =
            bench::RunChild({self, "--program", c.kind == Case::FirstName ? "contact" : "mail", archive.string(), report});
        std::stringstream seen;
        seen << std::ifstream(report).rdbuf();
        std::printf("  program: %s", run.Ok() ? seen.str().c_str() : "failed\n");
        // olm-inspect runs only on the mails. Its output file is measured, then deleted.
        if (c.kind != Case::FirstName) {
            const std::string out = (dir / "peak-preview.html").string();
            const bench::ChildOutcome inspect = bench::RunChild({LUMERIS_OLM_INSPECT, "preview", archive.string(), "2", out});
            std::printf("  olm-inspect preview: peak %.0f MiB, %.2f s, page file %.1f MiB\n", inspect.peakMiB,
                        inspect.seconds, double(std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0) / kMiB);
            std::filesystem::remove(out);
        }
        std::fflush(stdout);
    }
    std::printf("target: each peak within about twice the item (plus the program's own ~150 MiB); the render "
                "process within a few hundred MiB, the page cut above its bound\n");
    return 0;
}

// Listing and previewing one mail whose subject is 50 MB of text, against an
// ordinary mail, in the program: the time from the click to the end of the
// work, and the longest stretch in which the window's event loop did not run.
// Usage: bench_LongTexts [DATA_DIR]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneGridCtrl.h"
#include "platform/File.h"
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSubjectBytes = 50u << 20;

std::string Mail(const std::string& subject)
{
    return "<emails elementCount=\"1\"><email><OPFMessageCopyHTMLBody>&lt;p&gt;hello&lt;/p&gt;"
           "</OPFMessageCopyHTMLBody><OPFMessageCopySubject>" +
           subject + "</OPFMessageCopySubject><OPFMessageCopyModDate>2018-03-01T09:00:00"
                     "</OPFMessageCopyModDate></email></emails>";
}

void WriteArchive(const std::filesystem::path& path)
{
    testsupport::ZipWriter zip(path);
    testsupport::ZipEntryOptions deflated;
    deflated.method = testsupport::ZipMethod::Deflated;
    deflated.level = 9;
    zip.Add("Local/", "");
    zip.Add("Local/Plain/", "");
    zip.Add("Local/Plain/m1.xml", Mail("Lunch plans"), deflated);
    zip.Add("Local/Huge/", "");
    zip.Add("Local/Huge/m1.xml", Mail(std::string(kSubjectBytes, 's')), deflated);
    zip.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path path = bench::MadeOnce(bench::DataDir(argc, argv) / "long-subject.olm", WriteArchive);

    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CTessalyApp& app = program.App();
    CMainFrame* frame = program.Frame();

    if (bench::LoadArchive(app, frame, path) == nullptr) return 1;

    std::printf("archive: %s, %.0f KiB; subject of the huge mail: %zu MiB\n", path.c_str(),
                double(std::filesystem::file_size(path)) / 1024, kSubjectBytes >> 20);
    for (const char16_t* name : {u"Plain", u"Huge"}) {
        const auto [list, preview] = bench::ListAndPreviewFirst(frame, name);
        std::printf("%-6s listing %6.2f s (window still at most %5lld ms), preview %6.2f s (at most %5lld ms)\n",
                    qPrintable(QString::fromUtf16(name)), list.seconds, list.longestGapMs, preview.seconds,
                    preview.longestGapMs);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident set: %ld MiB (target: a few hundred; the window never still for more than "
                "a moment)\n",
                usage.ru_maxrss / 1024);
    return 0;
}

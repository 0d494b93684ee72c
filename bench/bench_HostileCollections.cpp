// Collection files read in part, each in an archive of its own: the peak
// memory of olm-inspect items and of listing the folder in the program, with
// the rows each gives and what each says was not read. A contact nested
// 268,435,457 levels deep (768 MiB of text in a small archive), cut by the
// end of the text and closed again; one end tag too many, or one missing, in
// contact 10,001 of 20,000 with a contact past a bound after it; 20,000
// contacts followed by an element past a bound after the root's end; and
// two roots of 10,000 contacts each. Goals: olm-inspect items within 1.2
// times the text and 256 MiB, the listing within 1.2 times the text and
// 512 MiB. Each run is a process of its own, so that its peak is its own.
// Usage: bench_HostileCollections [DATA_DIR] [CASE...]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchArchive.h"
#include "bench/BenchChild.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneGridCtrl.h"
#include "controls/CCorvaneListCtrl.h"
#include "tests/support/OlmSampleXml.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Contact(int n, const std::string& firstNameEnd = "</OPFContactCopyFirstName>")
{
    return "<contact><OPFContactCopyFirstName>Name " + std::to_string(n) + firstNameEnd +
           "<OPFContactCopyModDate>2018-03-01T09:00:00</OPFContactCopyModDate></contact>";
}

// Contacts first to last, contact `damaged` with firstNameEnd in place of its end tag.
std::string Contacts(int first, int last, int damaged = 0, const std::string& firstNameEnd = {})
{
    std::string out;
    for (int i = first; i <= last; ++i) out += i == damaged ? Contact(i, firstNameEnd) : Contact(i);
    return out;
}

using testsupport::Repeated;

// An element past the bound on attributes (about 1 KB).
const std::string kCrowded = [] {
    std::string e = "<contact";
    for (int i = 0; i < 129; ++i) e += " a" + std::to_string(i) + "=\"\"";
    return e + "/>";
}();

struct Case {
    const char* name;
    const char* what;
    std::function<std::string()> item;
};

constexpr std::size_t kDeepLevels = 268'435'457;
constexpr std::size_t kClosedLevels = 140'000'000;

std::vector<Case> Cases()
{
    const std::string twoEnds = "</OPFContactCopyFirstName></OPFContactCopyFirstName>";
    return {
        {"deep-cut", "contact 2 opens <a> 268,435,457 times; the text ends there",
         [] { return "<contacts>" + Contact(1) + "<contact>" + Repeated("<a>", kDeepLevels); }},
        {"deep-closed", "contact 2 nests 140,000,000 levels and closes them, contact 3 after it",
         [] {
             return "<contacts>" + Contact(1) + "<contact>" + Repeated("<a>", kClosedLevels) +
                    Repeated("</a>", kClosedLevels) + "</contact>" + Contact(3) + "</contacts>";
         }},
        {"end-tag-too-many", "20,000 contacts, an end tag too many in 10,001, one past a bound at 15,000",
         [=] {
             return "<contacts>" + Contacts(1, 14'999, 10'001, twoEnds) + kCrowded + Contacts(15'001, 20'000) +
                    "</contacts>";
         }},
        {"end-tag-missing", "20,000 contacts, an end tag missing in 10,001, one past a bound at 15,000",
         [] {
             return "<contacts>" + Contacts(1, 14'999, 10'001, "") + kCrowded + Contacts(15'001, 20'000) +
                    "</contacts>";
         }},
        {"after-the-root", "20,000 contacts, an element past a bound after </contacts>",
         [] { return "<contacts>" + Contacts(1, 20'000) + "</contacts>" + kCrowded; }},
        {"two-roots", "two roots of 10,000 contacts each",
         [] { return "<contacts>" + Contacts(1, 10'000) + "</contacts><contacts>" + Contacts(1, 10'000) + "</contacts>"; }},
    };
}

std::filesystem::path Archive(const std::filesystem::path& dir, const Case& c, std::size_t& itemBytes)
{
    const std::string item = c.item();
    itemBytes = item.size();
    // Deflated as tightly as it goes: 768 MiB of one tag in some 780 KB.
    return bench::HostileArchive(dir / (std::string("collection-") + c.name + ".olm"), 9,
                                 [&](testsupport::ZipWriter& zip, const std::string& folder,
                                     const testsupport::ZipEntryOptions& deflated) {
                                     zip.Add(folder + "Contacts.xml", item, deflated);
                                 });
}

// The program, in this process: lists the archive's one folder and writes
// the rows and the log lines about the file to report.
int RunProgram(int argc, char** argv, const std::filesystem::path& path, const char* report)
{
    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CMainFrame* frame = program.Frame();
    if (!bench::ListOnlyFolder(program.App(), frame, path)) return 1;
    std::ofstream out(report);
    out << frame->GetGrid()->GetRowCount() << " rows";
    const CCorvaneListCtrl* log = frame->GetLogList();
    for (int i = 0; i < log->GetItemCount(); ++i) {
        const std::string line = log->GetItemText(i).toStdString();
        if (line.find("Contacts.xml") != std::string::npos) out << "; log: " << line;
    }
    return 0;
}

// The lines olm-inspect items prints and the last thing it says on standard error.
std::string InspectSays(const std::filesystem::path& archive, const std::filesystem::path& said)
{
    const std::string command = std::string(LUMERIS_OLM_INSPECT) + " items '" + archive.string() + "' 2 2>'" +
                                said.string() + "' | wc -l";
    std::string lines;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) lines += buffer;
        ::pclose(pipe);
    }
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    std::ifstream in(said);
    std::string stderrText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!stderrText.empty() && stderrText.back() == '\n') stderrText.pop_back();
    return lines + " records; " + stderrText;
}

void Print(const char* what, const bench::ChildOutcome& run, double goalMiB)
{
    std::printf("  %-18s peak %7.0f MiB (goal %6.0f MiB)  %7.2f s  exit %d\n", what, run.peakMiB, goalMiB,
                run.seconds, run.exitCode);
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--program") == 0) {
        bench::PrepareQtEnvironment();
        return RunProgram(1, argv, argv[2], argv[3]);
    }
    const auto dir = bench::DataDir(argc, argv);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto report = dir / "collection-report.txt";
    for (const Case& c : Cases()) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (!wanted) continue;
        std::size_t itemBytes = 0;
        const auto archive = Archive(dir, c, itemBytes);
        const double textMiB = double(itemBytes) / (1 << 20);
        std::printf("%s: %s; text %.1f MiB, archive %.0f KiB\n", c.name, c.what, textMiB,
                    double(std::filesystem::file_size(archive)) / 1024);
        std::fflush(stdout);
        Print("olm-inspect items", bench::RunChild({LUMERIS_OLM_INSPECT, "items", archive.string(), "2"}),
              1.2 * textMiB + 256);
        std::printf("    %s\n", InspectSays(archive, dir / "collection-said.txt").c_str());
        std::filesystem::remove(report);
        Print("listing", bench::RunChild({self, "--program", archive.string(), report.string()}), 1.2 * textMiB + 512);
        std::printf("    %s\n", ReadAll(report).c_str());
        std::fflush(stdout);
    }
    return 0;
}

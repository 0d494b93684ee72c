// Hostile item shapes, each in an archive of its own: peak memory and time
// of olm-inspect items and of listing the folder in the program. One element
// with 100,000 attributes; 5,000,000 empty elements in one mail, alone and
// eight such mails in one folder; as many nodes as an item may have; a
// 256 MiB text as element text, as CDATA and as an attribute value; a 100 MB
// date. And, to show that ordinary large mails still decode side by side,
// folders of 1,000 mails of 300 KB and of 400 mails of 1 MB, listed with
// every decode thread and with one. Each run is a process of its own, so
// that its peak is its own.
// Usage: bench_HostileItems [DATA_DIR] [CASE...]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchChild.h"
#include "bench/BenchUtil.h"
#include "reader/XmlPrescan.h"
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLargeText = std::size_t{256} << 20;
constexpr std::size_t kLargeDate = std::size_t{100} << 20;

std::string Mail(const std::string& inside, const std::string& emailAttributes = {})
{
    return "<emails><email" + emailAttributes + "><OPFMessageCopySubject>Subject</OPFMessageCopySubject>" + inside +
           "<OPFMessageCopyModDate>2018-03-01T09:00:00</OPFMessageCopyModDate></email></emails>";
}

std::string ManyAttributes(std::size_t count)
{
    std::string attributes;
    for (std::size_t i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    return attributes;
}

// A category list of `count` empty elements.
std::string TinyElements(std::size_t count)
{
    std::string list = "<OPFMessageCopyCategoryList>";
    list.reserve(list.size() + 4 * count + 32);
    for (std::size_t i = 0; i < count; ++i) list += "<a/>";
    return list + "</OPFMessageCopyCategoryList>";
}

// An ordinary mail whose body is some `bytes` of prose.
std::string ProseMail(std::size_t bytes)
{
    const std::string sentence = "The quarterly figures are attached; please review them before Monday's call. ";
    std::string body;
    while (body.size() < bytes) body += sentence;
    return Mail("<OPFMessageCopyBody>" + body + "</OPFMessageCopyBody>");
}

struct Case {
    const char* name;
    const char* what;
    int mails;  // in the one folder
    std::function<std::string()> item;
    bool oneThreadToo = false;  // list it also with one decode thread
};

std::vector<Case> Cases()
{
    // The mail's own nodes around the list: emails, email, subject with its
    // text, the list, the date with its text.
    const std::size_t fullList = reader::kMaxXmlNodes - 7;
    return {
        {"attrs-100k", "100,000 empty attributes on <email>", 1, [] { return Mail("", ManyAttributes(100'000)); }},
        {"tiny-5m", "5,000,000 <a/> in the category list", 1, [] { return Mail(TinyElements(5'000'000)); }},
        {"tiny-5m-x8", "eight mails of 5,000,000 <a/>", 8, [] { return Mail(TinyElements(5'000'000)); }},
        {"tiny-bound", "as many <a/> as an item may have nodes", 1, [fullList] { return Mail(TinyElements(fullList)); }},
        {"text-element", "a 256 MiB body as element text", 1,
         [] { return Mail("<OPFMessageCopyBody>" + std::string(kLargeText, 'b') + "</OPFMessageCopyBody>"); }},
        {"text-cdata", "a 256 MiB body as CDATA", 1,
         [] {
             return Mail("<OPFMessageCopyBody><![CDATA[" + std::string(kLargeText, 'b') + "]]></OPFMessageCopyBody>");
         }},
        {"text-attribute", "a 256 MiB category name (attribute value)", 1,
         [] {
             return Mail("<OPFMessageCopyCategoryList><category OPFCategoryCopyName=\"" + std::string(kLargeText, 'c') +
                         "\"/></OPFMessageCopyCategoryList>");
         }},
        {"date-100m", "a 100 MB date (a valid date, then digits)", 1,
         [] {
             std::string date = "2018-03-01T09:00:00";
             date.resize(kLargeDate, '7');
             return Mail("<OPFMessageCopyReceivedTime>" + date + "</OPFMessageCopyReceivedTime>");
         }},
        {"mails-300k", "ordinary mails of 300 KB", 1000, [] { return ProseMail(300'000); }, true},
        {"mails-1m", "ordinary mails of 1 MB", 400, [] { return ProseMail(1'000'000); }, true},
    };
}

std::filesystem::path Archive(const std::filesystem::path& dir, const Case& c, std::size_t& itemBytes)
{
    const std::string item = c.item();
    itemBytes = item.size();
    return bench::MadeOnce(dir / (std::string("hostile-") + c.name + ".olm"), [&](const std::filesystem::path& partial) {
        testsupport::ZipEntryOptions deflated;
        deflated.method = testsupport::ZipMethod::Deflated;
        deflated.level = 1;
        testsupport::ZipWriter zip(partial);
        zip.Add("Local/", "");
        zip.Add("Local/Hostile/", "");
        for (int i = 0; i < c.mails; ++i) zip.Add("Local/Hostile/m" + std::to_string(100 + i) + ".xml", item, deflated);
        zip.Finish();
    });
}

// The program, in this process: lists the archive's one folder.
int RunProgram(int argc, char** argv, const std::filesystem::path& path)
{
    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CMainFrame* frame = program.Frame();
    if (!bench::ListOnlyFolder(program.App(), frame, path)) return 1;
    return 0;
}

void Print(const char* what, const bench::ChildOutcome& run)
{
    std::printf("  %-18s peak %7.0f MiB  %7.2f s  exit %d\n", what, run.peakMiB, run.seconds, run.exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--program") == 0) {
        bench::PrepareQtEnvironment();
        return RunProgram(1, argv, argv[2]);
    }
    const auto dir = bench::DataDir(argc, argv);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const Case& c : Cases()) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (!wanted) continue;
        std::size_t itemBytes = 0;
        const auto archive = Archive(dir, c, itemBytes);
        std::printf("%s: %s; %d item(s) of %.1f MiB, archive %.0f KiB\n", c.name, c.what, c.mails,
                    double(itemBytes) / (1 << 20), double(std::filesystem::file_size(archive)) / 1024);
        std::fflush(stdout);
        Print("olm-inspect items", bench::RunChild({LUMERIS_OLM_INSPECT, "items", archive.string(), "2"}));
        Print("listing", bench::RunChild({self, "--program", archive.string()}));
        if (c.oneThreadToo) Print("listing, 1 thread", bench::RunChild({self, "--program", archive.string()}, "1"));
        std::fflush(stdout);
    }
    return 0;
}

// Peak memory of reading one 100 MiB item (olm-inspect items) against only
// extracting it (olm-inspect cat), each in a child process of its own.
#include "BenchChild.h"
#include "BenchUtil.h"

#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kItemBytes = std::size_t{100} << 20;

// One mail whose text is mostly white space between its elements: the parsed
// document and the record stay small, so the item's peak is its buffer.
std::filesystem::path LargeItemArchive(const std::filesystem::path& dir)
{
    return bench::MadeOnce(dir / "large-item.olm", [](const std::filesystem::path& partial) {
        const std::string head =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<emails>\n<email>\n"
            "<OPFMessageCopySubject>A large item</OPFMessageCopySubject>\n";
        const std::string tail = "<OPFMessageCopyBody>body</OPFMessageCopyBody>\n</email>\n</emails>\n";
        std::string item = head;
        item.append(kItemBytes - head.size() - tail.size(), ' ');
        item += tail;

        testsupport::ZipEntryOptions deflated;
        deflated.method = testsupport::ZipMethod::Deflated;
        deflated.level = 1;
        testsupport::ZipWriter zip(partial);
        zip.Add("Local/com.microsoft.__Messages/Inbox/", "");
        zip.Add("Local/com.microsoft.__Messages/Inbox/message_00000.xml", item, deflated);
        zip.Finish();
    });
}

// olm-inspect's peak resident size in MiB for command on the archive's
// item, or -1 when it failed.
double PeakMiB(const char* command, const std::filesystem::path& archive)
{
    const bench::ChildOutcome run = bench::RunChild({LUMERIS_OLM_INSPECT, command, archive.string(), "1"});
    return run.Ok() ? run.peakMiB : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const auto archive = LargeItemArchive(bench::DataDir(argc, argv));
    const double cat = PeakMiB("cat", archive);
    const double items = PeakMiB("items", archive);
    if (cat < 0 || items < 0) {
        std::fprintf(stderr, "olm-inspect failed on %s\n", archive.c_str());
        return 1;
    }
    std::printf("item of %zu MiB\n", kItemBytes >> 20);
    std::printf("olm-inspect cat:   peak %.1f MiB\n", cat);
    std::printf("olm-inspect items: peak %.1f MiB\n", items);
    std::printf("ratio items / cat: %.2f (target <= 1.1: the parse works in the extracted buffer)\n", items / cat);
    return 0;
}

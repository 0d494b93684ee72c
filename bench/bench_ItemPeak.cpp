// Peak memory of reading one 100 MiB item (olm-inspect items) against only
// extracting it (olm-inspect cat), each in a child process of its own.
#include "BenchUtil.h"

#include "tests/support/ZipWriter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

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

// The child's peak resident size in MiB, or -1 when it failed.
double PeakMiB(const char* command, const std::filesystem::path& archive)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        ::execl(LUMERIS_OLM_INSPECT, "olm-inspect", command, archive.c_str(), "1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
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

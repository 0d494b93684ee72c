// Previewing a note of 150 MB of text and a mail with a million attachment
// names, against an ordinary note and mail, in the program: the time from the
// click until the preview has settled, and the longest stretch in which the
// window's event loop did not run.
// Usage: bench_PreviewHugeItems [DATA_DIR]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneStaticViewer.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

constexpr std::size_t kNoteBytes = 150u << 20;
constexpr int kAttachments = 1'000'000;

// Lines of 56 characters of words and a line break, as a long pasted text has.
std::string NoteText(std::size_t bytes)
{
    static const char* const words[] = {"the",     "quarterly", "figures", "meeting", "agenda", "notes",
                                        "project", "budget",    "review",  "team",    "draft",  "minutes"};
    testsupport::SampleRandom random(57);
    std::string text;
    text.reserve(bytes + 64);
    std::string line;
    while (text.size() < bytes) {
        line.clear();
        while (line.size() < 56) {
            line += words[random.Between(0, 11)];
            line += ' ';
        }
        line.resize(56);
        text += line;
        text += '\n';
    }
    return text;
}

std::string Notes(const std::string& text)
{
    return "<notes><note><OPFNoteCopyNonHTMLText>" + text +
           "</OPFNoteCopyNonHTMLText><OPFNoteCopyTitle>Pasted</OPFNoteCopyTitle></note></notes>";
}

std::string Mail(int attachments)
{
    std::string mail = "<emails elementCount=\"1\"><email><OPFMessageCopyAttachmentList>";
    for (int i = 0; i < attachments; ++i)
        mail += "<messageAttachment OPFAttachmentName=\"scan-" + std::to_string(i) + ".pdf\"/>";
    return mail + "</OPFMessageCopyAttachmentList><OPFMessageCopyHTMLBody>&lt;p&gt;hello&lt;/p&gt;"
                  "</OPFMessageCopyHTMLBody><OPFMessageCopySubject>Scans</OPFMessageCopySubject></email></emails>";
}

void WriteArchive(const std::filesystem::path& path)
{
    testsupport::ZipWriter zip(path);
    testsupport::ZipEntryOptions deflated;
    deflated.method = testsupport::ZipMethod::Deflated;
    zip.Add("Local/", "");
    zip.Add("Local/SmallNote/", "");
    zip.Add("Local/SmallNote/Notes.xml", Notes(NoteText(2000)), deflated);
    zip.Add("Local/HugeNote/", "");
    zip.Add("Local/HugeNote/Notes.xml", Notes(NoteText(kNoteBytes)), deflated);
    zip.Add("Local/SmallMail/", "");
    zip.Add("Local/SmallMail/m1.xml", Mail(3), deflated);
    zip.Add("Local/ManyAttachments/", "");
    zip.Add("Local/ManyAttachments/m1.xml", Mail(kAttachments), deflated);
    zip.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path path =
        bench::MadeOnce(bench::DataDir(argc, argv) / "huge-preview-items.olm", WriteArchive);

    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CTessalyApp& app = program.App();
    CMainFrame* frame = program.Frame();
    if (bench::LoadArchive(app, frame, path) == nullptr) return 1;

    std::printf("archive: %s, %.1f MiB; note of %zu MiB, mail of %d attachment names\n", path.c_str(),
                double(std::filesystem::file_size(path)) / (1 << 20), kNoteBytes >> 20, kAttachments);
    for (const char16_t* name : {u"SmallNote", u"HugeNote", u"SmallMail", u"ManyAttachments"}) {
        const auto [list, preview] = bench::ListAndPreviewFirst(frame, name);
        CCorvaneStaticViewer* viewer = frame->GetFileViewer();
        std::printf("%-16s listing %6.2f s (window still at most %5lld ms), preview %6.2f s (at most %5lld ms); "
                    "%lld attachment names, text box %lld characters\n",
                    qPrintable(QString::fromUtf16(name)), list.seconds, list.longestGapMs, preview.seconds,
                    preview.longestGapMs, static_cast<long long>(viewer->AttachmentNames().size()),
                    static_cast<long long>(viewer->GetNotesText().size()));
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident set: %ld MiB (target: the preview settles within seconds; the window never "
                "still for more than a moment)\n",
                usage.ru_maxrss / 1024);
    return 0;
}

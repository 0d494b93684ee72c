// Previewing a note of 150 MB of text, a mail with 400,000 attachment
// names, groups of 300,000 members (and of 900,000 members without
// attributes), each near what the bound on an item lets one hold, and mails with 200,000 attachment names of 30 CJK characters
// and 2,000 of 4,000, against an ordinary note and mail, in the program: the
// time from the click until the preview has settled, the longest stretch in
// which the window's event loop did not run, and the memory that stays while
// the item is shown.
// Usage: bench_PreviewHugeItems [DATA_DIR]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchUtil.h"
#include "controls/CCorvaneStaticViewer.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace {

constexpr std::size_t kNoteBytes = 150u << 20;
constexpr int kAttachments = 400'000;
constexpr int kMembers = 300'000;
constexpr int kBareMembers = 900'000;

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

// Members with a name, an address and a type each, or with none of them.
std::string Group(int members, bool attributes)
{
    std::string group = "<groups><group><OPFGroupCopyDisplayName>Everyone</OPFGroupCopyDisplayName>"
                        "<OPFGroupCopyMemberList>";
    for (int i = 0; i < members; ++i) {
        if (!attributes) {
            group += "<groupMember/>";
            continue;
        }
        const std::string n = std::to_string(i);
        group += "<groupMember OPFContactEmailAddressAddress=\"member" + n +
                 "@example.com\" OPFContactEmailAddressName=\"Member " + n + "\" OPFContactEmailAddressType=\"0\"/>";
    }
    return group + "</OPFGroupCopyMemberList></group></groups>";
}

// Names of `length` CJK ideographs and an extension, UTF-8.
std::string CjkMail(int names, int length)
{
    testsupport::SampleRandom random(31);
    std::string mail = "<emails elementCount=\"1\"><email><OPFMessageCopyAttachmentList>";
    for (int i = 0; i < names; ++i) {
        mail += "<messageAttachment OPFAttachmentName=\"";
        for (int k = 0; k < length; ++k) {
            const int cp = random.Between(0x4E00, 0x9FA5);
            mail += static_cast<char>(0xE0 | (cp >> 12));
            mail += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            mail += static_cast<char>(0x80 | (cp & 0x3F));
        }
        mail += ".pdf\"/>";
    }
    return mail + "</OPFMessageCopyAttachmentList><OPFMessageCopySubject>CJK</OPFMessageCopySubject></email></emails>";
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
    zip.Add("Local/BigGroup/", "");
    zip.Add("Local/BigGroup/Groups.xml", Group(kMembers, true), deflated);
    zip.Add("Local/BareGroup/", "");
    zip.Add("Local/BareGroup/Groups.xml", Group(kBareMembers, false), deflated);
    zip.Add("Local/CjkNames/", "");
    zip.Add("Local/CjkNames/m1.xml", CjkMail(200'000, 30), deflated);
    zip.Add("Local/LongCjkNames/", "");
    zip.Add("Local/LongCjkNames/m1.xml", CjkMail(2'000, 4'000), deflated);
    zip.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQtEnvironment();
    const std::filesystem::path path =
        bench::MadeOnce(bench::DataDir(argc, argv) / "preview-huge-items-within-bound.olm", WriteArchive);

    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CTessalyApp& app = program.App();
    CMainFrame* frame = program.Frame();
    if (bench::LoadArchive(app, frame, path) == nullptr) return 1;

    std::printf("archive: %s, %.1f MiB; note of %zu MiB, mail of %d attachment names, group of %d members "
                "(and of %d without attributes), 200,000 names of 30 CJK characters, 2,000 of 4,000\n",
                path.c_str(), double(std::filesystem::file_size(path)) / (1 << 20), kNoteBytes >> 20, kAttachments,
                kMembers, kBareMembers);
    const std::vector<OlmArchiveEntry>& entries = frame->m_itemReader.m_scanner.m_entries;
    for (const char16_t* name : {u"SmallNote", u"HugeNote", u"SmallMail", u"ManyAttachments", u"BigGroup",
                                 u"BareGroup", u"CjkNames", u"LongCjkNames"}) {
        const auto item = std::find_if(entries.begin(), entries.end(), [&](const OlmArchiveEntry& e) {
            return e.name.find(std::u16string(u"/") + name + u"/") != std::u16string::npos && e.name.ends_with(u".xml");
        });
        // The last item's rows go first, and freed memory goes back to the
        // system before each reading: what stays is what the item holds.
        frame->GetFileViewer()->ResetContents();
        ::malloc_trim(0);
        const double before = bench::ResidentMiB();
        const auto [list, preview] = bench::ListAndPreviewFirst(frame, name);
        CCorvaneStaticViewer* viewer = frame->GetFileViewer();
        std::printf("%-16s listing %6.2f s (window still at most %5lld ms), preview %6.2f s (at most %5lld ms); "
                    "%lld attachment names, %lld Name/Value rows, text box %lld characters; item %.0f MiB, "
                    "%+.0f MiB resident while shown\n",
                    qPrintable(QString::fromUtf16(name)), list.seconds, list.longestGapMs, preview.seconds,
                    preview.longestGapMs, static_cast<long long>(viewer->AttachmentNames().size()),
                    static_cast<long long>(viewer->GetProperties().size()),
                    static_cast<long long>(viewer->GetNotesText().size()),
                    item == entries.end() ? 0.0 : double(item->uncompressedSize) / (1 << 20),
                    (::malloc_trim(0), bench::ResidentMiB()) - before);
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident set: %ld MiB (target: the preview settles within seconds; the window never "
                "still for more than a moment)\n",
                usage.ru_maxrss / 1024);
    return 0;
}

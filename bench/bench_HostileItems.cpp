// Hostile item shapes, each in an archive of its own: peak memory and time
// of olm-inspect items, of listing the folder in the program and of listing
// and previewing its first row. One element with 100,000 attributes;
// 5,000,000 empty elements in one mail, alone and eight such mails in one
// folder; as many as fit the bound on the parser's objects; empty elements
// of 13 and 14 letters filling 100 MB and 300 MB, in a mail and in one
// contact; contact groups of 500,000 and 1,000,000 members with three
// attributes each and a mail of 1,000,000 attachment names, alone and
// sixteen such mails in one folder; lists of
// 2,000,000 children that carry nothing, as a mail's attachments and as a
// group's members; what real exports hold: a group of 200,000 members as
// the export writes them, a mail of 200,000 attachments with 40-byte names
// (alone and sixteen in one folder: a folder should peak within 1.3 times
// its largest mail, since a decode thread gives back what it freed) and a
// file of 1,500,000 contacts; a 256 MiB text
// as element text, as CDATA and as an attribute value; a 100 MB date. And,
// to show that ordinary large mails still decode side by side, folders of
// 1,000 mails of 300 KB and of 400 mails of 1 MB, listed with every decode
// thread and with one. Each run is a process of its own, so that its peak
// is its own; a preview that shows the item's failure exits with 4.
// Usage: bench_HostileItems [DATA_DIR] [CASE...]  (offscreen unless QT_QPA_PLATFORM is set)
#include "app/CMainFrame.h"
#include "app/CTessalyApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchArchive.h"
#include "bench/BenchChild.h"
#include "bench/BenchUtil.h"
#include "reader/XmlPrescan.h"
#include "tests/support/OlmSampleXml.h"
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

// `piece` repeated `count` times.
std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// A category list of `count` copies of `element`.
std::string TinyElements(std::size_t count, const std::string& element = "<a/>")
{
    return "<OPFMessageCopyCategoryList>" + Repeated(element, count) + "</OPFMessageCopyCategoryList>";
}

// As many "<a/>" in the category list as the bound on an item lets a mail hold.
std::size_t MostTinyElements()
{
    const auto objectBytes = [](std::size_t count) {
        std::string text = Mail(TinyElements(count));
        text.append(4, '\0');
        return reader::MeasureXml(text.c_str(), true).heaviest;
    };
    return static_cast<std::size_t>((reader::kMaxXmlUnitBytes - objectBytes(0)) / (objectBytes(1) - objectBytes(0)));
}

// One contact holding `inside` beside its name.
std::string Contact(const std::string& inside)
{
    return "<contacts><contact><OPFContactCopyFirstName>Ann</OPFContactCopyFirstName>" + inside +
           "</contact></contacts>";
}

// `element` repeated to fill some `bytes`.
std::string Filling(const std::string& element, std::size_t bytes)
{
    return Repeated(element, bytes / element.size());
}

// A group of `members` with a name, an address and a type each.
std::string Group(int members)
{
    std::string group = "<groups><group><OPFGroupCopyDisplayName>Everyone</OPFGroupCopyDisplayName>"
                        "<OPFGroupCopyMemberList>";
    for (int i = 0; i < members; ++i) {
        const std::string n = std::to_string(i);
        group += "<groupMember OPFContactEmailAddressAddress=\"member" + n +
                 "@example.com\" OPFContactEmailAddressName=\"Member " + n + "\" OPFContactEmailAddressType=\"0\"/>";
    }
    return group + "</OPFGroupCopyMemberList></group></groups>";
}

std::string AttachmentNames(int names)
{
    std::string list = "<OPFMessageCopyAttachmentList>";
    for (int i = 0; i < names; ++i)
        list += "<messageAttachment OPFAttachmentName=\"scan-" + std::to_string(i) + ".pdf\"/>";
    return Mail(list + "</OPFMessageCopyAttachmentList>");
}

// Attachments as the export writes them, with names of 40 bytes.
std::string ExportedAttachments(int count)
{
    std::string list = "<OPFMessageCopyAttachmentList>";
    for (int i = 0; i < count; ++i) {
        char name[41];
        std::snprintf(name, sizeof name, "Quarterly report, appendix %09d.pdf", i);
        list += "<messageAttachment OPFAttachmentContentType=\"application/pdf\" OPFAttachmentName=\"" +
                std::string(name) + "\" OPFAttachmentURL=\"com.microsoft.__Attachments/" + std::to_string(i) + "\"/>";
    }
    return Mail(list + "</OPFMessageCopyAttachmentList>");
}

// A group of `count` members that carry nothing.
std::string EmptyMembers(std::size_t count)
{
    return "<groups><group><OPFGroupCopyDisplayName>Everyone</OPFGroupCopyDisplayName><OPFGroupCopyMemberList>" +
           Repeated("<a/>", count) + "</OPFGroupCopyMemberList></group></groups>";
}

// A contacts file of `count` contacts with their names and date: without
// an address, 1,500,000 fit an entry's 1 GiB.
std::string ManyContacts(int count)
{
    testsupport::SampleRandom random(7);
    return testsupport::PlainContactsXml(random, count, false);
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
    bool oneThreadToo = false;    // list it also with one decode thread
    const char* file = nullptr;   // a collection file's name, else the mails are m100.xml and on
    bool preview = false;         // list and preview it too
};

constexpr std::size_t kMB = 1'000'000;

std::vector<Case> Cases()
{
    const std::string name13 = "<aaaaaaaaaaaaa/>";
    const std::string name14 = "<abcdefghijklmn/>";
    return {
        {"attrs-100k", "100,000 empty attributes on <email>", 1, [] { return Mail("", ManyAttributes(100'000)); }},
        {"tiny-5m", "5,000,000 <a/> in the category list", 1, [] { return Mail(TinyElements(5'000'000)); }},
        {"tiny-5m-x8", "eight mails of 5,000,000 <a/>", 8, [] { return Mail(TinyElements(5'000'000)); }},
        {"tiny-bound", "as many <a/> as fit the bound on an item", 1,
         [] { return Mail(TinyElements(MostTinyElements())); }},
        {"names13-100m", "<aaaaaaaaaaaaa/> filling a 100 MB mail", 1,
         [=] { return Mail(TinyElements(100 * kMB / name13.size(), name13)); }, false, nullptr, true},
        {"names13-300m", "<aaaaaaaaaaaaa/> filling a 300 MB mail", 1,
         [=] { return Mail(TinyElements(300 * kMB / name13.size(), name13)); }, false, nullptr, true},
        {"names14-100m", "<abcdefghijklmn/> filling a 100 MB mail", 1,
         [=] { return Mail(TinyElements(100 * kMB / name14.size(), name14)); }, false, nullptr, true},
        {"names14-300m", "<abcdefghijklmn/> filling a 300 MB mail", 1,
         [=] { return Mail(TinyElements(300 * kMB / name14.size(), name14)); }, false, nullptr, true},
        {"contact-names13-100m", "<aaaaaaaaaaaaa/> filling 100 MB of one contact", 1,
         [=] { return Contact(Filling(name13, 100 * kMB)); }, false, "Contacts.xml", true},
        {"contact-names13-300m", "<aaaaaaaaaaaaa/> filling 300 MB of one contact", 1,
         [=] { return Contact(Filling(name13, 300 * kMB)); }, false, "Contacts.xml", true},
        {"contact-names14-100m", "<abcdefghijklmn/> filling 100 MB of one contact", 1,
         [=] { return Contact(Filling(name14, 100 * kMB)); }, false, "Contacts.xml", true},
        {"contact-names14-300m", "<abcdefghijklmn/> filling 300 MB of one contact", 1,
         [=] { return Contact(Filling(name14, 300 * kMB)); }, false, "Contacts.xml", true},
        {"group-1m", "a group of 1,000,000 members with three attributes each", 1, [] { return Group(1'000'000); },
         false, "Groups.xml", true},
        {"group-500k", "a group of 500,000 members with three attributes each", 1, [] { return Group(500'000); },
         false, "Groups.xml", true},
        {"attachments-1m", "a mail of 1,000,000 attachment names", 1, [] { return AttachmentNames(1'000'000); },
         false, nullptr, true},
        {"attachments-1m-x16", "sixteen mails of 1,000,000 attachment names in one folder", 16,
         [] { return AttachmentNames(1'000'000); }},
        {"attachments-empty-2m", "a mail of 2,000,000 empty <a/> attachments", 1,
         [] {
             return Mail("<OPFMessageCopyAttachmentList>" + Repeated("<a/>", 2'000'000) +
                         "</OPFMessageCopyAttachmentList>");
         },
         false, nullptr, true},
        {"members-empty-2m", "a group of 2,000,000 empty <a/> members", 1, [] { return EmptyMembers(2'000'000); },
         false, "Groups.xml", true},
        {"attachments-empty-800k", "a mail of 800,000 empty <a/> attachments, within the bound", 1,
         [] {
             return Mail("<OPFMessageCopyAttachmentList>" + Repeated("<a/>", 800'000) +
                         "</OPFMessageCopyAttachmentList>");
         },
         false, nullptr, true},
        {"members-empty-800k", "a group of 800,000 empty <a/> members, within the bound", 1,
         [] { return EmptyMembers(800'000); }, false, "Groups.xml", true},
        {"group-200k", "a group of 200,000 members as the export writes them", 1, [] { return Group(200'000); },
         false, "Groups.xml", true},
        {"attachments-200k", "a mail of 200,000 attachments with 40-byte names", 1,
         [] { return ExportedAttachments(200'000); }, false, nullptr, true},
        {"attachments-200k-x16", "sixteen mails of 200,000 attachments with 40-byte names in one folder", 16,
         [] { return ExportedAttachments(200'000); }},
        {"contacts-1500k", "a file of 1,500,000 contacts with their names and date", 1, [] { return ManyContacts(1'500'000); }, false,
         "Contacts.xml", true},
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
    return bench::HostileArchive(dir / (std::string("hostile-") + c.name + ".olm"), 1,
                                 [&](testsupport::ZipWriter& zip, const std::string& folder,
                                     const testsupport::ZipEntryOptions& deflated) {
                                     if (c.file != nullptr) zip.Add(folder + c.file, item, deflated);
                                     for (int i = 0; c.file == nullptr && i < c.mails; ++i)
                                         zip.Add(folder + "m" + std::to_string(100 + i) + ".xml", item, deflated);
                                 });
}

// The program, in this process: lists the archive's one folder, and with
// preview previews its first row.
int RunProgram(int argc, char** argv, const std::filesystem::path& path, bool preview)
{
    bench::QuietProgram program(argc, argv, path.parent_path());
    if (!program.Started()) return 1;
    CMainFrame* frame = program.Frame();
    if (!preview) return bench::ListOnlyFolder(program.App(), frame, path) ? 0 : 1;
    if (bench::LoadArchive(program.App(), frame, path) == nullptr) return 1;
    bool failed = false;
    program.App().m_shell.messageBox = [&failed](QWidget*, const QString& text, QMessageBox::Icon,
                                                 QMessageBox::StandardButtons) {
        failed = failed || text == QStringLiteral("Exception Thrown");
        return QMessageBox::Ok;
    };
    bench::ListAndPreviewFirst(frame, u"Hostile");
    return failed ? 4 : 0;
}

void Print(const char* what, const bench::ChildOutcome& run)
{
    std::printf("  %-18s peak %7.0f MiB  %7.2f s  exit %d\n", what, run.peakMiB, run.seconds, run.exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--program") == 0 || std::strcmp(argv[1], "--preview") == 0)) {
        bench::PrepareQtEnvironment();
        return RunProgram(1, argv, argv[2], std::strcmp(argv[1], "--preview") == 0);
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
        if (c.preview) Print("listing, preview", bench::RunChild({self, "--preview", archive.string()}));
        std::fflush(stdout);
    }
    return 0;
}

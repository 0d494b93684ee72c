// A realistic OLM archive, laid out as exports lay it out.
#include "tests/support/OlmSampleArchive.h"

#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <vector>

namespace testsupport {
namespace {

// One mail folder of the archive, with the folder entries to write just before its own.
struct MailFolder {
    std::string path;  // ends in "/"
    std::vector<std::string> parents;  // folder entries written before it, when not yet written
};

// Eight folders over three trees; only the first folder of each tree lists parents, so each parent
// chain is written once, directly ahead of that folder.
const std::vector<MailFolder>& MailFolders()
{
    static const std::vector<MailFolder> folders = {
        {"Accounts/anna.berg@example.com/com.microsoft.__Messages/Inbox/",
         {"Accounts/", "Accounts/anna.berg@example.com/", "Accounts/anna.berg@example.com/com.microsoft.__Messages/"}},
        {"Accounts/anna.berg@example.com/com.microsoft.__Messages/Sent Items/", {}},
        {"Accounts/anna.berg@example.com/com.microsoft.__Messages/Inbox/Projekte: \xC3\x9C" "bersicht/", {}},
        {"Accounts/j.mueller@example.de/com.microsoft.__Messages/Inbox/",
         {"Accounts/", "Accounts/j.mueller@example.de/", "Accounts/j.mueller@example.de/com.microsoft.__Messages/"}},
        {"Local/com.microsoft.__Messages/Inbox/", {"Local/", "Local/com.microsoft.__Messages/"}},
        {"Local/com.microsoft.__Messages/Archive 2018/", {}},
        {"Local/com.microsoft.__Messages/Archive 2018/R\xC3\xA9unions: Q3 & Q4/", {}},
        {"Local/com.microsoft.__Messages/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80/", {}},
    };
    return folders;
}

const std::vector<std::pair<std::string, std::string>>& AttachmentKinds()
{
    static const std::vector<std::pair<std::string, std::string>> kinds = {
        {"Quarterly report.pdf", "application/pdf"},
        {"photo 2018-06-21.jpg", "image/jpeg"},
        {"Budget \xC3\x9C" "bersicht.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"notes.txt", "text/plain"},
    };
    return kinds;
}

// Zero-padded to five digits, e.g. 7 gives "00007"; larger numbers get more digits.
std::string FiveDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", n);
    return buf;
}

// Writes every entry in archive order. All content is drawn from one SampleRandom seeded with
// o.seed, so the same options give the same bytes, and reordering any draw changes everything
// after it.
void Write(ZipWriter& zip, const SampleArchiveOptions& o)
{
    ZipEntryOptions entry;
    // Every entry of this archive is written with zip64 set.
    entry.zip64 = true;
    SampleRandom random(o.seed);

    zip.Add("Categories.xml", CategoriesXml(SampleCategoryNames()), entry);

    const auto& folders = MailFolders();
    const int folderCount = static_cast<int>(folders.size());
    std::vector<char> blob;
    for (int f = 0; f < folderCount; ++f) {
        const MailFolder& folder = folders[static_cast<std::size_t>(f)];
        // True only for the first Local folder, the only Local entry with parents, so the address
        // book, calendar, notes and tasks are written once. "Local/" is written here and again
        // among the parents.
        if (folder.path.rfind("Local/", 0) == 0 && !folder.parents.empty()) {
            // The address book, calendar, notes and tasks come before Local's mail.
            zip.Add("Local/", "", entry);
            zip.Add("Local/Address Book/", "", entry);
            zip.Add("Local/Address Book/Contacts.xml", ContactsXml(MakeSampleContacts(random, 9)), entry);
            zip.Add("Local/Address Book/Groups.xml", GroupsXml(MakeSampleGroups(random, 3)), entry);
            zip.Add("Local/Calendar/", "", entry);
            zip.Add("Local/Calendar/Calendar.xml", CalendarXml(MakeSampleEvents(random, 6)), entry);
            zip.Add("Local/Notes/", "", entry);
            zip.Add("Local/Notes/Notes.xml", NotesXml(MakeSampleNotes(random, 4)), entry);
            zip.Add("Local/Tasks/", "", entry);
            zip.Add("Local/Tasks/Tasks.xml", TasksXml(MakeSampleTasks(random, 3)), entry);
        }
        for (const std::string& parent : folder.parents) zip.Add(parent, "", entry);
        zip.Add(folder.path, "", entry);

        // This folder's share of the mails, generated first so that their
        // attachments can precede them, as in exports.
        const int count = o.mails / folderCount + (f < o.mails % folderCount ? 1 : 0);
        std::vector<SampleMail> mails;
        for (int i = 0; i < count; ++i) {
            SampleMail mail = MakeSampleMail(random, i, o.bodyParagraphs);
            // With attachmentEvery 3, mails 2, 5, 8 and so on of each folder get one or two
            // attachments; 0 turns attachments off.
            if (o.attachmentEvery > 0 && i % o.attachmentEvery == o.attachmentEvery - 1) {
                const int n = random.Between(1, 2);
                for (int k = 0; k < n; ++k) {
                    const auto& kind = random.Pick(AttachmentKinds());
                    // The suffix is the last four of five digits, so attachment 0 gets "_0000" and
                    // attachment 1 gets "_0001".
                    const std::string file = mail.messageId + "_" + FiveDigits(k).substr(1);
                    mail.attachments.push_back({kind.first, kind.second, "com.microsoft.__Attachments/" + file, {}});
                }
            }
            mails.push_back(std::move(mail));
        }
        bool attachmentFolder = false;
        for (const SampleMail& mail : mails) {
            for (const SampleAttachment& a : mail.attachments) {
                // The attachments folder entry is written only for a folder that has at least one
                // attachment, and only before its first one.
                if (!attachmentFolder) zip.Add(folder.path + "com.microsoft.__Attachments/", "", entry);
                attachmentFolder = true;
                // Sizes vary by up to half the average either way: 6000 gives 3000 to 9000 bytes.
                // With 0 or 1 the spread is 0, and Between returns 0.
                const int spread = static_cast<int>(o.attachmentBytes / 2);
                blob.resize(o.attachmentBytes + static_cast<std::size_t>(random.Between(-spread, spread)));
                random.Fill(blob.data(), blob.size());
                zip.Add(folder.path + a.url, std::string_view(blob.data(), blob.size()), entry);
            }
        }
        // Message names count from 00000 in each folder and match the index that MakeSampleMail
        // got, so its index-based patterns restart in every folder.
        for (int i = 0; i < count; ++i)
            zip.Add(folder.path + "message_" + FiveDigits(i) + ".xml", MailXml(mails[static_cast<std::size_t>(i)]),
                    entry);
    }
    // Repeated folder entries, as exports write them.
    zip.Add("Accounts/", "", entry);
    zip.Add("Local/", "", entry);
}

} // namespace

// Finish is called after all entries are added.
void WriteSampleOlm(const std::filesystem::path& path, const SampleArchiveOptions& options)
{
    ZipWriter zip(path);
    Write(zip, options);
    zip.Finish();
}

// The same entries as WriteSampleOlm, with the archive bytes taken from Finish instead of a file.
std::string MakeSampleOlm(const SampleArchiveOptions& options)
{
    ZipWriter zip;
    Write(zip, options);
    return zip.Finish();
}

} // namespace testsupport

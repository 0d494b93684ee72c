// olm-inspect items and preview: an item file read into records as the
// listing and the preview read it, and a mail's preview file.
#include "tools/olm-inspect/InspectCommands.h"

#include "platform/File.h"
#include "platform/Text.h"
#include "reader/COlmItemReader.h"
#include "reader/CollectionGaps.h"
#include "reader/ItemFiles.h"
#include "reader/OlmText.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

void AppendJsonString(std::string& out, std::string_view utf8)
{
    out += '"';
    out += inspect::Escaped(utf8, inspect::Escape::Json);
    out += '"';
}

// One JSON object per record: its fields in order, under their own names,
// written to standard output as it is made, so that a large text is never
// held whole a second time.
class JsonRecord {
public:
    explicit JsonRecord(inspect::Output& out) : m_output(out), m_out(out.Pending()) {}

    template <class Record>
    void operator()(const Record& record)
    {
        m_out += '{';
        m_firstKey = true;
        ForEachField(record, *this);
        m_out += "}\n";
        m_output.WriteFrom(0);
    }

    void operator()(const char* name, const std::optional<std::string>& text)
    {
        Key(name);
        AppendText(text);
    }

    void operator()(const char* name, const std::optional<platform::FILETIME>& date)
    {
        Key(name);
        if (!date) {
            m_out += "null";
            return;
        }
        const platform::CivilTime t = platform::FileTimeToCivil(*date);
        char text[40];
        std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        m_out += text;
    }

    template <class Integer>
        requires std::is_integral_v<Integer>
    void operator()(const char* name, Integer value)
    {
        Key(name);
        m_out += std::to_string(value);
    }

    void operator()(const char* name, const std::optional<std::vector<AttachmentEntry>>& list)
    {
        Key(name);
        AppendList(list, [this](const AttachmentEntry& a) {
            m_out += "{\"name\":";
            AppendText(a.name);
            m_out += ",\"contentType\":";
            AppendText(a.contentType);
            m_out += ",\"contentId\":";
            AppendText(a.contentId);
            m_out += ",\"url\":";
            AppendText(a.url);
            m_out += '}';
        });
    }

    void operator()(const char* name, const std::optional<std::vector<EmailAddressEntry>>& list)
    {
        Key(name);
        AppendList(list, [this](const EmailAddressEntry& m) {
            m_out += "{\"name\":";
            AppendJsonString(m_out, platform::Utf16ToUtf8(m.name));
            m_out += ",\"type\":";
            AppendJsonString(m_out, platform::Utf16ToUtf8(m.type));
            m_out += ",\"address\":";
            AppendJsonString(m_out, platform::Utf16ToUtf8(m.address));
            m_out += '}';
        });
    }

private:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    // A record text decoded for display, as a JSON string, or null.
    void AppendText(const std::optional<std::string>& text)
    {
        if (!text) {
            m_out += "null";
            return;
        }
        m_out += '"';
        Utf8ToCStringPieces(text->c_str(), kPieceBytes, [this](std::u16string_view piece) {
            m_out += inspect::Escaped(platform::Utf16ToUtf8(piece), inspect::Escape::Json);
            m_output.WriteFrom(kPieceBytes);
        });
        m_out += '"';
    }

    // A JSON array of the entries, or null.
    template <class Entry, class AppendEntry>
    void AppendList(const std::optional<std::vector<Entry>>& list, AppendEntry appendEntry)
    {
        if (!list) {
            m_out += "null";
            return;
        }
        m_out += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i > 0) m_out += ',';
            appendEntry((*list)[i]);
        }
        m_out += ']';
    }

    void Key(const char* name)
    {
        if (!m_firstKey) m_out += ',';
        m_firstKey = false;
        AppendJsonString(m_out, name);
        m_out += ':';
    }

    inspect::Output& m_output;
    std::string& m_out;  // not yet written: the output's pending text
    bool m_firstKey = true;
};

// Why an item file gave nothing: damaged, or refused whole for a bound, in
// the words said of a collection's item past one.
int NotRead(const COlmItemReader& reader, const std::string& index)
{
    if (reader.m_document.PastBound()) return inspect::Fail("entry " + index + ": the item was too large to read.");
    return inspect::Fail("entry " + index + " is not a well-formed item file");
}

int EntryLength(const COlmItemReader& reader, std::size_t index)
{
    return static_cast<int>(reader.m_scanner.m_entries[index].uncompressedSize & 0xFFFFFFFFu);
}

// Scans archive args[0] and finds entry args[1] in it.
bool FindItemFile(const std::vector<std::string>& args, COlmItemReader& reader, std::size_t& index)
{
    return inspect::ScanArchive(args[0], reader.m_scanner) && inspect::ParseIndex(args[1], reader.m_scanner, index);
}

// Extracts and parses entry index, args[1], into reader.
bool ParseItemFile(const std::vector<std::string>& args, COlmItemReader& reader, std::size_t index)
{
    auto buffer = inspect::Extract(reader.m_scanner, index);
    if (!buffer) return false;
    if (reader.ParseItemXml(std::move(*buffer), EntryLength(reader, index)) == 1) return true;
    NotRead(reader, args[1]);
    return false;
}

// Scans, extracts and parses entry args[1] of archive args[0] into reader.
bool LoadItemFile(const std::vector<std::string>& args, COlmItemReader& reader, std::size_t& index)
{
    return FindItemFile(args, reader, index) && ParseItemFile(args, reader, index);
}

// Prints every element of a collection file of kind as a record, as it is
// read: the file is read child by child, as the listing reads it, one
// element held at a time. An element past a bound prints as an empty
// record, as its row is empty. What was not read (items past a bound,
// damage, what follows the root's end) is said after the records, on
// standard error, with exit 1; a file that fails before its first element
// prints nothing.
int ReadCollection(const std::vector<std::string>& args, COlmItemReader& reader, std::size_t index,
                   reader::ItemFileKind kind)
{
    auto buffer = inspect::Extract(reader.m_scanner, index);
    if (!buffer) return 1;
    inspect::Output out("records");
    JsonRecord json(out);
    reader::CollectionGaps gaps;
    bool any = false;
    const auto read = reader.ParseItemXmlChildren(
        std::move(*buffer), EntryLength(reader, index), [&](TiXmlElement* element, std::uint32_t ordinal) {
            any = true;
            gaps.Met(element, ordinal);
            reader::ReadItem(reader, kind, element, [&json](const auto& record, int) { json(record); });
            return true;
        });
    gaps.Ended(read, false);
    if (read == COlmXmlDocument::ChildRead::Failed && !any) return NotRead(reader, args[1]);
    out.Finish();
    if (gaps.Any()) return inspect::Fail("entry " + args[1] + ": " + gaps.Describe());
    return 0;
}

int RunItems(const std::vector<std::string>& args)
{
    if (args.size() != 2) return inspect::Usage("items");
    COlmItemReader reader;
    std::size_t index = 0;
    if (!FindItemFile(args, reader, index)) return 1;
    const reader::ItemFileKind kind = reader::ListingKind(reader.m_scanner.m_entries[index].name);
    if (kind != reader::ItemFileKind::Mail) return ReadCollection(args, reader, index, kind);
    if (!ParseItemFile(args, reader, index)) return 1;
    inspect::Output out("records");
    JsonRecord json(out);
    reader::ReadMailItem(reader, [&json](const MessageRecord& mail, int) { json(mail); });
    reader.ClearDocument();
    out.Finish();
    return 0;
}

int RunPreview(const std::vector<std::string>& args)
{
    if (args.size() != 3) return inspect::Usage("preview");
    COlmItemReader reader;
    std::size_t index = 0;
    if (!LoadItemFile(args, reader, index)) return 1;
    const std::u16string path = platform::FromPath(std::filesystem::path(args[2]));
    const int written = reader::ReadMailItem(
        reader, [&path](const MessageRecord& mail, int) { return COlmItemReader::WriteHtmlBodyFile(path, &mail); });
    if (written == 0) return inspect::Fail(args[2] + ": cannot write the preview file");
    return 0;
}

const InspectCommandRegistration itemsCommand{{"items", "ARCHIVE INDEX", &RunItems}};
const InspectCommandRegistration previewCommand{{"preview", "ARCHIVE INDEX OUT", &RunPreview}};

} // namespace

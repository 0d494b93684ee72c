// The mail benchmarks' archive of one mail folder and the two loops they
// compare against: the reader's own road (extract, parse, ReadMail, release)
// and the floor of bare zlib and bare TinyXML calls over the same entries.
#pragma once

#include "platform/File.h"
#include "reader/COlmItemReader.h"
#include "reader/ItemFiles.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <stdexcept>
#include <vector>

namespace bench {

inline constexpr char kMailFolder[] = "Local/com.microsoft.__Messages/Inbox/";

// Appends mails deflated into ZIP64 entries of folder (ending in "/"), as an
// export's mail folder holds them; returns the bytes of XML written.
inline std::uint64_t AddMails(testsupport::ZipWriter& zip, testsupport::SampleRandom& random, const char* folder,
                              int mails, int bodyParagraphs)
{
    testsupport::ZipEntryOptions options;
    options.zip64 = true;
    options.method = testsupport::ZipMethod::Deflated;
    std::uint64_t bytes = 0;
    for (int i = 0; i < mails; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "%smessage_%05d.xml", folder, i);
        const std::string xml = testsupport::MailXml(testsupport::MakeSampleMail(random, i, bodyParagraphs));
        bytes += xml.size();
        zip.Add(name, xml, options);
    }
    return bytes;
}

// Writes mails into kMailFolder, after the folder's own entries when
// folderEntries is set; returns the bytes of XML written.
inline std::uint64_t WriteMailArchive(const std::filesystem::path& path, int mails, int bodyParagraphs,
                                      bool folderEntries)
{
    testsupport::ZipWriter zip(path);
    testsupport::SampleRandom random(2018);
    testsupport::ZipEntryOptions options;
    options.zip64 = true;
    if (folderEntries) {
        for (const char* folder : {"Local/", "Local/com.microsoft.__Messages/", kMailFolder}) zip.Add(folder, "", options);
    }
    const std::uint64_t bytes = AddMails(zip, random, kMailFolder, mails, bodyParagraphs);
    zip.Finish();
    return bytes;
}

// Extract, parse, read the mail, release it, clear the document.
inline void ReadMails(COlmItemReader& reader, const std::vector<OlmArchiveEntry>& entries, std::size_t& check)
{
    for (const OlmArchiveEntry& entry : entries) {
        auto buffer = reader.m_scanner.ExtractEntry(entry, u"");
        if (!buffer) throw std::runtime_error("extraction failed");
        if (reader.ParseItemXml(std::move(*buffer), static_cast<int>(entry.uncompressedSize)) == 0)
            throw std::runtime_error("parse failed");
        check += reader::ReadMailItem(
            reader, [](const MessageRecord& mail, int) { return mail.subject ? mail.subject->size() : 0; });
        reader.ClearDocument();
    }
}

// Read the compressed bytes, inflate them with bare zlib calls and hand the
// text to TinyXML's own parse.
inline void ParseBare(const platform::CFile& file, const std::vector<OlmArchiveEntry>& entries, std::size_t& check)
{
    TiXmlDocument document;
    std::vector<char> in;
    std::vector<char> out;
    for (const OlmArchiveEntry& entry : entries) {
        in.resize(entry.compressedSize);
        file.ReadAt(entry.dataOffset, in.data(), in.size());
        out.assign(entry.uncompressedSize + 1, '\0');
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(entry.uncompressedSize);
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
        document.Parse(out.data());
        if (document.Error()) throw std::runtime_error("bare parse failed");
        const TiXmlElement* subject =
            document.RootElement()->FirstChildElement()->FirstChildElement("OPFMessageCopySubject");
        check += subject != nullptr && subject->GetText() != nullptr ? std::strlen(subject->GetText()) : 0;
        document.Clear();
    }
}

} // namespace bench

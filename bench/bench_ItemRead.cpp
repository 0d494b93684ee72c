// Reading mails: extraction, parse, ReadMail and release, against a bare
// inflate and a bare TinyXML parse of the same entries, in one run.
#include "bench/BenchUtil.h"
#include "platform/File.h"
#include "reader/COlmItemReader.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMails = 10'000;
constexpr int kRounds = 5;

// The mails as deflated ZIP64 entries, as an archive's mail folder holds them.
std::uint64_t WriteArchive(const std::filesystem::path& path)
{
    testsupport::ZipWriter zip(path);
    testsupport::SampleRandom random(2018);
    testsupport::ZipEntryOptions options;
    options.method = testsupport::ZipMethod::Deflated;
    options.zip64 = true;
    std::uint64_t bytes = 0;
    for (int i = 0; i < kMails; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "Local/com.microsoft.__Messages/Inbox/message_%05d.xml", i);
        const std::string xml = testsupport::MailXml(testsupport::MakeSampleMail(random, i, 7));
        bytes += xml.size();
        zip.Add(name, xml, options);
    }
    zip.Finish();
    return bytes;
}

// Our road: extract, parse, read the mail, release it, clear the document.
void ReadMails(COlmItemReader& reader, std::size_t& check)
{
    for (const OlmArchiveEntry& entry : reader.m_scanner.m_entries) {
        auto buffer = reader.m_scanner.ExtractEntry(entry, u"");
        if (!buffer) throw std::runtime_error("extraction failed");
        if (reader.ParseItemXml(std::move(*buffer), static_cast<int>(entry.uncompressedSize)) == 0)
            throw std::runtime_error("parse failed");
        const MessageRecord* mail = reader.ReadMail();
        check += mail->subject ? mail->subject->size() : 0;
        COlmItemReader::FreeMessageRecord(&reader.m_message);
        reader.ClearDocument();
    }
}

// The floor: read the compressed bytes, inflate them with bare zlib calls and
// hand the text to TinyXML's own parse.
void ParseBare(const platform::CFile& file, const std::vector<OlmArchiveEntry>& entries, std::size_t& check)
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

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path path = bench::DataDir(argc, argv) / "item-read-mails.olm";
    try {
        const std::uint64_t xmlBytes = WriteArchive(path);
        COlmItemReader reader;
        if (!reader.m_scanner.Scan(platform::FromPath(path))) throw std::runtime_error("scan failed");
        std::vector<OlmArchiveEntry> entries;
        for (const OlmArchiveEntry& e : reader.m_scanner.m_entries)
            if (e.uncompressedSize > 0) entries.push_back(e);
        reader.m_scanner.m_entries = entries;
        platform::CFile file;
        if (!file.Open(path)) throw std::runtime_error("cannot open the archive");

        double ours = 1e9, bare = 1e9;
        std::size_t ourCheck = 0, bareCheck = 0;
        for (int round = 0; round < kRounds; ++round) {
            ours = std::min(ours, bench::Time([&] { ReadMails(reader, ourCheck); }));
            bare = std::min(bare, bench::Time([&] { ParseBare(file, entries, bareCheck); }));
        }
        const double n = static_cast<double>(entries.size());
        std::printf("mails: %zu, %.1f KiB of XML each on average (best of %d rounds)\n", entries.size(),
                    static_cast<double>(xmlBytes) / n / 1024.0, kRounds);
        std::printf("extraction + parse + ReadMail + release: %9.0f items/s\n", n / ours);
        std::printf("bare inflate + bare TinyXML parse:       %9.0f items/s\n", n / bare);
        std::printf("ratio: %.2f (target: at most 1.30)%s\n", ours / bare,
                    ourCheck == bareCheck ? "" : "  [subject lengths differ]");
        std::filesystem::remove(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ItemRead: %s\n", e.what());
        return 1;
    }
    return 0;
}

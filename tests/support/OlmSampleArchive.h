// A realistic OLM archive, laid out as exports lay it out, for the sample,
// fixtures and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

struct SampleArchiveOptions {
    int mails = 120;                     // spread over the mail folders
    std::uint64_t seed = 1;
    int bodyParagraphs = 6;              // about 400 bytes each, plain and HTML: ~8 KiB mails
    int attachmentEvery = 3;             // one mail in this many has attachments (0: none)
    std::size_t attachmentBytes = 6000;  // average attachment size
};

// Entries: "Categories.xml" first; folder entries ending in "/" ("Accounts/"
// and "Local/" more than once); two accounts and the Local tree with mail
// folders whose names hold blanks, ":" and non-ASCII letters; per mail folder
// its entry, then its "com.microsoft.__Attachments/" files, then its
// "message_00000.xml" files; the address book, calendar, notes and tasks
// files. Every local header is ZIP64 (version 45, flag 0x0800, sizes
// 0xFFFFFFFF, tag-0x0001 block), stored, without descriptors; a central
// directory closes the archive. Throws std::runtime_error when the file
// cannot be written.
void WriteSampleOlm(const std::filesystem::path& path, const SampleArchiveOptions& options = {});

// The same archive in memory.
std::string MakeSampleOlm(const SampleArchiveOptions& options = {});

} // namespace testsupport

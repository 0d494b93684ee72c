// The large archive shaped like a real export that the scan benchmarks read.
#pragma once

#include "bench/BenchUtil.h"
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/ZipWriter.h"

#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// An archive made once at path of one folder, "Local/Hostile/", to which add
// adds its items, deflated at level (1 to 9).
using AddItems = std::function<void(testsupport::ZipWriter& zip, const std::string& folder,
                                    const testsupport::ZipEntryOptions& deflated)>;
inline std::filesystem::path HostileArchive(const std::filesystem::path& path, int level, const AddItems& add)
{
    return MadeOnce(path, [&](const std::filesystem::path& partial) {
        testsupport::ZipEntryOptions deflated;
        deflated.method = testsupport::ZipMethod::Deflated;
        deflated.level = level;
        testsupport::ZipWriter zip(partial);
        zip.Add("Local/", "");
        zip.Add("Local/Hostile/", "");
        add(zip, "Local/Hostile/", deflated);
        zip.Finish();
    });
}

// At least 1 GiB and 50,000 entries: ~8 KiB mails, one in two with one or
// two attachments of ~28 KB, folder entries. Made once, kept in dir.
inline std::filesystem::path LargeArchive(const std::filesystem::path& dir)
{
    testsupport::SampleArchiveOptions o;
    o.mails = 40'000;
    o.seed = 2018;
    o.bodyParagraphs = 6;
    o.attachmentEvery = 2;
    o.attachmentBytes = 28'000;
    return MadeOnce(dir / "large-export.olm",
                    [&](const std::filesystem::path& partial) { testsupport::WriteSampleOlm(partial, o); });
}

} // namespace bench

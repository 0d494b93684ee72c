// The large archive shaped like a real export that the scan benchmarks read.
#pragma once

#include "tests/support/OlmSampleArchive.h"

#include <cstdio>
#include <filesystem>

namespace bench {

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
    const auto path = dir / "large-export.olm";
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s ...\n", path.c_str());
        std::fflush(stdout);
        const auto partial = dir / "large-export.olm.part";
        testsupport::WriteSampleOlm(partial, o);
        std::filesystem::rename(partial, path);
    }
    return path;
}

} // namespace bench

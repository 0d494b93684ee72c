// The large archive shaped like a real export that the scan benchmarks read.
#pragma once

#include "bench/BenchUtil.h"
#include "tests/support/OlmSampleArchive.h"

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
    return MadeOnce(dir / "large-export.olm",
                    [&](const std::filesystem::path& partial) { testsupport::WriteSampleOlm(partial, o); });
}

} // namespace bench

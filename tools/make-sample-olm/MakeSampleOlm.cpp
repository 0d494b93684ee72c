// make-sample-olm: writes a realistic OLM archive (the bundled sample by default).
#include "tests/support/OlmSampleArchive.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Prints the usage on standard error and returns 2. That is the status for every bad command line,
// --help included.
int Usage()
{
    std::fputs("usage: make-sample-olm [--out PATH] [--mails N] [--seed S] [--attachment-bytes B]\n"
               "  --out PATH            archive to write (default Sample.olm)\n"
               "  --mails N             mails spread over the mail folders (default 120)\n"
               "  --seed S              content seed (default 1)\n"
               "  --attachment-bytes B  average attachment size (default 6000)\n",
               stderr);
    return 2;
}

bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value)
{
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    // Accepts only a whole decimal number no larger than max. end != text rejects a value with no
    // digits, and *end == '\0' rejects trailing text such as "12x". The '-' test is needed because
    // strtoull would turn "-1" into the largest value. For example, "--mails 20000000" fails,
    // since the limit is 10000000.
    return end != text && *end == '\0' && text[0] != '-' && value <= max;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out = "Sample.olm";
    testsupport::SampleArchiveOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage();
        // Every option takes a value, so an option given last without one, such as a lone "--out",
        // is a usage error.
        if (i + 1 >= argc) return Usage();
        // i moves past the value, so the loop continues with the next option. A repeated option
        // keeps its last value.
        const char* value = argv[++i];
        unsigned long long n = 0;
        if (arg == "--out") {
            out = value;
        } else if (arg == "--mails" && ParseNumber(value, 10'000'000, n)) {
            // The cast keeps the value, since the limit of 10000000 fits in an int.
            options.mails = static_cast<int>(n);
        } else if (arg == "--seed" && ParseNumber(value, ~0ULL, n)) {
            options.seed = n;
        } else if (arg == "--attachment-bytes" && ParseNumber(value, 256ULL << 20, n)) {
            options.attachmentBytes = static_cast<std::size_t>(n);
        } else {
            return Usage();
        }
    }
    // An exception from the writer becomes one line on standard error and status 1. The program
    // returns 0 only when the write returns normally.
    try {
        testsupport::WriteSampleOlm(out, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-olm: %s\n", e.what());
        return 1;
    }
    return 0;
}

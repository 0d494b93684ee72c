// Writes the fuzz seeds made from fixtures: a small sample archive and one
// archive per kind of header, descriptor and damage the tests use.
#include "tests/support/OlmSampleArchive.h"
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

using namespace testsupport;

int main(int argc, char** argv)
{
    // Exit status 2 for wrong usage, 1 for any exception, 0 once every seed is written.
    if (argc != 2) {
        std::fputs("usage: make-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        std::filesystem::create_directories(dir);
        // A small sample (8 mails, one paragraph each, 300-byte attachments) keeps the seed file
        // small.
        SampleArchiveOptions sample;
        sample.mails = 8;
        sample.bodyParagraphs = 1;
        sample.attachmentBytes = 300;
        WriteFileBytes(dir / "sample.olm", MakeSampleOlm(sample));

        const std::string text = "<emails><email><OPFMessageCopySubject>Hi</OPFMessageCopySubject></email></emails>";
        // Builds entry options from the three settings that vary; all other fields keep their
        // defaults.
        const auto kind = [](ZipMethod method, bool zip64, ZipDescriptor descriptor) {
            ZipEntryOptions o;
            o.method = method;
            o.zip64 = zip64;
            o.descriptor = descriptor;
            return o;
        };
        // Eight header and descriptor combinations; each label becomes the seed's file name.
        const std::pair<const char*, ZipEntryOptions> kinds[] = {
            {"stored", kind(ZipMethod::Stored, false, ZipDescriptor::None)},
            {"deflated", kind(ZipMethod::Deflated, false, ZipDescriptor::None)},
            {"zip64", kind(ZipMethod::Stored, true, ZipDescriptor::None)},
            {"zip64-deflated", kind(ZipMethod::Deflated, true, ZipDescriptor::None)},
            {"descriptor-signed32", kind(ZipMethod::Deflated, false, ZipDescriptor::Signed32)},
            {"descriptor-signed64", kind(ZipMethod::Deflated, false, ZipDescriptor::Signed64)},
            {"descriptor-bare32", kind(ZipMethod::Stored, false, ZipDescriptor::Bare32)},
            {"descriptor-bare64", kind(ZipMethod::Deflated, false, ZipDescriptor::Bare64)},
        };
        for (const auto& [name, options] : kinds) {
            ZipWriter zip;
            // Every archive holds an empty folder entry, one message, and a doubled message under
            // a folder name with a UTF-8 é.
            zip.Add("Local/", "", options);
            zip.Add("Local/message_00000.xml", text, options);
            zip.Add("Caf\xC3\xA9/message_00001.xml", text + text, options);
            // Finish's argument is true only for the kinds written without a data descriptor.
            WriteFileBytes(dir / (std::string(name) + ".zip"), zip.Finish(options.descriptor == ZipDescriptor::None));
        }

        // Streamed: the last descriptor ends where the central directory begins.
        for (const bool zip64End : {false, true}) {
            // Two streamed seeds, both deflated with signed 32-bit descriptors, differing only in
            // Finish's second argument.
            const ZipEntryOptions options = kind(ZipMethod::Deflated, false, ZipDescriptor::Signed32);
            ZipWriter zip;
            zip.Add("Local/", "", options);
            zip.Add("Local/message_00000.xml", text, options);
            WriteFileBytes(dir / (zip64End ? "streamed-zip64-end.zip" : "streamed.zip"), zip.Finish(true, zip64End));
        }

        // Info-ZIP's entry read from a pipe: a ZIP64 header waiting for its
        // 24-byte descriptor, before another entry and as the last one.
        {
            // A ZIP64 entry named "-" with a signed 64-bit descriptor and the UTF-8 flag off.
            ZipEntryOptions piped = kind(ZipMethod::Deflated, true, ZipDescriptor::Signed64);
            piped.utf8 = false;
            ZipWriter zip;
            zip.Add("-", text, piped);
            // The middle entry uses default options, so the piped entries sit before a plain one
            // and at the end.
            zip.Add("Local/message_00000.xml", text);
            zip.Add("-", text + text, piped);
            WriteFileBytes(dir / "streamed-zip64-stdin.zip", zip.Finish());
        }

        // A complete archive becomes the data of nested.zip.
        ZipWriter inner;
        inner.Add("inner.xml", text);
        // Header sizes of zero while the entry does carry data.
        ZipEntryOptions zeroSizes;
        zeroSizes.headerCompressedSize = 0;
        zeroSizes.headerUncompressedSize = 0;
        ZipEntryOptions hostile;
        hostile.zip64 = true;
        // 16 below the largest 64-bit value: added to any offset above 15 it wraps past 2^64.
        hostile.zip64CompressedSize = ~std::uint64_t{0} - 15;
        ZipWriter damaged;
        damaged.Add("nested.zip", inner.Finish(), zeroSizes);
        damaged.Add("hostile.bin", "0123456789", hostile);
        // An intact entry follows the two damaged ones.
        damaged.Add("after.xml", text);
        WriteFileBytes(dir / "damaged.zip", damaged.Finish(false));
    } catch (const std::exception& e) {
        // The error goes to stderr with the tool's name, and the exit status is 1.
        std::fprintf(stderr, "make-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}

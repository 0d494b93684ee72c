// One entry of an OLM archive, as its local header records it.
#pragma once

#include <cstdint>
#include <string>

struct OlmArchiveEntry {
    std::u16string name;                 // "/"-separated path inside the archive
    std::uint64_t dataOffset = 0;        // header offset + 30 + name length + extra length
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    friend bool operator==(const OlmArchiveEntry&, const OlmArchiveEntry&) = default;
};

// Helpers shared by the MIME coder tests: buffers of an exact size, so that
// the sanitizer build catches any write or read past them, and random input.
#pragma once

#include "mime/CTransferCoderBase.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace mimetest {

// The coder's result for input written into a buffer of exactly capacity bytes.
inline std::string Coded(CTransferCoderBase& coder, std::string_view input, bool encode, std::int64_t capacity)
{
    std::vector<char> in(input.begin(), input.end()); // no terminator past the end
    coder.SetInput(in.data(), static_cast<std::int32_t>(in.size()), encode ? 1 : 0);
    std::vector<char> out(static_cast<std::size_t>(capacity));
    const std::int64_t n = coder.WriteResult(out.data(), capacity);
    coder.SetInput(input.data(), static_cast<std::int32_t>(input.size()), encode ? 1 : 0); // not our copy
    return {out.data(), static_cast<std::size_t>(n)};
}

// The result in a buffer of ResultLength bytes.
inline std::string Coded(CTransferCoderBase& coder, std::string_view input, bool encode)
{
    coder.SetInput(input.data(), static_cast<std::int32_t>(input.size()), encode ? 1 : 0);
    return Coded(coder, input, encode, coder.ResultLength());
}

inline std::string Encode(CTransferCoderBase& coder, std::string_view input) { return Coded(coder, input, true); }
inline std::string Decode(CTransferCoderBase& coder, std::string_view input) { return Coded(coder, input, false); }

// Names a parameterised test after the case's name member.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

// size bytes drawn from alphabet (every byte value when it is empty).
inline std::string RandomText(std::mt19937& rng, std::size_t size, std::string_view alphabet = {})
{
    std::string s(size, '\0');
    if (alphabet.empty()) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& c : s) c = static_cast<char>(byte(rng));
    } else {
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (auto& c : s) c = alphabet[pick(rng)];
    }
    return s;
}

// The lines of text between CR LF pairs, without them.
inline std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = text.find("\r\n", start)) != std::string_view::npos; start = crlf + 2)
        lines.emplace_back(text.substr(start, crlf - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace mimetest

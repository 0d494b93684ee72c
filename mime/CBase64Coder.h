// Base64 content transfer encoding (RFC 2045 section 6.8).
#pragma once

#include "mime/CTransferCoderBase.h"

#include <cstdint>

class CBase64Coder : public CTransferCoderBase {
public:
    // Line breaks on.
    CBase64Coder();

    // a = 4 × ((n + 2) / 3); with line breaks a + 2 × (a / 76) + 2.
    std::int64_t EncodedLength() const override;

    // (3 × n) / 4 + 2.
    std::int64_t DecodedLength() const override;

    // Standard alphabet with "=" padding. With line breaks, lines of exactly 76
    // characters, each ended by CR LF, the last one too; an empty input gives
    // nothing.
    std::int64_t Encode(char* buffer, std::int64_t capacity) override;

    // Skips CR and LF; the first other byte outside the alphabet (padding and
    // blanks included) ends the decoding. An incomplete last group yields its
    // complete bytes.
    std::int64_t Decode(char* buffer, std::int64_t capacity) override;

    // Non-zero: break encoded lines at 76 characters.
    void SetLineBreaks(std::uint8_t lineBreaks);

protected:
    std::uint8_t m_lineBreaks = 1;
};

// The base64 value of a byte, or 64 for any byte outside the alphabet
// (padding included).
std::uint8_t Base64DecodeChar(unsigned char b);

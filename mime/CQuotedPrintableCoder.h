// Quoted-printable content transfer encoding (RFC 2045 section 6.7).
#pragma once

#include "mime/CTransferCoderBase.h"

#include <cstdint>

class CQuotedPrintableCoder : public CTransferCoderBase {
public:
    // Text mode.
    CQuotedPrintableCoder();

    // n + 2 × (bytes that are not ASCII letters or digits) = L, plus (L / 74) × 6
    // for soft line breaks.
    std::int64_t EncodedLength() const override;

    // Escapes what must be escaped and breaks lines longer than 76 characters
    // with a soft line break, after the line's last literal blank when it has
    // one. Stops at the first byte that does not fit whole.
    std::int64_t Encode(char* buffer, std::int64_t capacity) override;

    // Decodes escapes and drops soft line breaks; malformed escapes pass
    // through (see mime::DecodeQuotedPrintable).
    std::int64_t Decode(char* buffer, std::int64_t capacity) override;

    // Text mode (0) writes CR and LF as line breaks and escapes a full stop
    // alone on a line; binary mode (non-zero) escapes CR and LF like other
    // controls.
    void SetBinaryMode(std::uint8_t binary);

protected:
    std::uint8_t m_binaryMode = 0;
};

namespace mime {

// Quoted-printable decoding of size bytes into buffer; returns the bytes
// written. "=XY" with an upper-case hex digit X gives one byte (Y taken by its
// low four bits, so a lower-case second digit works too); "=" CR LF is a soft
// line break; "=" before any other byte drops the "="; an "=" with fewer than
// two bytes after it ends the decoding. With underscoreIsBlank (the Q encoding
// of RFC 2047 section 4.2) a literal "_" becomes a blank.
std::int64_t DecodeQuotedPrintable(const char* input, std::int64_t size, char* buffer, std::int64_t capacity,
                                   bool underscoreIsBlank);

} // namespace mime

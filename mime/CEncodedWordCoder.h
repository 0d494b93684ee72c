// RFC 2047 encoded words: =?charset?B?text?= and =?charset?Q?text?=.
#pragma once

#include "mime/CTransferCoderBase.h"

#include <cstdint>
#include <string>
#include <string_view>

class CEncodedWordCoder : public CTransferCoderBase {
public:
    // Letter 0 (the Q encoding), no charset.
    CEncodedWordCoder();

    // The input size when the input or the charset is empty; otherwise, with a
    // the inner coder's encoded length of the whole input (base64 without line
    // breaks for B, quoted-printable for Q) and c the charset length,
    // (a / (64 - c) + 1) × (c + 11) + a.
    std::int64_t EncodedLength() const override;

    // Without a charset, a plain copy. Otherwise encoded words of at most 75
    // characters separated by one blank (RFC 2047 section 2). A buffer too
    // small for the whole result gets the complete words that fit: encoding
    // stops at the first byte that does not fit with its word's "?=".
    std::int64_t Encode(char* buffer, std::int64_t capacity) override;

    // Decodes the B and Q words in a text, copying everything else; white
    // space between two encoded words vanishes (RFC 2047 section 6.2). The
    // charset becomes that of the first word decoded. Never writes more than
    // the input size.
    std::int64_t Decode(char* buffer, std::int64_t capacity) override;

    // letter: 'B' or 'b' selects the B encoding, anything else Q. A charset
    // name of 64 bytes or more is taken as none.
    void SetEncoding(std::int32_t letter, std::string_view charset);

    // The charset: as set, or after Decode the first word's (empty when none).
    const std::string& GetCharset() const;

    // The encoding letter: as set, or after Decode the first word's, in lower case.
    std::int32_t GetEncoding() const;

protected:
    std::int64_t EncodeB(char* buffer, std::int64_t capacity);
    std::int64_t EncodeQ(char* buffer, std::int64_t capacity);
    bool IsB() const;

    std::int32_t m_encoding = 0;
    std::string m_charset;
};

namespace mime {

// Charset names this long or longer leave no room for text in a 75-character
// word, so they are taken as absent.
constexpr std::size_t kCharsetLimit = 64;

// charset itself, or empty when it is kCharsetLimit bytes or longer.
std::string_view UsableCharset(std::string_view charset);

} // namespace mime

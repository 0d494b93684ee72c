// Header-field bodies to and from header text: runs with non-ASCII bytes
// become RFC 2047 encoded words, lines are folded and unfolded (RFC 5322
// section 2.2.3).
#pragma once

#include "mime/CTransferCoderBase.h"

#include <cstdint>
#include <string>
#include <string_view>

class CFieldCoderBase : public CTransferCoderBase {
public:
    // No charset.
    CFieldCoderBase();

    // The input size with no charset (own or default) and folding off;
    // otherwise the sum over the runs of their length (or encoded-word length)
    // plus 1, plus 3 after each delimiter, and with folding T + (T / 76) × 6.
    std::int64_t EncodedLength() const override;

    // With no charset and folding off, a plain copy. Otherwise the field cut
    // into runs: a run with non-ASCII bytes becomes encoded words, each
    // delimiter of the field kind is followed by CR LF TAB (the blanks after
    // it dropped), and with folding on, lines longer than 76 characters are
    // folded before their last white space.
    std::int64_t Encode(char* buffer, std::int64_t capacity) override;

    // Decodes the encoded words; the charset becomes the first word's (empty
    // when none); with folding on the text is unfolded.
    std::int64_t Decode(char* buffer, std::int64_t capacity) override;

    // Whether a run's stopping byte is followed by a line break when encoding.
    // Base: never.
    virtual bool IsDelimiter(char c) const;

    // The quote state the run scanner starts in. Base: 0.
    virtual std::uint8_t InitialQuoteState() const;

    // The length of the run at pos (at most left bytes), which ends before its
    // stopping byte: white space or a special outside quotes, or the byte
    // that closes the current quote ("...", (...), <...>). quoteState is
    // carried from run to run; nonAscii receives the run's non-ASCII bytes.
    std::int64_t FindSymbol(const char* pos, std::int64_t left, std::uint8_t& quoteState,
                            std::int64_t& nonAscii) const;

    // 'B' when base64 is shorter for a run of n bytes with k non-ASCII bytes
    // and more than a fifth of them are non-ASCII, else 'Q'.
    static std::int32_t SelectEncoding(std::int64_t n, std::int64_t k);

    // Removes every CR LF and turns the white space after it (possibly none)
    // into one blank.
    static std::string Unfold(std::string_view text);

    // The charset for encoding; a name of 64 bytes or more is taken as none.
    void SetCharset(std::string_view charset);
    const std::string& GetCharset() const;

protected:
    std::string m_charset;
};

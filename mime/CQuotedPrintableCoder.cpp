// Quoted-printable content transfer encoding (RFC 2045 section 6.7).
#include "mime/CQuotedPrintableCoder.h"

#include "mime/MimeChars.h"
#include "mime/OutputCursor.h"

#include <cstring>

namespace {

// Longest line before the "=" of a soft break (RFC 2045 rule 5: 76 with it).
constexpr std::int64_t kMaxLine = 75;

} // namespace

CQuotedPrintableCoder::CQuotedPrintableCoder() = default;

void CQuotedPrintableCoder::SetBinaryMode(std::uint8_t binary) { m_binaryMode = binary; }

std::int64_t CQuotedPrintableCoder::EncodedLength() const
{
    std::int64_t length = m_inputSize;
    for (std::int32_t i = 0; i < m_inputSize; ++i)
        if (!mime::IsLetterOrDigit(static_cast<unsigned char>(m_input[i]))) length += 2;
    return length + (length / 74) * 6;
}

std::int64_t CQuotedPrintableCoder::Encode(char* buffer, std::int64_t capacity)
{
    const auto* in = reinterpret_cast<const unsigned char*>(m_input);
    const std::int64_t n = m_inputSize;
    const bool text = m_binaryMode == 0;
    mime::OutputCursor out(buffer, capacity);
    std::int64_t line = 0;        // characters on the current output line
    std::int64_t breakPoint = -1; // output position of the line's last literal blank
    for (std::int64_t i = 0; i < n && out.Room() > 0; ++i) {
        const unsigned char b = in[i];
        bool escape;
        bool hardBreak = false;
        if (b == ' ' || b == '\t') {
            // RFC 2045 rule 3: white space may not end an encoded line.
            escape = i + 1 == n || (text && in[i + 1] == '\r');
            // Only a literal blank can take a soft break after it: one written
            // as "=20" would be split by the break.
            if (!escape && line > 0) breakPoint = out.m_pos;
        } else if (text && (b == '\r' || b == '\n')) {
            escape = false;
            hardBreak = true;
        } else if (text && b == '.') {
            // A full stop alone on a line would end an SMTP message body.
            escape = i >= 2 && i + 2 < n && in[i - 2] == '\r' && in[i - 1] == '\n' && in[i + 1] == '\r' &&
                     in[i + 2] == '\n';
        } else {
            escape = b < 0x21 || b > 0x7E || b == '=';
        }
        const std::int64_t width = escape ? 3 : 1;

        if (line + width > kMaxLine) {
            if (out.Room() < 3) break;
            const std::int64_t moved = out.m_pos - breakPoint - 1;
            // The characters after the blank move to the new line, so the
            // blank serves only when they leave room there for b.
            if (breakPoint >= 0 && breakPoint < out.m_pos && moved + width <= kMaxLine) {
                char* after = buffer + breakPoint + 1;
                std::memmove(after + 3, after, static_cast<std::size_t>(moved));
                std::memcpy(after, "=\r\n", 3);
                out.m_pos += 3;
                line = moved;
            } else {
                out.PutWhole("=\r\n");
                line = 0;
            }
            breakPoint = -1;
        }

        if (escape) {
            const char triple[3] = {'=', mime::HexDigit(b >> 4), mime::HexDigit(b)};
            if (!out.PutWhole({triple, 3})) break;
        } else if (!out.Put(static_cast<char>(b))) {
            break;
        }
        line += width;
        if (hardBreak) {
            line = 0;
            breakPoint = -1;
        }
    }
    return out.m_pos;
}

std::int64_t CQuotedPrintableCoder::Decode(char* buffer, std::int64_t capacity)
{
    return mime::DecodeQuotedPrintable(m_input, m_inputSize, buffer, capacity, false);
}

namespace mime {

std::int64_t DecodeQuotedPrintable(const char* input, std::int64_t size, char* buffer, std::int64_t capacity,
                                   bool underscoreIsBlank)
{
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    const auto nibble = [](unsigned char c) { return (c <= '9' ? c - 48 : c - 55) & 0x0F; };
    OutputCursor out(buffer, capacity);
    std::int64_t i = 0;
    while (i < size && out.Room() > 0) {
        const unsigned char b = in[i];
        if (b != '=') {
            out.Put(underscoreIsBlank && b == '_' ? ' ' : static_cast<char>(b));
            ++i;
            continue;
        }
        if (size - i < 3) break;
        const unsigned char x = in[i + 1];
        const unsigned char y = in[i + 2];
        if (IsUpperHexDigit(x)) {
            out.Put(static_cast<char>(nibble(x) * 16 + nibble(y)));
            i += 3;
        } else if (x == '\r' && y == '\n') {
            i += 3;
        } else {
            out.Put(static_cast<char>(x));
            i += 2;
        }
    }
    return out.m_pos;
}

} // namespace mime

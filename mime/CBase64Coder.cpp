// Base64 content transfer encoding (RFC 2045 section 6.8).
#include "mime/CBase64Coder.h"

#include "mime/OutputCursor.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int64_t kLineLength = 76;

// Built at compile time: every byte maps to 64, except the 64 alphabet characters, which map to
// their own index.
constexpr std::array<std::uint8_t, 256> kDecodeTable = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(64);
    for (std::uint8_t v = 0; v < 64; ++v) t[static_cast<unsigned char>(kAlphabet[v])] = v;
    return t;
}();

} // namespace

std::uint8_t Base64DecodeChar(unsigned char b) { return kDecodeTable[b]; }

CBase64Coder::CBase64Coder() = default;

void CBase64Coder::SetLineBreaks(std::uint8_t lineBreaks) { m_lineBreaks = lineBreaks; }

std::int64_t CBase64Coder::EncodedLength() const
{
    // Example: n = 10 gives a = 4 × 4 = 16, and with line breaks 16 + 0 + 2 = 18. That is one CR
    // LF for each full 76-character line plus one for the last line.
    const std::int64_t a = 4 * ((std::int64_t{m_inputSize} + 2) / 3);
    return m_lineBreaks != 0 ? a + 2 * (a / kLineLength) + 2 : a;
}

// Example: n = 8 gives 6 + 2 = 8.
std::int64_t CBase64Coder::DecodedLength() const { return (3 * std::int64_t{m_inputSize}) / 4 + 2; }

std::int64_t CBase64Coder::Encode(char* buffer, std::int64_t capacity)
{
    const auto* in = reinterpret_cast<const unsigned char*>(m_input);
    mime::OutputCursor out(buffer, capacity);
    std::int64_t line = 0;
    unsigned carry = 0; // bits of the group still to be written
    int phase = 0;      // bytes of the current group seen
    // The loop stops early once the buffer is full, so a short buffer gives a cut-off encoding.
    for (std::int32_t i = 0; i < m_inputSize && out.Room() > 0; ++i) {
        const unsigned b = in[i];
        // Phase 0 writes the top 6 bits and keeps the low 2 as the high bits of the next value.
        // Phase 1 joins them with the byte's top 4 bits and keeps its low 4. Phase 2 joins those
        // with the top 2 bits and writes the low 6 as a fourth character.
        if (phase == 0) {
            out.Put(kAlphabet[b >> 2]);
            carry = (b & 0x03) << 4;
            ++line;
        } else if (phase == 1) {
            out.Put(kAlphabet[carry | (b >> 4)]);
            carry = (b & 0x0F) << 2;
            ++line;
        } else {
            out.Put(kAlphabet[carry | (b >> 6)]);
            ++line;
            if (out.Put(kAlphabet[b & 0x3F])) ++line;
            carry = 0;
        }
        phase = (phase + 1) % 3;
        // Each group adds 4 to line, so line reaches exactly 76 at a group's end. It is reset only
        // when the CR LF fitted.
        if (m_lineBreaks != 0 && line >= kLineLength && out.PutWhole("\r\n")) line = 0;
    }
    // A group left with one byte adds one character and "==", and a group left with two bytes adds
    // one character and "=". For example, a single byte encodes to 4 characters.
    if (phase != 0 && out.Put(kAlphabet[carry])) out.PutWhole(phase == 1 ? "==" : "=");
    // line is 0 after a full final line or an empty input, so no extra CR LF is written then.
    if (m_lineBreaks != 0 && line != 0) out.PutWhole("\r\n");
    return out.m_pos;
}

std::int64_t CBase64Coder::Decode(char* buffer, std::int64_t capacity)
{
    const auto* in = reinterpret_cast<const unsigned char*>(m_input);
    mime::OutputCursor out(buffer, capacity);
    unsigned bits = 0; // undelivered bits, right-aligned
    int count = 0;     // how many
    // Six bits are added per character, and whenever 8 or more are held, the top 8 become a byte.
    // For example, "TQ" gives 12 bits: one byte, with 4 bits left over and dropped.
    for (std::int32_t i = 0; i < m_inputSize && out.Room() > 0; ++i) {
        const unsigned char b = in[i];
        if (b == '\r' || b == '\n') continue;
        const unsigned value = Base64DecodeChar(b);
        // Padding or any other byte outside the alphabet stops the decoding here.
        if (value == 64) break;
        bits = (bits << 6) | value;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.Put(static_cast<char>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    return out.m_pos;
}

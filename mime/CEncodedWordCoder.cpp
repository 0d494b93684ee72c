// RFC 2047 encoded words: encoding in B or Q words, decoding of mixed text.
#include "mime/CEncodedWordCoder.h"

#include "mime/CBase64Coder.h"
#include "mime/CQuotedPrintableCoder.h"
#include "mime/MimeChars.h"
#include "mime/OutputCursor.h"

#include <algorithm>

namespace {

// Longest word, "=?" charset "?X?" text "?=" (RFC 2047 section 2).
constexpr std::int64_t kMaxWordText = 68; // 75 less the 7 frame bytes, before the charset

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

namespace mime {

// A charset of kCharsetLimit units or more becomes empty. Encode then falls back to the base
// coder, and Decode does not record it.
std::string_view UsableCharset(std::string_view charset)
{
    return charset.size() < kCharsetLimit ? charset : std::string_view{};
}

} // namespace mime

CEncodedWordCoder::CEncodedWordCoder() = default;

// The letter is kept as given. IsB accepts "B" or "b", and every other letter is encoded as Q
// words.
void CEncodedWordCoder::SetEncoding(std::int32_t letter, std::string_view charset)
{
    m_encoding = letter;
    m_charset = mime::UsableCharset(charset);
}

const std::string& CEncodedWordCoder::GetCharset() const { return m_charset; }

std::int32_t CEncodedWordCoder::GetEncoding() const { return m_encoding; }

bool CEncodedWordCoder::IsB() const { return m_encoding == 'B' || m_encoding == 'b'; }

// With no input or no charset, the length is the input's own. Otherwise a is the inner coder's
// length, and each of a / (64 - c) + 1 words is charged c + 11 for its frame and separator. For
// example, c = 5 and a = 100 give 2 × 16 + 100 = 132.
std::int64_t CEncodedWordCoder::EncodedLength() const
{
    if (m_inputSize == 0 || m_charset.empty()) return m_inputSize;
    const auto c = static_cast<std::int64_t>(m_charset.size());
    std::int64_t a;
    if (IsB()) {
        CBase64Coder inner;
        inner.SetLineBreaks(0);
        inner.SetInput(m_input, m_inputSize, 1);
        a = inner.EncodedLength();
    } else {
        CQuotedPrintableCoder inner;
        inner.SetInput(m_input, m_inputSize, 1);
        a = inner.EncodedLength();
    }
    return (a / (64 - c) + 1) * (c + 11) + a;
}

std::int64_t CEncodedWordCoder::Encode(char* buffer, std::int64_t capacity)
{
    if (m_charset.empty()) return CTransferCoderBase::Encode(buffer, capacity);
    if (m_inputSize == 0) return 0;
    return IsB() ? EncodeB(buffer, capacity) : EncodeQ(buffer, capacity);
}

std::int64_t CEncodedWordCoder::EncodeB(char* buffer, std::int64_t capacity)
{
    const auto c = static_cast<std::int64_t>(m_charset.size());
    // Example: c = 5 gives (63 / 4) × 3 = 45 bytes, that is 60 base64 characters, which makes a
    // 72-byte word.
    const std::int64_t chunk = ((kMaxWordText - c) / 4) * 3; // whole base64 groups only
    // c + 7 covers "=?", the charset, "?B?" and "?=", and 4 more covers one base64 group.
    const std::int64_t smallestWord = c + 7 + 4;             // the frame and one group
    mime::OutputCursor out(buffer, capacity);
    std::int64_t pos = 0;
    while (out.Room() >= smallestWord) {
        out.PutWhole("=?");
        out.PutWhole(m_charset);
        out.PutWhole("?B?");
        const std::int64_t take = std::min(chunk, m_inputSize - pos);
        CBase64Coder inner;
        inner.SetLineBreaks(0);
        inner.SetInput(m_input + pos, static_cast<std::int32_t>(take), 1);
        // Two bytes are held back for "?=". The rest is rounded down to a multiple of 4, so a
        // cut-off word still ends on a whole group.
        out.m_pos += inner.Encode(buffer + out.m_pos, (out.Room() - 2) / 4 * 4);
        out.PutWhole("?=");
        pos += take;
        // Another word starts only when the separating blank and a smallest word both fit.
        if (pos >= m_inputSize || out.Room() < 1 + smallestWord) break;
        out.Put(' ');
    }
    return out.m_pos;
}

std::int64_t CEncodedWordCoder::EncodeQ(char* buffer, std::int64_t capacity)
{
    const auto c = static_cast<std::int64_t>(m_charset.size());
    const auto* in = reinterpret_cast<const unsigned char*>(m_input);
    mime::OutputCursor out(buffer, capacity);
    bool open = false;
    std::int64_t text = 0; // characters of the open word's text
    for (std::int32_t i = 0; i < m_inputSize; ++i) {
        const unsigned char b = in[i];
        // RFC 2047 section 4.2: "=", "?" and "_" are always escaped; so is the
        // blank, which keeps a word free of white space.
        const bool literal = b >= 0x21 && b <= 0x7E && b != '=' && b != '?' && b != '_';
        // An escaped byte takes 3 characters as "=" and two hex digits; a blank becomes "=20", not
        // "_".
        const std::int64_t width = literal ? 1 : 3;
        // Room is kept for the closing "?=", so a word never stays open, and a
        // word is started only when it can hold this byte.
        if (open && text + width > kMaxWordText - c) {
            // Closing and reopening needs "?= ", a new frame of c + 7 and the byte itself.
            // Otherwise the encoding stops with the open word closed below.
            if (out.Room() < 3 + c + 7 + width) break;
            out.PutWhole("?= ");
            open = false;
        }
        if (!open) {
            if (out.Room() < c + 7 + width) break;
            out.PutWhole("=?");
            out.PutWhole(m_charset);
            out.PutWhole("?Q?");
            open = true;
            text = 0;
        }
        // The byte and the closing "?=" must both fit. That check also leaves two bytes for the
        // final "?=" after any break.
        if (out.Room() < width + 2) break;
        const char triple[3] = {'=', mime::HexDigit(b >> 4), mime::HexDigit(b)};
        out.PutWhole(literal ? std::string_view(m_input + i, 1) : std::string_view(triple, 3));
        text += width;
    }
    if (open) out.PutWhole("?=");
    return out.m_pos;
}

std::int64_t CEncodedWordCoder::Decode(char* buffer, std::int64_t capacity)
{
    // Only the first encoded word with a usable charset sets m_charset and, lowercased,
    // m_encoding.
    m_charset.clear();
    const std::string_view in(m_input, static_cast<std::size_t>(m_inputSize));
    const auto npos = std::string_view::npos;
    mime::OutputCursor out(buffer, capacity);
    std::size_t p = 0;
    while (p < in.size() && out.Room() > 0) {
        if (out.Room() > 2 && in.compare(p, 2, "=?") == 0) {
            // =?charset?X?text?= ; the text may run to the end of the input.
            const std::size_t q = in.find('?', p + 2);
            // A word needs a charset ended by "?", a letter, "?" and at least one more byte. For
            // example, in "=?UTF-8?Q?a_b?=" q is 7 and the text starts at 10.
            if (q != npos && q + 3 < in.size() && IsAsciiLetter(static_cast<unsigned char>(in[q + 1])) &&
                in[q + 2] == '?') {
                const char letter = mime::AsciiLower(in[q + 1]);
                if (letter == 'b' || letter == 'q') {
                    const std::size_t textStart = q + 3;
                    // Without "?=", the text runs to the end of the input.
                    const std::size_t close = in.find("?=", textStart);
                    const std::size_t textEnd = close == npos ? in.size() : close;
                    const std::string_view charset = in.substr(p + 2, q - p - 2);
                    if (m_charset.empty() && !mime::UsableCharset(charset).empty()) {
                        m_charset = charset;
                        m_encoding = letter;
                    }
                    const char* text = in.data() + textStart;
                    const auto length = static_cast<std::int64_t>(textEnd - textStart);
                    if (letter == 'b') {
                        CBase64Coder inner;
                        inner.SetInput(text, static_cast<std::int32_t>(length), 0);
                        out.m_pos += inner.Decode(buffer + out.m_pos, out.Room());
                    } else {
                        out.m_pos += mime::DecodeQuotedPrintable(text, length, buffer + out.m_pos, out.Room(), true);
                    }
                    // Decoding resumes after "?=", or stops at the end when the word was never
                    // closed.
                    p = close == npos ? in.size() : close + 2;
                    continue;
                }
            }
        }
        // Plain text up to the next "=?"; white space alone between two
        // encoded words is dropped (RFC 2047 section 6.2).
        const std::size_t next = in.find("=?", p + 1);
        const std::size_t end = next == npos ? in.size() : next;
        const std::string_view token = in.substr(p, end - p);
        const bool blank = std::all_of(token.begin(), token.end(),
                                       [](char ch) { return mime::IsWhiteSpace(static_cast<unsigned char>(ch)); });
        // A blank-only run is dropped only when something comes before it and a "=?" follows. So
        // the blank in "=?a?Q?x?= =?a?Q?y?=" vanishes, but a leading or trailing blank stays.
        if (!(next != npos && p != 0 && blank)) out.PutPart(token);
        p = end;
    }
    return out.m_pos;
}

// Header-field coding: runs, encoded words, folding and unfolding.
#include "mime/CFieldCoderBase.h"

#include "mime/CEncodedWordCoder.h"
#include "mime/MimeChars.h"
#include "mime/MimeGlobals.h"
#include "mime/OutputCursor.h"

#include <cstring>

namespace {

// Fold lines once they reach this many characters (RFC 5322 section 2.1.1: 78 at most).
constexpr std::int64_t kFoldColumn = 76;

// A run is a span of field bytes ending just before its stopping byte. stop is that byte, already
// consumed, and hasStop is false when the run reaches the end of the input. nonAscii counts the
// run's bytes of 0x80 and above and decides whether the run becomes encoded words.
struct Run {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t nonAscii = 0;
    bool hasStop = false;
    char stop = 0;
};

// Walks a field's runs with the field kind's run scanner.
class RunCursor {
public:
    RunCursor(const CFieldCoderBase& kind, const char* input, std::int64_t size)
        : m_kind(kind), m_input(input), m_size(size), m_quote(kind.InitialQuoteState())
    {
    }

    // The next run and its stopping byte; false when no input is left.
    bool Next(Run& run)
    {
        if (AtEnd()) return false;
        run.start = m_pos;
        // The stopping byte is consumed here, so each white space or special yields its own run,
        // often an empty one. With the base scanner, "a  b" gives "a" stopped by a blank, ""
        // stopped by a blank, then "b" with no stop.
        run.length = m_kind.FindSymbol(m_input + m_pos, m_size - m_pos, m_quote, run.nonAscii);
        m_pos += run.length;
        run.hasStop = m_pos < m_size;
        run.stop = run.hasStop ? m_input[m_pos++] : 0;
        return true;
    }

    bool AtEnd() const { return m_pos >= m_size; }

    // Used after a delimiter, so Encode drops the blanks that follow it and EncodedLength does not
    // count them.
    void SkipWhiteSpace()
    {
        while (!AtEnd() && mime::IsWhiteSpace(static_cast<unsigned char>(m_input[m_pos]))) ++m_pos;
    }

private:
    const CFieldCoderBase& m_kind;
    const char* m_input;
    std::int64_t m_size;
    std::int64_t m_pos = 0;
    // Carried between runs, so a quoted string, comment or angle-bracket span stays one run even
    // across blanks. A state of 255 is never equal to an ASCII byte, so the whole body becomes one
    // run.
    std::uint8_t m_quote;
};

// Writes output bytes, folding long lines before their last white space.
class Folder {
public:
    explicit Folder(mime::OutputCursor& out) : m_out(out) {}

    void Put(char c)
    {
        // A line break restarts the column at 0 once the byte is counted below. It also forgets a
        // fold point from the previous line.
        if (c == '\r' || c == '\n') {
            m_column = -1;
            m_foldPoint = -1;
        } else if (mime::IsWhiteSpace(static_cast<unsigned char>(c)) && m_column > 0) {
            // A blank at column 0 is never a fold point, since folding there would leave an empty
            // line. The fold goes before the blank, which then starts the continued line.
            m_foldPoint = m_out.m_pos;
        }
        // Example: at column 76 with the fold point 20 bytes back, CR LF TAB is inserted there and
        // m_pos grows by 3. The column becomes 21 (the TAB and the 20 moved bytes) before c is
        // added. With fewer than 3 bytes of room no fold happens and the line stays long.
        if (m_column >= kFoldColumn && m_foldPoint >= 0 && m_out.Room() >= 3) {
            char* at = m_out.m_buffer + m_foldPoint;
            const std::int64_t moved = m_out.m_pos - m_foldPoint;
            std::memmove(at + 3, at, static_cast<std::size_t>(moved));
            std::memcpy(at, "\r\n\t", 3);
            m_out.m_pos += 3;
            m_column = moved + 1;
            m_foldPoint = -1;
        }
        m_out.Put(c);
        ++m_column;
    }

    // After a line break written by the caller: a new line that holds a TAB.
    void NewLine()
    {
        // 1 counts the TAB, which the caller wrote straight to the cursor without passing through
        // the Folder.
        m_column = 1;
        m_foldPoint = -1;
    }

private:
    mime::OutputCursor& m_out;
    std::int64_t m_column = 0;
    std::int64_t m_foldPoint = -1;
};

// The charset a field coder encodes with: its own, else the default.
std::string EncodingCharset(const std::string& own)
{
    // An empty result, when neither the field's charset nor the default is set or the name is 64
    // bytes or longer, turns off encoded words.
    return std::string(mime::UsableCharset(own.empty() ? MimeDefaultCharset() : own));
}

// An encoded-word coder for a run, with the encoding that suits it.
CEncodedWordCoder WordCoderFor(const Run& run, const std::string& charset)
{
    CEncodedWordCoder coder;
    coder.SetEncoding(CFieldCoderBase::SelectEncoding(run.length, run.nonAscii), charset);
    return coder;
}

} // namespace

CFieldCoderBase::CFieldCoderBase() = default;

bool CFieldCoderBase::IsDelimiter(char) const { return false; }

std::uint8_t CFieldCoderBase::InitialQuoteState() const { return 0; }

void CFieldCoderBase::SetCharset(std::string_view charset) { m_charset = mime::UsableCharset(charset); }

const std::string& CFieldCoderBase::GetCharset() const { return m_charset; }

std::int64_t CFieldCoderBase::FindSymbol(const char* pos, std::int64_t left, std::uint8_t& quoteState,
                                         std::int64_t& nonAscii) const
{
    nonAscii = 0;
    for (std::int64_t i = 0; i < left; ++i) {
        const auto b = static_cast<unsigned char>(pos[i]);
        // Non-ASCII bytes are tested first, so they never end a run, not even when the state is
        // 255.
        if (mime::IsNonAscii(b)) {
            ++nonAscii;
        } else if (b == quoteState) {
            quoteState = 0;
            return i;
        } else if (quoteState == 0 && mime::IsWhiteSpaceOrSpecial(b)) {
            // The opening byte is the stop of the run before it, and the closing byte is the stop
            // of the quoted run. For a "b c" d the runs are: a, an empty run stopped by the quote,
            // b c, an empty run, then d.
            if (b == '"') quoteState = '"';
            else if (b == '(') quoteState = ')';
            else if (b == '<') quoteState = '>';
            return i;
        }
    }
    return left;
}

std::int32_t CFieldCoderBase::SelectEncoding(std::int64_t n, std::int64_t k)
{
    // Base64 takes 4 × ceil(n / 3) characters, and n + 2k estimates Q with each non-ASCII byte as
    // three. Example: n 6, k 6 gives 18 > 8 and 30 > 6, so 'B'. n 10, k 1 gives 12, not above 16,
    // so 'Q'.
    return n + 2 * k > 4 * ((n + 2) / 3) && 5 * k > n ? 'B' : 'Q';
}

std::int64_t CFieldCoderBase::EncodedLength() const
{
    const std::string charset = EncodingCharset(m_charset);
    const bool folding = MimeFoldingEnabled();
    if (charset.empty() && !folding) return m_inputSize;
    std::int64_t total = 0;
    RunCursor runs(*this, m_input, m_inputSize);
    Run run;
    while (runs.Next(run)) {
        if (run.nonAscii > 0 && !charset.empty()) {
            CEncodedWordCoder words = WordCoderFor(run, charset);
            words.SetInput(m_input + run.start, static_cast<std::int32_t>(run.length), 1);
            total += words.EncodedLength();
        } else {
            total += run.length;
        }
        // 1 for the stopping byte, counted even for a last run that has none.
        total += 1;
        if (run.hasStop && IsDelimiter(run.stop)) {
            // 3 for the CR LF TAB that Encode writes after a delimiter.
            total += 3;
            runs.SkipWhiteSpace();
        }
    }
    // Example: T 160 with folding gives 160 + 2 × 6 = 172.
    return folding ? total + (total / kFoldColumn) * 6 : total;
}

std::int64_t CFieldCoderBase::Encode(char* buffer, std::int64_t capacity)
{
    const std::string charset = EncodingCharset(m_charset);
    const bool folding = MimeFoldingEnabled();
    if (charset.empty() && !folding) return CTransferCoderBase::Encode(buffer, capacity);
    mime::OutputCursor out(buffer, capacity);
    Folder folder(out);
    RunCursor runs(*this, m_input, m_inputSize);
    Run run;
    while (runs.Next(run)) {
        const std::string_view runText(m_input + run.start, static_cast<std::size_t>(run.length));
        std::string text;
        if (run.nonAscii > 0 && !charset.empty()) {
            CEncodedWordCoder words = WordCoderFor(run, charset);
            // Convert sizes its buffer by the word coder's EncodedLength and keeps only what was
            // written.
            text = mime::Convert(words, runText, true);
        } else {
            text = runText;
        }
        if (run.hasStop) text += run.stop;
        // The Folder may move bytes already written to insert a fold, so every byte goes through
        // it.
        if (folding)
            for (const char c : text) folder.Put(c);
        else
            out.PutPart(text);
        // No line break follows the last run, even when it ends with a delimiter.
        if (runs.AtEnd()) break;
        // With a semicolon as delimiter, "text/plain; charset=x" becomes "text/plain;" CR LF TAB
        // "charset=x". The break goes straight to the cursor, so NewLine informs the Folder. When
        // PutWhole reports that it did not fit, the blanks are kept.
        if (run.hasStop && IsDelimiter(run.stop) && out.PutWhole("\r\n\t")) {
            folder.NewLine();
            runs.SkipWhiteSpace();
        }
    }
    return out.m_pos;
}

std::int64_t CFieldCoderBase::Decode(char* buffer, std::int64_t capacity)
{
    CEncodedWordCoder words;
    words.SetInput(m_input, m_inputSize, 0);
    // A buffer of the input size suffices because the word coder never writes more; the resize
    // trims it to what was written.
    std::string text(static_cast<std::size_t>(m_inputSize), '\0');
    text.resize(static_cast<std::size_t>(words.Decode(text.data(), m_inputSize)));
    // Replaces any charset set before; it becomes empty when the field has no encoded word.
    m_charset = words.GetCharset();
    // Unfolding works on the decoded text, so it also acts on CR LF bytes that came out of decoded
    // words.
    if (MimeFoldingEnabled()) text = Unfold(text);
    return mime::CopyBytes(text.data(), static_cast<std::int64_t>(text.size()), buffer, capacity);
}

std::string CFieldCoderBase::Unfold(std::string_view text)
{
    // Equivalent to removing the last CR LF and its white space again and
    // again: the white space after a CR LF includes any later CR LF in it.
    std::string out;
    // Each CR LF with its white space shrinks to one blank, so the output is never longer than the
    // input.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Example: "a\r\n\t b" and "a\r\nb" both give "a b"; a lone CR or LF is copied as it is.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            i += 2;
            while (i < text.size() && mime::IsWhiteSpace(static_cast<unsigned char>(text[i]))) ++i;
            out += ' ';
        } else {
            out += text[i++];
        }
    }
    return out;
}

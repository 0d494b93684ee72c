// Text conversions: UTF-8, UTF-16 and the ANSI code page (Windows-1252).
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace platform {
namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 0 (table 3-7).
std::size_t WellFormedLength(std::string_view s, char32_t& cp)
{
    // Bytes are read as unsigned so that values from 0x80 up compare correctly against the ranges
    // below, whatever the signedness of char.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are excluded because they could only start overlong forms; continuation bytes
    // and 0xF5 and up reach the last branch and return 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        // 0xE0 needs a second byte of at least 0xA0 to rule out overlong forms, and 0xED allows at
        // most 0x9F to rule out surrogates.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        // Likewise, 0xF0 needs at least 0x90 to rule out overlong forms, and 0xF4 allows at most
        // 0x8F so the result stays at or below 0x10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of s counts as ill-formed, so the caller replaces only its
    // lead byte.
    if (s.size() < len) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    // The lead byte keeps 7 - len payload bits: for C3 A9, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
    // 0xE9.
    char32_t v = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) v = (v << 6) | (b(i) & 0x3F);
    cp = v;
    return len;
}

// Calls sink with each code point until the end or until sink answers false.
template <typename Sink>
void DecodeUtf8(std::string_view bytes, Sink&& sink)
{
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t n = WellFormedLength(bytes, cp);
        // An ill-formed start costs one byte and one U+FFFD, and decoding resumes at the next
        // byte, so E2 82 41 gives U+FFFD, U+FFFD, 'A'.
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        // A sink that returns bool can stop early; a sink that returns void sees every code point.
        if constexpr (std::is_same_v<decltype(sink(cp)), bool>) {
            if (!sink(cp)) return;
        } else {
            sink(cp);
        }
        bytes.remove_prefix(n);
    }
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Indexed by byte - 0x80 for bytes 0x80 through 0x9F; AnsiToWide reads it by index and WideToAnsi
// searches it by value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

namespace {

// Utf8ToUtf16 of bytes, stopping before the first code point that would take
// the result past maxUnits.
std::u16string Utf8ToUtf16Prefix(std::string_view bytes, std::size_t maxUnits)
{
    // Never more units than bytes: filled by index, trimmed when non-ASCII.
    std::u16string out(std::min(bytes.size(), maxUnits), u'\0');
    std::size_t n = 0;
    DecodeUtf8(bytes, [&](char32_t cp) {
        // Outside the BMP the code point becomes a pair: 0x1F600 - 0x10000 = 0xF600 gives 0xD800 +
        // 0x3D and 0xDC00 + 0x200.
        if (cp >= 0x10000) {
            // The whole pair must fit, so the cut never leaves half of one; returning false ends
            // the decoding.
            if (n + 2 > out.size()) return false;
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            if (n + 1 > out.size()) return false;
            out[n++] = static_cast<char16_t>(cp);
        }
        return true;
    });
    // Non-ASCII input yields fewer units than were allocated, and the shrink returns the spare
    // capacity.
    if (n < out.size()) {
        out.resize(n);
        out.shrink_to_fit();
    }
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    // Units never outnumber bytes, so a limit of bytes.size() cuts nothing.
    return Utf8ToUtf16Prefix(bytes, bytes.size());
}

std::size_t Utf8ToUtf16Length(std::string_view bytes)
{
    std::size_t n = 0;
    DecodeUtf8(bytes, [&](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The encoded length follows the range: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
        // 0xA9.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string AnsiToWide(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Only 0x80 through 0x9F differ from Latin-1; every other byte becomes the unit of the
        // same value.
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        // Any other unit is looked up among the table's 32 entries; a hit maps to 0x80 plus its
        // index, and a miss keeps '?'.
        for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] == c) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

std::u16string Latin1ToWide(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
    // Casting to unsigned char first keeps a byte such as 0xE9 from sign-extending when char is
    // signed.
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

std::u16string AsciiToWide(std::string_view ascii)
{
    return Latin1ToWide(ascii);
}

bool HoldsMultiByteUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // ASCII bytes cannot start a multi-byte sequence; a continuation byte reached here starts
        // none either, so WellFormedLength gives 0 for it.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) continue;
        char32_t cp = 0;
        if (WellFormedLength(bytes.substr(i), cp) > 1) return true;
    }
    return false;
}

std::size_t Utf8PieceEnd(std::string_view bytes, std::size_t at, std::size_t pieceBytes)
{
    // At least 4 bytes, so a piece can always hold a whole sequence; with at 0, pieceBytes 10 and
    // 100 bytes, end starts at 10.
    const std::size_t end = std::min(bytes.size(), at + std::max<std::size_t>(pieceBytes, 4));
    // The loop steps end back, up to three bytes, until bytes[end] is no continuation byte: with
    // continuations at 9 and 10 and a lead at 8, the piece ends at 8.
    const auto continues = [bytes](std::size_t i) { return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80; };
    // Four continuation bytes in a row cannot belong to one sequence either.
    for (std::size_t back = 0; back < 4 && end - back > at && end < bytes.size(); ++back)
        if (!continues(end - back)) return end - back;
    // Reached at the end of bytes, or when bytes[end] and the three bytes before it are all
    // continuation bytes.
    return end;
}

namespace {

// All of text when it holds at most max units, else its first keep units,
// one less when the last of them starts a surrogate pair.
std::size_t KeepWithin(std::u16string_view text, std::size_t max, std::size_t keep)
{
    if (text.size() <= max) return text.size();
    // Dropping a trailing high surrogate keeps its low half from being cut off alone: for a line,
    // keep 4095 becomes 4094.
    if (IsHighSurrogate(text[keep - 1])) --keep;
    return keep;
}

} // namespace

std::size_t LineKeepLength(std::u16string_view text)
{
    // One unit below the maximum leaves room for the ellipsis, so a cut line holds at most
    // kLineTextMax units.
    return KeepWithin(text, kLineTextMax, kLineTextMax - 1);
}

std::size_t BoxKeepLength(std::u16string_view text)
{
    return KeepWithin(text, kBoxTextMax, kBoxTextMax);
}

std::u16string CutToLine(std::u16string_view text)
{
    const std::size_t keep = LineKeepLength(text);
    if (keep == text.size()) return std::u16string(text);
    std::u16string out(text.substr(0, keep));
    out.push_back(kLineEllipsis);
    return out;
}

// One unit more than a line holds shows whether the text was longer; one
// more again, because a code point outside the BMP takes two.
std::u16string Utf8ToUtf16Line(std::string_view bytes)
{
    // The prefix stops only when the next code point no longer fits, so a longer text yields at
    // least 4097 units and CutToLine sees that it is too long.
    return CutToLine(Utf8ToUtf16Prefix(bytes, kLineTextMax + 2));
}

std::u16string AnsiToWideLine(std::string_view bytes)
{
    // One unit comes from each byte, so 4097 bytes are enough to tell that a text is longer than a
    // line.
    return CutToLine(AnsiToWide(bytes.substr(0, std::min(bytes.size(), kLineTextMax + 1))));
}

std::u16string Utf8ToUtf16Box(std::string_view bytes)
{
    // No cut happens here; the caller applies BoxKeepLength to the up to 250002 units.
    return Utf8ToUtf16Prefix(bytes, kBoxTextMax + 2);
}

std::u16string AnsiToWideBox(std::string_view bytes)
{
    return AnsiToWide(bytes.substr(0, std::min(bytes.size(), kBoxTextMax + 1)));
}

} // namespace platform

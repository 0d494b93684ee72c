// Character classes of the MIME coders, for all 256 byte values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mime {

enum CharClassBit : std::uint8_t {
    kControl = 0x01,     // 0x00-0x1F and 0x7F
    kWhiteSpace = 0x02,  // TAB, LF, VT, FF, CR and the blank
    kLetterOrDigit = 0x04,
    kPunctuation = 0x10, // every other printable character
    kSpecial = 0x20,     // " ( ) , . : ; < = > @ [ \ ]
    kUpperHexDigit = 0x40,
};

// One entry per byte value; bytes of 0x80 and above belong to no class.
inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x80; ++c) {
        std::uint8_t bits = 0;
        if (c < 0x20 || c == 0x7F) bits |= kControl;
        if ((c >= 0x09 && c <= 0x0D) || c == ' ') bits |= kWhiteSpace;
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (digit || upper || lower) bits |= kLetterOrDigit;
        else if (c >= 0x21 && c <= 0x7E) bits |= kPunctuation;
        if (digit || (c >= 'A' && c <= 'F')) bits |= kUpperHexDigit;
        t[static_cast<std::size_t>(c)] = bits;
    }
    for (const char c : {'"', '(', ')', ',', '.', ':', ';', '<', '=', '>', '@', '[', '\\', ']'})
        t[static_cast<unsigned char>(c)] |= kSpecial;
    return t;
}();

// The class bits of a byte; a plain char is taken as unsigned.
constexpr std::uint8_t CharClass(unsigned char b) { return kCharClasses[b]; }
constexpr std::uint8_t CharClass(char b) { return CharClass(static_cast<unsigned char>(b)); }

constexpr bool IsNonAscii(unsigned char b) { return b >= 0x80; }
constexpr bool IsWhiteSpace(unsigned char b) { return CharClass(b) & kWhiteSpace; }
constexpr bool IsSpecial(unsigned char b) { return CharClass(b) & kSpecial; }
constexpr bool IsWhiteSpaceOrSpecial(unsigned char b) { return CharClass(b) & (kWhiteSpace | kSpecial); }
constexpr bool IsLetterOrDigit(unsigned char b) { return CharClass(b) & kLetterOrDigit; }
constexpr bool IsUpperHexDigit(unsigned char b) { return CharClass(b) & kUpperHexDigit; }

// Upper-case hex digit of a value 0-15.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters compared without regard to case; other bytes exactly.
constexpr bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

} // namespace mime

// A bounds-checked write position in a caller's buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mime {

struct OutputCursor {
    OutputCursor(char* buffer, std::int64_t capacity)
        : m_buffer(buffer), m_capacity(std::max<std::int64_t>(capacity, 0))
    {
    }

    std::int64_t Room() const { return m_capacity - m_pos; }

    // Writes c when a byte of room remains; false otherwise.
    bool Put(char c)
    {
        if (Room() < 1) return false;
        m_buffer[m_pos++] = c;
        return true;
    }

    // Writes text whole when it fits; false (and nothing written) otherwise.
    bool PutWhole(std::string_view text)
    {
        if (Room() < static_cast<std::int64_t>(text.size())) return false;
        PutPart(text);
        return true;
    }

    // Writes as much of text as fits.
    void PutPart(std::string_view text)
    {
        const auto n = std::min(Room(), static_cast<std::int64_t>(text.size()));
        if (n > 0) std::memcpy(m_buffer + m_pos, text.data(), static_cast<std::size_t>(n));
        m_pos += n;
    }

    char* m_buffer;
    std::int64_t m_capacity;
    std::int64_t m_pos = 0;
};

} // namespace mime

// Writing UTF-16LE text files, the form of every file the program writes.
#include "platform/TextFile.h"

#include <string>

namespace platform {

Utf16LeWriter::~Utf16LeWriter()
{
    Close();
}

bool Utf16LeWriter::Create(const std::filesystem::path& path)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    m_ok = m_file != nullptr;
    return m_ok;
}

bool Utf16LeWriter::WriteBytes(const void* data, std::size_t size)
{
    if (m_file == nullptr || !m_ok) return false;
    if (size != 0 && std::fwrite(data, 1, size, m_file) != size) m_ok = false;
    return m_ok;
}

bool Utf16LeWriter::WriteBom()
{
    static constexpr unsigned char kBom[2] = {0xFF, 0xFE};
    return WriteBytes(kBom, sizeof kBom);
}

bool Utf16LeWriter::Write(std::u16string_view text)
{
    std::string bytes;
    bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return WriteBytes(bytes.data(), bytes.size());
}

bool Utf16LeWriter::Close()
{
    if (m_file == nullptr) return false;
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return m_ok && flushed && closed;
}

bool WriteUtf16LeFile(const std::filesystem::path& path, std::u16string_view text, bool withBom)
{
    Utf16LeWriter writer;
    if (!writer.Create(path)) return false;
    if (withBom) writer.WriteBom();
    writer.Write(text);
    return writer.Close();
}

} // namespace platform

// Writing UTF-16LE text files, the form of every file the program writes.
#include "platform/TextFile.h"

#include "platform/File.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace platform {

Utf16LeWriter::~Utf16LeWriter()
{
    Close();
}

bool Utf16LeWriter::Create(const std::filesystem::path& path)
{
    Close();
    m_error.clear();
    const int fd = OpenFileForWriting(path, m_error);
    if (fd >= 0) {
        // When fdopen fails the descriptor is still this code's to close, so it is closed here and
        // m_file stays null.
        m_file = ::fdopen(fd, "wb");
        if (m_file == nullptr) {
            m_error = std::error_code(errno, std::generic_category());
            ::close(fd);
        }
    }
    // A new file starts unfailed; without one, every write returns false.
    m_ok = m_file != nullptr;
    return m_ok;
}

void Utf16LeWriter::Fail()
{
    // Only the first failure records its reason; an errno of 0 becomes EIO, so Error is never
    // empty after a failure.
    if (m_ok) m_error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    m_ok = false;
}

bool Utf16LeWriter::WriteBytes(const void* data, std::size_t size)
{
    if (m_file == nullptr || !m_ok) return false;
    // errno is cleared so that Fail does not report a value left over from an earlier call.
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, m_file) != size) Fail();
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
        // Low byte first on every host: 0x00E9 is written as E9 00.
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return WriteBytes(bytes.data(), bytes.size());
}

bool Utf16LeWriter::Close()
{
    if (m_file == nullptr) return false;
    errno = 0;
    // fclose runs even after a failed flush, and m_file is cleared either way because fclose
    // releases the stream.
    if (std::fflush(m_file) != 0) Fail();
    if (std::fclose(m_file) != 0) Fail();
    m_file = nullptr;
    return m_ok;
}

bool WriteUtf16LeFile(const std::filesystem::path& path, std::u16string_view text, bool withBom,
                      std::error_code* error)
{
    Utf16LeWriter writer;
    if (writer.Create(path)) {
        if (withBom) writer.WriteBom();
        writer.Write(text);
    }
    // Close runs whether or not Create succeeded; with no file it returns false, so a failed
    // create reports false.
    const bool written = writer.Close();
    if (error != nullptr) *error = writer.Error();
    return written;
}

} // namespace platform

// Files in a per-process scratch folder for tests; removed when done.
#include "tests/support/ScratchFile.h"

#include "tests/support/ZipWriter.h"

#include <unistd.h>

namespace testsupport {

std::filesystem::path ScratchDir()
{
    const auto dir = std::filesystem::temp_directory_path() / ("lumeris-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

ScratchFile::ScratchFile(std::string_view name, std::string_view bytes) : m_path(ScratchDir() / std::string(name))
{
    WriteFileBytes(m_path, bytes);
}

ScratchFile::~ScratchFile()
{
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

} // namespace testsupport

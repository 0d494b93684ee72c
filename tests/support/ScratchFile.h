// Files in a per-process scratch folder for tests; removed when done.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A per-process folder under the system temporary folder.
std::filesystem::path ScratchDir();

// A file in ScratchDir holding the given bytes, removed on destruction.
class ScratchFile {
public:
    ScratchFile(std::string_view name, std::string_view bytes);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport

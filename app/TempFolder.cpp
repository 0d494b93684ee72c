// The private temporary subfolder and the blank preview page.
#include "app/TempFolder.h"

#include "platform/File.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace app {

namespace {

// A folder of this user into which no one else may put a name.
bool IsOwnFolder(const fs::path& folder)
{
    struct stat info {};
    return folder.is_absolute() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

std::mutex g_madeMutex;
fs::path g_made;                     // the folder UserTempFolder made last, or empty
fs::path g_madeIn;                   // the system temporary folder it was made in
std::vector<fs::path> g_madeBefore;  // the ones made before it (the system folder moved)

} // namespace

fs::path UserTempFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && IsOwnFolder(runtime))
        return runtime;
    std::error_code ec;
    fs::path system = fs::temp_directory_path(ec);
    if (ec) system = "/tmp";
    if (IsOwnFolder(system)) return system;

    const std::lock_guard lock(g_madeMutex);
    if (!g_made.empty() && g_madeIn == system && IsOwnFolder(g_made)) return g_made;
    std::string name = (system / "CorvaneLumeris-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return system;
    if (!g_made.empty()) g_madeBefore.push_back(g_made);
    g_made = name;
    g_madeIn = system;
    return g_made;
}

void RemoveMadeTempFolder()
{
    const std::lock_guard lock(g_madeMutex);
    for (const fs::path& folder : g_madeBefore) ::rmdir(folder.c_str());
    g_madeBefore.clear();
    if (!g_made.empty()) ::rmdir(g_made.c_str());
    g_made.clear();
}

fs::path PrivateFolderPath(std::u16string_view chosen)
{
    return (chosen.empty() ? UserTempFolder() : platform::ToPath(chosen)) / kPrivateFolderName;
}

FolderState EnsurePrivateFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0) return FolderState::Usable;
    if (errno != EEXIST) return FolderState::Missing;

    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return FolderState::Missing;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return FolderState::Unsafe;
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return FolderState::Unsafe;
    return FolderState::Usable;
}

namespace {

void DeleteContents(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == fs::file_type::directory) DeleteContents(entry);
        std::error_code ignored;
        fs::remove(entry, ignored);  // a link goes, its target stays
    }
}

} // namespace

void DeleteFolderContents(const fs::path& folder)
{
    if (folder.empty()) return;
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return;
    DeleteContents(folder);
}

fs::path CreateBlankPage(const fs::path& folder)
{
    // "Tmp" and four hex digits, as the platform's unique names; start at a
    // random number so two programs seldom probe the same names.
    std::random_device seed;
    unsigned number = seed() & 0xFFFF;
    fs::path path;
    for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
        if (number == 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "Tmp%X.html", number);
        path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            platform::WriteUtf16LeFile(path, kBlankPageText, true);
            return path;
        }
        if (errno != EEXIST) return path;
    }
    return path;
}

} // namespace app

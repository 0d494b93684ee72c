// The private temporary subfolder: its place, safe creation and emptying, and
// the blank preview page written there. No Qt; the frame wraps these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app {

inline constexpr char kPrivateFolderName[] = "CorvaneLumerisTmpv2";

// "<html><head><title></title></head><body></body></html>", written after FF FE.
inline constexpr std::u16string_view kBlankPageText = u"<html><head><title></title></head><body></body></html>";

// The system temporary folder as this user's own, so that no one else can
// take the subfolder's name in it first: the session's runtime folder
// (XDG_RUNTIME_DIR), else the system temporary folder when it is this user's
// and closed to others' writes, else a folder of a fresh name made inside it
// for this process (mode 0700; made once, and again should it go). The
// shared folder itself only when even that cannot be made: the check of the
// subfolder's owner still stands guard there.
std::filesystem::path UserTempFolder();
// Removes the folders UserTempFolder made, those that are empty.
void RemoveMadeTempFolder();

// The subfolder inside chosen, or inside UserTempFolder() when chosen is
// empty. Nothing is created but what UserTempFolder makes.
std::filesystem::path PrivateFolderPath(std::u16string_view chosen);

enum class FolderState {
    Usable,   // a real folder of ours, readable and writable by us alone
    Missing,  // could not be created (the base is missing, for one)
    Unsafe,   // a symbolic link, not a folder, or another user's: never used
};

// Creates folder (one level, for the user alone) when it is missing; an
// existing one is accepted only when it is a real folder owned by this user,
// and is then closed to group and others.
FolderState EnsurePrivateFolder(const std::filesystem::path& folder);

// Deletes everything inside folder, depth first; the folder stays. Symbolic
// links are removed, never followed; a folder that is itself a link, an empty
// path or a missing folder deletes nothing. Failures are skipped silently.
void DeleteFolderContents(const std::filesystem::path& folder);

// Writes a blank page under a fresh name "Tmp<hex>.html" in folder, never
// replacing an existing file. Returns the name even when writing failed.
std::filesystem::path CreateBlankPage(const std::filesystem::path& folder);

} // namespace app

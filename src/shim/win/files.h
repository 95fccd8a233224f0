// Folders and plain file handles of the OS-services stand-in: the shell's known folders, folder
// creation, file deletion and sequential file handles, all on 8-bit paths. Paths may use
// backslashes as the game writes them; they become '/' at this boundary.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Win {

constexpr uint32_t kMaxPath = 260;

// Folder kinds of SHGetFolderPathA.
constexpr int32_t kCsidlPersonal = 0x0005;      // the user's documents folder
constexpr int32_t kCsidlFonts = 0x0014;         // the fonts folder
constexpr int32_t kCsidlLocalAppData = 0x001c;  // the local application data folder
constexpr int32_t kCsidlFlagCreate = 0x8000;    // create the folder when it is missing

constexpr int32_t kSOk = 0;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);

// Writes the folder into path (kMaxPath bytes). Documents: $XDG_DOCUMENTS_DIR, else
// $HOME/Documents; local application data: $XDG_DATA_HOME, else $HOME/.local/share; fonts:
// /usr/share/fonts. Fails (path empty, kEFail) when the variables it needs are unset or empty,
// when the folder does not fit the buffer, or when it must be created and cannot be.
int32_t SHGetFolderPathA(int32_t csidl, char* path);

// Creates one folder; nonzero on success (also fails when it already exists, like the system
// call).
int32_t CreateDirectoryA(const char* path);
int32_t DeleteFileA(const char* path);

// The host form of a game path: backslashes become '/' and each component resolves
// case-insensitively on disk.
std::string HostPathFromShellPath(const char* path);

}  // namespace Prelk::Win

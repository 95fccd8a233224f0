// Files and folders outside the archives: the user's special folders, path joining, folder
// creation and plain sequential file handles (8-bit paths of at most kMaxPath characters).
#pragma once

#include <cstdint>

namespace Prelk::Afx {

constexpr uint32_t kMaxPath = 260;

// Kinds of GetSpecialFolderPath.
enum SpecialFolder : int32_t {
    kFolderLocalAppData = 0,
    kFolderDocuments = 1,  // created when missing
    kFolderFonts = 2,
};

// out (kMaxPath bytes) receives the folder. Returns 1 on success; 0 for a null out, an unknown
// kind, or a folder the system cannot give (then out is empty and callers must not build paths
// on it).
int32_t GetSpecialFolderPath(int32_t kind, char* out);

// Appends '\' to a non-empty path that does not end with one (never past kMaxPath - 1
// characters); returns the length before the change.
uint32_t AddTrailingBackslash(char* path);

// path (kMaxPath bytes) += '\' + name, with one leading '\' of name skipped. Nothing when either
// is null; the result is cut to kMaxPath - 1 characters.
void AppendPath(char* path, const char* name);

// Creates every folder of a file path except its last component, outermost first; errors
// (folders that exist already) are ignored.
void CreateDirectories(const char* filePath);

bool DeleteFile(const char* path);

// A file handle; null means "not open".
struct File;
using FileHandle = File*;

enum FileMode : int32_t {
    kFileRead = 0,   // an existing file
    kFileWrite = 1,  // created when missing, emptied when it exists
};

FileHandle OpenFile(const char* path, int32_t mode);
void CloseFile(FileHandle file);
// Bytes actually read or written; 0 on failure.
uint32_t ReadFile(FileHandle file, void* buffer, uint32_t count);
uint32_t WriteFile(FileHandle file, const void* buffer, uint32_t count);
// The low 32 bits of the size.
uint32_t GetFileSize(FileHandle file);

}  // namespace Prelk::Afx

// The size caps by kind of file. Each cap leaves ample headroom over what a real file of its kind
// holds (the sample data's largest files are a few kilobytes), yet keeps a refused bomb far below
// the memory a paced game uses.
#include "engine/em_file_size_caps.h"

#include <cstddef>
#include <cstring>

namespace Prelk::Eva {
namespace {

// Order decides where rows overlap. stg_vie.tex.emz fits both the ".tex.emz" row and the "stg_"
// row; the first stands earlier, so the file gets 128 MiB and not 64. Put a narrower row before
// any wider one it overlaps.
constexpr EmFileSizeCapRow kRows[] = {
    {"shader table", "shader", "", ".emz", 16 * kEmMiB},
    {"hatching texture", "hatching", "", ".emz", 16 * kEmMiB},
    {"effect bank", "", "", ".vfx.emz", 64 * kEmMiB},
    {"effect texture bank", "", "", ".vfx.ptex.emz", 64 * kEmMiB},
    {"effect texture bank", "", "", ".vfx.ttex.emz", 64 * kEmMiB},
    {"effect signal table", "", "", ".vfx.bvs", 16 * kEmMiB},
    {"light animation bank", "", "", ".light.emz", 16 * kEmMiB},
    {"texture bundle", "", "", ".tex.emz", 128 * kEmMiB},
    {"stage archive", "", "stg_", ".emz", 64 * kEmMiB},
    {"HUD sprite file", "", "", ".ems.emz", 16 * kEmMiB},
    {"model", "", "", ".emo", 32 * kEmMiB},
    {"material set", "", "", ".emm", 8 * kEmMiB},
    {"texture bundle", "", "", ".emb", 64 * kEmMiB},
    {"animation file", "", "", ".ema", 32 * kEmMiB},
    {"animation file", "", "", ".anim", 32 * kEmMiB},
    {"action script", "", "", ".bac", 8 * kEmMiB},
    {"command file", "", "", ".bcm", 8 * kEmMiB},
    {"secondary-motion file", "", "", ".bsr", 4 * kEmMiB},
    {"external-force file", "", "", ".bef", 4 * kEmMiB},
    {"cue sheet", "", "", ".csb", 16 * kEmMiB},
};

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char Fold(char c) {
    if (c == '/') return '\\';
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads n characters of both strings without looking for an end, so callers check the lengths
// first.
bool SameNoCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Whether `folder` is one whole component of the folders before the file name.
bool PassesThrough(const char* path, std::size_t nameStart, const char* folder) {
    const std::size_t n = std::strlen(folder);
    if (n == 0) return true;
    // The bound keeps the closing separator before the file name. In battle\shader.emz the name
    // starts at 7, so "shader" is tried only at 0 and fails. In myshader\a.emz it is found at 2,
    // but no separator stands before it.
    for (std::size_t at = 0; at + n < nameStart; ++at) {
        const bool starts = at == 0 || Fold(path[at - 1]) == '\\';
        if (starts && Fold(path[at + n]) == '\\' && SameNoCase(path + at, folder, n)) return true;
    }
    return false;
}

bool Matches(const EmFileSizeCapRow& row, const char* path, std::size_t length,
             std::size_t nameStart) {
    const std::size_t nameLength = length - nameStart;
    const std::size_t prefix = std::strlen(row.prefix);
    const std::size_t suffix = std::strlen(row.suffix);
    // Keeps prefix and suffix from overlapping, and the suffix from reaching back into the
    // folders.
    if (prefix + suffix > nameLength) return false;
    if (!SameNoCase(path + nameStart, row.prefix, prefix)) return false;
    if (!SameNoCase(path + length - suffix, row.suffix, suffix)) return false;
    return PassesThrough(path, nameStart, row.folder);
}

}  // namespace

// `count` may be null when only the rows are wanted.
const EmFileSizeCapRow* EmGetFileSizeCapRows(int* count) {
    if (count != nullptr) *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

const EmFileSizeCapRow* EmFindFileSizeCapRow(const char* path) {
    if (path == nullptr) return nullptr;
    const std::size_t length = std::strlen(path);
    // Walks back to the last separator. A path ending in one has an empty name, which no row
    // matches because each has a suffix.
    std::size_t nameStart = length;
    while (nameStart > 0 && Fold(path[nameStart - 1]) != '\\') --nameStart;
    // Iterates by reference, so the address returned points into the static table and stays valid;
    // nobody frees it.
    for (const EmFileSizeCapRow& row : kRows)
        if (Matches(row, path, length, nameStart)) return &row;
    return nullptr;
}

// A null path finds no row and so gets the default of 256 MiB.
std::uint32_t EmFileSizeCapFor(const char* path) {
    const EmFileSizeCapRow* row = EmFindFileSizeCapRow(path);
    return row != nullptr ? row->cap : kEmFileDefaultSizeCap;
}

const char* EmFileKindFor(const char* path) {
    const EmFileSizeCapRow* row = EmFindFileSizeCapRow(path);
    return row != nullptr ? row->kind : "file";
}

}  // namespace Prelk::Eva

// Case-insensitive, component-by-component resolution of Windows-style paths on the host.
#include "shim/win/host_path.h"

#include <sys/stat.h>

#include <vector>

#include "shim/win/folder_listing.h"

namespace Prelk::Win {
namespace {

// Turns backslashes into slashes, splits the path into parts and rebuilds it from the left, so a
// part is looked up in a folder whose own spelling has already been settled. The search through
// FindFolderEntryNoCase runs just for a part whose exact spelling is absent. WildcardMatch stands
// apart and shares no state with this; it compares through Lower, which folds A to Z alone,
// whatever the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// lstat does not follow links, so a dangling link counts as existing and keeps its spelling.
bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string ResolveHostPath(const char* path) {
    if (path == nullptr) return {};
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    const bool absolute = !text.empty() && text[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        // Empty parts are dropped, so //a//b gives a and b, and the result starts with a single
        // slash.
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    std::string result = absolute ? "/" : "";
    bool resolving = true;
    for (const std::string& part : parts) {
        const std::string folder = result;
        std::string joined = result;
        if (!joined.empty() && joined.back() != '/') joined += '/';
        if (resolving && part != "." && part != ".." && !Exists(joined + part)) {
            std::string found;
            if (FindFolderEntryNoCase(folder, part, found)) {
                result = joined + found;
                continue;
            }
            resolving = false;  // nothing below a missing folder can exist
        }
        result = joined + part;
    }
    if (result.empty() && !text.empty()) result.push_back('.');
    // Keep a trailing separator the caller wrote (it marks a folder).
    if (!text.empty() && text.back() == '/' && result.back() != '/') result += '/';
    return result;
}

bool WildcardMatch(const char* pattern, const char* name) {
    // Iterative matcher with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // On a mismatch the last star swallows one more character and matching restarts: for
            // *ab against aab, b fails on the second a, and the retry from there succeeds.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace Prelk::Win

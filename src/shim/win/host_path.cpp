// Case-insensitive, component-by-component resolution of Windows-style paths on the host.
#include "shim/win/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace Prelk::Win {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `component` ignoring case; the byte-smallest of several
// so that the choice does not depend on directory order.
bool FindNoCase(const std::string& folder, const std::string& component, std::string& found) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (!EqualNoCase(component, e->d_name)) continue;
        if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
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
            if (FindNoCase(folder, part, found)) {
                result = joined + found;
                continue;
            }
            resolving = false;  // nothing below a missing folder can exist
        }
        result = joined + part;
    }
    if (result.empty() && !text.empty()) result = ".";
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

// Private-profile files: the whole file is read into lines, searched or changed, and written
// back through a temporary file and a rename.
#include "shim/win/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shim/win/files.h"

namespace Prelk::Win {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr const char* kLineEnd = "\r\n";

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    size_t close = t.find(']');
    if (close != std::string_view::npos) t = t.substr(0, close);
    return Trim(t);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// A "key=value" line; comments (';') and lines without '=' are not keys.
std::optional<KeyLine> KeyOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

struct Profile {
    bool exists = false;
    std::vector<std::string> lines;
};

// Reads the file into lines; false only when the file exists but cannot be read.
bool ReadProfile(const std::string& hostPath, Profile& profile) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    profile.exists = true;
    std::string bytes;
    bytes.resize(kMaxProfileFileBytes + 1);
    size_t got = 0;
    bool ok = true;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return false;
    bytes.resize(got);
    if (got > kMaxProfileFileBytes) {
        bytes.resize(kKeptBytesOfOversizedFile);
        size_t lastBreak = bytes.rfind('\n');
        bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);

    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        size_t len = end - start;
        if (len > 0 && bytes[end - 1] == '\r') --len;
        profile.lines.emplace_back(bytes, start, len);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return true;
}

// Index of the "[section]" line, or -1.
long FindSection(const Profile& profile, std::string_view section) {
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        std::optional<std::string_view> name = SectionOf(profile.lines[i]);
        if (name && EqualsNoCase(*name, section)) return static_cast<long>(i);
    }
    return -1;
}

// The line after the section's last line (the next section header or the end of the file).
size_t SectionEnd(const Profile& profile, size_t header) {
    size_t i = header + 1;
    while (i < profile.lines.size() && !SectionOf(profile.lines[i])) ++i;
    return i;
}

long FindKey(const Profile& profile, size_t header, std::string_view key) {
    size_t end = SectionEnd(profile, header);
    for (size_t i = header + 1; i < end; ++i) {
        std::optional<KeyLine> k = KeyOf(profile.lines[i]);
        if (k && EqualsNoCase(k->key, key)) return static_cast<long>(i);
    }
    return -1;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the lines to a temporary file beside the target and renames it over the target.
bool ReplaceProfile(const std::string& hostPath, const Profile& profile) {
    std::string text;
    for (const std::string& line : profile.lines) {
        text += line;
        text += kLineEnd;
    }
    std::string temp = hostPath + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), hostPath.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name that the reader would find again exactly as given.
bool IsWritableName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && Trim(name) == name && !HasLineBreak(name) &&
           name.find_first_of(forbidden) == std::string_view::npos;
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* out, uint32_t size, const char* path) {
    if (out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (section == nullptr || key == nullptr) return 0;

    std::string_view result = defaultValue != nullptr ? defaultValue : "";
    size_t last = result.find_last_not_of(kBlanks);
    result = last == std::string_view::npos ? std::string_view() : result.substr(0, last + 1);

    Profile profile;
    std::string value;
    if (path != nullptr && ReadProfile(HostPathFromShellPath(path), profile)) {
        long header = FindSection(profile, section);
        if (header >= 0) {
            long line = FindKey(profile, static_cast<size_t>(header), key);
            if (line >= 0) {
                value =
                    std::string(Unquote(KeyOf(profile.lines[static_cast<size_t>(line)])->value));
                result = value;
            }
        }
    }
    size_t n = result.size() < size - 1 ? result.size() : size - 1;
    if (n > 0) std::memcpy(out, result.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                   const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return 0;
    if (!IsWritableName(section, "[]") || !IsWritableName(key, "=;[") || HasLineBreak(value)) {
        return 0;
    }
    std::string hostPath = HostPathFromShellPath(path);
    Profile profile;
    if (!ReadProfile(hostPath, profile)) return 0;

    std::string keyLine = std::string(key) + "=" + value;
    long header = FindSection(profile, section);
    if (header < 0) {
        profile.lines.push_back("[" + std::string(section) + "]");
        profile.lines.push_back(keyLine);
    } else {
        long line = FindKey(profile, static_cast<size_t>(header), key);
        if (line >= 0) {
            // Keep the key's spelling as the file has it.
            std::string& old = profile.lines[static_cast<size_t>(line)];
            std::string_view name = KeyOf(old)->key;
            old = std::string(name) + "=" + value;
        } else {
            size_t end = SectionEnd(profile, static_cast<size_t>(header));
            size_t at = end;
            while (at > static_cast<size_t>(header) + 1 && Trim(profile.lines[at - 1]).empty())
                --at;
            profile.lines.insert(profile.lines.begin() + static_cast<long>(at), keyLine);
        }
    }
    return ReplaceProfile(hostPath, profile) ? 1 : 0;
}

}  // namespace Prelk::Win

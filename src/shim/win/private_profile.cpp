// Private-profile files: the whole file is read and decoded into lines, searched or changed,
// then encoded in the file's own text form and written back through a temporary file and a
// rename.
#include "shim/win/private_profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shim/win/descriptor_write.h"
#include "shim/win/files.h"
#include "shim/win/message_box.h"

namespace Prelk::Win {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineBreaks = "\r\n";
constexpr const char* kLineEnd = "\r\n";
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t kTemporarySuffixLength = 6;  // mkstemp's "XXXXXX"

// The result is a view into s, so it must not outlive the text behind it. Text of nothing but
// blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// Folds the ASCII letters A to Z alone, whatever the locale. Bytes from 0x80 up must match
// exactly, so accented letters in different case make different names.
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
    // Text after the bracket is ignored, so "[A] x" names A. Without a closing bracket the name
    // runs to the end of the line, so "[A" names A too.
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
    // A line that starts with '[' is a header even if it holds '=', so "[a=b]" is never taken for
    // a key. SectionOf and KeyOf thus never both accept one line.
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Both views point
    // into the line and become invalid when that line is changed.
    return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// ---- Text forms --------------------------------------------------------------------------

enum class Encoding { Utf8, Utf16Le, Utf16Be };

struct Profile {
    bool exists = false;
    Encoding encoding = Encoding::Utf8;
    bool mark = false;  // the file starts with a byte-order mark
    std::vector<std::string> lines;
};

// The code point of the UTF-8 sequence at text[i], moving i past it; bytes that start no valid
// sequence give U+FFFD one byte at a time.
char32_t NextUtf8(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t c = 0;
    // The smallest code point that needs a sequence of this length. It serves to reject overlong
    // forms: C0 80 would decode to 0, which is below 0x80.
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacementCharacter;
    }
    // The sequence is cut off by the end of the text. Callers pass i below text.size(), so the
    // subtraction cannot wrap.
    if (text.size() - i < length) {
        ++i;
        return kReplacementCharacter;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Moves past the lead byte alone, so the byte that broke the sequence is read again on its
        // own: C3 followed by '(' gives U+FFFD and then '('.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacementCharacter;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Well-formed bit patterns can still be no character: overlong forms, values above U+10FFFF
    // and surrogates, such as ED A0 80, which decodes to 0xD800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacementCharacter;
    }
    i += length;
    return c;
}

// UTF-16 bytes as UTF-8, up to the first zero unit (atZero tells whether there was one). Unpaired
// surrogates become U+FFFD; an odd last byte is no unit and is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool& atZero) {
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t{a} << 8) | b : (char32_t{b} << 8) | a;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    atZero = false;
    // The bound asks for both bytes of a unit, which is how an odd last byte drops out and why
    // unit() never reads past the end.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c == 0) {
            atZero = true;
            break;
        }
        // A high surrogate is joined only when a whole second unit follows it; otherwise it falls
        // through to the replacement below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D834 DD1E this is 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // Skips the low surrogate; the loop's own step then skips the high one.
                i += 2;
            }
        }
        // A joined pair is at least 0x10000 by now, so whatever is still in the surrogate range
        // had no partner.
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
        AppendUtf8(out, c);
    }
    return out;
}

// Expects a single unit of at most 0xFFFF; larger code points must be split into surrogates first,
// as Utf8ToUtf16 does.
void AppendUtf16Unit(std::string& out, char32_t unit, bool bigEndian) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf8(text, i);
        // The reverse of the joining in Utf16ToUtf8: U+1D11E less 0x10000 is 0xD11E, whose upper
        // bits 0x34 give D834 and lower ten bits 0x11E give DD1E.
        if (c >= 0x10000) {
            AppendUtf16Unit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            AppendUtf16Unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUtf16Unit(out, c, bigEndian);
        }
    }
    return out;
}

// The file's bytes (all of them, or at least kMaxProfileFileBytes + 1) as lines of UTF-8 text,
// with the form the file is in.
void DecodeProfile(std::string_view bytes, Profile& profile) {
    const bool oversized = bytes.size() > kMaxProfileFileBytes;
    // The cut comes before the text form is detected, so an oversized file goes through the same
    // decoding as a small one, just with fewer bytes.
    if (oversized) bytes = bytes.substr(0, kKeptBytesOfOversizedFile);
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    profile.encoding = Encoding::Utf8;
    profile.mark = false;
    // The order of the tests matters: marks are looked for first, and the guess from a zero byte
    // is made only for files without one. What matches nothing stays UTF-8 without a mark.
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        profile.encoding = Encoding::Utf16Le;
        profile.mark = true;
    } else if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        profile.encoding = Encoding::Utf16Be;
        profile.mark = true;
    } else if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        profile.mark = true;
    } else if (bytes.size() >= 2 && at(0) != 0 && at(0) < 0x80 && at(1) == 0) {
        profile.encoding = Encoding::Utf16Le;  // no mark, but plainly "[\0S\0..."
    } else if (bytes.size() >= 2 && at(0) == 0 && at(1) != 0 && at(1) < 0x80) {
        profile.encoding = Encoding::Utf16Be;
    }

    std::string text;
    bool atZero = false;
    if (profile.encoding == Encoding::Utf8) {
        if (profile.mark) bytes.remove_prefix(kUtf8Mark.size());
        // With no zero byte, find gives npos and substr then takes all of the text.
        const size_t zero = bytes.find('\0');
        atZero = zero != std::string_view::npos;
        text = bytes.substr(0, zero);
    } else {
        // Both UTF-16 marks are two bytes long. The mark is removed here so it does not become
        // part of the first line, and EncodeProfile puts it back.
        if (profile.mark) bytes.remove_prefix(2);
        text = Utf16ToUtf8(bytes, profile.encoding == Encoding::Utf16Be, atZero);
    }
    // The cut may have fallen inside a line, so the text after the last line break is dropped, or
    // all of it if there is no break. When a zero ended the text, that happened before the cut and
    // the last line is whole.
    if (oversized && !atZero) {
        const size_t lastBreak = text.find_last_of(kLineBreaks);
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }

    profile.lines.clear();
    size_t start = 0;
    // A last line without a line break still counts as a line, while a break at the very end adds
    // no empty line after it: "a\r\nb" and "a\r\nb\r\n" both give two lines.
    while (start < text.size()) {
        const size_t end = text.find_first_of(kLineBreaks, start);
        if (end == std::string::npos) {
            profile.lines.emplace_back(text, start);
            break;
        }
        profile.lines.emplace_back(text, start, end - start);
        // "\r\n" ends one line, not two. In "\r\n\r" the second '\r' ends a line of its own, so an
        // empty line is kept.
        const bool pair = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (pair ? 2 : 1);
    }
}

// Each line gets the pair as its end, including a last line that had none in the file. Text after
// a zero character or beyond the size cut is not in the lines and so is not written back.
std::string EncodeProfile(const Profile& profile) {
    std::string text;
    for (const std::string& line : profile.lines) {
        text += line;
        text += kLineEnd;
    }
    if (profile.encoding == Encoding::Utf8) {
        return profile.mark ? std::string(kUtf8Mark) + text : text;
    }
    const bool bigEndian = profile.encoding == Encoding::Utf16Be;
    std::string out;
    // Written in the file's byte order, U+FEFF becomes the bytes FF FE or FE FF that DecodeProfile
    // recognises.
    if (profile.mark) AppendUtf16Unit(out, 0xFEFF, bigEndian);
    out += Utf8ToUtf16(text, bigEndian);
    return out;
}

// ---- Searching and changing the lines ------------------------------------------------------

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

// Looks only between the header and the next one, whatever its name. The first matching key wins,
// so a later duplicate stays in the file unread.
long FindKey(const Profile& profile, size_t header, std::string_view key) {
    size_t end = SectionEnd(profile, header);
    for (size_t i = header + 1; i < end; ++i) {
        std::optional<KeyLine> k = KeyOf(profile.lines[i]);
        if (k && EqualsNoCase(k->key, key)) return static_cast<long>(i);
    }
    return -1;
}

// The length test keeps a lone quote from matching itself as both ends. Quotes that differ or
// stand at one end only stay, so "\"open" is returned as it is.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// GetPrivateProfileStringA over decoded lines (null: no file).
uint32_t CopyValue(const Profile* profile, const char* section, const char* key,
                   const char* defaultValue, char* out, uint32_t size) {
    if (out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (section == nullptr || key == nullptr) return 0;

    std::string_view result = defaultValue != nullptr ? defaultValue : "";
    size_t last = result.find_last_not_of(kBlanks);
    // Only trailing blanks are cut from the default; leading ones stay, and a default of nothing
    // but blanks becomes empty.
    result = last == std::string_view::npos ? std::string_view() : result.substr(0, last + 1);
    if (profile != nullptr) {
        long header = FindSection(*profile, section);
        if (header >= 0) {
            long line = FindKey(*profile, static_cast<size_t>(header), key);
            if (line >= 0) {
                // Reading KeyOf's result without a test is fine here because FindKey returns only
                // lines that KeyOf accepts. The value is trimmed before it is unquoted, so blanks
                // inside the quotes survive.
                result = Unquote(KeyOf(profile->lines[static_cast<size_t>(line)])->value);
            }
        }
    }
    // The size is at least 1 here, so size - 1 cannot wrap and there is room for the terminator. A
    // ten-character value with size 5 is copied as four characters.
    size_t n = result.size() < size - 1 ? result.size() : size - 1;
    if (n > 0) std::memcpy(out, result.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of(kLineBreaks) != std::string_view::npos;
}

// A name that the reader would find again exactly as given.
bool IsWritableName(std::string_view name, std::string_view forbidden) {
    // The reader trims names, so a name with outer blanks would be stored but never match again;
    // an empty name is refused as well.
    return !name.empty() && Trim(name) == name && !HasLineBreak(name) &&
           name.find_first_of(forbidden) == std::string_view::npos;
}

bool IsWritable(const char* section, const char* key, const char* value) {
    // The null tests come first because the texts are turned into string views after them. In a
    // key, '=' would end the name early, and a leading ';' or '[' would turn the line into a
    // comment or a header.
    return section != nullptr && key != nullptr && value != nullptr &&
           IsWritableName(section, "[]") && IsWritableName(key, "=;[") && !HasLineBreak(value);
}

// Expects texts that IsWritable has accepted; nothing is checked again here. Lines other than the
// one set or added are left as they are.
void SetKey(Profile& profile, const char* section, const char* key, const char* value) {
    std::string keyLine = std::string(key) + "=" + value;
    long header = FindSection(profile, section);
    if (header < 0) {
        profile.lines.push_back("[" + std::string(section) + "]");
        profile.lines.push_back(keyLine);
        return;
    }
    long line = FindKey(profile, static_cast<size_t>(header), key);
    if (line >= 0) {
        // Keep the key's spelling as the file has it.
        std::string& old = profile.lines[static_cast<size_t>(line)];
        // The name is a view into the old line. It is copied into the new text before the line is
        // assigned, so it is still valid when used. Blanks around '=' are not kept.
        std::string_view name = KeyOf(old)->key;
        old = std::string(name) + "=" + value;
        return;
    }
    // Steps back over blank lines at the end of the section, so the new key joins the other keys
    // and the gap before the next header stays. The search stops right below the header of an
    // empty section.
    size_t at = SectionEnd(profile, static_cast<size_t>(header));
    while (at > static_cast<size_t>(header) + 1 && Trim(profile.lines[at - 1]).empty()) --at;
    profile.lines.insert(profile.lines.begin() + static_cast<long>(at), keyLine);
}

// ---- The file ----------------------------------------------------------------------------

std::atomic<uint64_t> g_writeCount{0};

// Why the last write of this thread failed (see GetPrivateProfileWriteError).
thread_local std::string t_writeError;

// Returns false so that a caller can record the reason and fail in one return statement.
bool FailWrite(std::string why) {
    t_writeError = std::move(why);
    return false;
}

bool FailWriteWithErrno(int error) {
    return FailWrite(std::strerror(error));
}

// Reads the file into lines; false when it exists but cannot be read or is no regular file. It
// is opened without waiting, so a pipe in its place never blocks the caller.
bool ReadProfile(const std::string& hostPath, Profile& profile) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A file that does not exist is no failure: the profile stays empty, reads give the default
    // and a write goes on to create the file. Other errors are recorded and reported as false.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR || FailWriteWithErrno(errno);
    struct stat st {};
    // The type is checked on the open descriptor, so the file that was checked is the one that is
    // read, even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return FailWrite(folder ? "a folder is in its place" : "it is not a regular file");
    }
    profile.exists = true;
    std::string bytes;
    // One byte more than the limit is enough for DecodeProfile to tell an oversized file from one
    // of exactly the limit, without reading the rest.
    bytes.resize(kMaxProfileFileBytes + 1);
    size_t got = 0;
    bool ok = true;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is tried again, and a short read just continues from
        // where it stopped. Zero means the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Saved before close, which may change errno.
    const int readError = errno;
    ::close(fd);
    if (!ok) return FailWriteWithErrno(readError);
    bytes.resize(got);
    DecodeProfile(bytes, profile);
    return true;
}

struct FolderAndName {
    std::string folder;
    std::string name;
};

// "p.ini" gives "." and "p.ini", and "/p.ini" gives "/" and "p.ini", so the folder is never empty
// and can be opened as it stands.
FolderAndName SplitHostPath(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return {".", hostPath};
    return {slash == 0 ? "/" : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

// For the prefix "p.ini.partial-" it accepts "p.ini.partial-Ab12Cd" but not a longer suffix or one
// with a sign such as '!'. Names that fail this test are never deleted.
bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kTemporarySuffixLength ||
        entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size())) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// Removes the temporaries of the file that no write holds locked: those of writes that never
// reached their rename.
void RemoveLeftoverTemporaries(const std::string& hostPath) {
    const FolderAndName parts = SplitHostPath(hostPath);
    const std::string prefix = parts.name + std::string(kProfileTemporaryMarker);
    DIR* folder = ::opendir(parts.folder.c_str());
    if (folder == nullptr) return;
    // Names are gathered first and removed after the folder is closed, so the listing does not
    // change while it is being read.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(folder)) {
        if (IsTemporaryOf(entry->d_name, prefix)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const std::string& name : leftovers) {
        const std::string path = parts.folder + "/" + name;
        // O_NOFOLLOW makes a symbolic link of that name fail to open, and O_NONBLOCK keeps a pipe
        // from holding up the clean-up.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // ReplaceProfile holds an exclusive lock on its temporary, so the attempt fails at once
        // for a write in progress and its file stays. Closing the descriptor releases a lock taken
        // here.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

// Writes the lines to a temporary file beside the target and renames it over the target. The
// temporary stays locked until the rename is done, so a clean-up by another run leaves it alone.
bool ReplaceProfile(const std::string& hostPath, const Profile& profile) {
    RemoveLeftoverTemporaries(hostPath);
    const std::string bytes = EncodeProfile(profile);
    // Placed in the target's own folder, since rename replaces a file atomically only within one
    // file system. mkostemp overwrites the six X characters in this string with the name it chose.
    std::string temp = hostPath + std::string(kProfileTemporaryMarker) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return FailWriteWithErrno(errno);
    ::flock(fd, LOCK_EX);
    mode_t mode = 0644;
    struct stat st {};
    // The replacement is a new file, which mkostemp creates for the owner alone, so the
    // permissions of the old file are carried over; a first write gives 0644.
    if (::stat(hostPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // The data is flushed to disk before the rename. Otherwise a crash could leave the target's
    // name on a file whose contents had not arrived.
    bool ok = ::fchmod(fd, mode) == 0 &&
              WriteAllToDescriptor(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (ok) ok = ::rename(temp.c_str(), hostPath.c_str()) == 0;
    // Taken before unlink and close, which may set errno themselves.
    int error = ok ? 0 : errno;
    if (!ok) ::unlink(temp.c_str());
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) return FailWriteWithErrno(error);
    g_writeCount.fetch_add(1, std::memory_order_relaxed);
    t_writeError.clear();
    return true;
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* out, uint32_t size, const char* path) {
    // These tests repeat those of CopyValue so that a call with nothing to look up returns before
    // the file is read.
    if (out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (section == nullptr || key == nullptr) return 0;
    Profile profile;
    // An unreadable file is passed on as null and a missing one as a profile without lines; both
    // end in the default.
    const bool read = path != nullptr && ReadProfile(HostPathFromShellPath(path), profile);
    return CopyValue(read ? &profile : nullptr, section, key, defaultValue, out, size);
}

int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                   const char* path) {
    if (path == nullptr || !IsWritable(section, key, value)) return 0;
    std::string hostPath = HostPathFromShellPath(path);
    Profile profile;
    // Going on after a failed read would replace the existing file with one that holds nothing but
    // the new key.
    if (!ReadProfile(hostPath, profile)) return 0;
    SetKey(profile, section, key, value);
    return ReplaceProfile(hostPath, profile) ? 1 : 0;
}

int32_t WritePrivateProfileStringsA(const PrivateProfileEntry* entries, size_t count,
                                    const char* path) {
    if (path == nullptr || (entries == nullptr && count != 0)) return 0;
    size_t writable = 0;
    // Counted before the file is read, so a group without a usable entry returns without touching
    // the disk.
    for (size_t i = 0; i < count; ++i) {
        if (IsWritable(entries[i].section, entries[i].key, entries[i].value)) ++writable;
    }
    if (writable == 0) return 0;
    const std::string hostPath = HostPathFromShellPath(path);
    Profile profile;
    if (!ReadProfile(hostPath, profile)) return 0;
    // Entries see the changes of those before them: when a key comes twice, the later value stays,
    // yet both count in the result.
    for (size_t i = 0; i < count; ++i) {
        const PrivateProfileEntry& e = entries[i];
        if (IsWritable(e.section, e.key, e.value)) SetKey(profile, e.section, e.key, e.value);
    }
    return ReplaceProfile(hostPath, profile) ? static_cast<int32_t>(writable) : 0;
}

std::string GetPrivateProfileWriteError() {
    return t_writeError;
}

uint64_t PrivateProfileWriteCount() {
    return g_writeCount.load(std::memory_order_relaxed);
}

bool PreparePrivateProfile(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::string hostPath = HostPathFromShellPath(path);
    RemoveLeftoverTemporaries(hostPath);
    struct stat st {};
    // A path where nothing exists yet is acceptable, since a write can create the file. stat
    // follows links, so a link to a regular file passes as well.
    if (::stat(hostPath.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode);
}

uint32_t GetPrivateProfileStringFromBytes(std::string_view file, const char* section,
                                          const char* key, const char* defaultValue, char* out,
                                          uint32_t size) {
    Profile profile;
    DecodeProfile(file, profile);
    return CopyValue(&profile, section, key, defaultValue, out, size);
}

bool WritePrivateProfileStringToBytes(std::string& file, const char* section, const char* key,
                                      const char* value) {
    if (!IsWritable(section, key, value)) return false;
    Profile profile;
    DecodeProfile(file, profile);
    SetKey(profile, section, key, value);
    // The decoded lines are copies of the text, so the input can be overwritten here. Until this
    // point the caller's bytes are unchanged, which is what a false result relies on.
    file = EncodeProfile(profile);
    return true;
}

}  // namespace Prelk::Win

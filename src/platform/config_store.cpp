// The configuration key table and its .ini file.
#include "platform/config_store.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/debug_print.h"
#include "platform/error_codes.h"
#include "platform/host_files.h"
#include "shim/win/host_path.h"
#include "shim/win/private_profile.h"

namespace Prelk::Afx {

namespace {

// Copies at most size - 1 bytes and always terminates: "FIXED" into a 4-byte buffer gives "FIX".
// The size must be at least 1, because size - 1 would wrap round for 0.
void CopyCut(char* out, size_t size, const std::string& text) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

struct SectionKey {
    std::string section;
    std::string key;
};

// Cuts at the first slash only: "DISPLAY/FrameRate" gives section DISPLAY and key FrameRate, while
// "A/B/C" gives section A and key "B/C". A name without a slash serves as both section and key.
SectionKey Split(const std::string& name) {
    size_t slash = name.find('/');
    if (slash == std::string::npos) return {name, name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

constexpr const char* kSystemSection = "SYSTEM";
constexpr const char* kVersionKey = "Version";
constexpr const char* kCurrentVersion = "2";

}  // namespace

// Calling this again replaces the table, so all keys, values and ranges registered before are
// dropped.
int32_t ConfigStore::Create() {
    table_.reset(new (std::nothrow) Table);
    return table_ ? kOk : kErrOutOfMemory;
}

void ConfigStore::Destroy() {
    table_.reset();
}

size_t ConfigStore::GetKeyCount() const {
    return table_ ? table_->order.size() : 0;
}

// The shared lookup: a closed store, a null name and an unknown key all give null, so callers test
// one result for the three cases.
const ConfigStore::Entry* ConfigStore::Find(const char* name) const {
    if (!table_ || name == nullptr) return nullptr;
    auto it = table_->entries.find(name);
    return it == table_->entries.end() ? nullptr : &it->second;
}

bool ConfigStore::AddKey(const char* name, const char* defaultValue) {
    if (!table_ || name == nullptr) return false;
    // A repeated registration succeeds but keeps the existing value, range and allowed list; the
    // new default is ignored. It also keeps each name in the order list once, with a matching
    // entry, which Load and Save rely on.
    if (table_->entries.count(name) != 0) return true;
    table_->entries.emplace(name, Entry{defaultValue != nullptr ? defaultValue : "", {}});
    table_->order.emplace_back(name);
    return true;
}

// The allowed values are a list for callers to read back; SetValue does not check against it.
// Duplicates are dropped.
void ConfigStore::AddAllowedValue(const char* name, const char* value) {
    if (value == nullptr) return;
    auto* entry = const_cast<Entry*>(Find(name));
    if (entry == nullptr) return;
    for (const std::string& v : entry->allowed) {
        if (v == value) return;
    }
    entry->allowed.emplace_back(value);
}

bool ConfigStore::GetValue(const char* name, char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) return false;
    const Entry* entry = Find(name);
    if (entry == nullptr) return false;
    CopyCut(buffer, size, entry->value);
    return true;
}

// False means a null value or an unknown key. A number outside the key's range is clamped and
// still counts as success.
bool ConfigStore::SetValue(const char* name, const char* value) {
    if (value == nullptr) return false;
    auto* entry = const_cast<Entry*>(Find(name));
    if (entry == nullptr) return false;
    entry->value = InRange(*entry, value);
    return true;
}

void ConfigStore::SetRange(const char* name, double low, double high) {
    auto* entry = const_cast<Entry*>(Find(name));
    // Written as a negation so that a NaN bound is refused along with a reversed pair.
    if (entry == nullptr || !(low <= high)) return;
    entry->ranged = true;
    entry->low = low;
    entry->high = high;
    // The value already held is clamped too, so a range set after the default or after a load
    // still applies to it.
    entry->value = InRange(*entry, entry->value.c_str());
}

// Clamps only text that is wholly one number. With a range of 0.5 to 2, "3" becomes "2.00000",
// "1.5" keeps its own spelling, and "abc" or "3x" passes through unchanged.
std::string ConfigStore::InRange(const Entry& entry, const char* value) {
    if (!entry.ranged) return value;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    // strtod leaves end at the start when it could read no number at all.
    if (end == value) return value;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    // NaN compares with nothing: it stays a text the readers refuse.
    if (*end != '\0' || std::isnan(number)) return value;
    if (number >= entry.low && number <= entry.high) return value;
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", number < entry.low ? entry.low : entry.high);
    return text;
}

std::string ConfigStore::GetKeyName(size_t index) const {
    if (!table_ || index >= table_->order.size()) return std::string();
    return table_->order[index];
}

void ConfigStore::GetKeyEntry(size_t index, ConfigKeyEntry& out) const {
    // Both texts are emptied first, so a failed lookup leaves empty strings rather than the
    // caller's old contents.
    out.name[0] = '\0';
    out.value[0] = '\0';
    std::string name = GetKeyName(index);
    const Entry* entry = Find(name.c_str());
    if (entry == nullptr) return;
    CopyCut(out.name, sizeof out.name, name);
    CopyCut(out.value, sizeof out.value, entry->value);
}

// The index is the key's position in registration order, as in GetKeyName.
size_t ConfigStore::GetAllowedValueCount(size_t index) const {
    const Entry* entry = Find(GetKeyName(index).c_str());
    return entry != nullptr ? entry->allowed.size() : 0;
}

void ConfigStore::GetAllowedValue(size_t index, size_t i, ConfigKeyEntry& out) const {
    out.name[0] = '\0';
    out.value[0] = '\0';
    std::string name = GetKeyName(index);
    const Entry* entry = Find(name.c_str());
    if (entry == nullptr || i >= entry->allowed.size()) return;
    CopyCut(out.name, sizeof out.name, name);
    CopyCut(out.value, sizeof out.value, entry->allowed[i]);
}

bool ConfigFile::Open(const char* path) {
    // Cleared before any check, so a failed Open leaves no path and Migrate, Load and Save then do
    // nothing.
    path_.clear();
    if (path == nullptr || std::strstr(path, ".ini") == nullptr) return false;
    // A drive path or a leading slash is taken as it stands; anything else is placed under the
    // documents folder.
    bool absolute = std::strstr(path, ":\\") != nullptr || path[0] == '/';
    if (absolute) {
        if (std::strlen(path) >= kMaxPath) return false;
        path_ = path;
        return true;
    }
    char full[kMaxPath];
    if (GetSpecialFolderPath(kFolderDocuments, full) == 0) return false;
    AddTrailingBackslash(full);
    // Equality is refused as well, since the joined text needs one more byte for its terminator.
    if (std::strlen(full) + std::strlen(path) >= kMaxPath) return false;
    std::strcat(full, path);
    path_ = full;
    return true;
}

void ConfigFile::Migrate() {
    if (path_.empty()) return;
    // The version is written before the first save; its folders must exist for that.
    CreateDirectories(path_.c_str());
    // The start of a run: temporaries of a save that a crash interrupted go now. Something other
    // than a file in the file's place (a folder, a pipe) is never read, waited on or replaced.
    if (!Win::PreparePrivateProfile(path_.c_str())) {
        DebugPrint(0,
                   "Configuration %s is not a regular file: defaults are used, nothing is saved\n",
                   path_.c_str());
        return;
    }
    char value[kValueBufferBytes];
    Win::GetPrivateProfileStringA("DISPLAY", "FrameRate", "notset", value, sizeof value,
                                  path_.c_str());
    // The fallback text came back, so the file has no frame rate to convert: it only gets the
    // current version.
    if (std::strcmp(value, "notset") == 0) {
        Win::WritePrivateProfileStringA(kSystemSection, kVersionKey, kCurrentVersion,
                                        path_.c_str());
        return;
    }
    Win::GetPrivateProfileStringA(kSystemSection, kVersionKey, "0", value, sizeof value,
                                  path_.c_str());
    // A missing version reads as "0" and is upgraded like "0" or "1". Any other version leaves the
    // file untouched, so the two settings below are overwritten once and later choices survive.
    if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) return;
    Win::WritePrivateProfileStringA(kSystemSection, kVersionKey, kCurrentVersion, path_.c_str());
    Win::WritePrivateProfileStringA("DISPLAY", "FrameRate", "FIXED", path_.c_str());
    Win::WritePrivateProfileStringA(kSystemSection, "SystemSpeed", "-1.0000", path_.c_str());
}

int32_t ConfigFile::Load(ConfigStore& store) {
    if (path_.empty() || !store.IsOpen()) return 0;
    for (const std::string& name : store.table_->order) {
        SectionKey sk = Split(name);
        const std::string current = store.table_->entries[name].value;
        char value[kValueBufferBytes];
        // The current value is the fallback, so a key absent from the file keeps what it has.
        Win::GetPrivateProfileStringA(sk.section.c_str(), sk.key.c_str(), current.c_str(), value,
                                      kValueBufferBytes - 1, path_.c_str());
        // Going through SetValue applies the key's range to hand-edited numbers as well.
        store.SetValue(name.c_str(), value);
    }
    return 0;
}

int32_t ConfigFile::Save(const ConfigStore& store) {
    if (path_.empty()) return 0;
    CreateDirectories(path_.c_str());
    if (!store.IsOpen()) return 0;
    // Every key in registration order, as one write of the file: the result is that of one
    // write per key, but the file is replaced and synced once, not once per key.
    std::vector<SectionKey> names;
    names.reserve(store.table_->order.size());
    for (const std::string& name : store.table_->order) names.push_back(Split(name));
    std::vector<Win::PrivateProfileEntry> entries;
    entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& value = store.table_->entries.at(store.table_->order[i]).value;
        // The entries hold bare pointers into names and the table, so names is filled completely
        // first and neither may change until the write returns.
        entries.push_back({names[i].section.c_str(), names[i].key.c_str(), value.c_str()});
    }
    if (Win::WritePrivateProfileStringsA(entries.data(), entries.size(), path_.c_str()) == 0 &&
        !entries.empty() && !saveFailureReported_) {
        // The settings are lost: the player hears it once, with the file and the reason, not
        // once a save.
        saveFailureReported_ = true;
        std::fprintf(stderr, "The settings could not be saved to %s: %s.\n",
                     Win::ResolveHostPath(path_.c_str()).c_str(),
                     Win::GetPrivateProfileWriteError().c_str());
        std::fflush(stderr);
    }
    return 0;
}

}  // namespace Prelk::Afx

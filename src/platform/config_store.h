// The configuration key table: keys "SECTION/Key" with a text value and a list of allowed
// values, kept in registration order. Values are plain texts; each reader decides which texts
// it accepts (the allowed lists are offered to option screens, not enforced here). A numeric key
// may carry a range: a number outside it, from the file or from a writer, is stored as the
// nearest bound, so the readers never see it and the file gets it back in range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Prelk::Afx {

// A key and one of its texts, as GetKeyEntry and GetAllowedValue hand them out: the name (at
// most 63 characters) and the text (at most 255), both terminated; empty for a bad index.
struct ConfigKeyEntry {
    static constexpr size_t kNameBytes = 64;
    static constexpr size_t kValueBytes = 256;
    char name[kNameBytes];
    char value[kValueBytes];
};

class ConfigStore {
public:
    ConfigStore() = default;
    ~ConfigStore() = default;
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // 0, or -6 when the table cannot be allocated.
    int32_t Create();
    void Destroy();
    bool IsOpen() const { return table_ != nullptr; }
    size_t GetKeyCount() const;

    // False when closed. A new key takes the default as its value; an existing key is left as
    // it is.
    bool AddKey(const char* name, const char* defaultValue);
    // Appends value to the key's list unless the list holds it already.
    void AddAllowedValue(const char* name, const char* value);
    // Gives a registered key its range and brings its current value into it. A value that is
    // a number (the whole text, blanks aside) below `low` or above `high`, infinities included,
    // becomes that bound written "%.5f"; any other text is left to the readers.
    void SetRange(const char* name, double low, double high);
    // Copies the value cut to size - 1 characters; false for null arguments, size 0, a closed
    // store or an unknown key.
    bool GetValue(const char* name, char* buffer, size_t size) const;
    bool SetValue(const char* name, const char* value);

    // By registration index.
    void GetKeyEntry(size_t index, ConfigKeyEntry& out) const;
    size_t GetAllowedValueCount(size_t index) const;
    void GetAllowedValue(size_t index, size_t i, ConfigKeyEntry& out) const;

    // Name of the key at a registration index (empty when out of range).
    std::string GetKeyName(size_t index) const;

private:
    friend class ConfigFile;

    struct Entry {
        std::string value;
        std::vector<std::string> allowed;
        bool ranged = false;
        double low = 0.0;
        double high = 0.0;
    };
    // The value as the entry's range lets it be stored.
    static std::string InRange(const Entry& entry, const char* value);
    struct Table {
        std::map<std::string, Entry> entries;  // byte-wise, case-sensitive names
        std::vector<std::string> order;
    };

    const Entry* Find(const char* name) const;

    std::unique_ptr<Table> table_;
};

// The .ini file behind a store. Key "SECTION/Key" is the key Key in section SECTION; a name
// without '/' is its own section and key.
class ConfigFile {
public:
    // Values read from the file are at most this long.
    static constexpr uint32_t kValueBufferBytes = 128;

    // A path with ".ini" in it; one that is not absolute (":\" or a leading '/') lies below the
    // user's documents folder. False when there is no path, no ".ini", no documents folder or
    // the result is longer than a path may be; the path is then empty.
    bool Open(const char* path);
    bool IsOpen() const { return !path_.empty(); }
    const std::string& GetPath() const { return path_; }

    // Run once at start: removes what interrupted saves left beside the file, then brings a file
    // of an older version up to date ("Version" of section "SYSTEM"). Files in UTF-16 or with
    // other line ends are read and keep their form when saved.
    void Migrate();
    // Reads every registered key; a key the file lacks keeps its current value. Returns 0.
    int32_t Load(ConfigStore& store);
    // Writes every registered key, creating the folders first. Returns 0. A file that cannot be
    // written is named on the standard error with the reason, the first time only.
    int32_t Save(const ConfigStore& store);

private:
    std::string path_;
    bool saveFailureReported_ = false;
};

}  // namespace Prelk::Afx

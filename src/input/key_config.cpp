// Key configuration files.
#include "input/key_config.h"

#include <cctype>
#include <map>

#include "engine/em_file_helpers.h"
#include "input/pad_files.h"
#include "platform/debug_print.h"
#include "platform/host_files.h"

namespace Prelk::Pad {

namespace {

constexpr const char* kFileSuffix = ".ctrlsav";
// Has to match the length of kFileSuffix; ParseKeyConfigFileName cuts this many characters off the
// end.
constexpr size_t kFileSuffixLength = 8;
// Numbers above this are no file the game wrote (it has at most a dozen devices per name).
constexpr int kMaxFileNumber = 9999;

}  // namespace

// Both outputs are written only after the checks on the text have passed.
// "KEYBOARD_DEVICE#0.ctrlsav" gives prefix "KEYBOARD_DEVICE" and number 0.
bool ParseKeyConfigFileName(const std::string& file, std::string& prefix, int& number) {
    if (file.size() <= kFileSuffixLength) return false;
    const std::string stem = file.substr(0, file.size() - kFileSuffixLength);
    const size_t hash = stem.find('#');
    if (hash == std::string::npos || hash == 0) return false;
    const std::string digits = stem.substr(hash + 1);
    // At most four digits keep std::stoi from overflowing. Refusing leading zeros leaves one
    // spelling per number, so #1 and #01 cannot compete for the same entry in LoadKeyConfigFiles.
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    number = std::stoi(digits);
    prefix = stem.substr(0, hash);
    return number <= kMaxFileNumber;
}

std::vector<uint8_t> EncodeKeyConfigFile(const KeyConfigRecord& record) {
    std::vector<uint8_t> bytes(kKeyConfigFileBytes);
    std::memcpy(bytes.data(), &kKeyConfigVersion, 4);
    std::memcpy(bytes.data() + 4, &record, sizeof record);
    return bytes;
}

std::optional<KeyConfigRecord> DecodeKeyConfigFile(const uint8_t* data, size_t size) {
    float version = 0.0f;
    if (data == nullptr || size < 4) {
        Afx::DebugPrint(0, "Key configuration ignored: %zu bytes, no version\n", size);
        return std::nullopt;
    }
    std::memcpy(&version, data, 4);
    KeyConfigRecord record{};
    const uint8_t* body = data + 4;
    auto* out = reinterpret_cast<uint8_t*>(&record);
    // 2.0 and 3.0 are exact in a float, so plain equality works. Bytes beyond the needed size are
    // ignored.
    if (version == kKeyConfigVersion) {
        if (size < kKeyConfigFileBytes) {
            Afx::DebugPrint(0, "Key configuration ignored: %zu bytes, version 3 needs %zu\n", size,
                            kKeyConfigFileBytes);
            return std::nullopt;
        }
        std::memcpy(out, body, sizeof record);
        return record;
    }
    if (version == kKeyConfigVersion2) {
        if (size < kKeyConfigVersion2FileBytes) {
            Afx::DebugPrint(0, "Key configuration ignored: %zu bytes, version 2 needs %zu\n", size,
                            kKeyConfigVersion2FileBytes);
            return std::nullopt;
        }
        // Version 2 ends battleKeys after 17 pairs: 188 + 17 * 8 = 324. The remaining 588 - 324 =
        // 264 bytes fill the record from offset 348 to its end at 612, which leaves a gap of 24
        // bytes for the three pairs set in the loop.
        constexpr size_t split = kKeyConfigVersion2SplitOffset;
        constexpr size_t tail = offsetof(KeyConfigRecord, battleButtons);
        std::memcpy(out, body, split);
        for (int i = 0; i < 3; ++i) {
            // Pair 17 is word 34 (key) and word 35 (mask).
            record.battleKeys[2 * (17 + i)] = 0;
            record.battleKeys[2 * (17 + i) + 1] = kKeyConfigVersion2Masks[i];
        }
        std::memcpy(out + tail, body + split, sizeof record - tail);
        return record;
    }
    Afx::DebugPrint(0, "Key configuration ignored: unknown version %g\n",
                    static_cast<double>(version));
    return std::nullopt;
}

std::string KeyConfigFolder() {
    char path[Afx::kMaxPath];
    // The empty result makes SaveKeyConfigFiles return false and LoadKeyConfigFiles return an
    // empty list.
    if (Afx::GetSpecialFolderPath(Afx::kFolderDocuments, path) == 0) return {};
    Afx::AppendPath(path, "TARSIL\\XKOVRAIVII");
    Afx::AppendPath(path, "input");
    return path;
}

bool SaveKeyConfigFiles(const std::string& folder, const std::vector<KeyConfigRecord>& records) {
    if (folder.empty()) return false;
    Afx::CreateDirectories((folder + "\\").c_str());
    bool ok = true;
    int keyboards = 0;
    std::map<std::string, int> gamepads;
    for (const KeyConfigRecord& r : records) {
        // The name may fill all 40 bytes without a terminator, so its length is bounded.
        const std::string name(r.name, strnlen(r.name, KeyConfigRecord::kNameBytes));
        // Keyboards share one count whatever their name; gamepads count per name. Two XInput
        // records and one for a product GUID get X_INPUT_DEVICE#0, X_INPUT_DEVICE#1 and that GUID
        // with #0, the numbers by which ApplyKeyConfigRecords finds the devices again.
        const int n = r.kind == kKeyConfigKindKeyboard ? keyboards++ : gamepads[name]++;
        const std::string path = folder + "\\" + name + "#" + std::to_string(n) + kFileSuffix;
        const std::vector<uint8_t> bytes = EncodeKeyConfigFile(r);
        if (!Eva::EmWriteWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                   path.c_str())) {
            Afx::DebugPrint(0, "Key configuration not saved: %s\n", path.c_str());
            // One failed file does not stop the others from being written.
            ok = false;
        }
    }
    return ok;
}

std::vector<LoadedKeyConfig> LoadKeyConfigFiles(const std::string& folder) {
    std::vector<LoadedKeyConfig> loaded;
    if (folder.empty()) return loaded;
    Afx::CreateDirectories((folder + "\\").c_str());

    using NumberedFiles = std::map<int, std::string>;
    // Keying by int reads #2 before #10, which sorting the names as text would not.
    NumberedFiles keyboards;
    std::map<std::string, NumberedFiles> xinput;
    std::map<std::string, NumberedFiles> directInput;
    for (const std::string& file : ListFolderFiles(folder, kFileSuffix)) {
        std::string prefix;
        int number = 0;
        if (!ParseKeyConfigFileName(file, prefix, number)) continue;
        if (prefix == kKeyboardDeviceName)
            keyboards[number] = file;
        else if (prefix[0] == 'X')
            xinput[prefix][number] = file;
        else
            directInput[prefix][number] = file;
    }

    auto readList = [&](const NumberedFiles& files) {
        for (const auto& [number, file] : files) {
            uint32_t size = 0;
            void* data = Eva::EmReadWholeFile(&size, (folder + "\\" + file).c_str());
            if (data == nullptr) continue;
            const auto record = DecodeKeyConfigFile(static_cast<const uint8_t*>(data), size);
            // The decoded record is a copy, so the file data can be freed before it is used, and
            // is freed as well when decoding failed.
            Eva::EmFreeFileData(data);
            // Keeps the file's own number, not its position: with only #2 present, an XInput
            // record still goes to slot 2.
            if (record) loaded.push_back({*record, number});
        }
    };
    readList(keyboards);
    for (const auto& [prefix, files] : xinput) readList(files);
    for (const auto& [prefix, files] : directInput) readList(files);
    return loaded;
}

}  // namespace Prelk::Pad

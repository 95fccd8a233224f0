// libFuzzer target for the private-profile (.ini) reader and writer, in memory: any bytes, as a
// whole file in any text form, must read without fault; a write must succeed, read back as
// written and leave the other keys as they were, and a second read must see the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "shim/win/private_profile.h"

namespace {

using Prelk::Win::GetPrivateProfileStringFromBytes;
using Prelk::Win::WritePrivateProfileStringToBytes;

constexpr uint32_t kValueBytes = 128;

struct Key {
    const char* section;
    const char* key;
};
constexpr Key kKeys[] = {{"DISPLAY", "FrameRate"}, {"DISPLAY", "Resolution"}, {"A", "B"}};

std::string Read(std::string_view file, const Key& k) {
    char out[kValueBytes];
    std::memset(out, 0x5A, sizeof out);
    const uint32_t n =
        GetPrivateProfileStringFromBytes(file, k.section, k.key, "<none>", out, sizeof out);
    if (n >= sizeof out || out[n] != '\0' || std::strlen(out) != n) std::abort();
    return std::string(out, n);
}

// A value made of the input's last bytes, folded into printable characters, blanks and quotes
// (values can hold anything but line breaks; these read back the same in every text form).
std::string ValueFrom(const uint8_t* data, size_t size) {
    std::string value;
    for (size_t i = size > 24 ? size - 24 : 0; i < size; ++i) {
        value += static_cast<char>(' ' + data[i] % 95);
    }
    return value;
}

// What the reader gives for a value it was written: trimmed, one pair of quotes removed.
std::string AsRead(std::string_view v) {
    const size_t b = v.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    v = v.substr(b, v.find_last_not_of(" \t") - b + 1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, kValueBytes - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    std::string before[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i) before[i] = Read(file, kKeys[i]);

    // Set one key; every other key keeps its value and the written one reads back.
    const std::string value = ValueFrom(data, size);
    std::string changed(file);
    if (!WritePrivateProfileStringToBytes(changed, "DISPLAY", "FrameRate", value.c_str()))
        std::abort();
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const std::string now = Read(changed, kKeys[i]);
        const bool written = std::strcmp(kKeys[i].key, "FrameRate") == 0;
        if (now != (written ? AsRead(value) : before[i])) std::abort();
    }

    // A rewrite of the same value changes nothing more: the form of the file is stable.
    std::string again = changed;
    if (!WritePrivateProfileStringToBytes(again, "DISPLAY", "FrameRate", value.c_str()))
        std::abort();
    if (again != changed) std::abort();

    // Writes that could not read back are refused and leave the bytes alone.
    std::string refused = changed;
    if (WritePrivateProfileStringToBytes(refused, "A", "B", "x\ry") || refused != changed)
        std::abort();
    return 0;
}

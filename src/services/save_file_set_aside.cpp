// Setting damaged save files aside.
#include "services/save_file_set_aside.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shim/steam/steam_interfaces.h"

namespace Prelk::CsSys {
namespace {

namespace fs = std::filesystem;

// Copies set aside before the search gives up: far more than any player accumulates.
constexpr int kMaxSetAsideCopies = 100;
// The storage's sizes are 32-bit signed: a larger file reads as empty through it.
constexpr uintmax_t kLargestStorageFile = 0x7FFFFFFF;

std::string AsideSuffix(int copy) {
    return copy == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(copy);
}

std::vector<char> ReadAll(Steam::ISteamRemoteStorage* storage, const std::string& name) {
    std::vector<char> bytes(static_cast<size_t>(storage->GetFileSize(name.c_str())));
    if (!bytes.empty()) {
        const int32_t read =
            storage->FileRead(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
        bytes.resize(static_cast<size_t>(read > 0 ? read : 0));
    }
    return bytes;
}

}  // namespace

std::string SetAsideSaveFile(Steam::ISteamRemoteStorage* storage, const std::string& name,
                             const std::string& hostPath) {
    std::error_code ec;
    std::error_code sizeError;
    const bool tooLarge = fs::is_regular_file(hostPath, ec) &&
                          fs::file_size(hostPath, sizeError) > kLargestStorageFile && !sizeError;
    if (fs::is_directory(hostPath, ec) || tooLarge) {
        // The storage can copy neither a folder nor a file larger than its sizes go: either
        // moves on the disk, out of the file's way.
        for (int copy = 1; copy <= kMaxSetAsideCopies; ++copy) {
            const std::string aside = hostPath + AsideSuffix(copy);
            if (fs::exists(aside, ec)) continue;
            fs::rename(hostPath, aside, ec);
            return ec ? std::string() : aside;
        }
        return "";
    }
    if (storage == nullptr || !storage->FileExists(name.c_str())) return "";
    const std::vector<char> bytes = ReadAll(storage, name);
    for (int copy = 1; copy <= kMaxSetAsideCopies; ++copy) {
        const std::string asideName = name + AsideSuffix(copy);
        if (storage->FileExists(asideName.c_str())) {
            // The same bytes set aside by an earlier start: kept once is enough.
            if (ReadAll(storage, asideName) == bytes) return hostPath + AsideSuffix(copy);
            continue;
        }
        if (fs::exists(hostPath + AsideSuffix(copy), ec)) continue;  // a folder set aside
        if (!storage->FileWrite(asideName.c_str(), bytes.data(),
                                static_cast<int32_t>(bytes.size())))
            return "";
        return hostPath + AsideSuffix(copy);
    }
    return "";
}

}  // namespace Prelk::CsSys

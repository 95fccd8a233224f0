// File helpers of the pad code over the host file system.
#include "input/pad_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/host_files.h"

namespace Prelk::Pad {

namespace fs = std::filesystem;

namespace {

std::string HostForm(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(HostForm(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (EndsWithNoCase(name, suffix)) names.push_back(std::move(name));
    }
    // The order the game's own platform lists a folder in: by name without regard to case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto lower = [](unsigned char c) { return std::tolower(c); };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); }) ||
               (!std::lexicographical_compare(
                    b.begin(), b.end(), a.begin(), a.end(),
                    [&](char x, char y) { return lower(x) < lower(y); }) &&
                a < b);
    });
    return names;
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(HostForm(path), ec);
    return ec ? HostForm(path) : full.string();
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    Afx::FileHandle file = Afx::OpenFile(path.c_str(), Afx::kFileRead);
    if (file == nullptr) return std::nullopt;
    std::vector<uint8_t> data(Afx::GetFileSize(file));
    const uint32_t read =
        data.empty() ? 0 : Afx::ReadFile(file, data.data(), static_cast<uint32_t>(data.size()));
    Afx::CloseFile(file);
    if (read != data.size()) return std::nullopt;
    return data;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    const std::string temporary = path + ".tmp";
    Afx::FileHandle file = Afx::OpenFile(temporary.c_str(), Afx::kFileWrite);
    if (file == nullptr) return false;
    const uint32_t written = Afx::WriteFile(file, data, static_cast<uint32_t>(size));
    Afx::CloseFile(file);
    std::error_code ec;
    if (written != size) {
        fs::remove(HostForm(temporary), ec);
        return false;
    }
    fs::rename(HostForm(temporary), HostForm(path), ec);
    if (ec) {
        fs::remove(HostForm(temporary), ec);
        return false;
    }
    return true;
}

}  // namespace Prelk::Pad

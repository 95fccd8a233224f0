// Test support: the built sample data as the game reads it. The session finds the sample-data
// folder beside the test program, works in it with the search folders it fills, installs
// the build's public key and sign list, and starts the engine's file loader; its end undoes all
// of that. Without built sample data nothing is changed and the path is empty.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Testing {

class SampleDataSession {
public:
    SampleDataSession() {
        const std::filesystem::path data = Find();
        if (data.empty()) return;
        path_ = data;
        std::string key = Read(data.parent_path() / "keys" / "asset_public.hex");
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
        std::vector<Eva::EmAssetSignRecord> records;
        if (!Eva::EmParseAssetSignList(Read(data / "signature"), &records)) return;
        folder_.emplace(data);
        previous_ = Eva::EmSetFilePathList(&folders_);
        Eva::EmSetAssetPublicKey(key.c_str());
        Eva::EmAssetSignList::SetForTesting(records);
        Eva::EmFileLoader::Initialize(nullptr);
        ready_ = true;
    }
    ~SampleDataSession() {
        if (!ready_) return;
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetAssetPublicKey(nullptr);
        Eva::EmSetFilePathList(previous_);
    }
    SampleDataSession(const SampleDataSession&) = delete;
    SampleDataSession& operator=(const SampleDataSession&) = delete;

    // Empty when the sample data is not built.
    const std::filesystem::path& GetPath() const { return path_; }
    // False when the data exists but its sign list could not be read.
    bool IsReady() const { return ready_; }

private:
    // The search folders the sample data fills, in the game's order: the updates that ship the
    // default version's action and command files first, then "resource".
    class ResourceFolder final : public Eva::IEmFilePathList {
    public:
        const char* First() override {
            next_ = 0;
            return Next();
        }
        const char* Next() override {
            static constexpr const char* kFolders[] = {"patch_rd2_tu3", "patch_rd2_tu2", "resource"};
            return next_ < 3 ? kFolders[next_++] : nullptr;
        }

    private:
        int next_ = 0;
    };

    static std::filesystem::path Find() {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        for (std::filesystem::path dir = program.parent_path(); !ec && !dir.empty();
             dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "sample-data" / "signature") &&
                std::filesystem::exists(dir / "keys" / "asset_public.hex"))
                return dir / "sample-data";
            if (dir == dir.root_path()) break;
        }
        return {};
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path path_;
    bool ready_ = false;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    ResourceFolder folders_;
    Eva::IEmFilePathList* previous_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Testing

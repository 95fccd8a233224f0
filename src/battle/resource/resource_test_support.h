// In-memory battle files for resource tests: a path table of fake file requests whose state,
// error and bytes a test sets, installed as the resources' file opener.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "battle/resource/battle_resource.h"
#include "battle/resource/resource_manager.h"
#include "engine/em_file.h"

namespace Prelk::Game::Battle::Testing {

class FakeFile final : public Eva::IEmFile {
public:
    int Release() override {
        releases.fetch_add(1);
        return 0;
    }
    int Load(const char*, std::uint32_t, void*, std::uint32_t) override { return 0; }
    int Close() override { return Release(); }
    int Save(const char*, const void*, std::uint32_t) override { return 0; }
    void* GetData() override { return state.load() == 6 ? bytes.data() : nullptr; }
    int GetSize() override { return static_cast<int>(bytes.size()); }
    const char* GetPath() override { return path.c_str(); }
    int GetState() override { return state.load(); }
    int GetError() override { return error.load(); }

    // Complete with these bytes (set before the state so the reader sees them). Like the file
    // loader's requests, both wake the resource manager, which sleeps while files are pending.
    void Arrive(std::string data) {
        bytes = std::move(data);
        state.store(6);
        ResourceManager::GetInstance()->Wake();
    }
    void FailWith(int code) {
        error.store(code);
        state.store(-1);
        ResourceManager::GetInstance()->Wake();
    }

    std::string path;
    std::string bytes;
    std::atomic<int> state{4};
    std::atomic<int> error{0};
    std::atomic<int> releases{0};
};

// The files tests hand out; a path without an entry cannot be requested (null request).
class FakeFileSystem {
public:
    FakeFileSystem() {
        Instance() = this;
        SetResourceFileOpener(&Open);
        SetResourceFileProbe(&Exists);
    }
    ~FakeFileSystem() {
        SetResourceFileOpener(nullptr);
        SetResourceFileProbe(nullptr);
        Instance() = nullptr;
    }
    // A pending file (state 4) for the path.
    FakeFile* Add(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock_);
        auto& file = files_[path];
        file = std::make_unique<FakeFile>();
        file->path = path;
        added_.insert(path);
        return file.get();
    }
    FakeFile* Add(const std::string& path, std::string bytes) {
        FakeFile* file = Add(path);
        file->Arrive(std::move(bytes));
        return file;
    }
    FakeFile* Find(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = files_.find(path);
        return it != files_.end() ? it->second.get() : nullptr;
    }
    int Requests(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = requests_.find(path);
        return it != requests_.end() ? it->second : 0;
    }
    // The flags of the path's last request (0 when never requested).
    uint32_t FlagsOf(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = flags_.find(path);
        return it != flags_.end() ? it->second : 0;
    }
    std::map<std::string, int> AllRequests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.clear();
    }
    // When set, every path without an entry gets one, completed with the bytes the maker
    // gives for the path.
    void SetDefaultMaker(std::function<std::string(const std::string&)> maker) {
        std::lock_guard<std::mutex> hold(lock_);
        maker_ = std::move(maker);
    }

private:
    static FakeFileSystem*& Instance() {
        static FakeFileSystem* instance = nullptr;
        return instance;
    }
    // Only files the test added exist (the default bytes do not make a file exist).
    static bool Exists(const char* path) {
        FakeFileSystem* self = Instance();
        if (self == nullptr || path == nullptr) return false;
        std::lock_guard<std::mutex> hold(self->lock_);
        return self->files_.count(path) != 0 && self->added_.count(path) != 0;
    }
    static Eva::IEmFile* Open(const char* path, uint32_t flags) {
        FakeFileSystem* self = Instance();
        if (self == nullptr) return nullptr;
        std::lock_guard<std::mutex> hold(self->lock_);
        ++self->requests_[path];
        self->flags_[path] = flags;
        auto it = self->files_.find(path);
        if (it == self->files_.end()) {
            if (!self->maker_) return nullptr;
            auto& file = self->files_[path];
            file = std::make_unique<FakeFile>();
            file->path = path;
            file->Arrive(self->maker_(path));
            return file.get();
        }
        return it->second.get();
    }

    std::mutex lock_;
    std::map<std::string, std::unique_ptr<FakeFile>> files_;
    std::map<std::string, int> requests_;
    std::map<std::string, uint32_t> flags_;
    std::set<std::string> added_;
    std::function<std::string(const std::string&)> maker_;
};

}  // namespace Prelk::Game::Battle::Testing

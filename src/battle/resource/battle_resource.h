// Battle resources: objects that request one battle file, notice when it has arrived or failed,
// and, once their owner allows it, build the engine object it describes (a model, a material
// set, a texture list) or simply offer the file's bytes. The resource manager's thread steps
// them; owners on the main thread read their states, which are final at 3 (built) and -1
// (failed).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace Prelk::Eva {
class IEmFile;
class EmRecordModel;
class EmMaterialSet;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle {

inline constexpr int32_t kResourceConstructed = 0;
inline constexpr int32_t kResourceLoading = 1;
inline constexpr int32_t kResourceLoaded = 2;
inline constexpr int32_t kResourceBuilt = 3;
inline constexpr int32_t kResourceFailed = -1;

// The flags every battle file is requested with.
inline constexpr uint32_t kBattleFileFlags = 0x4001;
// The error code of a file that arrived but is not what its resource needs.
inline constexpr int32_t kResourceErrorBadFile = -3;

// How resources request their files. The game uses the engine file loader; tests install their
// own. The result is null when no request could be made. A file request must wake the resource
// manager (ResourceManager::Wake) when it completes or fails: the manager's thread sleeps while
// its resources wait for their files. The file loader's requests do so through their completion
// callback.
using ResourceFileOpener = Eva::IEmFile* (*)(const char* path, uint32_t flags);
void SetResourceFileOpener(ResourceFileOpener opener);  // null restores the file loader
Eva::IEmFile* OpenResourceFile(const char* path, uint32_t flags);
// Whether an optional file exists (the engine's search, or the tests' own table).
using ResourceFileProbe = bool (*)(const char* path);
void SetResourceFileProbe(ResourceFileProbe probe);  // null restores the engine's search
bool ResourceFileExists(const char* path);

class BaseResource {
public:
    virtual ~BaseResource() = default;
    // One step of the state machine; runs on the manager's thread.
    virtual void Update() {}
    // Hands the resource to the manager, which deletes it on its thread.
    virtual void Release();
    virtual std::string GetPath() const { return {}; }

    // Stores the parameter, then the flag, so the thread never sees one without the other, and
    // wakes the manager so a resource waiting for it gets built.
    void EnableBuild(int32_t parameter);

    int32_t GetState() const { return state_.load(std::memory_order_acquire); }
    int32_t GetError() const { return error_.load(std::memory_order_acquire); }
    bool IsBuildEnabled() const { return buildFlag_.load(std::memory_order_acquire) != 0; }
    int32_t GetBuildParameter() const { return buildParameter_.load(std::memory_order_acquire); }
    // What went wrong, once the state is -1.
    std::string GetErrorText() const;

    // Whether Update can change anything now: false once built or failed, and while the file
    // has arrived but the owner has not allowed the build.
    virtual bool CanProgress() const;
    // Whether Update can change nothing until a file this resource waits for arrives or fails.
    // Every file requested through OpenResourceFile wakes the manager when it does, so the
    // manager's thread sleeps instead of stepping such a resource. False for kinds that wait
    // for nothing of the kind.
    virtual bool IsWaitingForFile() const { return false; }

protected:
    void SetState(int32_t state) { state_.store(state, std::memory_order_release); }
    // Error code and text first, then the state, so a reader that sees -1 sees both.
    void Fail(int32_t error, std::string text);

private:
    std::atomic<int32_t> state_{kResourceConstructed};
    std::atomic<int32_t> error_{0};
    std::atomic<int32_t> buildFlag_{0};
    std::atomic<int32_t> buildParameter_{0};
    mutable std::mutex textLock_;
    std::string errorText_;
};

// The common part of the kinds that read one file.
class FileRequestResource : public BaseResource {
public:
    ~FileRequestResource() override;
    std::string GetPath() const override { return path_; }
    // In state 1 while the request has neither completed nor failed.
    bool IsWaitingForFile() const override;

protected:
    // Requests the file and enters state 1; a request that cannot be made fails with -1.
    void Request(const char* path, uint32_t flags);
    // State 1: 2 when the file is complete, -1 with its code when it failed.
    void Poll();
    void ReleaseRequest();
    const uint8_t* GetBytes() const;
    std::size_t GetByteSize() const;
    // The update of a resource built from its file's bytes: polls while loading; once loaded
    // and allowed to build, `build` makes the object (false: it failed, named by `what`).
    template <class Build>
    void UpdateBuiltFromBytes(const char* what, Build build) {
        switch (GetState()) {
            case kResourceLoading:
                Poll();
                break;
            case kResourceLoaded:
                if (!IsBuildEnabled()) break;
                if (!build()) {
                    Fail(kResourceErrorBadFile, "\"" + GetPath() + "\" is not " + what);
                    break;
                }
                SetState(kResourceBuilt);
                break;
            default:
                break;
        }
    }

private:
    Eva::IEmFile* request_ = nullptr;
    std::string path_;
};

// A texture list from an "#EMB" file, shared with every other resource of the same path
// through the texture cache.
class TextureResource : public FileRequestResource {
public:
    static TextureResource* Create(const char* path, uint32_t flags = kBattleFileFlags);
    ~TextureResource() override;
    void Update() override;
    Eva::EmTextureList* GetTextureList() const {
        return GetState() == kResourceBuilt ? list_ : nullptr;
    }

private:
    Eva::EmTextureList* list_ = nullptr;
};

// A model from an "#EMO" file.
class ObjectResource : public FileRequestResource {
public:
    static ObjectResource* Create(const char* path, uint32_t flags = kBattleFileFlags);
    ~ObjectResource() override;
    void Update() override;
    const Eva::EmRecordModel* GetModel() const { return GetState() == kResourceBuilt ? model_ : nullptr; }

private:
    Eva::EmRecordModel* model_ = nullptr;
};

// A material set from an "#EMM" file.
class MaterialResource : public FileRequestResource {
public:
    static MaterialResource* Create(const char* path, uint32_t flags = kBattleFileFlags);
    ~MaterialResource() override;
    void Update() override;
    const Eva::EmMaterialSet* GetMaterialSet() const {
        return GetState() == kResourceBuilt ? set_ : nullptr;
    }

private:
    Eva::EmMaterialSet* set_ = nullptr;
};

// The file check of a file resource: true when the bytes may be used as T. Kinds whose layout
// has a load-time check specialise it; the rest accept any bytes.
template <class T>
struct ResourceFileCheck {
    static bool Check(const uint8_t*, std::size_t, std::string*) { return true; }
};

// A file whose bytes are the resource; built on the pass after the file arrives, without a
// build flag, once its check accepts the bytes.
class RawFileResource : public FileRequestResource {
public:
    void Update() override;
    bool CanProgress() const override;
    const uint8_t* GetData() const { return GetState() == kResourceBuilt ? GetBytes() : nullptr; }
    std::size_t GetSize() const { return GetState() == kResourceBuilt ? GetByteSize() : 0; }

protected:
    using Checker = bool (*)(const uint8_t*, std::size_t, std::string*);
    explicit RawFileResource(Checker checker) : checker_(checker) {}
    void Start(const char* path, uint32_t flags) { Request(path, flags); }

private:
    Checker checker_;
};

template <class T>
class FileResource final : public RawFileResource {
public:
    static FileResource* Create(const char* path, uint32_t flags = kBattleFileFlags) {
        auto* resource = new FileResource();
        resource->Start(path, flags);
        return resource;
    }
    const T* GetHeader() const { return reinterpret_cast<const T*>(GetData()); }

private:
    FileResource() : RawFileResource(&ResourceFileCheck<T>::Check) {}
};

// The texture cache: one texture list per path, counted by its users. It keeps its own copy of
// the bundle, since textures are made in place from the bundle's bytes and the file request is
// released once the list exists.
namespace TextureCache {
// The list for that path: the cached one (its count rises), or a new one loaded from the
// bytes. Null when the bytes do not load.
Eva::EmTextureList* Acquire(const std::string& path, const uint8_t* bytes, std::size_t size,
                            int32_t parameter, int32_t* error);
void Release(const std::string& path);
// Use count of the path (0 when absent).
int32_t GetUseCount(const std::string& path);
void Clear();
}  // namespace TextureCache

}  // namespace Prelk::Game::Battle

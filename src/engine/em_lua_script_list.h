// Script lists: a pool of scripts reached through 32-bit handles with generation numbers. A list
// remembers libraries, buffers and files to set up every script it creates, runs all its scripts
// once per update and destroys the finished ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/em_lua_script.h"

namespace Prelk::Eva {

// Handle layout: bits 0-9 node generation (1..1023), bits 10-17 node index, bits 18-25 the
// generation of the list's manager entry (1..255), bits 26-31 the entry's index. 0 is never a
// valid handle; an unregistered list gives out handles whose bits 18-31 are 0.
inline constexpr uint32_t kEmLuaNodeGenerationMax = 1023;
inline constexpr uint32_t kEmLuaNodeIndexShift = 10;
inline constexpr uint32_t kEmLuaListIdShift = 18;
inline constexpr uint32_t kEmLuaListIdMask = 0xFFFFFFFFu << kEmLuaListIdShift;
inline constexpr int kEmLuaListCapacityDefault = 64;
inline constexpr int kEmLuaListCapacityMax = 256;

// Filter modes of the group/flag operations. Every mode first needs a common group bit.
enum EmLuaFilterMode : int {
    kEmLuaFilterAnyFlag = 0,      // some bit of the flags is set
    kEmLuaFilterAllFlags = 1,     // every bit of the flags is set
    kEmLuaFilterNoFlag = 2,       // no bit of the flags is set
    kEmLuaFilterNotAllFlags = 3,  // some bit of the flags is missing
    kEmLuaFilterGroupOnly = 4,
};

class EmLuaScriptList;

// A script handle with operations that resolve it (manager, list, live node) and forward to the
// script; a handle that resolves to nothing answers a neutral value.
struct EmLuaScriptHandle {
    uint32_t value = 0;

    void Destroy() const;
    IEmLuaScript* GetScript() const;
    int Run() const;       // -2 when not found
    int GetState() const;  // not found: 4 (a finished script was removed), -2 for handle 0
    int OpenLibraries(uint32_t mask) const;
    int RegisterLibrary(const luaL_Reg* functions, const char* libraryName) const;
    int DoBuffer(const char* data, size_t size) const;
    int DoFile(const char* fileName) const;
    int StartBuffer(const char* data, size_t size, const char* sourceName) const;
    int StartFile(const char* fileName) const;
    int GetError() const;
    int GetMemoryUsage() const;
    const char* GetName() const;
    void GetThread(EmLuaState* out) const;
    void SetName(const char* name) const;
    void Pause() const;
    void Unpause() const;
    void Terminate() const;
};
static_assert(sizeof(EmLuaScriptHandle) == 4);

class IEmLuaScriptList {
public:
    virtual void Release() = 0;
    virtual ~IEmLuaScriptList() = default;
    virtual void Update() = 0;
    virtual void SetLibraryMask(uint32_t mask) = 0;
    // Preload entries keep the caller's pointers: the data must live as long as the list.
    virtual void AddPreloadFile(const char* fileName) = 0;
    virtual void AddPreloadBuffer(const char* data, size_t size) = 0;
    virtual void AddPreloadLibrary(const luaL_Reg* functions, const char* libraryName) = 0;
    virtual EmLuaScriptHandle* CreateScript(EmLuaScriptHandle* out, const char* name,
                                            uint32_t groupMask, uint32_t flagMask) = 0;
    virtual void DestroyScript(const EmLuaScriptHandle* handle) = 0;
    virtual void DestroyScripts(uint32_t group, uint32_t flags, int mode) = 0;
    virtual void PauseScript(const EmLuaScriptHandle* handle) = 0;
    virtual void PauseScripts(uint32_t group, uint32_t flags, int mode) = 0;
    virtual void UnpauseScript(const EmLuaScriptHandle* handle) = 0;
    virtual void UnpauseScripts(uint32_t group, uint32_t flags, int mode) = 0;
    virtual EmLuaScriptHandle* FindScript(EmLuaScriptHandle* out, const char* name) = 0;
    virtual const char* GetListName() const = 0;
    virtual void SetListName(const char* name) = 0;
};

class EmLuaScriptList final : public IEmLuaScriptList {
public:
    static constexpr size_t kNameSize = 32;

    // `capacity` null means 64; values <= 0 become 1 and values > 256 become 256.
    EmLuaScriptList(const int* capacity, EmLuaLibraryAccess access);
    ~EmLuaScriptList() override;

    static void* operator new(size_t size, const char* tag, int line) noexcept;
    static void operator delete(void* block, const char* tag, int line) noexcept;
    static void operator delete(void* block) noexcept;

    void Release() override;
    void Update() override;
    void SetLibraryMask(uint32_t mask) override { libraryMask_ = mask; }
    void AddPreloadFile(const char* fileName) override;
    void AddPreloadBuffer(const char* data, size_t size) override;
    void AddPreloadLibrary(const luaL_Reg* functions, const char* libraryName) override;
    EmLuaScriptHandle* CreateScript(EmLuaScriptHandle* out, const char* name, uint32_t groupMask,
                                    uint32_t flagMask) override;
    void DestroyScript(const EmLuaScriptHandle* handle) override;
    void DestroyScripts(uint32_t group, uint32_t flags, int mode) override;
    void PauseScript(const EmLuaScriptHandle* handle) override;
    void PauseScripts(uint32_t group, uint32_t flags, int mode) override;
    void UnpauseScript(const EmLuaScriptHandle* handle) override;
    void UnpauseScripts(uint32_t group, uint32_t flags, int mode) override;
    EmLuaScriptHandle* FindScript(EmLuaScriptHandle* out, const char* name) override;
    const char* GetListName() const override { return name_; }
    void SetListName(const char* name) override;

    // The live script holding exactly this handle, or null.
    IEmLuaScript* GetScript(uint32_t handle) const;
    int GetCapacity() const { return capacity_; }
    int GetUsedCount() const { return used_; }
    uint32_t GetListId() const { return listId_; }
    void SetListId(uint32_t id) { listId_ = id; }

private:
    struct Node {
        uint16_t index = 0;
        uint16_t generation = 1;
        uint32_t handle = 0;  // 0 while the node is free
        uint32_t groupMask = 0;
        uint32_t flagMask = 0;
        IEmLuaScript* script = nullptr;
        Node* previous = nullptr;
        Node* next = nullptr;
        bool doomed = false;  // destroyed while its script runs; removed when the run returns
    };
    enum class PreloadKind { Library, Buffer, File };
    struct PreloadEntry {
        PreloadKind kind;
        const luaL_Reg* functions;  // library entries
        const char* text;           // library name, buffer data or file name
        size_t size;                // buffer entries
    };

    Node* FindNode(uint32_t handle) const;
    void RemoveNode(Node* node);
    static bool Matches(const Node& node, uint32_t group, uint32_t flags, int mode);
    template <typename Action>
    void ForEachMatching(uint32_t group, uint32_t flags, int mode, Action action);

    char name_[kNameSize] = {};
    uint32_t libraryMask_ = 0;
    Node* nodes_ = nullptr;
    std::vector<Node*> freeStack_;
    int used_ = 0;
    int capacity_ = kEmLuaListCapacityDefault;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::vector<PreloadEntry> preload_;
    uint32_t listId_ = 0;
    EmLuaLibraryAccess access_;
    Node* running_ = nullptr;  // the node whose script Update is running
};

// An unregistered list (identifier 0), allocated from the engine heap with the tag and line.
EmLuaScriptList* EmCreateLuaScriptList(const char* tag, int line, const int* capacity,
                                       EmLuaLibraryAccess access = EmLuaLibraryAccess::Data);

}  // namespace Prelk::Eva

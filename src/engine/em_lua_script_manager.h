// The registry of script lists: up to 64 lists, each given an identifier that forms the upper bits
// of every handle it hands out, so that any script handle leads back to its list.
#pragma once

#include <cstdint>

#include "engine/em_lua_script_list.h"

namespace Prelk::Eva {

class EmLuaScriptManager {
public:
    static constexpr int kEntryCount = 64;
    static constexpr uint32_t kEntryGenerationMax = 255;
    static constexpr uint32_t kEntryIndexShift = 8;

    static EmLuaScriptManager* GetInstance();

    // A new registered list, or null when 64 lists exist or memory runs out. `capacity` as for
    // the list (null: 64).
    EmLuaScriptList* CreateScriptList(const char* tag, int line, const int* capacity,
                                      EmLuaLibraryAccess access = EmLuaLibraryAccess::Data);
    // Deletes a registered list and frees its entry; nothing for null or an unregistered list.
    // Answers whether the list was registered (and is now gone).
    bool DestroyScriptList(IEmLuaScriptList* list);
    // The list whose identifier equals the handle's bits 18-31, or null.
    EmLuaScriptList* FindScriptList(uint32_t handle) const;
    // Lists in registration order.
    EmLuaScriptList* GetScriptListAt(int position) const;
    int GetScriptListCount() const { return used_; }
    void DestroyAll();

    EmLuaScriptManager(const EmLuaScriptManager&) = delete;
    EmLuaScriptManager& operator=(const EmLuaScriptManager&) = delete;

private:
    EmLuaScriptManager();
    ~EmLuaScriptManager();

    struct Entry {
        uint32_t index = 0;
        uint32_t generation = 1;
        EmLuaScriptList* list = nullptr;
        Entry* previous = nullptr;
        Entry* next = nullptr;
    };

    Entry entries_[kEntryCount];
    Entry* freeStack_[kEntryCount];
    int used_ = 0;
    Entry* first_ = nullptr;
    Entry* last_ = nullptr;
};

}  // namespace Prelk::Eva

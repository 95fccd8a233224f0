// Script list registry: 64 entries with generations, a free stack and a registration chain.
#include "engine/em_lua_script_manager.h"

#include "engine/em_heap.h"

namespace Prelk::Eva {

// Hands out script lists from a fixed table of entries and finds them again by the identifier in a
// handle. Slots of freeStack_ from used_ upwards hold the free entries, while registered ones hang
// in the chain from first_ to last_, so creating and destroying must change both together.
// Searches walk the chain, so their cost grows with the number of live lists.
EmLuaScriptManager* EmLuaScriptManager::GetInstance() {
    static EmLuaScriptManager instance;
    return &instance;
}

EmLuaScriptManager::EmLuaScriptManager() {
    // The heap is built first so that it outlives this registry at exit.
    EmHeap::GetInstance();
    for (int i = 0; i < kEntryCount; ++i) {
        entries_[i].index = static_cast<uint32_t>(i);
        freeStack_[i] = &entries_[i];  // taken from used_ upwards: 0, 1, 2 ... at first
    }
}

EmLuaScriptManager::~EmLuaScriptManager() {
    DestroyAll();
}

EmLuaScriptList* EmLuaScriptManager::CreateScriptList(const char* tag, int line,
                                                      const int* capacity,
                                                      EmLuaLibraryAccess access) {
    if (used_ >= kEntryCount) return nullptr;
    EmLuaScriptList* list = EmCreateLuaScriptList(tag, line, capacity, access);
    if (list == nullptr) return nullptr;

    // The entry is taken only once the list exists, so a failed creation leaves the registry
    // unchanged.
    Entry* entry = freeStack_[used_++];
    entry->list = list;
    entry->previous = last_;
    entry->next = nullptr;
    if (last_ != nullptr) {
        last_->next = entry;
    } else {
        first_ = entry;
    }
    last_ = entry;
    // The generation fills the low 8 bits and the index the bits above: entry 3 in generation 1
    // gives 1 | 3 << 8 = 769 before the final shift.
    list->SetListId((entry->generation | entry->index << kEntryIndexShift) << kEmLuaListIdShift);
    return list;
}

bool EmLuaScriptManager::DestroyScriptList(IEmLuaScriptList* list) {
    if (list == nullptr) return false;
    Entry* entry = first_;
    while (entry != nullptr && entry->list != list) entry = entry->next;
    if (entry == nullptr) return false;

    delete entry->list;
    if (entry->previous != nullptr) {
        entry->previous->next = entry->next;
    } else {
        first_ = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->previous = entry->previous;
    } else {
        last_ = entry->previous;
    }
    entry->list = nullptr;
    entry->previous = nullptr;
    entry->next = nullptr;
    // A new generation keeps handles of the deleted list from matching the entry's next list.
    // After 255 it returns to 1, not 0, so even entry 0 never forms identifier 0.
    entry->generation = entry->generation >= kEntryGenerationMax ? 1 : entry->generation + 1;
    freeStack_[--used_] = entry;
    return true;
}

EmLuaScriptList* EmLuaScriptManager::FindScriptList(uint32_t handle) const {
    const uint32_t id = handle & kEmLuaListIdMask;
    for (const Entry* entry = first_; entry != nullptr; entry = entry->next) {
        if (entry->list->GetListId() == id) return entry->list;
    }
    return nullptr;
}

EmLuaScriptList* EmLuaScriptManager::GetScriptListAt(int position) const {
    if (position < 0) return nullptr;
    const Entry* entry = first_;
    for (int i = 0; entry != nullptr && i < position; ++i) entry = entry->next;
    return entry != nullptr ? entry->list : nullptr;
}

void EmLuaScriptManager::DestroyAll() {
    while (first_ != nullptr) DestroyScriptList(first_->list);
}

}  // namespace Prelk::Eva

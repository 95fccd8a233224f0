// Script list: node pool with a free stack, live chain in creation order, preload entries and the
// handle operations that resolve through the manager.
#include "engine/em_lua_script_list.h"

#include <cctype>
#include <cstring>
#include <new>

#include "engine/em_heap.h"
#include "engine/em_lua_script_manager.h"

namespace Prelk::Eva {
namespace {

int ClampCapacity(const int* capacity) {
    if (capacity == nullptr) return kEmLuaListCapacityDefault;
    if (*capacity <= 0) return 1;
    if (*capacity > kEmLuaListCapacityMax) return kEmLuaListCapacityMax;
    return *capacity;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace

EmLuaScriptList::EmLuaScriptList(const int* capacity, EmLuaLibraryAccess access)
    : capacity_(ClampCapacity(capacity)), access_(access) {
    nodes_ = new (std::nothrow) Node[capacity_];
    if (nodes_ == nullptr) {
        capacity_ = 0;  // the creator sees an empty pool and gives the list up
        return;
    }
    freeStack_.reserve(capacity_);
    // Taken from the back: nodes 0, 1, 2 ... in order at first.
    for (int i = capacity_ - 1; i >= 0; --i) {
        nodes_[i].index = static_cast<uint16_t>(i);
        freeStack_.push_back(&nodes_[i]);
    }
}

EmLuaScriptList::~EmLuaScriptList() {
    preload_.clear();
    running_ = nullptr;
    while (first_ != nullptr) RemoveNode(first_);
    delete[] nodes_;
}

void* EmLuaScriptList::operator new(size_t size, const char* tag, int line) noexcept {
    return EmHeap::GetInstance()->Alloc(size, tag, line);
}

void EmLuaScriptList::operator delete(void* block, const char*, int) noexcept {
    EmHeap::GetInstance()->Free(block);
}

void EmLuaScriptList::operator delete(void* block) noexcept {
    EmHeap::GetInstance()->Free(block);
}

void EmLuaScriptList::Release() {
    // An unregistered list has no manager entry to go through; it is deleted all the same so
    // that releasing it never leaks its scripts.
    if (!EmLuaScriptManager::GetInstance()->DestroyScriptList(this)) delete this;
}

void EmLuaScriptList::Update() {
    for (Node* node = first_; node != nullptr;) {
        running_ = node;
        node->script->Run();
        running_ = nullptr;
        // Read after the run: the script may have destroyed or created other scripts.
        Node* next = node->next;
        if (node->doomed || node->script->GetState() == kEmLuaFinished) RemoveNode(node);
        node = next;
    }
}

void EmLuaScriptList::AddPreloadFile(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') return;
    preload_.push_back({PreloadKind::File, nullptr, fileName, 0});
}

void EmLuaScriptList::AddPreloadBuffer(const char* data, size_t size) {
    if (data == nullptr) return;
    preload_.push_back({PreloadKind::Buffer, nullptr, data, size});
}

void EmLuaScriptList::AddPreloadLibrary(const luaL_Reg* functions, const char* libraryName) {
    if (functions == nullptr) return;
    preload_.push_back({PreloadKind::Library, functions, libraryName, 0});
}

EmLuaScriptHandle* EmLuaScriptList::CreateScript(EmLuaScriptHandle* out, const char* name,
                                                 uint32_t groupMask, uint32_t flagMask) {
    if (out == nullptr) return out;
    out->value = 0;
    if (freeStack_.empty()) return out;
    IEmLuaScript* script = EmCreateLuaScript(nullptr, -1, access_);
    if (script == nullptr) return out;

    Node* node = freeStack_.back();
    freeStack_.pop_back();
    ++used_;
    node->handle =
        node->generation | static_cast<uint32_t>(node->index) << kEmLuaNodeIndexShift | listId_;
    node->groupMask = groupMask;
    node->flagMask = flagMask;
    node->script = script;
    node->doomed = false;

    if (libraryMask_ != 0) script->OpenLibraries(libraryMask_);
    // The first entry that fails stops the rest; the script exists all the same, in its error
    // state, for the owner to see.
    for (const PreloadEntry& entry : preload_) {
        int ok = 0;
        switch (entry.kind) {
            case PreloadKind::Library:
                ok = script->RegisterLibrary(entry.functions, entry.text);
                break;
            case PreloadKind::Buffer:
                ok = script->DoBuffer(entry.text, entry.size);
                break;
            case PreloadKind::File:
                ok = script->DoFile(entry.text);
                break;
        }
        if (ok == 0) break;
    }

    out->value = node->handle;
    script->SetName(name);
    node->previous = last_;
    node->next = nullptr;
    if (last_ != nullptr) {
        last_->next = node;
    } else {
        first_ = node;
    }
    last_ = node;
    return out;
}

EmLuaScriptList::Node* EmLuaScriptList::FindNode(uint32_t handle) const {
    if (handle == 0) return nullptr;
    const uint32_t index = (handle >> kEmLuaNodeIndexShift) & 0xFF;
    if (index >= static_cast<uint32_t>(capacity_)) return nullptr;
    Node* node = &nodes_[index];
    return node->handle == handle ? node : nullptr;
}

IEmLuaScript* EmLuaScriptList::GetScript(uint32_t handle) const {
    const Node* node = FindNode(handle);
    return node != nullptr ? node->script : nullptr;
}

void EmLuaScriptList::RemoveNode(Node* node) {
    if (node == running_) {
        // Its script is inside Run: Update removes the node once the run returns.
        node->doomed = true;
        return;
    }
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    } else {
        first_ = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    } else {
        last_ = node->previous;
    }
    node->script->Release();
    node->script = nullptr;
    node->previous = nullptr;
    node->next = nullptr;
    node->handle = 0;
    node->doomed = false;
    node->generation = node->generation >= kEmLuaNodeGenerationMax ? 1 : node->generation + 1;
    freeStack_.push_back(node);
    --used_;
}

bool EmLuaScriptList::Matches(const Node& node, uint32_t group, uint32_t flags, int mode) {
    if ((group & node.groupMask) == 0) return false;
    switch (mode) {
        case kEmLuaFilterAnyFlag:
            return (flags & node.flagMask) != 0;
        case kEmLuaFilterAllFlags:
            return (flags & node.flagMask) == flags;
        case kEmLuaFilterNoFlag:
            return (flags & node.flagMask) == 0;
        case kEmLuaFilterNotAllFlags:
            return (flags & node.flagMask) != flags;
        case kEmLuaFilterGroupOnly:
            return true;
        default:
            return false;
    }
}

template <typename Action>
void EmLuaScriptList::ForEachMatching(uint32_t group, uint32_t flags, int mode, Action action) {
    for (Node* node = first_; node != nullptr;) {
        Node* next = node->next;
        if (Matches(*node, group, flags, mode)) action(node);
        node = next;
    }
}

void EmLuaScriptList::DestroyScript(const EmLuaScriptHandle* handle) {
    if (handle == nullptr) return;
    if (Node* node = FindNode(handle->value)) RemoveNode(node);
}

void EmLuaScriptList::DestroyScripts(uint32_t group, uint32_t flags, int mode) {
    ForEachMatching(group, flags, mode, [this](Node* node) { RemoveNode(node); });
}

void EmLuaScriptList::PauseScript(const EmLuaScriptHandle* handle) {
    if (handle == nullptr) return;
    if (Node* node = FindNode(handle->value)) node->script->Pause();
}

void EmLuaScriptList::PauseScripts(uint32_t group, uint32_t flags, int mode) {
    ForEachMatching(group, flags, mode, [](Node* node) { node->script->Pause(); });
}

void EmLuaScriptList::UnpauseScript(const EmLuaScriptHandle* handle) {
    if (handle == nullptr) return;
    if (Node* node = FindNode(handle->value)) node->script->Unpause();
}

void EmLuaScriptList::UnpauseScripts(uint32_t group, uint32_t flags, int mode) {
    ForEachMatching(group, flags, mode, [](Node* node) { node->script->Unpause(); });
}

EmLuaScriptHandle* EmLuaScriptList::FindScript(EmLuaScriptHandle* out, const char* name) {
    if (out == nullptr) return out;
    out->value = 0;
    if (name == nullptr) return out;
    for (const Node* node = first_; node != nullptr; node = node->next) {
        if (SameNameIgnoringCase(node->script->GetName(), name)) {
            out->value = node->handle;
            break;
        }
    }
    return out;
}

void EmLuaScriptList::SetListName(const char* name) {
    std::memset(name_, 0, sizeof name_);
    for (size_t i = 0; name != nullptr && i + 1 < kNameSize && name[i] != '\0'; ++i) {
        name_[i] = name[i];
    }
}

EmLuaScriptList* EmCreateLuaScriptList(const char* tag, int line, const int* capacity,
                                       EmLuaLibraryAccess access) {
    EmLuaScriptList* list = new (tag, line) EmLuaScriptList(capacity, access);
    if (list != nullptr && list->GetCapacity() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

// Handle operations: manager -> list -> live node with exactly this handle -> script.

IEmLuaScript* EmLuaScriptHandle::GetScript() const {
    const EmLuaScriptList* list = EmLuaScriptManager::GetInstance()->FindScriptList(value);
    return list != nullptr ? list->GetScript(value) : nullptr;
}

void EmLuaScriptHandle::Destroy() const {
    if (EmLuaScriptList* list = EmLuaScriptManager::GetInstance()->FindScriptList(value)) {
        list->DestroyScript(this);
    }
}

int EmLuaScriptHandle::Run() const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->Run() : -2;
}

int EmLuaScriptHandle::GetState() const {
    IEmLuaScript* script = GetScript();
    if (script != nullptr) return script->GetState();
    return value != 0 ? kEmLuaFinished : -2;
}

int EmLuaScriptHandle::OpenLibraries(uint32_t mask) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->OpenLibraries(mask) : 0;
}

int EmLuaScriptHandle::RegisterLibrary(const luaL_Reg* functions, const char* libraryName) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->RegisterLibrary(functions, libraryName) : 0;
}

int EmLuaScriptHandle::DoBuffer(const char* data, size_t size) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->DoBuffer(data, size) : 0;
}

int EmLuaScriptHandle::DoFile(const char* fileName) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->DoFile(fileName) : 0;
}

int EmLuaScriptHandle::StartBuffer(const char* data, size_t size, const char* sourceName) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->StartBuffer(data, size, sourceName) : 0;
}

int EmLuaScriptHandle::StartFile(const char* fileName) const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->StartFile(fileName) : 0;
}

int EmLuaScriptHandle::GetError() const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->GetError() : 0;
}

int EmLuaScriptHandle::GetMemoryUsage() const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->GetMemoryUsage() : 0;
}

const char* EmLuaScriptHandle::GetName() const {
    IEmLuaScript* script = GetScript();
    return script != nullptr ? script->GetName() : nullptr;
}

void EmLuaScriptHandle::GetThread(EmLuaState* out) const {
    IEmLuaScript* script = GetScript();
    if (script != nullptr) {
        script->GetThread(out);
    } else if (out != nullptr) {
        *out = EmLuaState();
    }
}

void EmLuaScriptHandle::SetName(const char* name) const {
    if (IEmLuaScript* script = GetScript()) script->SetName(name);
}

void EmLuaScriptHandle::Pause() const {
    if (IEmLuaScript* script = GetScript()) script->Pause();
}

void EmLuaScriptHandle::Unpause() const {
    if (IEmLuaScript* script = GetScript()) script->Unpause();
}

void EmLuaScriptHandle::Terminate() const {
    if (IEmLuaScript* script = GetScript()) script->Terminate();
}

}  // namespace Prelk::Eva

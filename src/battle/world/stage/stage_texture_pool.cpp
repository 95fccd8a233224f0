// Stage texture pool.
#include "battle/world/stage/stage_texture_pool.h"

#include <cctype>
#include <cstring>

#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_texture_list.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Compares without regard to letter case, over at most kNameSize characters. A stored name of full
// length has no terminator, so the loop's bound ends the comparison, and a longer name matches on
// its first kNameSize characters.
bool SameName(const char* stored, const char* name) {
    for (size_t i = 0; i < TexturePool::kNameSize; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(stored[i]));
        const int b = std::tolower(static_cast<unsigned char>(name[i]));
        if (a != b) return false;
        // The characters are equal here, so a zero means that both names end together.
        if (a == 0) return true;
    }
    return true;
}

}  // namespace

TexturePool* TexturePool::Create() {
    return new TexturePool();
}

TexturePool::TexturePool() {
    for (int32_t i = 0; i < kEntryCount; ++i) stack_[i] = &entries_[i];
}

TexturePool::~TexturePool() {
    Clear();
}

void TexturePool::Add(const char* name, const void* bundle, size_t size) {
    if (name == nullptr || bundle == nullptr) return;
    // The first bundle under a name stays; adding the name again, even in other letter case,
    // changes nothing.
    if (FindEntry(name) != nullptr) return;
    // A full pool drops the bundle silently, and a later lookup finds no list.
    if (count_ >= kEntryCount) return;
    Entry* entry = stack_[count_++];
    // Zero-padded, and cut at kNameSize characters with no terminator (as the compare expects).
    std::memset(entry->name, 0, kNameSize);
    std::memcpy(entry->name, name, strnlen(name, kNameSize));
    const auto* bytes = static_cast<const uint8_t*>(bundle);
    // The pool keeps its own copy, made before the load because the list is loaded from these
    // bytes and not from the caller's.
    entry->bundle.assign(bytes, bytes + size);
    entry->list = Eva::EmTextureList::Create(__FILE__, __LINE__);
    // If no list could be created the entry stays taken, and FindList gives null for its name.
    if (entry->list != nullptr) entry->list->Load(entry->bundle.data(), entry->bundle.size(), 0);
}

const TexturePool::Entry* TexturePool::FindEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const Entry& entry : entries_)
        if (SameName(entry.name, name)) return &entry;
    return nullptr;
}

Eva::EmTextureList* TexturePool::FindList(const char* name) const {
    const Entry* entry = FindEntry(name);
    return entry != nullptr ? entry->list : nullptr;
}

// Searches the pool of the current stage unit, and gives null when there is no unit, pool or
// match.
Eva::EmTextureList* TexturePool::Find(const char* name) {
    if (name == nullptr) return nullptr;
    Unit* unit = GetStageUnit();
    TexturePool* pool = unit != nullptr ? unit->GetTexturePool() : nullptr;
    return pool != nullptr ? pool->FindList(name) : nullptr;
}

void TexturePool::Clear() {
    for (int32_t i = 0; i < kEntryCount; ++i) {
        Entry& entry = entries_[i];
        std::memset(entry.name, 0, kNameSize);
        // The list goes before the bytes it was loaded from. Unused entries are visited too, hence
        // the null test.
        if (entry.list != nullptr) entry.list->Destroy();
        entry.list = nullptr;
        entry.bundle.clear();
        // Clearing alone would keep the vector's capacity; this asks for the memory back.
        entry.bundle.shrink_to_fit();
        // Refills the stack so that Add can hand out every entry again once the count is 0.
        stack_[i] = &entry;
    }
    count_ = 0;
}

}  // namespace Prelk::Game::Battle::Stage

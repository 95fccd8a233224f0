// The stage's named texture lists: the stage cache adds one list for every file of the stage's
// texture archive while the stage is built, and the stage scripts, the cube map and the lens
// flare select them by file name. The pool owns the lists; it never reads files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prelk::Eva {
class EmTextureList;
}

namespace Prelk::Game::Battle::Stage {

class TexturePool {
public:
    static constexpr int32_t kEntryCount = 128;
    // Names compare in their first 32 characters.
    static constexpr size_t kNameSize = 32;

    struct Entry {
        char name[kNameSize] = {};  // not zero-terminated when all 32 are used
        Eva::EmTextureList* list = nullptr;
        // The bundle the list's textures are made from: the list points into these bytes, and
        // the archive they came from is released once its files are registered.
        std::vector<uint8_t> bundle;
    };

    static TexturePool* Create();
    TexturePool();
    virtual ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // Adds a texture list of the bundle under the name. Nothing for a null name or bundle, a
    // name already present (the first file of a name wins) or a full pool. A bundle that does
    // not load keeps its entry with the textures made before the fault.
    void Add(const char* name, const void* bundle, size_t size);
    // The first of the 128 entries, used or not, whose name equals `name` ignoring case (an
    // empty name finds the first free entry); null for a null name or no match.
    const Entry* FindEntry(const char* name) const;
    // The list of the name in this pool; null when there is none.
    Eva::EmTextureList* FindList(const char* name) const;
    // The list of the name in the running stage unit's pool; null without a stage unit.
    static Eva::EmTextureList* Find(const char* name);
    // Destroys every list and frees every entry.
    void Clear();
    int32_t GetCount() const { return count_; }

private:
    Entry entries_[kEntryCount];
    Entry* stack_[kEntryCount];
    int32_t count_ = 0;
};

}  // namespace Prelk::Game::Battle::Stage

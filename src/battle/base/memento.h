// Snapshots for training mode: objects whose state can be saved and restored implement
// IMementoable, and keep their snapshots in a MementoStore under a two-integer key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Game {

struct GameMementoKey {
    int32_t a = -1;
    int32_t b = -1;  // (-1, -1) marks a free slot

    friend bool operator==(const GameMementoKey& x, const GameMementoKey& y) {
        return x.a == y.a && x.b == y.b;
    }
};
// Training saves and restores the whole battle under this key.
inline constexpr GameMementoKey kTrainingMementoKey{1, 1};

// Base of every snapshot record. Mementos are built in place inside a store's block and die
// with it: the destructor never frees.
class Memento {
public:
    virtual ~Memento() = default;
};

class IMementoable {
public:
    virtual ~IMementoable() = default;
    // Bytes one memento of this object needs in its present state.
    virtual uint32_t GetMementoSize() { return 0; }
    virtual void ConstructMemento(void*) {}
    virtual void DestroyMemento(void*) {}
    // 1 on success, 0 for a null memento.
    virtual int32_t SaveMemento(Memento*, const GameMementoKey&) { return 1; }
    virtual int32_t RestoreMemento(Memento*, const GameMementoKey&) { return 1; }
};

class MementoStore {
public:
    MementoStore() = default;
    ~MementoStore() { Release(); }
    MementoStore(const MementoStore&) = delete;
    MementoStore& operator=(const MementoStore&) = delete;

    // Releases what the store holds, then makes `count` slots for the owner's mementos (zeroed,
    // each constructed by the owner, all keys free). Stays empty for a null owner, a count of 0
    // or a failed allocation.
    void Allocate(IMementoable* owner, uint32_t count);
    void Release();
    // The memento of the newest slot with that key, which then counts as the newest; null when
    // none.
    Memento* Find(const GameMementoKey& key);

    // The keeping pattern every owner follows: the slot at the ring position takes the key and
    // the owner's state.
    int32_t Store(const GameMementoKey& key);
    // 0 when nothing was found.
    int32_t Restore(const GameMementoKey& key);

    bool IsEmpty() const { return block_ == nullptr; }
    uint32_t GetCount() const { return count_; }

private:
    struct Slot {
        GameMementoKey key;
        void* memento;
    };

    IMementoable* owner_ = nullptr;
    Slot* slots_ = nullptr;
    uint32_t count_ = 0;
    void* block_ = nullptr;
    std::size_t byteSize_ = 0;
    uint32_t position_ = 0;
};

}  // namespace Prelk::Game

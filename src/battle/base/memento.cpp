// The memento store.
#include "battle/base/memento.h"

#include <cstring>
#include <new>

namespace Prelk::Game {

// The owner pointer is kept, not owned: Store, Restore and Release all call back through it, so
// the owner must outlive the stored mementos.
void MementoStore::Allocate(IMementoable* owner, uint32_t count) {
    Release();
    if (owner == nullptr || count == 0) return;
    // Each memento's size is rounded up so that every memento and the slot array stay aligned.
    const std::size_t size =
        (static_cast<std::size_t>(owner->GetMementoSize()) + 15) & ~static_cast<std::size_t>(15);
    // One block holds all mementos first, then the slots: a 20-byte memento takes 32 bytes, so
    // with three of them the slots begin at byte 96.
    const std::size_t bytes = count * (size + sizeof(Slot));
    void* block = ::operator new(bytes, std::nothrow);
    if (block == nullptr) return;
    std::memset(block, 0, bytes);
    block_ = block;
    byteSize_ = bytes;
    count_ = count;
    owner_ = owner;
    auto* base = static_cast<unsigned char*>(block);
    slots_ = reinterpret_cast<Slot*>(base + count * size);
    for (uint32_t i = 0; i < count; ++i) {
        new (&slots_[i]) Slot{GameMementoKey{}, base + i * size};
        owner->ConstructMemento(slots_[i].memento);
    }
    position_ = 0;
}

void MementoStore::Release() {
    if (block_ == nullptr) {
        owner_ = nullptr;
        return;
    }
    // Mementos are destroyed through the owner while their memory still exists; the block goes
    // only afterwards.
    for (uint32_t i = 0; i < count_; ++i) {
        if (slots_[i].memento != nullptr) owner_->DestroyMemento(slots_[i].memento);
        slots_[i].memento = nullptr;
    }
    ::operator delete(block_);
    block_ = nullptr;
    slots_ = nullptr;
    count_ = 0;
    byteSize_ = 0;
    position_ = 0;
    owner_ = nullptr;
}

Memento* MementoStore::Find(const GameMementoKey& key) {
    if (count_ == 0) return nullptr;
    for (uint32_t i = 1; i <= count_; ++i) {
        // Walks backwards from the slot before position_, wrapping at the start: with 4 slots and
        // position_ 1 it visits 0, 3, 2, 1.
        const uint32_t index = i > position_ ? position_ + count_ - i : position_ - i;
        if (slots_[index].key == key) {
            // The next Store therefore overwrites the slot after the match.
            position_ = index + 1 == count_ ? 0 : index + 1;
            return static_cast<Memento*>(slots_[index].memento);
        }
    }
    return nullptr;
}

int32_t MementoStore::Store(const GameMementoKey& key) {
    if (count_ == 0 || owner_ == nullptr) return 0;
    Slot& slot = slots_[position_];
    // An older slot with the same key is left alone; Find meets the newer one first.
    slot.key = key;
    position_ = position_ + 1 == count_ ? 0 : position_ + 1;
    return owner_->SaveMemento(static_cast<Memento*>(slot.memento), key);
}

int32_t MementoStore::Restore(const GameMementoKey& key) {
    if (owner_ == nullptr) return 0;
    // On a miss the owner receives null and its return value decides the result.
    return owner_->RestoreMemento(Find(key), key);
}

}  // namespace Prelk::Game

// The memento store: one slot per owner, keys, the ring and the owner's save and restore.
#include "battle/base/memento.h"

#include <gtest/gtest.h>

#include <new>

namespace Prelk::Game {
namespace {

class Counter final : public IMementoable {
public:
    struct Snapshot final : Memento {
        int32_t value = -1;
    };
    uint32_t GetMementoSize() override { return sizeof(Snapshot); }
    void ConstructMemento(void* memory) override {
        new (memory) Snapshot();
        ++constructed;
    }
    void DestroyMemento(void* memory) override {
        static_cast<Snapshot*>(memory)->~Snapshot();
        ++destroyed;
    }
    int32_t SaveMemento(Memento* m, const GameMementoKey&) override {
        if (m == nullptr) return 0;
        static_cast<Snapshot*>(m)->value = value;
        return 1;
    }
    int32_t RestoreMemento(Memento* m, const GameMementoKey&) override {
        if (m == nullptr) return 0;
        value = static_cast<Snapshot*>(m)->value;
        return 1;
    }

    int32_t value = 0;
    int constructed = 0;
    int destroyed = 0;
};

TEST(MementoStoreTest, SavesAndRestoresUnderAKey) {
    Counter owner;
    MementoStore store;
    EXPECT_EQ(store.Store(kTrainingMementoKey), 0);  // nothing allocated
    store.Allocate(&owner, 1);
    EXPECT_EQ(owner.constructed, 1);
    owner.value = 42;
    EXPECT_EQ(store.Store(kTrainingMementoKey), 1);
    owner.value = 7;
    EXPECT_EQ(store.Restore(GameMementoKey{2, 1}), 0);
    EXPECT_EQ(owner.value, 7);
    EXPECT_EQ(store.Restore(kTrainingMementoKey), 1);
    EXPECT_EQ(owner.value, 42);
    store.Release();
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_TRUE(store.IsEmpty());
}

TEST(MementoStoreTest, TheRingOverwritesTheOldestAndFindMakesAHitTheNewest) {
    Counter owner;
    MementoStore store;
    store.Allocate(&owner, 2);
    for (int32_t key = 1; key <= 3; ++key) {
        owner.value = key * 10;
        store.Store(GameMementoKey{key, 0});
    }
    EXPECT_EQ(store.Find(GameMementoKey{1, 0}), nullptr);  // overwritten by the third
    ASSERT_NE(store.Find(GameMementoKey{2, 0}), nullptr);
    // Key 2 is now the newest, so the next store overwrites key 3.
    owner.value = 40;
    store.Store(GameMementoKey{4, 0});
    EXPECT_EQ(store.Find(GameMementoKey{3, 0}), nullptr);
    EXPECT_EQ(store.Restore(GameMementoKey{2, 0}), 1);
    EXPECT_EQ(owner.value, 20);
}

TEST(MementoStoreTest, AnEmptyStoreHasNoOwnerAndFindsNothing) {
    Counter owner;
    MementoStore store;
    store.Allocate(&owner, 0);
    EXPECT_TRUE(store.IsEmpty());
    store.Allocate(nullptr, 3);
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_EQ(store.Find(kTrainingMementoKey), nullptr);
    EXPECT_EQ(store.Restore(kTrainingMementoKey), 0);
    EXPECT_EQ(owner.constructed, 0);
}

TEST(MementoStoreTest, OneSlotIsOverwrittenInPlace) {
    Counter owner;
    MementoStore store;
    store.Allocate(&owner, 1);
    owner.value = 1;
    store.Store(kTrainingMementoKey);
    Memento* first = store.Find(kTrainingMementoKey);
    owner.value = 2;
    store.Store(kTrainingMementoKey);
    EXPECT_EQ(store.Find(kTrainingMementoKey), first);
    EXPECT_EQ(store.Restore(kTrainingMementoKey), 1);
    EXPECT_EQ(owner.value, 2);
}

TEST(MementoStoreTest, FindReturnsTheNewestMatchAndMakesItTheNewest) {
    Counter owner;
    MementoStore store;
    store.Allocate(&owner, 3);
    const GameMementoKey a{1, 0};
    const GameMementoKey b{2, 0};
    const GameMementoKey c{3, 0};
    // A, B, A: the second A (slot 2) is the newest.
    owner.value = 10;
    store.Store(a);
    owner.value = 20;
    store.Store(b);
    owner.value = 30;
    store.Store(a);
    store.Restore(a);
    EXPECT_EQ(owner.value, 30);
    // A, B, C, then finding B: C is now the oldest and the next store replaces it.
    owner.value = 40;
    store.Store(a);  // slot 0
    owner.value = 50;
    store.Store(b);  // slot 1
    owner.value = 60;
    store.Store(c);  // slot 2
    ASSERT_NE(store.Find(b), nullptr);
    owner.value = 70;
    store.Store(GameMementoKey{4, 0});
    EXPECT_EQ(store.Find(c), nullptr);
    EXPECT_NE(store.Find(a), nullptr);
}

TEST(MementoStoreTest, TheFreeKeyFindsTheSlotBeforeThePosition) {
    Counter owner;
    MementoStore store;
    store.Allocate(&owner, 3);
    // In a fresh store every slot is free; the newest is the one before position 0, slot 2.
    ASSERT_NE(store.Find(GameMementoKey{}), nullptr);  // position back to 0
    const GameMementoKey a{1, 0};
    owner.value = 1;
    store.Store(a);                     // slot 0
    store.Store(GameMementoKey{2, 0});  // slot 1
    // Slot 2 is the only free slot left; finding it moves the position to 0, so the next store
    // replaces A.
    ASSERT_NE(store.Find(GameMementoKey{}), nullptr);
    store.Store(GameMementoKey{3, 0});
    EXPECT_EQ(store.Find(a), nullptr);
}

}  // namespace
}  // namespace Prelk::Game

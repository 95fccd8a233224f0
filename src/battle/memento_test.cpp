// The memento store: one slot per owner, keys, the ring and the owner's save and restore.
#include "battle/memento.h"

#include <gtest/gtest.h>

#include <new>

namespace Prelk::Game {
namespace {

// An owner whose whole state is one integer; the two counters let a test see that each snapshot
// the store builds is also torn down.
class Counter final : public IMementoable {
public:
    struct Snapshot final : Memento {
        // Differs from the owner's starting 0, so a snapshot restored without having been saved
        // would show up as -1.
        int32_t value = -1;
    };
    uint32_t GetMementoSize() override { return sizeof(Snapshot); }
    void ConstructMemento(void* memory) override {
        // Builds the snapshot in memory the store provides, which is why DestroyMemento runs only
        // the destructor and does not delete.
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
    // A key that was never stored gives 0 and must leave the owner at 7.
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
    // The two slots receive 10, 20 and 30 in turn, so the third store has to reuse the slot of key
    // 1.
    for (int32_t key = 1; key <= 3; ++key) {
        owner.value = key * 10;
        store.Store(GameMementoKey{key, 0});
    }
    EXPECT_EQ(store.Find(GameMementoKey{1, 0}), nullptr);  // overwritten by the third
    // This lookup is a step of the test as well as a check: without the hit, key 2 would be the
    // oldest and the store of key 4 would replace it.
    ASSERT_NE(store.Find(GameMementoKey{2, 0}), nullptr);
    // Key 2 is now the newest, so the next store overwrites key 3.
    owner.value = 40;
    store.Store(GameMementoKey{4, 0});
    EXPECT_EQ(store.Find(GameMementoKey{3, 0}), nullptr);
    EXPECT_EQ(store.Restore(GameMementoKey{2, 0}), 1);
    EXPECT_EQ(owner.value, 20);
}

}  // namespace
}  // namespace Prelk::Game

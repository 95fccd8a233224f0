// Tests of the engine's shared and scoped pointers: counts, disposal and counter lifetime.
#include "engine/dtl_pointers.h"

#include <gtest/gtest.h>

namespace Prelk::dtl {
namespace {

// Counts destructor runs in an int owned by the test, so the count can still be read after the
// object is gone. The virtual destructor lets a delete through Tracked* reach derived types.
struct Tracked {
    explicit Tracked(int* destroyed, int value = 0) : destroyed(destroyed), value(value) {}
    virtual ~Tracked() { ++*destroyed; }
    int* destroyed;
    int value;
};

struct DerivedTracked : Tracked {
    DerivedTracked(int* destroyed, int* derivedDestroyed)
        : Tracked(destroyed), derivedDestroyed(derivedDestroyed) {}
    // Runs before ~Tracked, so destroying one DerivedTracked adds one to both counters.
    ~DerivedTracked() override { ++*derivedDestroyed; }
    int* derivedDestroyed;
};

// A deleter that counts its calls and its own live copies: the copy inside the counter block
// dies with the block, so no live copy means the counter was deleted.
struct CountingDeleter {
    CountingDeleter(int* calls, int* live) : calls(calls), live(live) { ++*live; }
    // Declaring the copy constructor suppresses the implicit move constructor, so the std::move
    // inside the counter block also lands here and each copy is matched by one decrement.
    CountingDeleter(const CountingDeleter& other) : calls(other.calls), live(other.live) {
        ++*live;
    }
    ~CountingDeleter() { --*live; }
    void operator()(Tracked* object) const {
        ++*calls;
        delete object;
    }
    int* calls;
    int* live;
};

TEST(SharedPtr, LastCopyDisposesOnceAndDeletesTheCounter) {
    int destroyed = 0, calls = 0, live = 0;
    shared_ptr<Tracked> owner(new Tracked(&destroyed), CountingDeleter(&calls, &live));
    // The argument and parameter copies are gone by now; the one left sits in the counter block.
    EXPECT_EQ(live, 1);
    shared_ptr<Tracked> copy1 = owner;
    {
        shared_ptr<Tracked> copy2(copy1);
        EXPECT_EQ(owner.use_count(), 3);
    }
    EXPECT_EQ(owner.use_count(), 2);
    copy1.reset();
    EXPECT_EQ(copy1.get(), nullptr);
    EXPECT_EQ(copy1.use_count(), 0);
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_EQ(calls, 0);

    owner.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(live, 0);
}

TEST(SharedPtr, SameCounterAssignmentChangesNoCount) {
    int destroyed = 0;
    shared_ptr<Tracked> a(new Tracked(&destroyed, 5));
    shared_ptr<Tracked> b = a;
    shared_ptr<Tracked>& alias = a;

    // assign() finds the counter unchanged and skips both add_use and release_use.
    a = alias;
    EXPECT_EQ(a.use_count(), 2);
    b = a;
    EXPECT_EQ(a.use_count(), 2);
    // The temporary lifts the count to 3; the move assignment swaps it in and releases a's former
    // use, giving 2 again.
    a = shared_ptr<Tracked>(b);  // a temporary copy of the same counter
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(destroyed, 0);
}

TEST(SharedPtr, AssignmentMovesTheUseToTheNewObject) {
    int destroyedFirst = 0, destroyedSecond = 0;
    shared_ptr<Tracked> a(new Tracked(&destroyedFirst, 1));
    shared_ptr<Tracked> b(new Tracked(&destroyedSecond, 2));
    // b's counter goes from 1 to 2 and a's old counter from 1 to 0, which destroys the first
    // object at once.
    a = b;
    EXPECT_EQ(destroyedFirst, 1);
    EXPECT_EQ(destroyedSecond, 0);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b.use_count(), 2);
    EXPECT_EQ((*a).value, 2);

    shared_ptr<Tracked> empty;
    a = empty;
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.use_count(), 1);
}

// Assigning a pointer held by the object being released: the source dies during the release.
struct Node {
    shared_ptr<Node> next;
};

TEST(SharedPtr, AssignmentFromInsideTheReleasedObject) {
    shared_ptr<Node> head = make_shared<Node>();
    head->next = make_shared<Node>();
    Node* second = head->next.get();
    // The second node's count goes from 1 to 2 when head takes it, then back to 1 as the first
    // node dies along with its next member. Releasing first would bring it to 0 and destroy the
    // node that head is about to hold.
    head = head->next;
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(head.use_count(), 1);
}

// Reset empties the holder before the object goes, so a destructor that looks back sees it empty.
struct LooksBack {
    explicit LooksBack(shared_ptr<LooksBack>* holder, bool* sawEmpty)
        : holder(holder), sawEmpty(sawEmpty) {}
    ~LooksBack() { *sawEmpty = holder->get() == nullptr && holder->use_count() == 0; }
    shared_ptr<LooksBack>* holder;
    bool* sawEmpty;
};

TEST(SharedPtr, ResetClearsBeforeReleasing) {
    bool sawEmpty = false;
    shared_ptr<LooksBack> holder;
    holder.reset(new LooksBack(&holder, &sawEmpty));
    EXPECT_EQ(holder.use_count(), 1);
    holder.reset();
    EXPECT_TRUE(sawEmpty);
}

// No virtual destructor: deleting a PlainDerived through PlainBase* would be undefined, so the
// test depends on the counter remembering the type passed to the constructor.
struct PlainBase {
    int tag = 0;
};
struct PlainDerived : PlainBase {
    explicit PlainDerived(int* destroyed) : destroyed(destroyed) {}
    ~PlainDerived() { ++*destroyed; }
    int* destroyed;
};

TEST(SharedPtr, DisposesThroughTheOwnedType) {
    int destroyed = 0, derivedDestroyed = 0;
    {
        shared_ptr<Tracked> base(new DerivedTracked(&destroyed, &derivedDestroyed));
        shared_ptr<DerivedTracked> derived(new DerivedTracked(&destroyed, &derivedDestroyed));
        shared_ptr<Tracked> upcast = derived;
        EXPECT_EQ(derived.use_count(), 2);
        // upcast leaves derived's counter (2 to 1) and joins base's (1 to 2), so each object is
        // still destroyed once at the end of the block.
        upcast = base;  // converting copies share the counter
        EXPECT_EQ(base.use_count(), 2);
        EXPECT_EQ(derived.use_count(), 1);
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(derivedDestroyed, 2);

    // Without a virtual destructor the object is still deleted as the type it was made as.
    int plainDestroyed = 0;
    { shared_ptr<PlainBase> plain(new PlainDerived(&plainDestroyed)); }
    EXPECT_EQ(plainDestroyed, 1);
}

TEST(SharedPtr, EmptyPointers) {
    // The third form passes a typed null to the owning constructor, which returns before it
    // allocates a counter, so it is as empty as the other two.
    const shared_ptr<Tracked> empties[] = {shared_ptr<Tracked>(), shared_ptr<Tracked>(nullptr),
                                           shared_ptr<Tracked>(static_cast<Tracked*>(nullptr))};
    for (const auto& empty : empties) {
        EXPECT_FALSE(empty);
        EXPECT_TRUE(empty == nullptr);
        EXPECT_EQ(empty.use_count(), 0);
        shared_ptr<Tracked> copy = empty;
        EXPECT_EQ(copy.use_count(), 0);
        copy.reset();
    }
}

TEST(SharedPtr, MovesTransferTheUse) {
    int destroyed = 0;
    shared_ptr<Tracked> a(new Tracked(&destroyed));
    shared_ptr<Tracked> b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.use_count(), 1);
    shared_ptr<Tracked> c;
    c = std::move(b);
    EXPECT_EQ(c.use_count(), 1);
    EXPECT_TRUE(c == c);
    EXPECT_EQ(destroyed, 0);
}

TEST(SharedCounter, StartsWithOneUseAndOneWeakReference) {
    int destroyed = 0;
    auto* counter = new detail::shared_counter<Tracked>(new Tracked(&destroyed));
    EXPECT_EQ(counter->use_count(), 1);
    EXPECT_EQ(counter->weak_count(), 1);
    counter->add_use();
    counter->release_use();
    EXPECT_EQ(destroyed, 0);
    // counter dangles after this call, so only the destroyed count can still be checked.
    counter->release_use();  // disposes and deletes the block
    EXPECT_EQ(destroyed, 1);
}

// scoped_ptr's deleter is a plain function pointer without state, so calls are recorded in one
// global log; each test that uses it clears it first.
struct DeleterLog {
    int calls = 0;
    const void* holder = nullptr;
    const Tracked* object = nullptr;
    const Tracked* heldDuringCall = nullptr;
};
DeleterLog deleterLog;

void LoggingDeleter(scoped_ptr<Tracked>* holder, Tracked* object) {
    ++deleterLog.calls;
    deleterLog.holder = holder;
    deleterLog.object = object;
    // ~scoped_ptr clears its pointer only after the deleter returns, so get() still yields the
    // object here.
    deleterLog.heldDuringCall = holder->get();
    delete object;
}

TEST(ScopedPtr, DeleterGetsTheHolderAndTheObject) {
    deleterLog = {};
    int destroyed = 0;
    auto* object = new Tracked(&destroyed, 9);
    const void* holderAddress = nullptr;
    {
        scoped_ptr<Tracked> holder(object, &LoggingDeleter);
        holderAddress = &holder;
        EXPECT_EQ(holder->value, 9);
        EXPECT_EQ(holder.get_deleter(), &LoggingDeleter);
    }
    EXPECT_EQ(deleterLog.calls, 1);
    EXPECT_EQ(deleterLog.holder, holderAddress);
    EXPECT_EQ(deleterLog.object, object);
    EXPECT_EQ(deleterLog.heldDuringCall, object);
    EXPECT_EQ(destroyed, 1);
}

// The destructor tests only the deleter, not the object, so a deleter has to accept null;
// LoggingDeleter does, as deleting null has no effect.
TEST(ScopedPtr, DeleterRunsEvenForANullObject) {
    deleterLog = {};
    { scoped_ptr<Tracked> holder(nullptr, &LoggingDeleter); }
    EXPECT_EQ(deleterLog.calls, 1);
    EXPECT_EQ(deleterLog.object, nullptr);
}

TEST(ScopedPtr, WithoutADeleterTheObjectIsNotFreed) {
    int destroyed = 0;
    // Lives on the stack, so the holder must not delete it; its own destructor runs only after the
    // final check.
    Tracked object(&destroyed);
    {
        scoped_ptr<Tracked> holder(&object);
        EXPECT_TRUE(holder);
        EXPECT_EQ(holder.get_deleter(), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
}

}  // namespace
}  // namespace Prelk::dtl

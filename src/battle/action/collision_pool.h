// The collision boxes of action actors: fixed pools of box entries, each a quad with the box
// command's data, added or refreshed by the box commands while their frame ranges run, stale
// once their command stops, and placed in the world every frame from two body parts of their
// actor. Which pool means what is the fighter's business.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/action/action_file.h"
#include "battle/action/quad_box.h"

namespace Prelk::Game::Battle {

namespace Action {
class Actor;
}

// Entry states.
inline constexpr int32_t kBoxFree = 0;
inline constexpr int32_t kBoxStale = 1;
inline constexpr int32_t kBoxLive = 2;

struct BoxData {
    float direction[4] = {};  // the normalised motion of the box, set by placement
    Action::Actor* actor = nullptr;
    // The box command record; its last word (`recordFlags`) is the record tail the hit
    // handling reads.
    Action::BoxRecord record{};
    int32_t key = -1;  // (action id << 16) | command index within its table
    int32_t attribute = 0;
    int32_t reserved = 0;
    int32_t isNew = 0;  // 1 in the frame the box was created, 0 after a refresh
    // Words the hit handling keeps per box (its hit count, the behind marker); not touched
    // here.
    int32_t further[4] = {};
};

struct BoxEntry {
    QuadBox quad;
    BoxData* data = nullptr;
    BoxEntry* previous = nullptr;
    BoxEntry* next = nullptr;
    int32_t state = kBoxFree;
    uint32_t ownerTag = 0;
};

// A fixed number of entries with a free stack and an intrusive in-use list in acquisition
// order: acquiring and releasing are constant-time and allocation-free.
class CollisionPool {
public:
    // Every entry's data starts as a copy of the template.
    CollisionPool(int32_t capacity, const BoxData& dataTemplate);
    CollisionPool(const CollisionPool&) = delete;
    CollisionPool& operator=(const CollisionPool&) = delete;

    // Null when every entry is in use; else the entry, live, at the tail of the in-use list.
    BoxEntry* Acquire();
    // Ignores null and an empty pool; the state is left as it was.
    void Release(BoxEntry* entry);
    // Mode 0: entries whose tag shares a bit with `bits`; mode 1: whose tag holds every bit of
    // `bits`; any other mode: every entry.
    void ReleaseMatching(uint32_t bits, int32_t mode);
    void Reset();
    BoxEntry* FirstLive() const;

    BoxEntry* GetHead() const { return head_; }
    int32_t GetUsedCount() const { return usedCount_; }
    int32_t GetCapacity() const { return capacity_; }

private:
    int32_t capacity_;
    std::unique_ptr<BoxEntry[]> entries_;
    std::unique_ptr<BoxData[]> data_;
    std::unique_ptr<BoxEntry*[]> freeStack_;
    BoxEntry* head_ = nullptr;
    BoxEntry* tail_ = nullptr;
    int32_t usedCount_ = 0;
};

namespace Action {

// The fighter's treatment of a box command: a clear class bit, a missing pool, or a full pool
// add nothing; the box of the same command (key and owner tag) is refreshed instead of added.
void AddBox(Actor* actor, const BoxRecord& record, int32_t key);
// Every live box of the actor's tag becomes stale; the box commands of the new frame refresh
// those that still run.
void MarkBoxesStale(Actor* actor);
// Places every live box of the five pools from the actor's parts (may run in a battle job:
// it reads the actor and writes only the boxes).
void PlaceBoxes(Actor* actor);

}  // namespace Action
}  // namespace Prelk::Game::Battle

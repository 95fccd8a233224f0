// Box pools, box commands and box placement.
#include "battle/action/collision_pool.h"

#include <cmath>

#include "battle/action/action_actor.h"

namespace Prelk::Game::Battle {

namespace {

// Used on two scales: PlaceBoxes compares it with a squared length, so parts closer than about
// 0.00035 count as one point, while Extent compares it with a plain size.
constexpr float kTinySquare = 1.1920929e-7f;  // 2^-23
constexpr float kDefaultExtent = 0.15f;
constexpr int32_t kPoolCount = 5;

// The sign is dropped, so -0.5 gives 0.5, and a zero size gives 0.15 instead of a quad with no
// area.
float Extent(float value) {
    const float size = std::fabs(value);
    return size < kTinySquare ? kDefaultExtent : size;
}

}  // namespace

// A negative capacity becomes 0, and Acquire then answers null at once. The arrays are sized from
// capacity_, so it must stay declared before them.
CollisionPool::CollisionPool(int32_t capacity, const BoxData& dataTemplate)
    : capacity_(capacity < 0 ? 0 : capacity),
      entries_(new BoxEntry[capacity_]),
      data_(new BoxData[capacity_]),
      freeStack_(new BoxEntry*[capacity_]) {
    for (int32_t i = 0; i < capacity_; ++i) {
        data_[i] = dataTemplate;
        // The entry keeps this data slot for the pool's whole life. Release and Reset leave both
        // the pointer and the slot's contents alone.
        entries_[i].data = &data_[i];
        freeStack_[i] = &entries_[i];
    }
}

// Slots of freeStack_ from usedCount_ up hold the free entries, so with two of three in use
// freeStack_[2] is next. The owner tag and the data still hold their last values; the caller fills
// them.
BoxEntry* CollisionPool::Acquire() {
    if (usedCount_ >= capacity_) return nullptr;
    BoxEntry* entry = freeStack_[usedCount_++];
    entry->state = kBoxLive;
    entry->previous = tail_;
    entry->next = nullptr;
    if (tail_ != nullptr)
        tail_->next = entry;
    else
        head_ = entry;
    tail_ = entry;
    return entry;
}

// The entry must be in this pool's in-use list, because the list is mended from the entry's own
// links.
void CollisionPool::Release(BoxEntry* entry) {
    if (usedCount_ <= 0 || entry == nullptr) return;
    if (entry->previous != nullptr)
        entry->previous->next = entry->next;
    else
        head_ = entry->next;
    if (entry->next != nullptr)
        entry->next->previous = entry->previous;
    else
        tail_ = entry->previous;
    entry->previous = nullptr;
    entry->next = nullptr;
    // The last entry released is the first handed out again: with a, b and c in use, releasing b
    // writes it to freeStack_[2], and the next Acquire returns it.
    freeStack_[--usedCount_] = entry;
}

void CollisionPool::ReleaseMatching(uint32_t bits, int32_t mode) {
    BoxEntry* entry = head_;
    while (entry != nullptr && usedCount_ > 0) {
        // Read before the release, which clears the entry's links.
        BoxEntry* next = entry->next;
        // A tag of 0x6 matches bits 0x4 in mode 0 but not bits 0x3 in mode 1. With bits 0, mode 0
        // matches nothing and mode 1 matches every entry.
        const bool matches = mode == 0   ? (entry->ownerTag & bits) != 0
                             : mode == 1 ? (entry->ownerTag & bits) == bits
                                         : true;
        if (matches) Release(entry);
        entry = next;
    }
}

// Walks the whole array, not the list, so released entries, whose state Release left as it was,
// also return to kBoxFree.
void CollisionPool::Reset() {
    for (int32_t i = 0; i < capacity_; ++i) {
        entries_[i].previous = nullptr;
        entries_[i].next = nullptr;
        entries_[i].state = kBoxFree;
        entries_[i].ownerTag = 0;
        freeStack_[i] = &entries_[i];
    }
    head_ = nullptr;
    tail_ = nullptr;
    usedCount_ = 0;
}

BoxEntry* CollisionPool::FirstLive() const {
    for (BoxEntry* entry = head_; entry != nullptr; entry = entry->next)
        if (entry->state == kBoxLive) return entry;
    return nullptr;
}

namespace Action {

void AddBox(Actor* actor, const BoxRecord& record, int32_t key) {
    if (actor == nullptr) return;
    // A negative class skips the mask test. A command refused here does not refresh its box
    // either, so a box marked stale stays stale.
    if (record.boxClass >= 0 && (actor->GetBoxEnableMask() & (1u << (record.boxClass & 31))) == 0)
        return;
    CollisionPool* pool = actor->GetBoxPool(record.pool);
    if (pool == nullptr) return;
    const uint32_t tag = actor->GetBoxOwnerTag();
    for (BoxEntry* entry = pool->GetHead(); entry != nullptr; entry = entry->next) {
        if (entry->data->key != key || entry->ownerTag != tag) continue;
        // A box that is already live keeps isNew as it is, so a repeated command in the creating
        // frame does not hide that the box is new. The stored record is not copied again on a
        // refresh.
        if (entry->state == kBoxStale) {
            entry->state = kBoxLive;
            entry->data->isNew = 0;
        }
        return;
    }
    BoxEntry* entry = pool->Acquire();
    if (entry == nullptr) return;  // a full pool loses the box for this frame
    entry->ownerTag = tag;
    BoxData& data = *entry->data;
    for (float& d : data.direction) d = 0.0f;
    data.actor = actor;
    data.record = record;
    data.key = key;
    data.attribute = actor->GetBoxAttribute();
    data.reserved = 0;
    data.isNew = 1;
    // A reused entry must not carry the hit count and behind marker of its last box.
    for (int32_t& word : data.further) word = 0;
    // Reached only when a box is created; the refresh path has returned above and leaves these
    // flags standing.
    actor->ResetStateFlags(2);
}

void MarkBoxesStale(Actor* actor) {
    if (actor == nullptr) return;
    const uint32_t tag = actor->GetBoxOwnerTag();
    for (int32_t p = 0; p < kPoolCount; ++p) {
        CollisionPool* pool = actor->GetBoxPool(p);
        if (pool == nullptr) continue;
        // Tags must be equal here, where ReleaseMatching compares single bits. A stale box keeps
        // its slot and its last quad.
        for (BoxEntry* entry = pool->GetHead(); entry != nullptr; entry = entry->next)
            if (entry->state == kBoxLive && entry->ownerTag == tag) entry->state = kBoxStale;
    }
}

// For each box, w is the unit direction from part A to part B and n lies across it. The corners
// start at the two parts, move by the offset and are then pushed outward. It must run after the
// frame's box commands, since only live boxes are placed.
void PlaceBoxes(Actor* actor) {
    if (actor == nullptr) return;
    const bool mirrored = actor->IsMirrored() != 0;
    // Push boxes (pool 0) stand at the front-most of the position and part 0 in x.
    float x0 = actor->GetPosition()[0];
    const float part0 = actor->GetPartPosition(0)[0];
    if (mirrored)
        x0 = part0 < x0 ? part0 : x0;
    else
        x0 = part0 > x0 ? part0 : x0;
    for (int32_t p = 0; p < kPoolCount; ++p) {
        CollisionPool* pool = actor->GetBoxPool(p);
        if (pool == nullptr) continue;
        for (BoxEntry* entry = pool->GetHead(); entry != nullptr; entry = entry->next) {
            if (entry->state != kBoxLive) continue;
            BoxData& data = *entry->data;
            const BoxRecord& r = data.record;
            int32_t a = r.partA;
            // Without a part B both ends are part A, and the axis falls back to straight up below.
            int32_t b = r.partB < 0 ? r.partA : r.partB;
            if (mirrored) {
                a = actor->GetMirroredPart(a);
                b = actor->GetMirroredPart(b);
            }
            float pa[4], pb[4], pc[4], pe[4], pd[4];
            for (int c = 0; c < 4; ++c) {
                pa[c] = actor->GetPartPosition(a)[c];
                pb[c] = actor->GetPartPosition(b)[c];
                pc[c] = actor->GetPartPosition2(b)[c];
                pe[c] = actor->GetPosition()[c];
                pd[c] = actor->GetPreviousPosition()[c];
            }
            // The part's own motion, less the actor's.
            for (int c = 0; c < 4; ++c) data.direction[c] = (pb[c] - pe[c]) - (pc[c] - pd[c]);
            const float* d = data.direction;
            const float motion = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // A part that moved exactly with its actor has no motion of its own; the direction
            // stays zero and the division is skipped.
            if (motion != 0.0f)
                for (float& c : data.direction) c = c / motion;
            float w[4];
            for (int c = 0; c < 4; ++c) w[c] = pb[c] - pa[c];
            const float square = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
            if (square > kTinySquare) {
                const float length = std::sqrt(square);
                for (float& c : w) c = c / length;
            } else {
                w[0] = 0.0f;
                w[1] = 1.0f;
                w[2] = 0.0f;
                w[3] = 0.0f;
            }
            // A quarter turn of w in the x-y plane: (0, 1) gives (1, 0), and (1, 0) gives (0, -1).
            const float n[4] = {w[1], -w[0], 0.0f, w[3]};
            float q[4][4];
            for (int c = 0; c < 4; ++c) {
                q[0][c] = q[1][c] = pa[c];
                q[2][c] = q[3][c] = pb[c];
            }
            // Only x is replaced. The heights stay those of the parts, and w and n keep the slant
            // computed from them.
            if (p == 0)
                for (auto& corner : q) corner[0] = x0;
            float o[4] = {mirrored ? -r.offset[0] : r.offset[0], r.offset[1], r.offset[2], 0.0f};
            // Without the flag, offset[1] runs along the segment and offset[0] across it: for w =
            // (1, 0), an offset of (0.1, 0.2) becomes (0.2, -0.1). The z offset counts only with
            // world axes.
            if ((r.flags & kBoxWorldAxes) == 0) {
                const float along = o[1];
                const float across = o[0];
                for (int c = 0; c < 4; ++c) o[c] = along * w[c] + across * n[c];
            }
            for (auto& corner : q)
                for (int c = 0; c < 4; ++c) corner[c] = corner[c] + o[c];
            const float halfWidth = Extent(r.halfWidth);
            const float extension = Extent(r.endExtension);
            float nw[4], we[4];
            for (int c = 0; c < 4; ++c) {
                nw[c] = halfWidth * n[c];
                we[c] = extension * w[c];
            }
            // Corners 0 and 1 lie beyond part A, 2 and 3 beyond part B, in order round the
            // outline. Parts at (1, 1) and (1, 3) with half width 0.5, extension 0.25 and no
            // offset give (1.5, 0.75), (0.5, 0.75), (0.5, 3.25) and (1.5, 3.25).
            for (int c = 0; c < 4; ++c) {
                q[0][c] = q[0][c] + (nw[c] - we[c]);
                q[1][c] = q[1][c] + (-nw[c] - we[c]);
                q[2][c] = q[2][c] + (we[c] - nw[c]);
                q[3][c] = q[3][c] + (we[c] + nw[c]);
            }
            entry->quad.Build(q);
        }
    }
}

}  // namespace Action
}  // namespace Prelk::Game::Battle

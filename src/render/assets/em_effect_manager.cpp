/*
 * Keeps running effect instances in fixed pools and in one doubly linked list sorted by priority.
 * Init lays out the three pools; CreateInstance then takes an item from pool 0, lets the instance
 * build its nodes through the shared node pools, and links it in. Update, stop, draw and destroy
 * calls reach one instance by pointer or walk the list with a mask, in list order. The calls that
 * change or walk the list hold the manager's lock. Destruction runs the other way round from
 * creation: unlink, release the nodes, run the destructor, give the item back.
 */
#include "render/assets/em_effect_manager.h"

#include <cstring>
#include <new>

namespace Prelk::Eva {
namespace {

constexpr uint32_t kItemSizes[3] = {kEmEffectInstanceSize, kEmEffectSmallSize, kEmEffectLargeSize};
// A block of the pool's own starts on a cache line: items of whole lines then start lines too.
constexpr std::align_val_t kBlockAlignment{64};

}  // namespace

bool EmFixedPool::Setup(uint32_t itemSize, uint32_t capacity, void* storage) {
    Free();
    uint8_t* block = static_cast<uint8_t*>(storage);
    if (block == nullptr) {
        // The no-throw form gives null instead of an exception, and Free has to pass the same
        // alignment to the matching delete.
        owned_ = static_cast<uint8_t*>(
            ::operator new (GetMemorySize(itemSize, capacity), kBlockAlignment, std::nothrow));
        if (owned_ == nullptr) return false;
        block = owned_;
    }
    // The trailing parentheses zero the array, so each item starts as not taken.
    taken_.reset(new (std::nothrow) uint8_t[capacity]());
    if (taken_ == nullptr) {
        Free();
        return false;
    }
    items_ = block;
    // The number stack begins right behind the last item, inside the same block, which is why
    // GetMemorySize counts 4 extra bytes per item.
    stack_ = reinterpret_cast<uint32_t*>(block + static_cast<std::size_t>(itemSize) * capacity);
    // Entries from used_ up to capacity_ are the free item numbers. Filled in rising order, they
    // make a fresh pool hand out items 0, 1, 2 and so on.
    for (uint32_t i = 0; i < capacity; ++i) stack_[i] = i;
    itemSize_ = itemSize;
    capacity_ = capacity;
    used_ = peak_ = 0;
    return true;
}

void EmFixedPool::Free() {
    // Only a block of the pool's own is deleted; storage passed in by the caller stays with the
    // caller.
    if (owned_ != nullptr) ::operator delete (owned_, kBlockAlignment);
    owned_ = items_ = nullptr;
    taken_.reset();
    stack_ = nullptr;
    itemSize_ = capacity_ = used_ = peak_ = 0;
}

void* EmFixedPool::Take() {
    if (used_ >= capacity_) return nullptr;
    // With items 0 and 1 taken and 0 given back, used_ is 1 and stack_[1] is 0, so this returns
    // item 0 again: the item returned last goes out first.
    void* item = items_ + static_cast<std::size_t>(stack_[used_]) * itemSize_;
    taken_[stack_[used_]] = 1;
    ++used_;
    if (used_ > peak_) peak_ = used_;
    return item;
}

int64_t EmFixedPool::IndexOf(const void* item) const {
    const auto* p = static_cast<const uint8_t*>(item);
    if (p == nullptr || items_ == nullptr || p < items_) return -1;
    const std::size_t offset = static_cast<std::size_t>(p - items_);
    // A pointer into the middle of an item is refused by the remainder. After Reset the capacity
    // is 0, so every pointer gives -1 and a late Give does nothing.
    if (offset % itemSize_ != 0 || offset / itemSize_ >= capacity_) return -1;
    return static_cast<int64_t>(offset / itemSize_);
}

bool EmFixedPool::IsTaken(const void* item) const {
    const int64_t i = IndexOf(item);
    return i >= 0 && taken_[static_cast<std::size_t>(i)] != 0;
}

void EmFixedPool::Give(void* item) {
    // A second return of the same item would hand it to two owners later.
    const int64_t i = IndexOf(item);
    if (i < 0 || used_ == 0 || taken_[static_cast<std::size_t>(i)] == 0) return;
    taken_[static_cast<std::size_t>(i)] = 0;
    --used_;
    stack_[used_] = static_cast<uint32_t>(i);
}

EmEffectManager* EmEffectManager::GetInstance() {
    static EmEffectManager instance;
    return &instance;
}

EmEffectManager::EmEffectManager() {
    // Pools 1 and 2 are still empty here. Init fills these same objects in place, so the
    // attachment is needed only once.
    nodePools_.Attach(&pools_[1], &pools_[2]);
}

const EmMatrix& EmEffectManager::Identity() {
    static const EmMatrix identity = [] {
        EmMatrix m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

EmEffectManager::~EmEffectManager() {
    Shutdown();
}

std::size_t EmEffectManager::GetMemorySize(const EmEffectCapacities& c) {
    return EmFixedPool::GetMemorySize(kEmEffectInstanceSize, c.instances) +
           EmFixedPool::GetMemorySize(kEmEffectSmallSize, c.small) +
           EmFixedPool::GetMemorySize(kEmEffectLargeSize, c.large);
}

int32_t EmEffectManager::Init(const EmEffectCapacities& capacities, void* storage) {
    // Tested before anything changes, so a call with a zero capacity leaves pools set up earlier
    // as they were.
    if (capacities.instances == 0 || capacities.small == 0 || capacities.large == 0) return 0;
    EmScopedLock lock(&lock_);
    capacities_ = capacities;
    const uint32_t counts[3] = {capacities.instances, capacities.small, capacities.large};
    auto* at = static_cast<uint8_t*>(storage);
    for (int i = 0; i < 3; ++i) {
        // With null storage each pool allocates a block of its own; otherwise pool 0 starts at the
        // storage address itself and each later one where the one before it ends.
        if (!pools_[i].Setup(kItemSizes[i], counts[i], at)) return 0;
        if (at != nullptr) at += EmFixedPool::GetMemorySize(kItemSizes[i], counts[i]);
    }
    return 1;
}

void EmEffectManager::Shutdown() {
    EmScopedLock lock(&lock_);
    // The pools are freed as a whole, without running the instances' destructors, so pointers to
    // instances and nodes must not be used afterwards.
    for (EmFixedPool& pool : pools_) pool.Free();
    first_ = nullptr;
    count_ = 0;
}

void EmEffectManager::Reset() {
    EmScopedLock lock(&lock_);
    while (first_ != nullptr) Unlink(first_);
    for (EmFixedPool& pool : pools_) pool.Reset();
}

void EmEffectManager::Unlink(EmEffectInstance* instance) {
    // Null links alone don't mean unlinked, because a sole live instance has them too; the test
    // against first_ tells the two apart. Returning here keeps count_ right for an instance that
    // is not in the list.
    if (instance->next == nullptr && instance->prev == nullptr && first_ != instance) return;
    if (instance->prev != nullptr)
        instance->prev->next = instance->next;
    else
        first_ = instance->next;
    if (instance->next != nullptr) instance->next->prev = instance->prev;
    instance->prev = instance->next = nullptr;
    --count_;
}

EmEffectInstance* EmEffectManager::CreateInstance(const void* data, uint32_t typeWord,
                                                  int32_t priority) {
    if (data == nullptr) return nullptr;
    EmScopedLock lock(&lock_);
    void* item = pools_[0].Take();
    if (item == nullptr) return nullptr;
    auto* instance = new (item) EmEffectInstance();
    if (instance->Init(data, &nodePools_, random_.Next()) != 1) {
        // The instance is not in the list yet, so there is nothing to unlink, but nodes made
        // before the failure must go back while the object still exists.
        instance->ReleaseNodes();
        instance->~EmEffectInstance();
        pools_[0].Give(item);
        return nullptr;
    }
    instance->typeWord = typeWord;
    instance->priority = priority;
    // Before the first live instance of a greater priority: equal ones keep their order.
    EmEffectInstance* before = first_;
    EmEffectInstance* last = nullptr;
    // With priorities 3, 5, 5 in the list, a new 5 passes all three and goes last, while a new 2
    // stops at once and becomes first_.
    while (before != nullptr && before->priority <= priority) {
        last = before;
        before = before->next;
    }
    instance->prev = last;
    instance->next = before;
    if (last != nullptr)
        last->next = instance;
    else
        first_ = instance;
    if (before != nullptr) before->prev = instance;
    ++count_;
    return instance;
}

// The caller must hold lock_. The item is given back last, since its links and nodes are read
// until then.
void EmEffectManager::DestroyLocked(EmEffectInstance* instance) {
    Unlink(instance);
    instance->ReleaseNodes();
    instance->~EmEffectInstance();
    pools_[0].Give(instance);
}

void EmEffectManager::DestroyInstance(EmEffectInstance* instance) {
    if (instance == nullptr) return;
    EmScopedLock lock(&lock_);
    DestroyLocked(instance);
}

void EmEffectManager::StopInstance(EmEffectInstance* instance) {
    if (instance == nullptr) return;
    EmScopedLock lock(&lock_);
    instance->Stop();
}

void EmEffectManager::UpdateInstance(EmEffectInstance* instance, const EmMatrix& view) {
    if (instance == nullptr) return;
    EmScopedLock lock(&lock_);
    instance->Update(view);
}

void EmEffectManager::DrawInstance(EmRenderView* view, EmEffectInstance* instance) {
    if (instance == nullptr) return;
    EmScopedLock lock(&lock_);
    instance->Draw(view, drawMode_ != 0, drawVector_, drawParams_);
}

bool EmEffectManager::Matches(uint32_t w, uint32_t mask, int32_t mode) {
    // A mask without group bits stands for all groups, but a word without a group bit still fails:
    // 0x00000006 is not selected by mask 0x0006. A mask with group bits only, such as 0x00010000,
    // selects nothing in mode any and the whole group in mode all.
    const uint32_t groups = mask > 0xFFFFu ? mask & 0xFFFF0000u : 0xFFFF0000u;
    const uint32_t types = mask & 0xFFFFu;
    if ((w & groups) == 0) return false;
    if (mode == kEmMaskAny) return (w & types) != 0;
    if (mode == kEmMaskAll) return (w & types) == types;
    return false;
}

// Holds the lock for the whole walk, so f must use calls that don't lock again, such as
// DestroyLocked. f may destroy the instance it is given but no other, since the next pointer has
// already been read.
template <typename F>
void EmEffectManager::ForEachMatching(uint32_t mask, int32_t mode, F&& f) {
    EmScopedLock lock(&lock_);
    for (EmEffectInstance* i = first_; i != nullptr;) {
        EmEffectInstance* next = i->next;  // read first: f may destroy i
        if (Matches(i->typeWord, mask, mode)) f(i);
        i = next;
    }
}

void EmEffectManager::DestroyByMask(uint32_t mask, int32_t mode) {
    ForEachMatching(mask, mode, [&](EmEffectInstance* i) { DestroyLocked(i); });
}
void EmEffectManager::StopByMask(uint32_t mask, int32_t mode) {
    ForEachMatching(mask, mode, [](EmEffectInstance* i) { i->Stop(); });
}
void EmEffectManager::UpdateByMask(uint32_t mask, int32_t mode, const EmMatrix& view) {
    ForEachMatching(mask, mode, [&](EmEffectInstance* i) { i->Update(view); });
}
void EmEffectManager::DrawByMask(uint32_t mask, int32_t mode, EmRenderView* view) {
    ForEachMatching(mask, mode, [&](EmEffectInstance* i) {
        i->Draw(view, drawMode_ != 0, drawVector_, drawParams_);
    });
}

void EmEffectManager::SetDrawMode(uint32_t mode, const float* vector) {
    EmScopedLock lock(&lock_);
    drawMode_ = mode;
    // A null vector keeps the one set before; otherwise four floats are read from it.
    if (vector != nullptr) std::memcpy(drawVector_, vector, sizeof drawVector_);
}

void EmEffectManager::SetDrawParams(const EmEffectDrawParams& params) {
    EmScopedLock lock(&lock_);
    drawParams_ = params;
}

void EmEffectManager::GetCapacities(uint32_t out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = pools_[i].GetCapacity();
}
void EmEffectManager::GetUsedCounts(uint32_t out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = pools_[i].GetUsed();
}
// Entries are in pool order: instances, nodes, particles. A peak rises in Take, stays when items
// are given back and returns to zero with Setup, Free or Reset.
void EmEffectManager::GetPeakCounts(uint32_t out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = pools_[i].GetPeak();
}

}  // namespace Prelk::Eva

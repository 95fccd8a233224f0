/*
 * Hands out constant binders from one shared table of slots and takes them back. The four public
 * creators differ only in category and meet in one private function, which stores the slot's
 * handle in the binder; destruction reads that handle to find the slot again.
 */
#include "render/assets/em_binder_pool.h"

#include "platform/afx_device.h"

namespace Prelk::Eva {

EmBinderPool* EmBinderPool::GetInstance() {
    static EmBinderPool* pool = new EmBinderPool();  // lives to the end: materials may outlive main
    return pool;
}

uint32_t EmBinderPool::Alloc() {
    Afx::Device::ScopedLock lock;
    return table_.Alloc();
}

EmConstantBinder* EmBinderPool::Create(EmConstantCategory category, int32_t kind) {
    // The kind is checked before a slot is taken, so a bad one costs nothing.
    uint32_t count = 0;
    EmGetConstantTable(category, &count);
    if (kind < 0 || kind >= static_cast<int32_t>(count)) return nullptr;
    const uint32_t handle = Alloc();
    EmConstantBinder* binder = table_.Get(handle);
    if (binder == nullptr) return nullptr;
    binder->Init(category, kind, handle);
    return binder;
}

EmConstantBinder* EmBinderPool::CreateGlobalMatrixBinder(int32_t kind) {
    return Create(EmConstantCategory::kGlobalMatrix, kind);
}
EmConstantBinder* EmBinderPool::CreateGlobalValueBinder(int32_t kind) {
    return Create(EmConstantCategory::kGlobalValue, kind);
}
EmConstantBinder* EmBinderPool::CreateVsConstantBinder(int32_t kind) {
    return Create(EmConstantCategory::kVertexMaterial, kind);
}
EmConstantBinder* EmBinderPool::CreatePsConstantBinder(int32_t kind) {
    return Create(EmConstantCategory::kPixelMaterial, kind);
}

void EmBinderPool::Destroy(EmConstantBinder* binder) {
    if (binder == nullptr) return;
    const uint32_t handle = binder->GetHandle();
    Afx::Device::ScopedLock lock;
    table_.Free(handle);
}

// The binder must not be in the list already: appending A to A, B clears A's link, which drops B,
// and then links A to itself.
void EmBinderPool::AppendBinder(EmConstantBinder** head, EmConstantBinder* binder) {
    if (binder == nullptr) return;
    binder->next = nullptr;
    EmConstantBinder** link = head;
    while (*link != nullptr) link = &(*link)->next;
    *link = binder;
}

}  // namespace Prelk::Eva

// The binder pool: every constant binder of every material lives in one slot of this fixed
// handle table (16384 slots, pool identity 1). Slots are taken and given back under the graphics
// device's lock, since the render thread may be releasing the binders of dying materials while a
// loading thread builds new ones.
#pragma once

#include <cstdint>

#include "render/assets/em_handle_table.h"
#include "render/assets/em_material_binder.h"

namespace Prelk::Eva {

class EmBinderPool {
public:
    static constexpr uint32_t kCapacity = 16384;
    static constexpr uint8_t kIdentity = 1;

    static EmBinderPool* GetInstance();

    // A slot's handle, kEmInvalidHandle when the pool is full.
    uint32_t Alloc();
    // A binder of that kind, or null for a kind outside its table or a full pool.
    EmConstantBinder* CreateGlobalMatrixBinder(int32_t kind);
    EmConstantBinder* CreateGlobalValueBinder(int32_t kind);
    EmConstantBinder* CreateVsConstantBinder(int32_t kind);
    EmConstantBinder* CreatePsConstantBinder(int32_t kind);
    // Gives the binder's slot back; null does nothing.
    void Destroy(EmConstantBinder* binder);
    // Links the binder at the end of the list that starts at *head.
    static void AppendBinder(EmConstantBinder** head, EmConstantBinder* binder);

    uint32_t GetUsedCount() const { return table_.GetUsedCount(); }

private:
    EmBinderPool() : table_(kIdentity) {}
    EmConstantBinder* Create(EmConstantCategory category, int32_t kind);

    EmHandleTable<EmConstantBinder, kCapacity> table_;
};

}  // namespace Prelk::Eva

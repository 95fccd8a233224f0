// The walks over a chain of live effects between a head and a tail sentinel: append, unlink,
// removal with its events, the owner stop rules, the clears, the kill by id and the update that
// drops finished effects; and the fixed slots they live in, found from a cursor. The effect
// container (vfx_effect_container.h) runs its chain with them, and the object container its
// second chain of actor objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/world/vfx/vfx_effect.h"

namespace Prelk::Game::Battle::Vfx {

// T is an effect class; Next and Prev name its pair of chain links.
template <class T, T* T::*Next, T* T::*Prev>
struct EffectChain {
    // The empty chain: the head's next is the tail and the tail's previous the head.
    static void Reset(T* head, T* tail) {
        head->*Next = tail;
        tail->*Prev = head;
    }

    static void Append(T* tail, T* t) {
        t->*Prev = tail->*Prev;
        t->*Next = tail;
        (tail->*Prev)->*Next = t;
        tail->*Prev = t;
    }

    static void Unlink(T* t) {
        if (t->*Prev != nullptr) (t->*Prev)->*Next = t->*Next;
        if (t->*Next != nullptr) (t->*Next)->*Prev = t->*Prev;
        t->*Prev = t->*Next = nullptr;
    }

    // Stop events unless already stopping, the removal events, off the chain, killed.
    static void Remove(T* t, int32_t flag) {
        if (t->TestFlags(kEffectStopping) == 0) t->FireEvents(kEventTimeStop, Host(t));
        t->FireEvents(kEventTimeRemove, Host(t));
        Unlink(t);
        t->Kill(flag);
    }

    static uint32_t Count(const T* head, const T* tail) {
        uint32_t n = 0;
        for (const T* t = head->*Next; t != tail; t = t->*Next) ++n;
        return n;
    }

    static void SetVisibleByFlags(T* head, T* tail, uint32_t mask, bool visible) {
        for (T* t = head->*Next; t != tail; t = t->*Next)
            if (t->TestFlags(mask) != 0) t->SetVisible(visible ? 1 : 0);
    }

    // Request bits: 4 stops effects that outlive their owner, 1 ends the owner's end-kind-1
    // effects at once, 2 stops its end-kind-2 and 3 ones.
    static void StopByOwner(T* head, T* tail, uint32_t bits, const Action::Actor* owner,
                            int32_t attachment) {
        if (owner == nullptr) return;
        for (T* t = head->*Next; t != tail;) {
            T* next = t->*Next;
            if (t->IsOwnedBy(owner, attachment)) {
                const bool independent = t->TestFlags(kEffectOwnerIndependent) != 0;
                const bool a = (bits & 4u) != 0 && independent;
                const bool b = (bits & 1u) != 0 && !independent;
                const bool c = (bits & 2u) != 0 && !independent;
                const int32_t end = t->GetRecord() != nullptr ? t->GetRecord()->EndKind : -1;
                if (end == 1) {
                    if (a || b) {
                        t->FireEvents(kEventTimeStop, Host(t));
                        Unlink(t);
                        t->Kill(1);
                    }
                } else if (end == 2 || end == 3) {
                    if (a || c) t->Stop();
                } else if (a) {
                    t->Stop();
                }
            }
            t = next;
        }
    }

    // Kills every effect that is neither persistent nor independent of its owner, silently.
    static void ClearTransient(T* head, T* tail) {
        for (T* t = head->*Next; t != tail;) {
            T* next = t->*Next;
            if (t->TestFlags(kEffectPersistent | kEffectOwnerIndependent) == 0) {
                Unlink(t);
                t->Kill(1);
            }
            t = next;
        }
    }

    // Kills every effect silently and leaves the chain empty.
    static void KillAll(T* head, T* tail) {
        for (T* t = head->*Next; t != tail;) {
            T* next = t->*Next;
            Unlink(t);
            t->Kill(1);
            t = next;
        }
        Reset(head, tail);
    }

    static void KillById(T* head, T* tail, uint32_t resourceId, int32_t ownerPlayer,
                         int32_t flag) {
        for (T* t = head->*Next; t != tail;) {
            T* next = t->*Next;
            if (t->GetResourceId() == resourceId && t->GetRequest().ownerPlayer == ownerPlayer)
                Remove(t, flag);
            t = next;
        }
    }

    // Steps every running effect; one whose update ends it leaves the chain with its events.
    static void UpdateAll(T* head, T* tail, const Eva::EmCamera* camera) {
        for (T* t = head->*Next; t != tail;) {
            T* next = t->*Next;
            if (t->UpdateSpeed() != 0 && t->Update(camera) == 0) Remove(t, 0);
            t = next;
        }
    }

private:
    // Objects are actors themselves and host their own events; other effects have no host.
    static const Action::Actor* Host(T* t) {
        if constexpr (std::is_base_of_v<Action::Actor, T>) {
            return t;
        } else {
            (void)t;
            return nullptr;
        }
    }
};

// The fixed slots a container's effects live in, searched from a cursor that moves on past
// busy slots.
template <class T>
struct EffectSlots {
    using Pool = std::vector<std::unique_ptr<T>>;

    // The first inactive slot from the cursor on (the cursor is left on it); null when all
    // are busy.
    static T* FindFree(Pool& pool, uint32_t* cursor) {
        for (std::size_t n = 0; n < pool.size(); ++n) {
            if (!pool[*cursor]->IsActive()) return pool[*cursor].get();
            *cursor = (*cursor + 1) % static_cast<uint32_t>(pool.size());
        }
        return nullptr;
    }

    // The active effect a handle of that kind (bits 24-27) names; null for another kind, a slot
    // past the pool or a slot gone free.
    static T* ByHandle(const Pool& pool, int32_t handle, uint32_t kind) {
        const uint32_t h = static_cast<uint32_t>(handle);
        if (((h >> 24) & 0xF) != kind) return nullptr;
        const uint32_t slot = h & 0xF0FFFFFFu;
        if (slot >= pool.size() || !pool[slot]->IsActive()) return nullptr;
        return pool[slot].get();
    }

    static int32_t SlotOf(const Pool& pool, const T* t) {
        for (std::size_t i = 0; i < pool.size(); ++i)
            if (pool[i].get() == t) return static_cast<int32_t>(i);
        return -1;
    }
};

}  // namespace Prelk::Game::Battle::Vfx

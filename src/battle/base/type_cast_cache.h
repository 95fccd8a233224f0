// A cast between the battle's interfaces that remembers its answers. Units and actors are
// looked up as one of their interfaces many times a frame; a dynamic_cast walks the class tree
// each time. The offset a cast applies depends only on the object's dynamic type, so it is found
// once per type (and thread) and then added to the pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace Prelk::Game::Battle {

// dynamic_cast<T*>(from), null for null. Keeps the last few dynamic types of `From` it saw per
// thread: a type it has seen costs a type lookup and a compare instead of the class-tree walk.
template <class T, class From>
T* CachedCast(From* from) {
    static_assert(std::is_polymorphic_v<std::remove_cv_t<From>>);
    if (from == nullptr) return nullptr;
    struct Entry {
        const std::type_info* type = nullptr;
        std::uintptr_t offset = 0;  // added to the source address (wraps for negative offsets)
        bool castable = false;
    };
    constexpr std::size_t kEntries = 4;
    thread_local Entry entries[kEntries];
    thread_local std::size_t next = 0;

    const std::type_info* type = &typeid(*from);
    const auto address = reinterpret_cast<std::uintptr_t>(from);
    for (const Entry& e : entries) {
        if (e.type != type) continue;
        return e.castable ? reinterpret_cast<T*>(address + e.offset) : nullptr;
    }
    T* to = dynamic_cast<T*>(from);
    Entry& e = entries[next];
    next = (next + 1) % kEntries;
    e.type = type;
    e.castable = to != nullptr;
    e.offset = to != nullptr ? reinterpret_cast<std::uintptr_t>(to) - address : 0;
    return to;
}

}  // namespace Prelk::Game::Battle

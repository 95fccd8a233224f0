// Fuzzes the "#EMB" bundle view: the header checks, every entry and name of an accepted bundle
// (each must lie inside it), name lookups, the whole-bundle check against the entry-by-entry
// answers, the stage-pack lookups built on the view, and nested bundles the way effect banks
// nest them (three levels).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "battle/world/stage/stage_pack.h"
#include "render/core/em_bundle.h"

namespace {

bool Inside(const std::uint8_t* base, size_t size, const std::uint8_t* p, std::uint64_t length) {
    return p >= base && static_cast<std::uint64_t>(p - base) + length <= size;
}

bool SameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
        if (*a == '\0') return true;
    }
}

void Walk(const std::uint8_t* data, size_t size, int depth) {
    Prelk::Eva::EmBundleView view;
    if (!view.Open(data, size)) return;
    view.HasVersion();
    bool allGood = true;
    for (std::uint32_t i = 0; i < view.GetCount() && i < 4096; ++i) {
        const std::uint8_t* entry = nullptr;
        std::uint32_t length = 0;
        const bool ok = view.GetEntry(i, &entry, &length);
        const char* name = view.GetName(i);
        if (!ok || name == nullptr) allGood = false;
        if (ok && entry != nullptr && !Inside(data, size, entry, length)) std::abort();
        if (name != nullptr) {
            const auto* at = reinterpret_cast<const std::uint8_t*>(name);
            if (!Inside(data, size, at, std::strlen(name) + 1)) std::abort();
            const std::int32_t found = view.Find(name);
            if (name[0] != '\0') {
                if (found < 0 || static_cast<std::uint32_t>(found) > i) std::abort();
                if (!SameNoCase(view.GetName(static_cast<std::uint32_t>(found)), name))
                    std::abort();
            }
            std::uint32_t packSize = 0;
            const std::uint8_t* packed =
                Prelk::Game::Battle::Stage::GetPackEntry(data, size, name, &packSize);
            if (packed != nullptr && !Inside(data, size, packed, packSize)) std::abort();
        }
        if (ok && entry != nullptr && depth < 3 && Prelk::Eva::EmIsBundle(entry, length))
            Walk(entry, length, depth + 1);
    }
    std::uint32_t bad = 0;
    if (view.GetCount() <= 4096 && view.CheckEntries(true, &bad) != allGood) std::abort();
    Prelk::Game::Battle::Stage::GetPackEntryAt(data, size, static_cast<std::int32_t>(bad), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Walk(data, size, 0);
    // A lookup of a name made of the input's last bytes.
    std::string name(reinterpret_cast<const char*>(data) + (size > 32 ? size - 32 : 0),
                     size > 32 ? 32 : size);
    name = name.c_str();
    Prelk::Game::Battle::Stage::FindPackEntry(data, size, name.c_str());
    return 0;
}

// What the movie kit remembers of scripts it has run (their compiled chunks, their
// declarations): a bounded list, at most a number of entries and of bytes, the oldest dropped
// first; used from any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace Prelk::GFxKit {

template <typename Entry>
class ScriptMemo {
public:
    ScriptMemo(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    // Hands the first entry `match` accepts to `use` (under the lock); false when there is none.
    template <typename Match, typename Use>
    bool Find(Match match, Use use) const {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Kept& k : kept_) {
            if (!match(k.entry)) continue;
            use(k.entry);
            return true;
        }
        return false;
    }

    // Keeps an entry of that many bytes; one larger than the whole bound is not kept.
    void Add(Entry entry, size_t bytes) {
        if (bytes > maxBytes_) return;
        std::lock_guard<std::mutex> hold(lock_);
        while (!kept_.empty() && (kept_.size() >= maxEntries_ || held_ + bytes > maxBytes_)) {
            held_ -= kept_.front().bytes;
            kept_.erase(kept_.begin());
        }
        held_ += bytes;
        kept_.push_back({std::move(entry), bytes});
    }

private:
    struct Kept {
        Entry entry;
        size_t bytes;
    };
    const size_t maxEntries_;
    const size_t maxBytes_;
    mutable std::mutex lock_;
    std::vector<Kept> kept_;  // oldest first
    size_t held_ = 0;
};

}  // namespace Prelk::GFxKit

// A first-in first-out queue of at most N values in fixed storage. Requests that arrive faster
// than the HUD plays them must neither grow without bound nor allocate during play: when the
// queue is full the oldest value gives way to the new one, so the latest requests are kept.
#pragma once

#include <array>
#include <cstddef>

namespace Prelk::Game::Battle::Hud {

template <typename T, size_t N>
class BoundedQueue {
    static_assert(N > 0, "a queue holds at least one value");

public:
    // Appends at the back; a full queue drops its front first.
    void Push(const T& value) {
        if (count_ == N) Pop();
        items_[(head_ + count_) % N] = value;
        ++count_;
    }
    // The oldest value; only while not empty.
    const T& Front() const { return items_[head_]; }
    void Pop() {
        if (count_ == 0) return;
        head_ = (head_ + 1) % N;
        --count_;
    }
    void Clear() {
        head_ = 0;
        count_ = 0;
    }
    bool IsEmpty() const { return count_ == 0; }
    size_t GetSize() const { return count_; }
    static constexpr size_t GetCapacity() { return N; }

private:
    std::array<T, N> items_{};
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace Prelk::Game::Battle::Hud

// The comm system's logical channel rings.
#include "online/comm/comm_channel.h"

#include <cstring>

#include "engine/em_heap.h"

namespace Prelk::Comsys {

// Keeps received packets in a byte ring, stored whole as a 12-byte header and payload, and hands
// them out in arrival order. Write appends at write_, Receive consumes at read_, and limit_ marks
// where the data ahead of the reader ends. Once the writer has wrapped, write_ lies below read_
// until the reader follows it to 0. A ring that is too small or cannot be allocated leaves the
// channel closed, since the index is set after the allocation. No lock is taken here, so threads
// sharing a channel must take turns.
void Channel::Open(int32_t index, int32_t capacity) {
    Close();
    if (capacity <= static_cast<int32_t>(kChannelEntryHeader)) return;
    ring_ = static_cast<uint8_t*>(
        Eva::EmHeap::GetInstance()->Alloc(static_cast<uint32_t>(capacity), "comm channel", -1));
    if (ring_ == nullptr) return;
    capacity_ = static_cast<uint32_t>(capacity);
    index_ = index;
    Reset();
}

void Channel::Close() {
    index_ = -1;
    if (ring_ != nullptr) Eva::EmHeap::GetInstance()->Free(ring_);
    ring_ = nullptr;
    capacity_ = 0;
    read_ = write_ = limit_ = 0;
}

void Channel::Reset() {
    if (!IsOpen()) return;
    read_ = write_ = limit_ = 0;
}

bool Channel::Write(uint64_t sender, const uint8_t* payload, uint32_t length) {
    if (!IsOpen() || (payload == nullptr && length != 0)) return false;
    // Tested before the header is added, so that a length near the top of 32 bits cannot make size
    // wrap round to a small number.
    if (length > capacity_) return false;
    const uint32_t size = kChannelEntryHeader + length;
    // Comparisons are strict, so the writer never catches up with the reader.
    bool extendsLimit = false;
    if (write_ < read_) {
        if (!(size < read_ - write_)) return false;
    } else if (size < capacity_ - write_) {
        extendsLimit = true;
    } else if (size < read_) {
        // In a ring of 100, two entries of 42 put write_ at 84. Once the first is read, an entry
        // of 41 does not fit the last 16 bytes but is below read_ (42), so it goes to 0 and limit_
        // stays 84.
        write_ = 0;  // wrap; the limit keeps the end of the older data
    } else {
        return false;
    }
    uint8_t* entry = ring_ + write_;
    std::memcpy(entry, &sender, sizeof(sender));
    std::memcpy(entry + 8, &length, sizeof(length));
    if (length != 0) std::memcpy(entry + kChannelEntryHeader, payload, length);
    write_ += size;
    if (extendsLimit) limit_ = write_;
    return true;
}

uint32_t Channel::Receive(uint64_t* sender, uint8_t* buffer, uint32_t capacity) {
    if (!HasData()) return 0;
    const uint8_t* entry = ring_ + read_;
    uint64_t from = 0;
    uint32_t length = 0;
    std::memcpy(&from, entry, sizeof(from));
    std::memcpy(&length, entry + 8, sizeof(length));
    const uint32_t copied = length < capacity ? length : capacity;
    if (buffer != nullptr && copied != 0) std::memcpy(buffer, entry + kChannelEntryHeader, copied);
    if (sender != nullptr) *sender = from;
    // Steps by the stored length, not the copied one: the rest of a cut payload is dropped and
    // read_ lands on the next header.
    read_ += kChannelEntryHeader + length;
    if (read_ == limit_) {
        // The writer has wrapped, so the newer entries lie from 0 to write_. Otherwise the ring is
        // empty, and starting again at 0 gives the next entry all of it.
        if (write_ < read_) {
            limit_ = write_;
            read_ = 0;
        } else {
            read_ = write_ = limit_ = 0;
        }
    }
    return copied;
}

Channel* ChannelHolder::OpenChannel(int32_t index, int32_t capacity) {
    Channel* channel = GetChannel(index);
    if (channel != nullptr && !channel->IsOpen()) channel->Open(index, capacity);
    return channel;
}

void ChannelHolder::CloseChannel(int32_t index) {
    if (Channel* channel = GetChannel(index)) channel->Close();
}

Channel* ChannelHolder::GetChannel(int32_t index) {
    return index >= 0 && index < kChannelCount ? &channels_[index] : nullptr;
}

ChannelHolder* GetChannelHolder() {
    static ChannelHolder holder;
    return &holder;
}

}  // namespace Prelk::Comsys

// The comm system's logical channels, in least form: each open channel keeps a ring of received
// entries {sender id, length, payload} from which the session, the scenes and the battle take
// one packet at a time. The platform transport that fills them is not built yet; whoever
// receives a packet hands it to Write (what the comm system's dispatch does).
#pragma once

#include <cstdint>

namespace Prelk::Comsys {

inline constexpr int32_t kChannelCount = 7;
inline constexpr int32_t kChannelRingBytes = 2000;
inline constexpr uint32_t kChannelEntryHeader = 12;  // u64 sender id, u32 length

class Channel {
public:
    Channel() = default;
    ~Channel() { Close(); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Frees an older ring, takes the index and a ring of `capacity` bytes, and empties it.
    void Open(int32_t index, int32_t capacity);
    void Close();
    bool IsOpen() const { return index_ >= 0; }
    int32_t GetIndex() const { return index_; }
    // Stores one entry: false when closed or when it does not fit (the ring never fills up
    // completely).
    bool Write(uint64_t sender, const uint8_t* payload, uint32_t length);
    bool HasData() const { return IsOpen() && limit_ > read_; }
    // The oldest entry: its length (0 when there is none; a longer payload is cut to
    // `capacity`), its sender written to `sender`.
    uint32_t Receive(uint64_t* sender, uint8_t* buffer, uint32_t capacity);
    void Reset();

private:
    uint8_t* ring_ = nullptr;
    uint32_t capacity_ = 0;
    int32_t index_ = -1;
    uint32_t read_ = 0;
    uint32_t write_ = 0;
    uint32_t limit_ = 0;
};

// The seven channels, indices 0 to 6.
class ChannelHolder {
public:
    // Opens the channel when it is closed and returns it; null outside 0..6.
    Channel* OpenChannel(int32_t index, int32_t capacity);
    void CloseChannel(int32_t index);
    // Null outside 0..6.
    Channel* GetChannel(int32_t index);

private:
    Channel channels_[kChannelCount];
};

ChannelHolder* GetChannelHolder();

}  // namespace Prelk::Comsys

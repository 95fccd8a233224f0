// One round of replay input: the frame values of both sides packed as 3-byte records with runs
// of repeats, in a buffer of 15,360 words. It is the 22-bit run-length value stream under the
// names the replay system uses, so the stored bytes are those of that codec.
#pragma once

#include <cstdint>

#include "platform/value_stream.h"

namespace Prelk {

class PackedWordStream {
public:
    static constexpr uint32_t kCapacityWords = 15360;
    static constexpr uint32_t kBufferBytes = kCapacityWords * 4;  // 61,440
    static constexpr uint32_t kRecordBytes = 3;
    static constexpr uint32_t kMaxRepeat = Afx::kRunWord24MaxRun;  // 4,194,303
    static constexpr uint32_t kValueMask = Afx::kRunWord24PayloadMask;

    // Allocates the buffer: 0, or -6 when memory runs out (-3 when already created).
    int Create() { return stream_.Create(kCapacityWords, Afx::kValueCodecRunWord24); }
    void Destroy() { stream_.Destroy(); }
    bool IsCreated() const { return stream_.GetBuffer() != nullptr; }

    // Recording: Clear, Append per frame, Flush when recording stops. An append whose records
    // would not fit is dropped.
    void Clear() { stream_.BeginWrite(); }
    void Append(uint32_t value) { stream_.Put(value); }
    void Flush() { stream_.EndWrite(); }

    // Playback: takes at most 61,440 stored bytes; the stream is then full until cleared.
    int Load(const void* data, uint32_t length) { return stream_.Load(data, length); }
    uint32_t GetValue(uint32_t frame) const { return stream_.Get(frame); }

    uint32_t GetFrameCount() const { return stream_.GetCount(); }
    uint32_t GetByteLength() const { return stream_.GetUsedBytes(); }
    const uint8_t* GetData() const { return stream_.GetBuffer(); }
    // Byte length and frame count become 0; the bytes stay.
    void ResetCounts() { stream_.ResetCounts(); }

private:
    Afx::ValueStream stream_;
};

}  // namespace Prelk

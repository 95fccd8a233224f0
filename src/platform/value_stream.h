// A stream of 32-bit values (one per frame, such as a player's input word) kept in a fixed
// buffer through one of the value codecs, with random access to the i-th value on playback.
#pragma once

#include <cstdint>

#include "platform/value_codec.h"

namespace Prelk::Afx {

class ValueStream {
public:
    ValueStream() = default;
    virtual ~ValueStream();
    ValueStream(const ValueStream&) = delete;
    ValueStream& operator=(const ValueStream&) = delete;

    // Allocates room for `capacity` values (4 bytes each) and the codec of `kind`.
    // 0; -3 when already created, for capacity 0 or an unknown kind; -6 when memory runs out.
    int Create(uint32_t capacity, int kind);
    void Destroy();

    // Recording: BeginWrite, Put per value, EndWrite; then store GetUsedBytes() of GetBuffer().
    void BeginWrite();
    void Put(uint32_t value);
    void EndWrite();

    // Playback: copies at most the buffer size of stored bytes. 1, or 0 without data or buffer.
    int Load(const void* data, uint32_t length);
    uint32_t Get(uint32_t index) const;

    uint32_t GetCount() const { return count_; }
    uint32_t GetUsedBytes() const { return usedBytes_; }
    const uint8_t* GetBuffer() const { return buffer_; }
    uint32_t GetBufferSize() const { return bufferSize_; }
    int GetKind() const { return kind_; }
    int ResetCounts();

private:
    void TakeCounts();

    ValueCodec* codec_ = nullptr;
    uint8_t* buffer_ = nullptr;
    // The free function of the memory hooks the buffer came from: the hooks may change while
    // the buffer lives.
    void (*freeBuffer_)(void* block) = nullptr;
    uint32_t bufferSize_ = 0;
    uint32_t usedBytes_ = 0;
    uint32_t count_ = 0;
    int kind_ = 0;
};

}  // namespace Prelk::Afx

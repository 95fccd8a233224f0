// Value stream: owns the buffer (from the platform's memory hooks, in the game the engine heap)
// and the codec, and mirrors the codec's counts.
#include "platform/value_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/memory_hooks.h"

namespace Prelk::Afx {

ValueStream::~ValueStream() {
    Destroy();
}

int ValueStream::Create(uint32_t capacity, int kind) {
    constexpr int kInvalidCall = -3;
    constexpr int kOutOfMemory = -6;
    // Refusing a second Create keeps the first buffer and codec from being overwritten without
    // release.
    if (buffer_ != nullptr || capacity == 0 || kind < 0 || kind >= kValueCodecKindCount) {
        return kInvalidCall;
    }
    // Byte sizes are 32-bit in the stored data; a capacity whose size would wrap is refused.
    if (capacity > UINT32_MAX / 4) return kInvalidCall;
    // The largest accepted capacity, 0x3FFFFFFF, gives 0xFFFFFFFC bytes; one more would wrap to 0.
    const uint32_t size = capacity * 4;
    const MemoryHooks& memory = GetMemoryHooks();
    auto* buffer = static_cast<uint8_t*>(memory.alloc(size));
    ValueCodec* codec = buffer != nullptr ? CreateValueCodec(kind) : nullptr;
    // Reached with a null codec when either allocation failed. The members are set further down,
    // so a failed Create leaves the stream uncreated and it can be tried again.
    if (codec == nullptr) {
        memory.free(buffer);
        return kOutOfMemory;
    }
    buffer_ = buffer;
    freeBuffer_ = memory.free;
    codec_ = codec;
    bufferSize_ = size;
    kind_ = kind;
    usedBytes_ = 0;
    count_ = 0;
    return 0;
}

// Clearing the pointers makes a repeated call harmless and allows a new Create. kind_ keeps its
// last value.
void ValueStream::Destroy() {
    delete codec_;
    codec_ = nullptr;
    if (buffer_ != nullptr) freeBuffer_(buffer_);
    buffer_ = nullptr;
    freeBuffer_ = nullptr;
    bufferSize_ = 0;
    usedBytes_ = 0;
    count_ = 0;
}

void ValueStream::BeginWrite() {
    if (buffer_ == nullptr) return;
    usedBytes_ = 0;
    count_ = 0;
    codec_->BeginWrite(buffer_, bufferSize_);
}

void ValueStream::Put(uint32_t value) {
    // buffer_ and codec_ are set and cleared together, so this test covers the codec as well.
    if (buffer_ == nullptr) return;
    codec_->Put(value);
    TakeCounts();
}

void ValueStream::EndWrite() {
    if (buffer_ == nullptr) return;
    codec_->EndWrite();
    TakeCounts();
}

int ValueStream::Load(const void* data, uint32_t length) {
    if (data == nullptr || buffer_ == nullptr) return 0;
    const uint32_t taken = std::min(length, bufferSize_);
    // memmove permits a source that overlaps the stream's own buffer.
    std::memmove(buffer_, data, taken);
    codec_->BeginRead(buffer_, taken);
    TakeCounts();
    return 1;
}

uint32_t ValueStream::Get(uint32_t index) const {
    if (buffer_ == nullptr) return 0;
    return codec_->Get(index);
}

// Clears the mirrored counts alone. The codec keeps its position, so after two values and a reset,
// the next accepted Put brings the count to 3.
int ValueStream::ResetCounts() {
    usedBytes_ = 0;
    count_ = 0;
    return 0;
}

void ValueStream::TakeCounts() {
    usedBytes_ = codec_->GetUsedBytes();
    count_ = codec_->GetCount();
}

}  // namespace Prelk::Afx

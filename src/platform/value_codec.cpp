// The five value codecs. Fixed-size kinds store one record per value; the run-length kinds store
// a value once and the number of times it repeats. Decoding walks only complete records, so a
// stream cut inside its last record ends at the record before it.
#include "platform/value_codec.h"

#include <new>

namespace Prelk::Afx {
namespace {

void WriteLittle(uint8_t* at, uint32_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ReadLittle(const uint8_t* at, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// Shared by every kind: buffer bookkeeping and record output.
class CodecBase : public ValueCodec {
public:
    void BeginWrite(uint8_t* buffer, uint32_t capacity) override {
        start_ = buffer;
        capacity_ = buffer != nullptr ? capacity : 0;
        position_ = 0;
        count_ = 0;
        previous_ = 0;
        run_ = 0;
    }

protected:
    bool Fits(uint32_t bytes) const { return bytes <= capacity_ - position_; }
    void WriteRecord(uint32_t word, uint32_t bytes) {
        WriteLittle(start_ + position_, word, bytes);
        position_ += bytes;
    }
    void TakeForReading(uint8_t* data, uint32_t length) {
        start_ = data;
        capacity_ = data != nullptr ? length : 0;
        position_ = capacity_;
        previous_ = 0;
        run_ = 0;
    }
};

// Kinds 0 and 1: one record of `Bytes` bytes per value.
template <uint32_t Bytes>
class FixedCodec final : public CodecBase {
public:
    static constexpr uint32_t kMask = Bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes)) - 1;

    void EndWrite() override {}
    void Put(uint32_t value) override {
        if (!Fits(Bytes)) return;
        WriteRecord(value & kMask, Bytes);
        ++count_;
    }
    uint32_t Get(uint32_t index) const override {
        if (count_ == 0) return 0;
        if (index >= count_) index = count_ - 1;
        return ReadLittle(start_ + index * Bytes, Bytes);
    }
    int BeginRead(uint8_t* data, uint32_t length) override {
        TakeForReading(data, length);
        count_ = capacity_ / Bytes;
        return 1;
    }
};

// One decoded record of a run-length kind.
struct RunRecord {
    bool isRun;
    uint32_t payload;
};

struct RunWord32Format {
    static constexpr uint32_t kBytes = 4;
    static constexpr uint32_t kMaxRun = kRunWord32MaxRun;
    static uint32_t Value(uint32_t v) { return v << 2; }
    static uint32_t Run(uint32_t n) { return (n << 2) | kRunWord32RunFlag; }
    static RunRecord Decode(uint32_t word) { return {(word & kRunWord32RunFlag) != 0, word >> 2}; }
};

struct RunWord24Format {
    static constexpr uint32_t kBytes = 3;
    static constexpr uint32_t kMaxRun = kRunWord24MaxRun;
    static uint32_t Value(uint32_t v) { return v & kRunWord24PayloadMask; }
    static uint32_t Run(uint32_t n) { return n | kRunWord24RunFlag; }
    static RunRecord Decode(uint32_t word) {
        return {(word & kRunWord24RunFlag) != 0, word & kRunWord24PayloadMask};
    }
};

// Kinds 2 and 4: a value record when the value changes, a run record for its repeats. A run
// that reaches the format's largest count is written at once and a new run begins, so counts
// never wrap into the flag bits.
template <typename Format>
class RunLengthCodec final : public CodecBase {
public:
    void EndWrite() override {
        if (run_ > 0) WriteRecord(Format::Run(run_), Format::kBytes);
        run_ = 0;
    }
    void Put(uint32_t value) override {
        if (value == previous_) {
            // A new run needs room for the record that will close it.
            if (run_ == 0 && !Fits(Format::kBytes)) return;
            ++run_;
            ++count_;
            if (run_ == Format::kMaxRun) {
                WriteRecord(Format::Run(run_), Format::kBytes);
                run_ = 0;
            }
            return;
        }
        const uint32_t needed = (run_ > 0 ? Format::kBytes : 0) + Format::kBytes;
        if (!Fits(needed)) return;
        if (run_ > 0) WriteRecord(Format::Run(run_), Format::kBytes);
        previous_ = value;
        run_ = 0;
        WriteRecord(Format::Value(value), Format::kBytes);
        ++count_;
    }
    uint32_t Get(uint32_t index) const override {
        uint64_t passed = 0;
        uint32_t current = 0;
        for (uint32_t at = 0; Format::kBytes <= position_ - at; at += Format::kBytes) {
            const RunRecord record = Format::Decode(ReadLittle(start_ + at, Format::kBytes));
            if (record.isRun) {
                passed += record.payload;
            } else {
                current = record.payload;
                passed += 1;
            }
            if (index < passed) return current;
        }
        return current;
    }
    int BeginRead(uint8_t* data, uint32_t length) override {
        TakeForReading(data, length);
        uint64_t total = 0;
        for (uint32_t at = 0; Format::kBytes <= position_ - at; at += Format::kBytes) {
            const RunRecord record = Format::Decode(ReadLittle(start_ + at, Format::kBytes));
            total += record.isRun ? record.payload : 1;
        }
        count_ = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
        return 1;
    }
};

// Kind 3: every record is {count, value}; a value's record is written once its run ends or
// reaches 255.
class CountedRunCodec final : public CodecBase {
public:
    static constexpr uint32_t kBytes = 4;

    void EndWrite() override {
        if (run_ > 0) WriteRun();
        run_ = 0;
    }
    void Put(uint32_t value) override {
        if (value == previous_) {
            if (run_ == 0 && !Fits(kBytes)) return;
            ++run_;
            ++count_;
            if (run_ == kCountedRunMaxCount) {
                WriteRun();
                run_ = 0;
            }
            return;
        }
        // The record of the finished run now, and room for the new value's own record later.
        const uint32_t needed = (run_ > 0 ? kBytes : 0) + kBytes;
        if (!Fits(needed)) return;
        if (run_ > 0) WriteRun();
        run_ = 1;
        previous_ = value;
        ++count_;
    }
    uint32_t Get(uint32_t index) const override {
        uint64_t passed = 0;
        uint32_t current = 0;
        for (uint32_t at = 0; kBytes <= position_ - at; at += kBytes) {
            const uint32_t word = ReadLittle(start_ + at, kBytes);
            current = word >> 8;
            passed += word & 0xFF;
            if (index < passed) return current;
        }
        return current;
    }
    int BeginRead(uint8_t* data, uint32_t length) override {
        TakeForReading(data, length);
        uint64_t total = 0;
        for (uint32_t at = 0; kBytes <= position_ - at; at += kBytes) total += start_[at];
        count_ = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
        return 1;
    }

private:
    void WriteRun() { WriteRecord(run_ | (previous_ & kCountedRunValueMask) << 8, kBytes); }
};

}  // namespace

ValueCodec* CreateValueCodec(int kind) {
    switch (kind) {
        case kValueCodecWord32:
            return new (std::nothrow) FixedCodec<4>();
        case kValueCodecWord24:
            return new (std::nothrow) FixedCodec<3>();
        case kValueCodecRunWord32:
            return new (std::nothrow) RunLengthCodec<RunWord32Format>();
        case kValueCodecCountedRun:
            return new (std::nothrow) CountedRunCodec();
        case kValueCodecRunWord24:
            return new (std::nothrow) RunLengthCodec<RunWord24Format>();
        default:
            return nullptr;
    }
}

}  // namespace Prelk::Afx

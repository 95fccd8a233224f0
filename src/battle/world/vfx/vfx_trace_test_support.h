// Trail fixtures for the trace tests: templates compiled from the text form (kept in aligned
// storage, as a bank holds them), and a fighter that stands where the test puts it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/battle_actor.h"
#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_format.h"

namespace Prelk::Game::Battle::Vfx::Testing {

class Template {
public:
    // One ribbon with the given statements (a ribbon's defaults otherwise).
    static Template Ribbon(const std::string& statements) { return Ribbons({statements}); }
    static Template Ribbons(std::initializer_list<std::string> ribbons) {
        std::string text = "trace\n";
        for (const std::string& r : ribbons) text += "ribbon\n" + r + "\n";
        return Template(text);
    }
    explicit Template(const std::string& text) {
        std::string bytes, error;
        EXPECT_TRUE(CompileTraceSource(text, &bytes, &error)) << error;
        Assign(bytes);
    }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
    std::size_t Size() const { return size_; }
    // A timing field of ribbon i written straight into the bytes.
    void SetRibbonFloat(int32_t ribbon, const std::string& field, float value) {
        const std::size_t at = sizeof(BtrHeader) + ribbon * sizeof(BtrRibbonRecord) +
                               (field == "start"      ? offsetof(BtrRibbonRecord, start)
                                : field == "interval" ? offsetof(BtrRibbonRecord, interval)
                                : field == "duration" ? offsetof(BtrRibbonRecord, duration)
                                                      : offsetof(BtrRibbonRecord, life));
        std::memcpy(reinterpret_cast<uint8_t*>(words_.data()) + at, &value, 4);
    }
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(Data()), size_); }

private:
    void Assign(const std::string& bytes) {
        size_ = bytes.size();
        words_.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(words_.data(), bytes.data(), bytes.size());
    }
    std::vector<uint32_t> words_;
    std::size_t size_ = 0;
};

// A fighter whose every part stands at (x, 1 + 0.01 part, z), axes those of the world.
class FakeFighter final : public Action::Actor {
public:
    FakeFighter() {
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c) identity_[r * 4 + c] = r == c ? 1.0f : 0.0f;
    }
    int32_t GetActorType() const override { return kActorTypeFighter; }
    int32_t GetFacing() const override { return facing; }
    int32_t GetPlayerIndex() const override { return facing; }
    const float* GetPosition() const override {
        position_[0] = x;
        position_[1] = 0.0f;
        position_[2] = z;
        position_[3] = 1.0f;
        return position_;
    }
    const float* GetPartPosition(int32_t part) const override {
        part_[0] = x;
        part_[1] = 1.0f + 0.01f * static_cast<float>(part);
        part_[2] = z;
        part_[3] = 1.0f;
        return part_;
    }
    const float* GetPartMatrix(int32_t) const override { return identity_; }
    const float* GetWorldMatrix() const override { return identity_; }
    void Move(float dx, float dz) {
        x += dx;
        z += dz;
    }

    float x = 0.0f;
    float z = 0.0f;
    int32_t facing = 0;

private:
    mutable float position_[4] = {};
    mutable float part_[4] = {};
    float identity_[16] = {};
};

}  // namespace Prelk::Game::Battle::Vfx::Testing

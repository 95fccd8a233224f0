// Test support for the texture tests: DDS images and "#EMB" bundles built in memory, a fixture
// with a graphics device on the stand-in and the render view's state recording into an arena,
// and a decoder for the recorded commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva::Testing {

inline void PutWord(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// A 32-bit A8R8G8B8 DDS image. mips > 0 writes that mipmap count with its valid flag and the
// pixels of every level; cube adds the cube-map capability and six faces.
inline std::string MakeDds(uint32_t width, uint32_t height, uint32_t mips = 0, bool cube = false) {
    std::string out(128, '\0');
    std::memcpy(out.data(), "DDS ", 4);
    PutWord(out, 4, 124);
    PutWord(out, 8, 0x1007u | (mips > 0 ? 0x20000u : 0u));
    PutWord(out, 12, height);
    PutWord(out, 16, width);
    PutWord(out, 28, mips);
    PutWord(out, 76, 32);
    PutWord(out, 80, 0x41);
    PutWord(out, 88, 32);
    PutWord(out, 92, 0x00FF0000u);
    PutWord(out, 96, 0x0000FF00u);
    PutWord(out, 100, 0x000000FFu);
    PutWord(out, 104, 0xFF000000u);
    PutWord(out, 108, 0x1000);
    PutWord(out, 112, cube ? 0xFE00u : 0u);
    const uint32_t levels = mips > 0 ? mips : 1;
    for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = std::max(1u, width >> level);
            const uint32_t h = std::max(1u, height >> level);
            out.append(size_t(w) * h * 4, static_cast<char>(0x40 + face));
        }
    }
    return out;
}

// An "#EMB" bundle of the given entries (an empty string makes an empty entry), named "tN".
inline std::string MakeBundle(const std::vector<std::string>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::string out(32, '\0');
    std::memcpy(out.data(), "#EMB", 4);
    out[4] = '\xFE';
    out[5] = '\xFF';
    PutWord(out, 12, count);
    const size_t table = out.size();
    out.resize(table + 8 * count, '\0');
    const size_t names = out.size();
    out.resize(names + 4 * count, '\0');
    PutWord(out, 24, static_cast<uint32_t>(table));
    PutWord(out, 28, static_cast<uint32_t>(names));
    for (uint32_t i = 0; i < count; ++i) {
        PutWord(out, names + 4 * i, static_cast<uint32_t>(out.size()));
        out += "t" + std::to_string(i) + '\0';
        while (out.size() % 16 != 0) out += '\0';
        if (entries[i].empty()) continue;
        const size_t entry = table + 8 * i;
        PutWord(out, entry, static_cast<uint32_t>(out.size() - entry));
        PutWord(out, entry + 4, static_cast<uint32_t>(entries[i].size()));
        out += entries[i];
    }
    return out;
}

struct RecordedCommand {
    uint32_t opcode;
    std::vector<uint32_t> operands;
};

// A device on the stand-in, the render view's state recording into its own arena (one list
// open), and the texture pool's use at the start, to find objects that were not given back.
class TextureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false,
                                                   1280, 720),
                  0);
        ASSERT_EQ(arena_.Init(4096, 64), 0);
        State()->AttachArena(&arena_);
        State()->GetWriter()->Begin(0);
        poolBaseline_ = EmTexturePool::GetInstance()->GetUsedCount();
        liveBaseline_ = D3D9::Object::LiveCount();
    }
    void TearDown() override {
        State()->GetWriter()->End();
        State()->AttachArena(nullptr);
        State()->SetTextureFilterOverride(0);
        State()->SetAnisotropyLevel(0);
        EXPECT_EQ(EmTexturePool::GetInstance()->GetUsedCount(), poolBaseline_)
            << "texture objects not given back to the pool";
        EXPECT_EQ(D3D9::Object::LiveCount(), liveBaseline_) << "device objects not released";
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
    }

    static EmRenderView* View() { return EmRenderSystem::GetInstance()->GetRenderView(); }
    static EmRenderState* State() { return View()->GetRenderState(); }
    static uint32_t PoolUsed() { return EmTexturePool::GetInstance()->GetUsedCount(); }
    int64_t DeviceObjectsMade() const { return D3D9::Object::LiveCount() - liveBaseline_; }

    // The commands recorded so far; object operands are table indices (see RecordedObject).
    std::vector<RecordedCommand> Recorded() const {
        std::vector<RecordedCommand> out;
        const uint32_t* w = arena_.GetWords();
        const uint32_t n = arena_.GetWordCount();
        for (uint32_t i = 0; i < n;) {
            const uint32_t size = Afx::CommandSize(w[i]);
            if (w[i] == Afx::kCommandEndWord || size == 0) {
                ++i;
                continue;
            }
            RecordedCommand c{Afx::CommandOpcode(w[i]), {}};
            for (uint32_t k = 1; k < size && i + k < n; ++k) c.operands.push_back(w[i + k]);
            out.push_back(c);
            i += size;
        }
        return out;
    }
    const void* RecordedObject(uint32_t index) const { return arena_.GetObject(index); }

    Afx::CommandArena arena_;
    uint32_t poolBaseline_ = 0;
    int64_t liveBaseline_ = 0;
};

// The render system with its render-thread flag on for the scope.
class ScopedRenderThread {
public:
    ScopedRenderThread() { EmRenderSystem::GetInstance()->Initialize(0, 0, 1); }
    ~ScopedRenderThread() { EmRenderSystem::GetInstance()->Finalize(); }
    ScopedRenderThread(const ScopedRenderThread&) = delete;
    ScopedRenderThread& operator=(const ScopedRenderThread&) = delete;
};

}  // namespace Prelk::Eva::Testing

// Test support for the effect tests: effects compiled from their text form, a pair of node and
// particle pools sized like the manager's, and an instance playing an effect on them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/eme_compiler.h"

namespace Prelk::Eva::Testing {

inline std::string CompileEffect(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(EmeCompile(text, &out, &error)) << error;
    return out;
}

inline EmMatrix IdentityMatrix() {
    EmMatrix m;
    m.SetIdentity();
    return m;
}

// The body of a particle system drawn as a unit quad of opaque white that lives `life` steps.
inline std::string Quad(const std::string& life = "100") {
    return " lifetime " + life +
           "\n size 1 0\n width 1 1\n height 1 1\n color 0xFFFFFFFF 0xFFFFFFFF\n";
}

class EffectPools {
public:
    explicit EffectPools(uint32_t nodes = 1024, uint32_t particles = 2048) {
        nodes_.Setup(kEmEffectSmallSize, nodes, nullptr);
        particles_.Setup(kEmEffectLargeSize, particles, nullptr);
        pools.Attach(&nodes_, &particles_);
    }
    uint32_t NodesUsed() const { return nodes_.GetUsed(); }
    uint32_t ParticlesUsed() const { return particles_.GetUsed(); }

    EmEffectNodePools pools;

private:
    EmFixedPool nodes_;
    EmFixedPool particles_;
};

// An instance playing one effect on its own pools.
class PlayingEffect {
public:
    explicit PlayingEffect(const std::string& text, uint32_t seed = 1, uint32_t nodes = 1024,
                           uint32_t particles = 2048)
        : data(CompileEffect(text)), pools_(nodes, particles) {
        initResult = instance.Init(data.data(), &pools_.pools, seed);
    }
    ~PlayingEffect() { instance.ReleaseNodes(); }
    void Update(int frames = 1) {
        for (int i = 0; i < frames; ++i) instance.Update(IdentityMatrix());
    }
    EmEffectNode* Top() const { return instance.GetNodes().head; }
    uint32_t NodesUsed() const { return pools_.NodesUsed(); }
    uint32_t ParticlesUsed() const { return pools_.ParticlesUsed(); }
    EmEffectNodePools* Pools() { return &pools_.pools; }

    std::string data;
    EmEffectInstance instance;
    int32_t initResult = 0;

private:
    EffectPools pools_;
};

}  // namespace Prelk::Eva::Testing

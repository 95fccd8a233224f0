// Fuzzes particle effects: any bytes go through the load check; a block it accepts plays 300
// frames (the later ones in longer steps) on small pools with moves, a stop, a snapshot saved and restored, and both the plain and
// the filtered draw recorded into a command arena. Whatever the block holds, the pools never
// overflow, every snapshot is read back to exactly its size, and once the effect is released
// every node and particle is back in its pool. The seed corpus can be made with tools/eme_make
// from data-src/vfx/*.eme.txt.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

using namespace Prelk::Eva;

namespace {

struct Pools {
    Pools() {
        nodes.Setup(kEmEffectSmallSize, 64, nullptr);
        particles.Setup(kEmEffectLargeSize, 256, nullptr);
        pools.Attach(&nodes, &particles);
    }
    EmFixedPool nodes;
    EmFixedPool particles;
    EmEffectNodePools pools;
};

EmRenderView* View() {
    static const bool ready = [] {
        EmRenderSystem::GetInstance()->Initialize(0x40000, 1024, 0);
        return true;
    }();
    (void)ready;
    return EmRenderSystem::GetInstance()->GetRenderView();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (EmeValidate(data, size) != EmeCheck::kOk) return 0;
    // The block is played from a copy of its own, as the loaders hand it over.
    std::vector<uint8_t> block(data, data + size);
    static Pools p;
    EmRenderView* view = View();
    EmEffectInstance instance;
    if (instance.Init(block.data(), &p.pools, static_cast<uint32_t>(size)) == 1) {
        EmMatrix camera;
        camera.SetIdentity();
        camera.m[3][2] = 5.0f;
        const float reference[4] = {0.0f, 1.0f, 2.0f, 1.0f};
        EmEffectDrawSettings filtered;
        filtered.flags = 0x3FF;
        filtered.shrink = 0.5f;
        std::vector<uint8_t> saved;
        // The first 81 updates step one frame each; later ones four, so a long effect reaches
        // its stop (about frame 200) and the end of the run (frame 300) in 136 updates. A frame is
        // drawn every fourth update: the draw reads the particles as they stand, and those
        // between draws are updated all the same.
        for (int update = 0; update < 136 && !instance.IsFinished(); ++update) {
            instance.Update(camera);
            if (update % 7 == 0) instance.Translate({0.1f, 0.0f, -0.05f, 0.0f});
            if (update % 11 == 0) instance.RotateEuler(0.01f, 0.02f, 0.03f);
            if (update == 40) instance.SetNodeFlags(3, true);
            if (update == 50) {
                saved.resize(instance.GetStateSize());
                uint8_t* out = saved.data();
                instance.SaveState(out);
                Prelk::Fuzz::Check(out == saved.data() + saved.size());
            }
            if (update == 80) {
                const uint8_t* in = saved.data();
                instance.RestoreState(in);
                Prelk::Fuzz::Check(in == saved.data() + saved.size());
                // After the restore, which brings back the saved step as well.
                instance.SetTimeScale(4.0f, 60.0f);
            }
            if (update == 110) instance.Stop();
            if (update % 4 == 0) {
                EmRenderState* state = view->GetRenderState();
                EmRenderSystem::GetInstance()->GetCommandArena()->Reset();
                state->BeginFrame();
                instance.Draw(view, update % 8 == 0, reference, EmEffectDrawSettings{});
                if (update % 16 == 0) instance.Draw(view, false, nullptr, filtered);
                state->EndCommandList();
            }
            Prelk::Fuzz::Check(p.nodes.GetUsed() <= p.nodes.GetCapacity());
            Prelk::Fuzz::Check(p.particles.GetUsed() <= p.particles.GetCapacity());
        }
    }
    instance.ReleaseNodes();
    Prelk::Fuzz::Check(p.nodes.GetUsed() == 0);
    Prelk::Fuzz::Check(p.particles.GetUsed() == 0);
    return 0;
}

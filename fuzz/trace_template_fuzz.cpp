// Fuzzes the "#BTR" trail templates: the bank build's check, then, for an accepted template, the
// trace engine's whole life of it with a scripted owner and camera: creation for both sides and
// a length percent, updates while the owner moves (the input's tail scripts the steps and time
// steps), a draw, a saved state restored into a second trace of the same template, a detach and
// the destruction. Every accepted template must run without reading outside its bytes, every
// ring must stay within its capacity, and a restored trace must save the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/battle_actor.h"
#include "battle/world/vfx/vfx_trace_engine.h"
#include "battle/world/vfx/vfx_trace_format.h"
#include "fuzz_check.h"
#include "render/core/em_camera.h"

namespace {

using namespace Prelk::Game::Battle;
using Prelk::Fuzz::Check;

// A fighter whose parts move with the script.
class Owner final : public Action::Actor {
public:
    Owner() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix_[r * 4 + c] = r == c ? 1.0f : 0.0f;
    }
    int32_t GetActorType() const override { return kActorTypeFighter; }
    int32_t GetFacing() const override { return facing; }
    const float* GetPartPosition(int32_t part) const override {
        point_[0] = x + 0.01f * static_cast<float>(part & 31);
        point_[1] = 1.0f + y;
        point_[2] = 0.0f;
        point_[3] = 1.0f;
        return point_;
    }
    const float* GetPartMatrix(int32_t) const override { return matrix_; }
    const float* GetWorldMatrix() const override { return matrix_; }
    float x = 0.0f;
    float y = 0.0f;
    int32_t facing = 0;

private:
    mutable float point_[4] = {};
    float matrix_[16] = {};
};

constexpr std::size_t kMaxExercisedVertexBytes = 256 * 1024;

void CheckRings(const Vfx::TraceHandle* trace) {
    for (int32_t i = 0; i < trace->ribbonCount; ++i) {
        const Vfx::TraceRibbon& r = trace->ribbons[i];
        Check(r.count >= 0 && r.count <= r.capacity);
        Check(r.head >= -1 && r.head < r.capacity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes script the run; the template follows, copied so that reading past it
    // is caught.
    const uint8_t script = data[0];
    const uint8_t steps = data[1];
    std::vector<uint8_t> bytes(data + 2, data + size);
    if (!Vfx::ValidateTraceTemplate(bytes.data(), bytes.size(), nullptr)) return 0;
    Vfx::TraceEngine* engine = Vfx::TraceEngine::GetInstance();
    Owner owner;
    owner.facing = script & 1;
    Prelk::Eva::EmCamera camera;
    const int16_t percent = static_cast<int16_t>((script >> 1) * 10 - 200);
    Vfx::TraceHandle* trace = engine->Create(bytes.data(), -1, &owner, percent);
    if (trace == nullptr) return 0;
    CheckRings(trace);
    // Every update rebuilds every ring's vertices, so a template of long rings with many
    // subdivisions costs milliseconds per step: such a template is created and destroyed only,
    // which keeps the run fast enough to explore the rest (the ring limits have tests of their
    // own).
    std::size_t vertexBytes = 0;
    for (int32_t i = 0; i < trace->ribbonCount; ++i) vertexBytes += trace->ribbons[i].VertexBytes();
    if (vertexBytes > kMaxExercisedVertexBytes) {
        engine->Destroy(trace);
        return 0;
    }
    if ((script & 0x40) != 0) engine->SetOrigin(trace, {1.5f, 0.0f, 0.0f, 1.0f}, true);
    for (int32_t i = 0; i < (steps & 63); ++i) {
        owner.x += (i & 3) == 0 ? 0.0f : 0.05f * static_cast<float>((steps >> 6) + 1);
        owner.y += (i & 1) != 0 ? 0.02f : -0.01f;
        engine->Update(trace, (script & 0x80) != 0 ? 0.5f : 1.0f, &camera);
        CheckRings(trace);
    }
    engine->Draw(trace);
    std::vector<uint8_t> state(engine->GetStateSize(trace));
    engine->SaveState(trace, state.data());
    if (Vfx::TraceHandle* copy = engine->Create(bytes.data(), -1, &owner, percent)) {
        engine->RestoreState(copy, state.data());
        CheckRings(copy);
        std::vector<uint8_t> again(engine->GetStateSize(copy));
        Check(again.size() == state.size());
        engine->SaveState(copy, again.data());
        Check(again == state);
        engine->Update(copy, 1.0f, &camera);
        engine->Destroy(copy);
    }
    engine->Detach(trace);
    engine->Update(trace, 1.0f, &camera);
    CheckRings(trace);
    (void)engine->IsFinished(trace);
    (void)Vfx::TraceEngine::GetLifetime(trace);
    engine->Destroy(trace);
    return 0;
}

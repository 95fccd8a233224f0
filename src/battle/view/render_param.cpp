// The battle's render-parameter store: the records the battle reads itself, reset and commit.
#include "battle/view/render_param.h"

#include <atomic>

namespace Prelk::Game::Battle::RenderParam {

// The staged blocks and the shadow maps live in render_param_blocks.cpp.
void ResetBlocks();
void CommitBlocks();

namespace {
// Read by stage-script writes on the resource thread while the battle loads, written by the
// main thread at reset and commit.
std::atomic<bool> committed{false};

struct StageRecords {
    HemiLight hemi[kHemiLightSlots];
    Fog fog;
    float rimColor[4];
    float rimA;
    float rimB;
    float ambientOcclusion[4];
    Eva::EmTexture* cubeMap;
    float waterPlaneHeight;
};

StageRecords DefaultStageRecords() {
    StageRecords r{};
    for (HemiLight& h : r.hemi)
        h = {{0.8f, 0.8f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}};
    r.fog = {{0.7f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 0, 0, 10.0f, 200.0f};
    r.rimColor[0] = r.rimColor[1] = r.rimColor[2] = 0.5f;
    r.rimColor[3] = 1.0f;
    r.rimA = 0.0f;
    r.rimB = 1.0f;
    r.ambientOcclusion[3] = 1.0f;
    r.cubeMap = nullptr;
    r.waterPlaneHeight = -1.1f;
    return r;
}

StageRecords& Records() {
    static StageRecords records = DefaultStageRecords();
    return records;
}
}  // namespace

void PutHemiLight(int32_t slot, const HemiLight& light) {
    if (slot >= 0 && slot < kHemiLightSlots) Records().hemi[slot] = light;
}

bool GetHemiLight(int32_t slot, HemiLight* light) {
    if (slot < 0 || slot >= kHemiLightSlots || light == nullptr) return false;
    *light = Records().hemi[slot];
    return true;
}

void SetFog(const Fog& fog) {
    Records().fog = fog;
}

void GetFog(Fog* fog) {
    if (fog != nullptr) *fog = Records().fog;
}

void SetRimLight(const float color[4], float valueA, float valueB) {
    for (int i = 0; i < 4; ++i) Records().rimColor[i] = color[i];
    Records().rimA = valueA;
    Records().rimB = valueB;
}

void GetRimLight(float color[4], float* valueA, float* valueB) {
    for (int i = 0; i < 4; ++i) color[i] = Records().rimColor[i];
    if (valueA != nullptr) *valueA = Records().rimA;
    if (valueB != nullptr) *valueB = Records().rimB;
}

void SetAmbientOcclusion(const float values[4]) {
    for (int i = 0; i < 4; ++i) Records().ambientOcclusion[i] = values[i];
}

void GetAmbientOcclusion(float values[4]) {
    for (int i = 0; i < 4; ++i) values[i] = Records().ambientOcclusion[i];
}

void SetCubeMap(Eva::EmTexture* texture) {
    Records().cubeMap = texture;
}

Eva::EmTexture* GetCubeMap() {
    return Records().cubeMap;
}

void SetWaterPlaneHeight(float height) {
    Records().waterPlaneHeight = height;
    // The reflection pass reads the renderer's copy, handed over at the commit.
    if (IsCommitted()) RenderPass::SetWaterPlaneHeight(height);
}

float GetWaterPlaneHeight() {
    return Records().waterPlaneHeight;
}

void Commit() {
    CommitBlocks();
    RenderPass::SetWaterPlaneHeight(Records().waterPlaneHeight);
    committed.store(true, std::memory_order_release);
}

void Reset() {
    committed.store(false, std::memory_order_release);
    ResetBlocks();
    Records() = DefaultStageRecords();
}

bool IsCommitted() {
    return committed.load(std::memory_order_acquire);
}

}  // namespace Prelk::Game::Battle::RenderParam

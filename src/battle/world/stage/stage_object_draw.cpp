// Stage object drawing: the handler of each pass kind (main scene, shadow casters, reflections,
// velocity) and the lit model draw with its render switches. Runs on the main thread.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_object.h"
#include "platform/afx_device.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/passes/render_pass_shaders.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Lights whose receiver mask has this bit light the stage's props.
constexpr uint32_t kStageLightMask = 0x100;
// Set around a draw without skinning while the scene is multisampled.
constexpr uint32_t kViewFlagMsaaRigid = 0x100;
// Reflections draw everything, lit.
constexpr uint32_t kReflectDrawFlags = 7;

int32_t EffectShaderByName(const char* name) {
    for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i) {
        const char* candidate = RenderPass::GetEffectShaderName(i);
        if (candidate != nullptr && strcasecmp(candidate, name) == 0)
            return RenderPass::GetEffectShader(i);
    }
    return -1;
}

// The shader globals' override vectors the offsets use: colours 0..3, texture scrolls from 4.
constexpr int32_t kTexOffsetVector = 4;
constexpr int32_t kOverrideVectors = 6;

Eva::EmVector4 ToVector(const float v[4]) {
    return Eva::EmVector4{v[0], v[1], v[2], v[3]};
}

Eva::EmRenderView* View() {
    return Eva::EmRenderSystem::GetInstance()->GetRenderView();
}

}  // namespace

void Object::Draw(int32_t kind, uint32_t drawFlags, uint32_t mask) {
    if ((frame_->drawMask & layerMask_ & mask) == 0 || (flags_ & kObjectInvisible) != 0) return;
    switch (kind) {
        case kObjectPassMain: {
            if ((flags_ & kObjectThroughRender) != 0) return;
            const bool noZWrite = (flags_ & kObjectNoZWrite) != 0;
            if ((drawFlags & kObjectDrawOpaque) != 0 && noZWrite) return;
            if ((drawFlags & kObjectDrawTranslucent) != 0 && !noZWrite) return;
            DrawModel(drawFlags);
            return;
        }
        case kObjectPassShadow:
            if ((flags_ & kObjectCastShadow) != 0) DrawShadowCaster(false);
            return;
        case kObjectPassReflect:
        case kObjectPassReflectSecond:
            if ((flags_ & kObjectReflect) != 0) DrawModel(kReflectDrawFlags);
            return;
        case kObjectPassVelocity:
            if ((flags_ & kObjectRenderVel) != 0) DrawShadowCaster(true);
            return;
        default:
            return;
    }
}

void Object::DrawShadowCaster(bool velocity) {
    Eva::EmModel* model = shadowModel_ != nullptr ? shadowModel_ : model_;
    if (model == nullptr) return;
    Eva::EmRenderView* view = View();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    const bool skinning = (flags_ & kObjectSkinning) != 0;
    globals->SetSkinningEnable(skinning ? 1u : 0u, 1);
    const int32_t savedShader = view->materialIndex;
    if (!velocity && shadowModel_ != nullptr && !skinning) {
        // The rigid shadow model takes the alpha-only projection without skinning.
        const int32_t alphaOnly = EffectShaderByName("ProjModelAlphaOnly_W");
        if (alphaOnly >= 0 && view->materialIndex == alphaOnly)
            view->materialIndex = EffectShaderByName("ProjModelAlphaOnly_NOSKIN_W");
    }
    // As the main draw: never with a set or list some other drawer left on the view.
    Eva::EmMaterialSet* const savedMaterials = view->overrideMaterialSet;
    Eva::EmTextureList* const savedTextures = view->overrideTextureList;
    view->overrideMaterialSet = nullptr;
    view->overrideTextureList = nullptr;
    model->ApplyPoseHandler(0);
    view->overrideMaterialSet = savedMaterials;
    view->overrideTextureList = savedTextures;
    view->materialIndex = savedShader;
    globals->SetSkinningEnable(0, 1);
}

void Object::DrawModel(uint32_t drawFlags) {
    if (model_ == nullptr) return;
    // Heat haze has no place in a stereoscopic picture.
    if (strcasecmp(name_, "Shimmer") == 0 && Afx::Device::GetInstance().IsStereoActive()) return;
    Eva::EmRenderView* view = View();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    Eva::EmRenderState* state = view->GetRenderState();
    const bool skinning = (flags_ & kObjectSkinning) != 0;
    Eva::EmTextureList* savedTextures = view->overrideTextureList;
    Eva::EmMaterialSet* savedMaterials = view->overrideMaterialSet;
    // A prop without textures or materials of its own draws without a list and with the
    // default materials, never with what some other drawer left on the view (which may be gone
    // by now).
    view->overrideTextureList = nullptr;
    view->overrideMaterialSet = nullptr;
    if ((drawFlags & kObjectDrawTextures) != 0 && textureList_ != nullptr)
        view->overrideTextureList = textureList_;
    if ((drawFlags & kObjectDrawMaterials) != 0 && materialSet_ != nullptr)
        view->overrideMaterialSet = materialSet_;
    else
        globals->SetSkinningEnable(skinning ? 1u : 0u, 1);
    Eva::EmLightManager* lights = Light::GetLightManager();
    if ((drawFlags & kObjectDrawLit) != 0 && (flags_ & kObjectLighting) != 0) {
        if (lights != nullptr) {
            Eva::EmMatrix root;
            if (!GetBoneWorld(rootBone_, &root)) root = *GetWorld();
            const Eva::EmVector4 at{root.m[3][0], root.m[3][1], root.m[3][2], lightPositionW_};
            if ((flags_ & kObjectMergeLight) != 0)
                lights->SelectLightsCombined(at, kStageLightMask, globals);
            else
                lights->SelectLights(at, kStageLightMask, 0, globals);
        }
    } else {
        globals->lightColorA[0] = Eva::EmVector4{};
        globals->lightColorB[0] = Eva::EmVector4{};
    }
    globals->UploadLights();
    // The motion's progress, which the props' shaders may animate by.
    globals->elapsedVector =
        Eva::EmVector4{motionLastFrame_ > 0.0f ? motionFrame_ / motionLastFrame_ : 0.0f, 0.0f,
                       0.0f, 0.0f};
    // The scripts' texture and colour offsets go where the materials' animated channels read
    // them: colours in the first four override vectors, texture scrolls in the next ones. The
    // vectors are put back after the draw, so a later model without offsets reads its own.
    Eva::EmVector4 savedOffsets[kOverrideVectors];
    std::copy(globals->materialColors, globals->materialColors + kOverrideVectors, savedOffsets);
    if ((flags_ & kObjectTexOffset) != 0)
        for (int32_t s = 0; s < 2; ++s)
            globals->materialColors[kTexOffsetVector + s] = ToVector(texOffset_[s]);
    if ((flags_ & kObjectColorOffset) != 0)
        for (int32_t s = 0; s < 4; ++s) globals->materialColors[s] = ToVector(colorOffset_[s]);
    const bool noZTest = (flags_ & kObjectNoZTest) != 0;
    const bool noZWrite = (flags_ & kObjectNoZWrite) != 0;
    if (noZTest)
        state->SetDepthState(0, noZWrite ? 0u : 1u);
    else if (noZWrite)
        state->SetDepthState(1, 0);
    const bool msaaRigid = !skinning && GraphicsProfile::GetInstance().GetAntiAlias() != 0;
    if (msaaRigid) view->viewFlags |= kViewFlagMsaaRigid;
    model_->ApplyPoseHandler(0);
    if (msaaRigid) view->viewFlags &= ~kViewFlagMsaaRigid;
    if (noZTest || noZWrite) state->SetDepthState(1, 1);
    std::copy(savedOffsets, savedOffsets + kOverrideVectors, globals->materialColors);
    view->overrideTextureList = savedTextures;
    view->overrideMaterialSet = savedMaterials;
}

}  // namespace Prelk::Game::Battle::Stage

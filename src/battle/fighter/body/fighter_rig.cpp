#include "battle/fighter/body/fighter_rig.h"

#include <cstring>

#include "battle/fighter/body/held_size.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_mesh_draw.h"

namespace Prelk::Game::Battle::Chara {

namespace {

// A model over the body's own skeleton (the same bones by name, in the same order) takes the
// body's finished bones each frame instead of posing its own: the root travel, the held waist
// and the attachments then hold for it too, and the frame poses one skeleton, not three.
bool SharesBones(const Eva::EmModel* other, const Eva::EmModel* body) {
    if (other == nullptr || body == nullptr || other->GetBoneCount() != body->GetBoneCount())
        return false;
    for (int32_t b = 0; b < body->GetBoneCount(); ++b)
        if (std::strcmp(other->GetSkeleton().GetBoneName(b), body->GetSkeleton().GetBoneName(b)) !=
            0)
            return false;
    return true;
}

}  // namespace

const char* const kHeldAttachmentBones[kHeldAttachmentCount] = {"LHN", "RHN",      "LFN",
                                                                "RFN", "LHOPTION", "RHOPTION"};

namespace {

constexpr uint32_t kMirrorBit = 1u << 3;
// The face keeps the body's root where it is: only the face's own bones change.
constexpr uint32_t kKeepRoot = Eva::kEmBlendPinX | Eva::kEmBlendPinY | Eva::kEmBlendPinZ;

void MirrorFor(Eva::EmAnimation* player, bool mirrored, uint32_t blend) {
    if (mirrored != ((blend & kMirrorBit) != 0)) player->Mirror();
}

}  // namespace

int32_t HeldAttachmentCount(int32_t charaId) {
    return charaId == 13 || charaId == 14 ? 6 : 4;
}

void ReadRootAngles(const Eva::EmAnimation& player, const char* bone, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    Eva::EmBoneControl record;
    if (bone == nullptr || !player.ReadBoneRecord(player.FindBone(bone), &record)) return;
    // A rotation the clip does not drive is no angle of this pose (the record may still hold
    // what an earlier blend wrote there).
    if ((record.flags & (Eva::kEmBoneRotation | Eva::kEmBoneRotationAbsolute)) == 0) return;
    for (int c = 0; c < 3; ++c) out[c] = record.rotation[c];
}

void MakeAnimationBlend(const RegionBlendParams& region, Eva::EmAnimationBlendEntry entries[6],
                        Eva::EmAnimationBlend* blend) {
    *blend = Eva::EmAnimationBlend{};
    for (int k = 0; k < 4; ++k) blend->rootOffset[k] = region.offsetTranslation[k];
    blend->rotation = region.offsetRotation;
    blend->flags = region.flags;
    blend->weight = region.rootWeight;
    // The library walks the groups by steps from the group before.
    int32_t count = 0;
    int32_t group = 0;
    for (int k = 0; k < 6; ++k) {
        if (region.regionGroups[k] < 0) continue;
        entries[count].step = region.regionGroups[k] - group;
        entries[count].weight = region.regionWeights[k];
        group = region.regionGroups[k];
        ++count;
    }
    blend->entryCount = count;
    blend->entries = entries;
}

FighterRig::FighterRig() {
    for (Eva::EmMatrix& m : held_) EmMatrixIdentity(m);
}

FighterRig::~FighterRig() {
    for (Eva::EmAnimation*& player : players_) {
        if (player != nullptr) Eva::EmAnimation::Destroy(player);
        player = nullptr;
    }
    if (model_ != nullptr) model_->Release();
    if (skeleton_ != nullptr) skeleton_->Release();
    if (shadow_ != nullptr) shadow_->Release();
}

bool FighterRig::Bind(const void* model, std::size_t modelSize, const void* skeleton,
                      std::size_t skeletonSize, const Eva::EmMaterialSet* materials,
                      const Eva::EmMaterialSet* skeletonMaterials) {
    if (model != nullptr) model_ = Eva::EmModel::Create(model, modelSize);
    if (skeleton != nullptr) skeleton_ = Eva::EmModel::Create(skeleton, skeletonSize);
    // Each model draws its triangle lists with the materials of its own set.
    if (model_ != nullptr) model_->UpdateMeshes(materials);
    if (skeleton_ != nullptr) skeleton_->UpdateMeshes(skeletonMaterials);
    // The shared draw objects (buffers, formats, palette slots) are made now rather than at a
    // model's first draw: the skeleton model shows only under a colour fade, and the fight's
    // frames make nothing.
    for (Eva::EmModel* m : {model_, skeleton_})
        if (m != nullptr) Eva::EmGetModelDrawData(m);
    skeletonSharesBones_ = SharesBones(skeleton_, model_);
    return model_ != nullptr;
}

void FighterRig::BindShadow(const void* bytes, std::size_t size) {
    if (shadow_ != nullptr) shadow_->Release();
    shadow_ = bytes != nullptr ? Eva::EmModel::Create(bytes, size) : nullptr;
    shadowSharesBones_ = SharesBones(shadow_, model_);
    if (shadow_ != nullptr) Eva::EmGetModelDrawData(shadow_);
}

void FighterRig::BindPlayer(int32_t slot, const void* bytes, std::size_t size) {
    if (slot < 0 || slot >= kSlotCount || bytes == nullptr) return;
    if (players_[slot] != nullptr) Eva::EmAnimation::Destroy(players_[slot]);
    players_[slot] = Eva::EmAnimation::Create(Eva::kEmAnimationSkeletal);
    if (players_[slot] != nullptr && players_[slot]->SetData(bytes, size) != 0) {
        Eva::EmAnimation::Destroy(players_[slot]);
        players_[slot] = nullptr;
    }
}

Eva::EmAnimation* FighterRig::GetPlayer(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? players_[slot] : nullptr;
}

Eva::EmAnimation* FighterRig::Play(int32_t slot, const Eva::EmAnimator::State& state) {
    Eva::EmAnimation* player = GetPlayer(slot);
    if (player == nullptr || player->SelectAnimation(state.animation) == 0) return nullptr;
    // The player clamps to its last frame; the clamp here keeps the fixed-point frame in range.
    const float frame =
        state.frame > 0.0f ? (state.frame < 65535.0f ? state.frame : 65535.0f) : 0.0f;
    player->SetFrame(static_cast<uint32_t>(frame * 65536.0f));
    // Forced: a blend or mirror of an earlier frame changed the output without changing the
    // animation or the frame.
    player->Evaluate(1);
    return player;
}

bool FighterRig::Pose(const RigMotion& motion) {
    // The attachments are the frame's own: nothing of an earlier frame's fit carries over.
    for (Eva::EmMatrix& m : held_) EmMatrixIdentity(m);
    heldCount_ = HeldAttachmentCount(motion.ownId);
    if (model_ == nullptr || motion.layerCount < 1) return false;
    Eva::EmAnimation* body = Play(motion.layers[0].slot, motion.layers[0].state);
    if (body == nullptr) return false;
    MirrorFor(body, motion.mirrored, motion.layers[0].blend);
    // The blend-in plays in another slot than the body (one player holds one pose).
    if (motion.blend != nullptr && motion.blendIn.slot >= 0 &&
        motion.blendIn.slot != motion.layers[0].slot) {
        if (Eva::EmAnimation* in = Play(motion.blendIn.slot, motion.blendIn.state)) {
            MirrorFor(in, motion.mirrored, motion.blendIn.blend);
            const RigBodyBlend& b = *motion.blend;
            float outRoot[3];
            float inRoot[3];
            ReadRootAngles(*body, motion.waistBone, outRoot);
            ReadRootAngles(*in, motion.waistBone, inRoot);
            const float h =
                ComputeFacingDifference(outRoot, inRoot, b.outReference[1] - b.inReference[1]);
            const RegionBlendParams region = MakeRegionBlendParams(
                b.blendWeights, h, b.invert, b.regionGroups, b.outReference, b.inReference);
            if (b.result != nullptr) *b.result = region;
            Eva::EmAnimationBlendEntry entries[6];
            Eva::EmAnimationBlend blend;
            MakeAnimationBlend(region, entries, &blend);
            body->Blend(*in, blend);
        }
    }
    if (motion.face.slot >= 0 && motion.face.slot != motion.layers[0].slot &&
        motion.face.slot != motion.blendIn.slot) {
        if (Eva::EmAnimation* face = Play(motion.face.slot, motion.face.state)) {
            MirrorFor(face, motion.mirrored, motion.face.blend);
            Eva::EmAnimationBlend join;
            join.weight = motion.faceWeight;
            join.flags = kKeepRoot;
            body->Blend(*face, join);
        }
    }
    model_->ApplyAnimation(*body);
    if (skeleton_ != nullptr && !skeletonSharesBones_) skeleton_->ApplyAnimation(*body);
    if (shadow_ != nullptr && !shadowSharesBones_) shadow_->ApplyAnimation(*body);

    // The root's travel taken out along the selected axes: the root goes back to its bind
    // placement there, and bones placed absolutely lose the same travel.
    const uint32_t axes = motion.layers[0].blend & 7u;
    const Eva::EmSkeleton* source = body->GetSkeleton();
    const int32_t sourceRoot = source != nullptr ? source->GetCullingBone() : -1;
    const int32_t root = sourceRoot >= 0 ? model_->FindBone(source->GetBoneName(sourceRoot)) : -1;
    const int32_t waist = motion.fitHeldWaist ? model_->FindBone(motion.waistBone) : -1;
    if ((axes == 0 || root < 0) && waist < 0) return true;
    if (axes != 0 && root >= 0) {
        Eva::EmBoneControl* r = model_->GetBoneControl(root);
        float local[16];
        model_->GetSkeleton().GetLocalMatrix(root, local);
        float o[3] = {};
        for (int c = 0; c < 3; ++c) {
            if ((axes & (1u << c)) == 0) continue;
            o[c] = local[12 + c] - r->translation[c];
            r->translation[c] = local[12 + c];
        }
        for (int32_t b = root + 1; b < model_->GetBoneCount(); ++b) {
            Eva::EmBoneControl* control = model_->GetBoneControl(b);
            if ((control->flags & Eva::kEmBoneTranslationAbsolute) == 0) continue;
            for (int c = 0; c < 3; ++c) control->translation[c] += o[c];
        }
    }
    const auto recompute = [this] {
        for (int32_t b = 0; b < model_->GetBoneCount(); ++b)
            model_->GetBoneControl(b)->flags &= ~Eva::kEmBoneComputed;
        model_->UpdateBones();
        model_->ApplyIk();
    };
    if (waist < 0) {
        recompute();
        return true;
    }
    // The held fighter's body sinks to its own size in the thrower's animation, but its hands,
    // feet and option parts stay where that animation holds them: each attachment matrix takes
    // its bone from where the fitted waist carried it back to where the animation put it.
    recompute();
    Eva::EmMatrix unfitted[kHeldAttachmentCount];
    ReadAttachmentBones(unfitted);
    Eva::EmBoneControl* w = model_->GetBoneControl(waist);
    if ((w->flags & (Eva::kEmBoneTranslation | Eva::kEmBoneTranslationAbsolute)) == 0) {
        // A waist the animation leaves alone stands at its bind placement, and is fitted from
        // there.
        float local[16];
        model_->GetSkeleton().GetLocalMatrix(waist, local);
        for (int c = 0; c < 4; ++c) w->translation[c] = local[12 + c];
        w->flags |= Eva::kEmBoneTranslation;
    }
    w->translation[1] = AdjustHeldWaist(motion.ownId, motion.opponentId, w->translation[0],
                                        w->translation[1], w->rotation);
    recompute();
    Eva::EmMatrix fitted[kHeldAttachmentCount];
    ReadAttachmentBones(fitted);
    for (int32_t i = 0; i < heldCount_; ++i) {
        Eva::EmMatrix inverse;
        // A bone that cannot be undone keeps the identity.
        if (Prelk::EmMatrixInverse(inverse, fitted[i]))
            Eva::EmMatrixMultiply(held_[i], inverse, unfitted[i]);
    }
    return true;
}

void FighterRig::ReadAttachmentBones(Eva::EmMatrix out[kHeldAttachmentCount]) const {
    const Eva::EmMatrix* bones = model_->GetBoneMatrices();
    for (int32_t i = 0; i < kHeldAttachmentCount; ++i) {
        const int32_t bone = model_->FindBone(kHeldAttachmentBones[i]);
        if (bone >= 0 && bones != nullptr)
            out[i] = bones[bone];
        else
            EmMatrixIdentity(out[i]);
    }
}

void FighterRig::Place(const Eva::EmMatrix& world, bool held) {
    // The three models stand at one world matrix: inverted once.
    Eva::EmMatrix inverse;
    Prelk::EmMatrixInverse(inverse, world);
    for (Eva::EmModel* m : {model_, skeleton_, shadow_}) {
        if (m == nullptr) continue;
        m->AdvancePose(Eva::kEmPoseAll);
        Eva::EmPose* pose = m->GetCurrentPose();
        *pose->GetWorld() = world;
        *pose->GetInverseWorld() = inverse;
    }
    if (model_ == nullptr || !held) return;
    Eva::EmMatrix* bones = model_->GetBoneMatrices();
    for (int32_t i = 0; i < heldCount_ && i < kHeldAttachmentCount && bones != nullptr; ++i) {
        const int32_t bone = model_->FindBone(kHeldAttachmentBones[i]);
        if (bone < 0) continue;
        Eva::EmMatrixMultiply(bones[bone], bones[bone], held_[i]);
    }
}

void FighterRig::Commit() {
    // The models over the body's skeleton take its bones as the frame leaves them (look-at,
    // tweaks and secondary motion included).
    const Eva::EmMatrix* bones = model_ != nullptr ? model_->GetBoneMatrices() : nullptr;
    if (bones != nullptr) {
        const std::size_t bytes =
            sizeof(Eva::EmMatrix) * static_cast<std::size_t>(model_->GetBoneCount());
        for (Eva::EmModel* m :
             {skeletonSharesBones_ ? skeleton_ : nullptr, shadowSharesBones_ ? shadow_ : nullptr})
            if (m != nullptr && m->GetBoneMatrices() != nullptr)
                std::memcpy(m->GetBoneMatrices(), bones, bytes);
    }
    if (model_ != nullptr) model_->CommitPose();
    if (skeleton_ != nullptr) skeleton_->CommitPose();
    if (shadow_ != nullptr) shadow_->CommitPose();
}

}  // namespace Prelk::Game::Battle::Chara

// The effect base shared by objects, particles and traces.
#include "battle/world/vfx/vfx_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/action/battle_actor.h"
#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/fighter/afterimage.h"
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_members.h"
#include "battle/world/vfx/vfx_screen.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

int32_t gEventDepth = 0;
uint32_t gCutEvents = 0;

// Keys of a time line blended at x: k0 and k1 and the factor u; `stride` 2 walks the even keys.
struct Blend {
    int32_t k0 = 0;
    int32_t k1 = 0;
    float u = 1.0f;
};

Blend Search(const TimelineKey* keys, int32_t count, float x, int32_t stride) {
    Blend blend;
    for (int32_t i = 0; i < count; i += stride) {
        if (keys[i].Time < keys[blend.k0].Time) continue;
        blend.k1 = i;
        if (x < keys[i].Time) break;
        blend.k0 = i;
    }
    const float span = keys[blend.k1].Time - keys[blend.k0].Time;
    blend.u = span > 0.0001f ? (x - keys[blend.k0].Time) / span : 1.0f;
    return blend;
}

float Mix(float a, float b, float u) {
    return a * (1.0f - u) + b * u;
}

// Kind-6 keys keep bytes and words in their value area.
struct FogKey {
    float colorA[4];
    float colorB[4];
    float nearPlane;
    float farPlane;
};

FogKey ReadFogKey(const TimelineKey& key, const RenderParam::Fog& stage) {
    uint8_t bytes[32];
    std::memcpy(bytes, &key, sizeof(bytes));
    FogKey out{};
    int32_t stageFog = 0;
    std::memcpy(&stageFog, bytes + 20, 4);
    if (stageFog != 0) {
        for (int32_t i = 0; i < 3; ++i) {
            out.colorA[i] = stage.ColorA[i];
            out.colorB[i] = stage.ColorB[i];
        }
        out.colorA[3] = out.colorB[3] = 0.0f;
        out.nearPlane = stage.Near;
        out.farPlane = stage.Far;
        return out;
    }
    // Blue, green, red bytes.
    for (int32_t i = 0; i < 3; ++i) {
        out.colorA[2 - i] = static_cast<float>(bytes[4 + i]) / 255.0f;
        out.colorB[2 - i] = static_cast<float>(bytes[8 + i]) / 255.0f;
    }
    out.colorA[3] = out.colorB[3] = 1.0f;
    std::memcpy(&out.nearPlane, bytes + 12, 4);
    std::memcpy(&out.farPlane, bytes + 16, 4);
    return out;
}

}  // namespace

uint32_t GetAttachmentMirrorMask(int32_t attachment) {
    if (attachment < 0 || attachment > 36) return 0;
    if (attachment <= 3) return 1;
    if (attachment <= 9) return 4;
    if (attachment <= 11) return 1;
    if (attachment <= 17) return 4;
    if (attachment <= 28) return 1;
    if (attachment == 29) return 0;
    if (attachment <= 31) return 1;
    return 0;
}

Effect::Effect() {
    current_.SetIdentity();
    previous_.SetIdentity();
}

IEffectHost* Effect::FindHost() {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? dynamic_cast<IEffectHost*>(system->GetUnit(kUnitVfx)) : nullptr;
}

uint32_t Effect::GetCutEventCount() {
    return gCutEvents;
}

void Effect::SetMatrix(const Eva::EmMatrix& matrix) {
    previous_ = firstFrame_ != 0 ? matrix : current_;
    current_ = matrix;
    firstFrame_ = 0;
}

void Effect::Setup(const SpawnRequest& request, const EffectRecord* record) {
    if (record == nullptr) return;
    request_ = request;
    record_ = record;
    flags_ = record->Flags;
    timelineKind_ = record->TimelineKind;
    ISystem* system = ISystem::GetInstance();
    if (record->AttachKind == kAttachFighter && system != nullptr) {
        const auto* actor =
            dynamic_cast<const Action::Actor*>(system->GetActor(request_.ownerFighter));
        if (actor != nullptr) {
            request_.ownerPlayer = request_.ownerFighter;
            request_.ownerSide = actor->GetFacing();
            request_.owner = actor;
        }
    }
    if (request_.ownerSide == 1) ApplyMirror();
    if ((flags_ & kEffectOnFloor) != 0) PlaceOnFloor();
    if ((flags_ & kEffectScreenEdge) != 0 && system != nullptr) {
        const float c = system->GetStageFocus()[0];
        request_.position[0] =
            c > request_.position[0] ? c - kScreenHalfWidth : c + kScreenHalfWidth;
    }
}

void Effect::ApplyMirror() {
    if (record_ == nullptr) return;
    const int32_t attach = record_->AttachKind;
    if (attach == kAttachOwner || attach == kAttachFighter) {
        const bool keep =
            (flags_ & kEffectPersistent) != 0 && (flags_ & kEffectMirrorPersistent) == 0;
        if (!keep) request_.attachment = Chara::GetMirroredBoneIndex(request_.attachment);
        if (record_->OrientationMode == 3 || record_->OrientationMode == 4) {
            const uint32_t mask = GetAttachmentMirrorMask(request_.attachment);
            for (int32_t i = 0; i < 4; ++i) scale_[i] = 1.0f;
            for (int32_t i = 0; i < 3; ++i)
                if ((mask & (1u << i)) != 0) scale_[i] = -1.0f;
        }
    }
    if ((flags_ & kEffectMirrored) != 0) scale_[0] = -1.0f;
}

bool Effect::Follows() const {
    if (record_ == nullptr) return false;
    const bool attached =
        record_->AttachKind == kAttachOwner || record_->AttachKind == kAttachFighter;
    return attached && ((flags_ & kEffectStopping) == 0 || record_->EndKind == 3);
}

int32_t Effect::UpdateSpeed() {
    if (firstFrame_ != 0) {
        previous_ = current_;
        firstFrame_ = 0;
        return 0;
    }
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) {
        speed_ = 0x10000;
        return 1;
    }
    if ((flags_ & kEffectGlobalTime) != 0) {
        speed_ = system->GetTimeScale();
        return 1;
    }
    if (Follows()) {
        speed_ = system->GetSideTimeScale(request_.ownerPlayer);
        const auto* fighter = dynamic_cast<const Chara::Actor*>(request_.owner);
        if ((flags_ & kEffectIgnoreOwnerSpeed) == 0 && fighter != nullptr) {
            int32_t factor = 0;
            fighter->GetActionSpeed(&factor);
            if (factor > 0)
                speed_ = static_cast<int32_t>((static_cast<int64_t>(speed_) * factor) >> 16);
        }
        return 1;
    }
    speed_ = system->GetSideTimeScale(-1);
    return 1;
}

bool Effect::AttachmentPoint(const Action::Actor* actor, int32_t attachment, float* out) {
    if (actor == nullptr || attachment < 0 || attachment > 31) return false;
    const float* point = actor->GetPartPosition(attachment);
    if (point == nullptr) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = point[i];
    return true;
}

int32_t Effect::TrackOwner(const Eva::EmCamera* camera) {
    if (record_ == nullptr) return 0;
    const int32_t attach = record_->AttachKind;
    if (attach == kAttachOwner || attach == kAttachFighter) {
        float point[4];
        if (AttachmentPoint(request_.owner, request_.attachment, point)) {
            for (int32_t i = 0; i < 3; ++i) request_.position[i] = point[i];
        }
    } else if (attach == kAttachObject) {
        // No VFX objects run yet: an object owner is always gone.
        return 0;
    } else if (attach == kAttachCamera) {
        if (camera == nullptr) return 0;
        const Eva::EmVector4& e = camera->GetEye();
        const Eva::EmVector4& t = camera->GetTarget();
        float d[3] = {t.x - e.x, t.y - e.y, t.z - e.z};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 0.0f)
            for (float& v : d) v /= length;
        request_.position[0] = e.x + 6.0f * d[0];
        request_.position[1] = e.y + 6.0f * d[1];
        request_.position[2] = e.z + 6.0f * d[2];
        request_.position[3] = 1.0f;
    }
    if ((flags_ & kEffectOnFloor) != 0) {
        if (request_.position[1] > 2.0f) {
            flags_ |= kEffectStopping;
            return 0;
        }
        PlaceOnFloor();
    }
    if ((flags_ & kEffectScreenEdge) != 0) {
        ISystem* system = ISystem::GetInstance();
        const float c = system != nullptr ? system->GetStageFocus()[0] : 0.0f;
        const float edge = kScreenHalfWidth + kScreenEdgeMargin;
        request_.position[0] = c > request_.position[0] ? c - edge : c + edge;
    }
    return 1;
}

void Effect::PlaceOnFloor() {
    float y = 0.0f;
    ISystem* system = ISystem::GetInstance();
    const auto* owner = request_.owner;
    const bool fighter = owner != nullptr && owner->GetActorType() == kActorTypeFighter;
    if (fighter && system != nullptr && (flags_ & kEffectFloorZero) == 0) {
        const auto* floor =
            dynamic_cast<const Chara::IStageFloorSource*>(system->GetUnit(kUnitStage));
        if (floor != nullptr && owner->GetPosition()[1] > 0.001f) {
            const int32_t attach = record_ != nullptr ? record_->AttachKind : 0;
            const float* at = attach == kAttachOwner || attach == kAttachFighter
                                  ? owner->GetPosition()
                                  : request_.position;
            y = floor->GetFloorHeight(at);
        }
    }
    request_.position[1] = y;
    // A stage-bank effect above the floor stays hidden.
    if ((GetResourceId() >> 28) == 1 && request_.position[1] > 0.001f) visible_ = 0;
}

void Effect::FireEvents(float t, const Action::Actor* owner) {
    if (record_ == nullptr) return;
    float low = t - FixedToFloat(speed_);
    if (low == t) low = t - 0.1f;
    const EffectEvent* events = GetEvents(record_);
    if (events == nullptr) return;
    if (owner == nullptr) owner = request_.owner;
    for (int32_t i = 0; i < record_->EventCount; ++i)
        if (low < events[i].Time && events[i].Time <= t) FireEvent(events[i], owner);
}

void Effect::FireEvent(const EffectEvent& event, const Action::Actor* owner) {
    IEffectHost* host = FindHost();
    if (host == nullptr) return;
    if (gEventDepth >= kEventDepthLimit) {
        if (gCutEvents++ == 0)
            std::fprintf(stderr, "vfx: events nested deeper than %d levels are cut\n",
                         kEventDepthLimit);
        return;
    }
    ++gEventDepth;
    SpawnRequest copy = request_;
    copy.owner = owner;
    switch (event.Action) {
        case kEventStartEffect: {
            const int32_t attach = record_ != nullptr ? record_->AttachKind : 0;
            if ((attach == kAttachOwner || attach == kAttachFighter) && copy.ownerSide == 1)
                copy.attachment = Chara::GetMirroredBoneIndex(copy.attachment);
            const int32_t handle = host->StartEffect(event.Argument, copy);
            if (handle == -1) break;
            IContainer* container = host->GetContainer((event.Argument >> 24) & 0xF);
            Effect* started = container != nullptr ? container->Get(handle) : nullptr;
            if (started == nullptr) break;
            Eva::EmMatrix matrix = current_;
            if (container->GetKind() != 0 && started->TestFlags(kEffectLocalSpace) == 0) {
                matrix.m[3][0] = matrix.m[3][1] = matrix.m[3][2] = 0.0f;
                matrix.m[3][3] = 1.0f;
            }
            started->SetMatrix(matrix);
            break;
        }
        case kEventSendSignal:
            host->SendSignal(static_cast<int32_t>(event.Argument & 0xFFFF), owner, nullptr);
            break;
        case kEventPlayVariant:
            host->PlayVariantSignal(static_cast<int32_t>(event.Argument & 0xFFFF), copy);
            break;
        default:
            break;
    }
    --gEventDepth;
}

bool Effect::Matches(uint32_t resourceId, int32_t ownerPlayer, int32_t attachment) const {
    return GetResourceId() == resourceId && request_.ownerPlayer == ownerPlayer &&
           request_.attachment == attachment;
}

bool Effect::IsOwnedBy(const Action::Actor* owner, int32_t attachment) const {
    if (owner == nullptr || owner != request_.owner || record_ == nullptr) return false;
    if (record_->EndKind == 0 && (flags_ & kEffectOwnerIndependent) == 0) {
        // Only an inactive VFX object owner lets such an effect go; none runs yet.
        return false;
    }
    return (attachment == -1 || attachment == request_.attachment) &&
           (flags_ & kEffectStopping) == 0;
}

void Effect::UpdateTimeline(float x) {
    if (record_ == nullptr || timelineKind_ == 0 || record_->KeyCount < 1 || x < 0.0f) return;
    const TimelineKey* keys = GetKeys(record_);
    if (keys == nullptr) return;
    const int32_t count = record_->KeyCount;
    const float last = keys[count - 1].Time;
    if ((flags_ & kEffectTimelineLoops) == 0 && x > last) {
        EndTimeline();
        return;
    }
    if (last > 1.0f)
        while (x > last) x -= last;
    ScreenState& screen = GetScreenState();
    const int32_t player = request_.ownerPlayer == 1 ? 1 : 0;
    auto value = [&](const Blend& b, int32_t i) {
        return Mix(keys[b.k0].Values[i], keys[b.k1].Values[i], b.u);
    };
    switch (timelineKind_) {
        case 1: {
            const Blend b = Search(keys, count, x, 1);
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            blur.enable = 0;
            blur.radialSwitch = 1;
            for (int32_t i = 0; i < 3; ++i) blur.radial[i] = request_.position[i];
            blur.radial[3] = value(b, 0);
            blur.weights[0] = value(b, 1);
            blur.weights[1] = value(b, 2);
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 2: {
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            float* vector = &blur.vectors[player * 4];
            const int32_t side =
                request_.owner != nullptr ? request_.owner->GetFacing() : request_.ownerSide;
            if (x < 0.001f) screen.sides[player].lastSide = side;
            if (side != screen.sides[player].lastSide) {
                for (int32_t i = 0; i < 4; ++i)
                    vector[i] = screen.motionBlur.vectors[player * 4 + i];
                screen.sides[player].lastSide = side;
                RenderPass::SetMotionBlurParams(blur);
                break;
            }
            const Blend b = Search(keys, count, x, 1);
            for (int32_t i = 0; i < 4; ++i) vector[i] = value(b, i);
            if (blur.radialSwitch == 0) {
                blur.weights[0] = value(b, 4);
                blur.weights[1] = value(b, 5);
            }
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 3: {
            const Blend b = Search(keys, count, x, 1);
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            blur.scales[0] = value(b, 0);
            blur.scales[1] = value(b, 1);
            if (blur.radialSwitch == 0) {
                blur.weights[0] = value(b, 2);
                blur.weights[1] = value(b, 3);
            }
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 4: {
            // Keys come in pairs (time and five values; six colour values and a flag); without a
            // pair before the one the search ends on there is nothing to blend from.
            const Blend b = Search(keys, count, x, 2);
            const int32_t f = b.k1;
            if (f < 2 || f + 1 >= count) break;
            SideScreen& side = screen.sides[player];
            const int32_t enable = 1;
            std::memcpy(&side.touchBlock[0], &enable, sizeof(enable));
            for (int32_t i = 0; i < 5; ++i)
                side.touchBlock[4 + i] = Mix(keys[f - 2].Values[i], keys[f].Values[i], b.u);
            side.changed = keys[f - 1].Values[6] != 0.0f ? 1 : 0;
            if (side.changed != 0) {
                for (int32_t i = 0; i < 3; ++i) {
                    side.colorBlock[i] = Mix(keys[f - 1].Values[i], keys[f + 1].Values[i], b.u);
                    side.colorBlock[4 + i] =
                        Mix(keys[f - 1].Values[3 + i], keys[f + 1].Values[3 + i], b.u);
                }
            }
            break;
        }
        case 5: {
            const Blend b = Search(keys, count, x, 1);
            RenderPass::Color color = RenderParam::GetSelfShadowColor();
            for (int32_t i = 0; i < 3; ++i) color.rgba[i] = value(b, i);
            RenderParam::SetSelfShadowColor(color);
            break;
        }
        case 6: {
            const Blend b = Search(keys, count, x, 1);
            const FogKey from = ReadFogKey(keys[b.k0], screen.fog);
            const FogKey to = ReadFogKey(keys[b.k1], screen.fog);
            RenderParam::Fog fog{};
            for (int32_t i = 0; i < 4; ++i) {
                fog.ColorA[i] = Mix(from.colorA[i], to.colorA[i], b.u);
                fog.ColorB[i] = Mix(from.colorB[i], to.colorB[i], b.u);
            }
            fog.Near = Mix(from.nearPlane, to.nearPlane, b.u);
            fog.Far = Mix(from.farPlane, to.farPlane, b.u);
            fog.Enable = 1;
            fog.Reserved = 1;  // an effect holds the fog
            RenderParam::SetFog(fog);
            break;
        }
        default:
            break;
    }
}

void Effect::EndTimeline() {
    ScreenState& screen = GetScreenState();
    const RenderPass::MotionBlurParams& saved = screen.motionBlur;
    const int32_t player = request_.ownerPlayer == 1 ? 1 : 0;
    switch (timelineKind_) {
        case 1: {
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            for (int32_t i = 0; i < 3; ++i) blur.radial[i] = saved.radial[i];
            blur.weights[0] = saved.weights[0];
            blur.weights[1] = saved.weights[1];
            blur.enable = 0;
            blur.radialSwitch = 0;
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 2: {
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            for (int32_t i = 0; i < 4; ++i)
                blur.vectors[player * 4 + i] = saved.vectors[player * 4 + i];
            if (blur.radialSwitch == 0) {
                blur.weights[0] = saved.weights[0];
                blur.weights[1] = saved.weights[1];
            }
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 3: {
            RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
            blur.scales[0] = saved.scales[0];
            blur.scales[1] = saved.scales[1];
            if (blur.radialSwitch == 0) {
                blur.weights[0] = saved.weights[0];
                blur.weights[1] = saved.weights[1];
            }
            RenderPass::SetMotionBlurParams(blur);
            break;
        }
        case 4: {
            SideScreen& side = screen.sides[player];
            // The renderer's own extra-touch blocks, with the enable word off.
            const RenderPass::ExtraTouchParams touch = RenderPass::GetExtraTouchParams();
            const RenderPass::ExtraTouchColorParams color = RenderPass::GetExtraTouchColorParams();
            std::memset(side.touchBlock, 0, sizeof(side.touchBlock));
            std::memset(side.colorBlock, 0, sizeof(side.colorBlock));
            static_assert(sizeof(touch) <= sizeof(side.touchBlock));
            static_assert(sizeof(color) <= sizeof(side.colorBlock));
            std::memcpy(side.touchBlock, &touch, sizeof(touch));
            std::memcpy(side.colorBlock, &color, sizeof(color));
            const int32_t off = 0;
            std::memcpy(&side.touchBlock[0], &off, sizeof(off));
            side.changed = 0;
            break;
        }
        case 5:
            RenderParam::SetSelfShadowColor(screen.selfShadow);
            break;
        case 6: {
            RenderParam::Fog current{};
            RenderParam::GetFog(&current);
            if (current.Reserved != 0) RenderParam::SetFog(screen.fog);
            break;
        }
        default:
            break;
    }
    timelineKind_ = 0;
}

int32_t Effect::Reset(int32_t) {
    if (record_ != nullptr) EndTimeline();
    record_ = nullptr;
    request_ = SpawnRequest{};
    speed_ = 0;
    firstFrame_ = 1;
    visible_ = 1;
    current_.SetIdentity();
    for (float& s : scale_) s = 1.0f;
    screenOffset_ = 0.0f;
    return 1;
}

void Effect::SaveMemento(Memento* memento) const {
    if (memento == nullptr) return;
    *memento = {request_,      record_,      flags_,
                timelineKind_, speed_,       {scale_[0], scale_[1], scale_[2], scale_[3]},
                current_,      previous_,    firstFrame_,
                visible_,      screenOffset_};
}

void Effect::RestoreMemento(const Memento& memento) {
    request_ = memento.request;
    record_ = memento.record;
    flags_ = memento.flags;
    timelineKind_ = memento.timelineKind;
    speed_ = memento.speed;
    for (int32_t i = 0; i < 4; ++i) scale_[i] = memento.scale[i];
    current_ = memento.current;
    previous_ = memento.previous;
    firstFrame_ = memento.firstFrame;
    visible_ = memento.visible;
    screenOffset_ = memento.screenOffset;
}

}  // namespace Prelk::Game::Battle::Vfx

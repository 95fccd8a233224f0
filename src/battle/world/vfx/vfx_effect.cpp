// The effect base shared by objects, particles and traces.
#include "battle/world/vfx/vfx_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/action/battle_actor.h"
#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/world/vfx/vfx_screen.h"
#include "render/core/em_bundle.h"
#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Depth of FireEvent calls now running. It is shared by every effect, because an event can start
// an effect or send a signal whose own events run before the first call returns.
int32_t gEventDepth = 0;
// Events dropped at the depth limit since the program started; nothing here sets it back, and the
// warning is printed for the first one only.
uint32_t gCutEvents = 0;

// Keys of a time line blended at x: k0 and k1 and the factor u; `stride` 2 walks the even keys.
struct Blend {
    // Index of the key blended from; Search moves it only to keys at or before x.
    int32_t k0 = 0;
    int32_t k1 = 0;
    // Weight of k1. It stays at 1 when the two keys share a time, so Mix then returns k1's value
    // alone.
    float u = 1.0f;
};

// Walks the keys once and stops at the first one later than x. With keys at 0, 10 and 20 and x =
// 14 it gives k0 = 1, k1 = 2 and u = 0.4. Before the first key, or past the last, both indices
// meet on that end key and its values hold. The keys must not be empty, since the span is read
// even when count is 0.
Blend Search(const TimelineKey* keys, int32_t count, float x, int32_t stride) {
    Blend blend;
    for (int32_t i = 0; i < count; i += stride) {
        // A key timed earlier than the current k0 is passed over, so k0's time never runs
        // backwards.
        if (keys[i].Time < keys[blend.k0].Time) continue;
        blend.k1 = i;
        if (x < keys[i].Time) break;
        blend.k0 = i;
    }
    const float span = keys[blend.k1].Time - keys[blend.k0].Time;
    // Keys closer than 0.0001 count as one moment; this avoids dividing by a zero span and jumps
    // to the later key.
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

// Turns one kind-6 key into plain floats. The key is copied to a byte array first, because its
// value area mixes bytes, floats and an integer and cannot be read through the float fields.
FogKey ReadFogKey(const TimelineKey& key, const RenderParam::Fog& stage) {
    uint8_t bytes[32];
    std::memcpy(bytes, &key, sizeof(bytes));
    FogKey out{};
    int32_t stageFog = 0;
    std::memcpy(&stageFog, bytes + 20, 4);
    // A nonzero word at byte 20 makes the key stand for the stage's saved fog, so a time line can
    // blend from the stage's fog into its own and back. Such a key has 0 in the fourth colour
    // component and a key with its own colours has 1, so that component blends too.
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
        // The index 2 - i turns the stored order round: byte 4 goes to component 2 and byte 6 to
        // component 0. A byte of 51 becomes 0.2.
        out.colorA[2 - i] = static_cast<float>(bytes[4 + i]) / 255.0f;
        out.colorB[2 - i] = static_cast<float>(bytes[8 + i]) / 255.0f;
    }
    out.colorA[3] = out.colorB[3] = 1.0f;
    std::memcpy(&out.nearPlane, bytes + 12, 4);
    std::memcpy(&out.farPlane, bytes + 16, 4);
    return out;
}

// The battle system is checked before the light unit is asked for, so effects can be built and
// torn down without a battle; callers must accept null.
Light::Unit* LightUnit() {
    return ISystem::GetInstance() != nullptr ? Light::GetLightUnit() : nullptr;
}

// Fighters can be hidden; other owners always show.
int32_t OwnerVisible(const Action::Actor* owner) {
    const auto* fighter = dynamic_cast<const Chara::Actor*>(owner);
    return fighter != nullptr && fighter->IsHidden() ? 0 : 1;
}

}  // namespace

// Bit i of the result means that axis i is flipped for a mirrored effect: 1 flips x and 4 flips z.
// Attachment 5 gives 4, so ApplyMirror sets scale_[2] to -1. Attachment 29, those from 32 up and
// numbers out of range flip nothing.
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

// A light lives in the light unit, not in the effect, so it has to be ended here or it would be
// left without an effect to drive it.
Effect::~Effect() {
    if (light_ != nullptr) EndLight(true);
}

// Looks the host up on each call instead of keeping a pointer. Null means there is no battle, or
// that the unit in that slot is not an effect host.
IEffectHost* Effect::FindHost() {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? dynamic_cast<IEffectHost*>(system->GetUnit(kUnitVfx)) : nullptr;
}

uint32_t Effect::GetCutEventCount() {
    return gCutEvents;
}

// On the first frame the previous matrix is set to the new one, so nothing sees a jump from the
// identity matrix. Calling this before the first UpdateSpeed also uses up the first frame, and
// that UpdateSpeed then sets a speed at once.
void Effect::SetMatrix(const Eva::EmMatrix& matrix) {
    previous_ = firstFrame_ != 0 ? matrix : current_;
    current_ = matrix;
    firstFrame_ = 0;
}

// The order matters: the fighter's facing must be known before the mirror is decided, and the
// position must be final before the light is placed at it. A null record changes nothing.
void Effect::Setup(const SpawnRequest& request, const EffectRecord* record,
                   const uint8_t* lightBank, std::size_t lightBankSize) {
    if (record == nullptr) return;
    request_ = request;
    record_ = record;
    flags_ = record->Flags;
    timelineKind_ = record->TimelineKind;
    ISystem* system = ISystem::GetInstance();
    // For this attach kind the owner is looked up by the fighter's number, replacing the owner and
    // side that came with the request. If there is no such actor, the request's own values stay.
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
    // The effect goes to the edge on its own side of the stage focus. With the focus at x = 0, a
    // position of 2 goes to +kScreenHalfWidth and one of -2 to -kScreenHalfWidth; a position
    // exactly on the focus goes to the plus side.
    if ((flags_ & kEffectScreenEdge) != 0 && system != nullptr) {
        const float c = system->GetStageFocus()[0];
        request_.position[0] =
            c > request_.position[0] ? c - kScreenHalfWidth : c + kScreenHalfWidth;
    }
    std::size_t size = 0;
    if (const uint8_t* entry = FindLightAnimation(lightBank, lightBankSize, record->LightAnimation,
                                                  &size))
        StartLight(entry, size);
}

// Returns a pointer into the bank, not a copy, so the bank must outlive every light started from
// it. A negative index, an index past the end or an entry without the expected tag gives null, and
// *size is then left alone.
const uint8_t* FindLightAnimation(const uint8_t* bank, std::size_t bankSize, int32_t index,
                                  std::size_t* size) {
    Eva::EmBundleView view;
    if (bank == nullptr || index < 0 || !view.Open(bank, bankSize)) return nullptr;
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    // The length test has to stand before the tag comparison: the conditions run left to right, so
    // a short entry is refused before its first six bytes are read.
    if (static_cast<uint32_t>(index) >= view.GetCount() ||
        !view.GetEntry(static_cast<uint32_t>(index), &entry, &length) || entry == nullptr ||
        length < 6 || std::memcmp(entry, "#EMA", 4) != 0 || entry[4] != 0xFE || entry[5] != 0xFF)
        return nullptr;
    if (size != nullptr) *size = length;
    return entry;
}

// light_ is only compared by address until it is found in the unit's list, because it may point at
// a light that no longer exists. Use this instead of reading light_ directly.
Light::Instance* Effect::GetLight() const {
    if (light_ == nullptr) return nullptr;
    // The light unit drops effect lights on its own at flow changes: a light it no longer
    // holds is gone.
    const Light::Unit* unit = LightUnit();
    if (unit == nullptr) return nullptr;
    for (const Light::InstanceImpl* l = unit->GetFirst(); l != nullptr; l = l->GetNext())
        if (l == light_ && l->IsAlive()) return light_;
    return nullptr;
}

// Ends the light held before, then makes and places a new one. When no light can be made, the
// effect simply goes on without one. The animation pointer is kept so that RestoreMemento can
// start the same light again.
void Effect::StartLight(const uint8_t* animation, std::size_t size) {
    if (light_ != nullptr) EndLight(true);
    Light::Unit* unit = LightUnit();
    if (unit == nullptr || animation == nullptr) return;
    auto* light = static_cast<Light::InstanceImpl*>(unit->CreateInstance(3));
    if (light == nullptr) return;
    light->SetGroup(Light::kGroupEffect);
    light->BindAnimation(animation, size);
    light->SetAnimation(0);
    // A following effect drives the light's frame itself.
    if ((flags_ & kEffectFollowPosition) != 0) light->SetSpeed(0.0f);
    light->SetPosition({request_.position[0], request_.position[1], request_.position[2], 1.0f});
    light_ = light;
    lightSource_ = animation;
    lightSourceSize_ = size;
}

// Only sets the light's mode and lets go of it; the light unit still holds the instance. light_
// becomes null even when the light was already gone.
void Effect::EndLight(bool hard) {
    if (Light::Instance* light = GetLight())
        light->SetMode(hard ? Light::kModeTimed : Light::kModeAllAnimations, 1.0f);
    light_ = nullptr;
}

// The owner's actor type is tested before the cast, so a fighter never passes as an object owner.
const IObjectOwner* Effect::ObjectOwner() const {
    const Action::Actor* owner = request_.owner;
    if (owner == nullptr || owner->GetActorType() != kActorTypeVfxObject) return nullptr;
    return dynamic_cast<const IObjectOwner*>(owner);
}

// Runs the light along with the effect: either at the effect's own speed, or at the frame the
// owner is on. A frame past the end of an animation then runs over into the next one.
void Effect::AdvanceAnimation() {
    Light::Instance* light = GetLight();
    if (light == nullptr) {
        light_ = nullptr;
        return;
    }
    light->SetPosition({request_.position[0], request_.position[1], request_.position[2], 1.0f});
    int32_t i = light->GetCurrentAnimation();
    float f = light->GetFrame();
    const int32_t attach = record_ != nullptr ? record_->AttachKind : 0;
    // These effects have no owner's frame to copy, so the light runs by itself at the effect's
    // speed and only its current frame is checked below.
    if ((flags_ & kEffectHoldAnimation) != 0 || (flags_ & kEffectFollowPosition) == 0 ||
        attach == kAttachWorld || attach >= kAttachCamera) {
        light->SetSpeed(FixedToFloat(speed_));
    } else if (attach == kAttachOwner || attach == kAttachFighter) {
        if (request_.owner != nullptr) f = FixedToFloat(request_.owner->GetCurrentFrame());
    } else if (attach == kAttachObject) {
        const IObjectOwner* object = ObjectOwner();
        if (object == nullptr || !object->IsObjectActive()) return;
        // A VFX object gives both its animation number and its frame, so the light takes the same
        // animation before lengths are measured.
        i = object->GetObjectAnimation(&f);
        light->SetAnimation(i);
    }
    const int32_t hold = record_ != nullptr ? record_->HoldAnimation : -1;
    const bool holds = (flags_ & kEffectHoldAnimation) != 0;
    // Carries the surplus frames forward. With animations of 10 frames, frame 23 of animation 0
    // becomes 13 in animation 1 and 3 in animation 2. The length is read again on each pass
    // because SetAnimation changes it. Running past the last animation ends the light.
    for (;;) {
        const float length = light->GetLastFrame() + 1.0f;
        if (f < length) break;
        // An animation without frames cannot be played through.
        if (length <= 0.0f) {
            EndLight(true);
            return;
        }
        // The held animation loops instead of passing on: frame 23 of 10 becomes 3 and the number
        // stays.
        if (holds && i == hold) {
            f = std::fmod(f, length);
            break;
        }
        f -= length;
        if (++i >= light->GetAnimationCount()) {
            EndLight(true);
            return;
        }
        light->SetAnimation(i);
    }
    light->SetFrame(f);
}

// Swaps the attachment for its mirrored one and flips scale axes. Setup calls this for side 1,
// after flags_ and record_ are set, since both decide what is mirrored.
void Effect::ApplyMirror() {
    if (record_ == nullptr) return;
    const int32_t attach = record_->AttachKind;
    if (attach == kAttachOwner || attach == kAttachFighter) {
        // A persistent effect keeps the attachment it was given unless its flags ask for the swap
        // as well.
        const bool keep =
            (flags_ & kEffectPersistent) != 0 && (flags_ & kEffectMirrorPersistent) == 0;
        if (!keep) request_.attachment = Chara::GetMirroredBoneIndex(request_.attachment);
        if (record_->OrientationMode == 3 || record_->OrientationMode == 4) {
            // The mask is taken from the attachment as it stands after the swap above, so these
            // two steps must stay in this order.
            const uint32_t mask = GetAttachmentMirrorMask(request_.attachment);
            for (int32_t i = 0; i < 4; ++i) scale_[i] = 1.0f;
            for (int32_t i = 0; i < 3; ++i)
                if ((mask & (1u << i)) != 0) scale_[i] = -1.0f;
        }
    }
    if ((flags_ & kEffectMirrored) != 0) scale_[0] = -1.0f;
}

// A stopping effect no longer follows its owner's time, except with end kind 3, which follows to
// the end.
bool Effect::Follows() const {
    if (record_ == nullptr) return false;
    const bool attached =
        record_->AttachKind == kAttachOwner || record_->AttachKind == kAttachFighter;
    return attached && ((flags_ & kEffectStopping) == 0 || record_->EndKind == 3);
}

// Sets speed_ in 16.16 fixed point, where 0x10000 is one frame per step. It returns 0 only on the
// first frame, when speed_ is left as it was, and 1 otherwise.
int32_t Effect::UpdateSpeed() {
    // This stands before the first-frame test, so an effect started while its owner is stopped
    // still has its first frame ahead of it when the stop ends.
    if (Follows() && (flags_ & kEffectFreezeWithOwner) != 0 && request_.owner != nullptr &&
        request_.owner->IsStopTimerActive()) {
        speed_ = 0;
        return 1;
    }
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
            // The owner's action speed multiplies the side's time scale: 0x10000 times 0x8000
            // gives 0x8000, half speed. The product needs 64 bits, since 0x10000 times 0x10000
            // already exceeds 32. A factor of zero or less is ignored.
            fighter->GetActionSpeed(&factor);
            if (factor > 0)
                speed_ = static_cast<int32_t>((static_cast<int64_t>(speed_) * factor) >> 16);
        }
        return 1;
    }
    speed_ = system->GetSideTimeScale(-1);
    return 1;
}

// Copies four floats, so out must have room for four. On false, out is untouched and the caller
// keeps the position it had.
bool Effect::AttachmentPoint(const Action::Actor* actor, int32_t attachment, float* out) {
    if (actor == nullptr || attachment < 0 || attachment > 31) return false;
    const float* point = actor->GetPartPosition(attachment);
    if (point == nullptr) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = point[i];
    return true;
}

// Moves request_.position to whatever the effect is attached to. It returns 0 when there is no
// record, no active object, no camera, or when a floor effect has been carried too high. An owner
// without a usable point is no failure: the last position stays and the result is 1.
int32_t Effect::TrackOwner(const Eva::EmCamera* camera) {
    if (record_ == nullptr) return 0;
    const int32_t attach = record_->AttachKind;
    if (attach == kAttachOwner || attach == kAttachFighter) {
        float point[4];
        if (AttachmentPoint(request_.owner, request_.attachment, point)) {
            for (int32_t i = 0; i < 3; ++i) request_.position[i] = point[i];
        }
        if ((flags_ & kEffectPersistent) != 0 && request_.owner != nullptr)
            visible_ = OwnerVisible(request_.owner);
    } else if (attach == kAttachObject) {
        const IObjectOwner* object = ObjectOwner();
        if (object == nullptr || !object->IsObjectActive()) return 0;
        if (const float* point = object->GetObjectAttachmentPoint(request_.attachment))
            for (int32_t i = 0; i < 3; ++i) request_.position[i] = point[i];
        visible_ = object->GetObjectVisible();
    } else if (attach == kAttachCamera) {
        if (camera == nullptr) return 0;
        const Eva::EmVector4& e = camera->GetEye();
        const Eva::EmVector4& t = camera->GetTarget();
        float d[3] = {t.x - e.x, t.y - e.y, t.z - e.z};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // When eye and target coincide the direction stays zero and the effect sits at the eye.
        // Otherwise it is 6 units ahead: an eye at (0, 1, 10) looking at (0, 1, 0) gives (0, 1,
        // 4).
        if (length > 0.0f)
            for (float& v : d) v /= length;
        request_.position[0] = e.x + 6.0f * d[0];
        request_.position[1] = e.y + 6.0f * d[1];
        request_.position[2] = e.z + 6.0f * d[2];
        request_.position[3] = 1.0f;
    }
    if ((flags_ & kEffectOnFloor) != 0) {
        // The height is tested before PlaceOnFloor overwrites it, while it is still the tracked
        // point's height. An attachment more than 2 units up stops the effect instead of dropping
        // it to the floor.
        if (request_.position[1] > 2.0f) {
            flags_ |= kEffectStopping;
            return 0;
        }
        PlaceOnFloor();
    }
    if ((flags_ & kEffectScreenEdge) != 0) {
        ISystem* system = ISystem::GetInstance();
        const float c = system != nullptr ? system->GetStageFocus()[0] : 0.0f;
        // The margin puts the effect further out than Setup did, and the side is chosen anew on
        // each call from the current focus.
        const float edge = kScreenHalfWidth + kScreenEdgeMargin;
        request_.position[0] = c > request_.position[0] ? c - edge : c + edge;
    }
    return 1;
}

// The floor is at height 0 unless a fighter owns the effect, is itself off the ground and the
// stage can tell its floor height.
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
            // An attached effect asks for the floor under the fighter, not under the attachment
            // point, which may reach out over a different height.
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

// Fires the events in the step just played, after t - speed up to and including t. At speed
// 0x10000 and t = 5, an event at 5 fires now and one at 4 belonged to the step before, so
// neighbouring steps do not share an event.
void Effect::FireEvents(float t, const Action::Actor* owner) {
    if (record_ == nullptr) return;
    float low = t - FixedToFloat(speed_);
    // With a speed of 0 the range would be empty, so it reaches back 0.1 instead.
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
    // Stops effects that start each other without end. The event is dropped and the depth is not
    // raised, so this return needs no matching decrease.
    if (gEventDepth >= kEventDepthLimit) {
        if (gCutEvents++ == 0)
            std::fprintf(stderr, "vfx: events nested deeper than %d levels are cut\n",
                         kEventDepthLimit);
        return;
    }
    // Each case below must leave by break, never by return: the decrease after the switch has to
    // run, or the depth would creep up until all events were cut.
    ++gEventDepth;
    SpawnRequest copy = request_;
    copy.owner = owner;
    switch (event.Action) {
        case kEventStartEffect: {
            // For side 1, ApplyMirror may already have swapped the attachment in request_. The
            // copy is swapped again before it is handed on, because a Setup with ownerSide 1 does
            // its own swap.
            const int32_t attach = record_ != nullptr ? record_->AttachKind : 0;
            if ((attach == kAttachOwner || attach == kAttachFighter) && copy.ownerSide == 1)
                copy.attachment = Chara::GetMirroredBoneIndex(copy.attachment);
            const int32_t handle = host->StartEffect(event.Argument, copy);
            if (handle == -1) break;
            // Bits 24 to 27 of the argument pick the container, so 0x01000000 picks container 1.
            IContainer* container = host->GetContainer((event.Argument >> 24) & 0xF);
            Effect* started = container != nullptr ? container->Get(handle) : nullptr;
            if (started == nullptr) break;
            Eva::EmMatrix matrix = current_;
            // Outside container kind 0, an effect not in local space takes over only the rotation
            // and scale; the translation in row 3 is cleared.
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

// Tells whether the effect should be ended along with this owner. An attachment of -1 matches any,
// and an effect already stopping is never reported.
bool Effect::IsOwnedBy(const Action::Actor* owner, int32_t attachment) const {
    if (owner == nullptr || owner != request_.owner || record_ == nullptr) return false;
    if (record_->EndKind == 0 && (flags_ & kEffectOwnerIndependent) == 0) {
        // Only an ended VFX object owner lets such an effect go.
        const IObjectOwner* object = ObjectOwner();
        if (object == nullptr || (record_->AttachKind & 3) == 0 || object->IsObjectActive())
            return false;
    }
    return (attachment == -1 || attachment == request_.attachment) &&
           (flags_ & kEffectStopping) == 0;
}

// Works out the time line's values at x and writes them to the screen settings shared by all
// effects. Nothing is undone per frame; EndTimeline puts the saved settings back.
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
    // Wraps a looping time: with the last key at 20, x = 45 becomes 5. The guard keeps a last key
    // at 0 from looping forever; with a last key at 1 or less, x is not wrapped and the last
    // values hold.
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
            // While this switch is on, kinds 2 and 3 leave the two weights alone, so a radial blur
            // is not overwritten by another effect.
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
            // Points into the local copy, so each path must still hand blur back through
            // SetMotionBlurParams.
            float* vector = &blur.vectors[player * 4];
            const int32_t side =
                request_.owner != nullptr ? request_.owner->GetFacing() : request_.ownerSide;
            if (x < 0.001f) screen.sides[player].lastSide = side;
            // When the owner turns round, the saved vectors are shown for this one step, and the
            // blend resumes on the next with the new side remembered.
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
            // The second test keeps a last pair without its colour key from being read past the
            // end. With pairs at times 0 and 10 and x = 4, f is 2 and u is 0.4, blending keys 0
            // and 2 for touch and 1 and 3 for colour.
            if (f < 2 || f + 1 >= count) break;
            SideScreen& side = screen.sides[player];
            const int32_t enable = 1;
            // The first word of the float block holds an integer, so its bits are copied in rather
            // than converted.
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
            // Starts from the current colour because only three components are keyed; the fourth
            // passes through unchanged.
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

// Puts back what this kind of time line changed, from the copy in the screen state. The kind is
// then set to 0, so a second call does nothing and UpdateTimeline returns early.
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
            // Gives the weights back to kinds 2 and 3, which skip them while this switch is on.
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
            // Both blocks are cleared first, because the renderer's structures may be smaller than
            // they are and would leave old values in the rest.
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
            // The stage's fog returns only while the mark set by kind 6 is still there; fog that
            // something else has set since then is left alone.
            if (current.Reserved != 0) RenderParam::SetFog(screen.fog);
            break;
        }
        default:
            break;
    }
    timelineKind_ = 0;
}

float Effect::SceneFactor() {
    const ISystem* system = ISystem::GetInstance();
    return system != nullptr ? system->GetFadeLevel() : 1.0f;
}

// Reads three floats from at. The selection only fills the shader globals, so the upload has to
// follow it.
void Effect::SelectLights(const float* at, bool combined, Eva::EmShaderGlobals* globals) {
    Eva::EmLightManager* lights = Light::GetLightManager();
    if (lights == nullptr || globals == nullptr) return;
    const Eva::EmVector4 sphere{at[0], at[1], at[2], kEffectLightRadius};
    if (combined)
        lights->SelectLightsCombined(sphere, kEffectLightMask, globals);
    else
        lights->SelectLights(sphere, kEffectLightMask, 0, globals);
    globals->UploadLights();
}

// Finds how far the effect must shift in world x so that its origin appears as if at the reference
// point's depth, weighted by the fade level m. Any early return leaves the last offset in place.
void Effect::ProjectScreenOffset(const Eva::EmMatrix& matrix, const Eva::EmCamera* camera) {
    ISystem* system = ISystem::GetInstance();
    if (camera == nullptr || system == nullptr) return;
    const float m = system->GetFadeLevel();
    if (m < 0.001f) return;
    Eva::EmMatrix view = camera->GetView();
    Eva::EmMatrix projection = camera->GetProjection();
    // The caller's camera is const, so an outdated one is rebuilt in a copy.
    if (camera->GetDirty() != 0) {
        Eva::EmCamera fresh = *camera;
        fresh.RebuildIfDirty();
        view = fresh.GetView();
        projection = fresh.GetProjection();
    }
    Eva::EmVector4 q{request_.position[0], request_.position[1], request_.position[2], 1.0f};
    const int32_t attach = record_ != nullptr ? record_->AttachKind : 0;
    float point[4];
    // An attached effect measures depth at its owner's attachment 0, so effects on different parts
    // of one owner share the same depth.
    if ((attach == kAttachOwner || attach == kAttachFighter) &&
        AttachmentPoint(request_.owner, 0, point))
        q = {point[0], point[1], point[2], 1.0f};
    const float h = EmVector4Transform(q, view).z;
    if (h < 0.001f) return;
    Eva::EmMatrix viewProjection;
    EmMatrixMultiply(viewProjection, view, projection);
    Eva::EmMatrix toClip;
    EmMatrixMultiply(toClip, matrix, viewProjection);
    Eva::EmVector4 clip = EmVector4Transform(Eva::EmVector4{0.0f, 0.0f, 0.0f, 1.0f}, toClip);
    // With w = 12, h = 10 and m = 0.5 the factor is 1.1. With m = 1 it is w / h, and the later
    // divide by w leaves x / h. The test on h above keeps this division away from zero.
    clip.x *= (clip.w / h - 1.0f) * m + 1.0f;
    Eva::EmMatrix inverse;
    if (!EmMatrixInverse(inverse, viewProjection)) return;
    const Eva::EmVector4 back = EmVector4Transform(clip, inverse);
    screenOffset_ = back.x - request_.position[0];
}

// The light and the time line must be ended first: they read flags_, the owner's player and
// timelineKind_, and the request is wiped afterwards. flags_ itself stays until the next Setup
// replaces it.
int32_t Effect::Reset(int32_t flag) {
    if (light_ != nullptr) EndLight(flag != 0 || (flags_ & kEffectLightEndsHard) != 0);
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

Effect::Memento Effect::ConstructMemento() {
    Memento memento{};
    memento.request = SpawnRequest{};
    memento.speed = 0;
    return memento;
}

// The record, the owner and the light's animation are saved as pointers, so they must still exist
// when the memento is restored. The light is saved by its state and source, not by its address,
// since the unit may have dropped it by then.
int32_t Effect::SaveMemento(Memento* memento) const {
    if (memento == nullptr) return 0;
    memento->request = request_;
    memento->record = record_;
    memento->flags = flags_;
    memento->timelineKind = timelineKind_;
    memento->speed = speed_;
    for (int32_t i = 0; i < 4; ++i) memento->scale[i] = scale_[i];
    memento->current = current_;
    memento->previous = previous_;
    memento->firstFrame = firstFrame_;
    memento->visible = visible_;
    memento->screenOffset = screenOffset_;
    const Light::Instance* light = GetLight();
    memento->hasLight = light != nullptr ? 1 : 0;
    memento->light = Light::StateRecord{};
    if (light != nullptr) light->SaveState(&memento->light);
    memento->lightSource = light != nullptr ? lightSource_ : nullptr;
    memento->lightSourceSize = light != nullptr ? lightSourceSize_ : 0;
    return 1;
}

// The request and flags come back before the light, because StartLight takes its position and its
// follow flag from them. Shared screen settings are not part of the memento.
int32_t Effect::RestoreMemento(const Memento* memento) {
    if (memento == nullptr) return 0;
    request_ = memento->request;
    record_ = memento->record;
    flags_ = memento->flags;
    timelineKind_ = memento->timelineKind;
    speed_ = memento->speed;
    for (int32_t i = 0; i < 4; ++i) scale_[i] = memento->scale[i];
    current_ = memento->current;
    previous_ = memento->previous;
    firstFrame_ = memento->firstFrame;
    visible_ = memento->visible;
    screenOffset_ = memento->screenOffset;
    Light::Instance* light = GetLight();
    if (light == nullptr) light_ = nullptr;
    if (memento->hasLight != 0) {
        // A running light with another animation cannot take over the saved state, so it is ended
        // and a new one is started below. With the same source the light is kept and only its
        // state is loaded.
        if (memento->lightSource != nullptr && memento->lightSource != lightSource_ &&
            light != nullptr) {
            EndLight(true);
            light = nullptr;
        }
        if (light == nullptr && memento->lightSource != nullptr) {
            StartLight(memento->lightSource, memento->lightSourceSize);
            light = GetLight();
        }
        if (light != nullptr) light->LoadState(&memento->light);
    } else if (light != nullptr) {
        EndLight(true);
    }
    return 1;
}

}  // namespace Prelk::Game::Battle::Vfx

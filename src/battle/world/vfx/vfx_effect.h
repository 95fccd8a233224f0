// What every running visual effect shares: where it was asked to start (the spawn request), whom
// it follows, the effect record that describes it, its flag word and speed, its matrices and
// mirroring, the time line that drives screen-wide parameters, and the timed events through
// which it starts further effects and signals. Objects, particles and traces build on it; the
// three containers that hold them share the container interface below.
//
// Starts nested through time-0 events, and signals sent from events, are cut at a fixed depth
// (logged once), so a record whose events start itself cannot recurse without end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/base/memento.h"
#include "battle/view/light_unit.h"
#include "battle/world/vfx/vfx_bvs.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmShaderGlobals;
class EmCamera;
}
namespace Prelk::Game {
struct BattleSetup;
}
namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Vfx {

// Where and for whom an effect starts. Neutral: at the origin, pointing up, everything else 0.
struct SpawnRequest {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    int32_t ownerPlayer = 0;
    int32_t resourcePlayer = 0;  // whose fighter bank holds the effect
    int32_t ownerSide = 0;       // 1 mirrors the effect
    int32_t ownerFighter = 0;    // the battle actor attach kind 2 follows
    int32_t attachment = 0;      // -1 none
    const Action::Actor* owner = nullptr;
    int16_t word0 = 0;  // trace length percent, x-snap switch, signal of a stop
    int16_t word1 = 0;
    int32_t word = 0;
};

// Effect flag bits.
inline constexpr uint32_t kEffectLocalSpace = 0x1;
inline constexpr uint32_t kEffectFollowPosition = 0x2;
inline constexpr uint32_t kEffectFollowOrientation = 0x4;
inline constexpr uint32_t kEffectOnFloor = 0x10;
inline constexpr uint32_t kEffectScreenEdge = 0x20;
inline constexpr uint32_t kEffectFloorZero = 0x40;
inline constexpr uint32_t kEffectLightEndsHard = 0x100;
inline constexpr uint32_t kEffectHoldAnimation = 0x1000;
inline constexpr uint32_t kEffectTimelineLoops = 0x10000;
inline constexpr uint32_t kEffectOwnerIndependent = 0x40000;
inline constexpr uint32_t kEffectIgnoreOwnerSpeed = 0x80000;
inline constexpr uint32_t kEffectMirrored = 0x100000;
inline constexpr uint32_t kEffectScreenDepth = 0x200000;
inline constexpr uint32_t kEffectFreezeWithOwner = 0x800000;
inline constexpr uint32_t kEffectGlobalTime = 0x1000000;
inline constexpr uint32_t kEffectPersistent = 0x2000000;
inline constexpr uint32_t kEffectMirrorPersistent = 0x4000000;
// One effect per emitter: a new start ends the earlier ones of the same id, owner and attachment.
inline constexpr uint32_t kEffectUniqueEmitter = 0x400000;
inline constexpr uint32_t kEffectStopping = 0x80000000u;

// Attach kinds of an effect record.
inline constexpr int32_t kAttachWorld = 0;
inline constexpr int32_t kAttachOwner = 1;
inline constexpr int32_t kAttachFighter = 2;
inline constexpr int32_t kAttachObject = 3;
inline constexpr int32_t kAttachCamera = 4;

// The screen's half width and the edge pin's margin beyond it.
inline constexpr float kScreenHalfWidth = 2.5f;
inline constexpr float kScreenEdgeMargin = 0.1f;
// How deep events may nest starts and signals.
inline constexpr int32_t kEventDepthLimit = 8;
// The sphere effects are lit as: radius and the light mask of the lights meant for effects.
inline constexpr float kEffectLightRadius = 0.5f;
inline constexpr uint32_t kEffectLightMask = 256;

// The actor kind of a VFX object that effects may attach to (attach kind 3).
inline constexpr int32_t kActorTypeVfxObject = 3;

// What an effect attached to a VFX object reads of it: the object container's objects answer
// through it.
class IObjectOwner {
public:
    virtual ~IObjectOwner() = default;
    // False once the object has ended (the effects on it stop).
    virtual bool IsObjectActive() const = 0;
    // The world position (x, y, z, w) of the object's attachment point; null when none.
    virtual const float* GetObjectAttachmentPoint(int32_t attachment) const = 0;
    virtual int32_t GetObjectVisible() const = 0;
    // The object's current animation index, its frame written to `frame`.
    virtual int32_t GetObjectAnimation(float* frame) const = 0;
};

// The three containers of the visual-effects unit (objects, particles, traces).
class IContainer {
public:
    virtual ~IContainer() = default;
    virtual void Init(int32_t capacity) = 0;
    virtual void SetBattleSetup(const BattleSetup* setup) = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetKind() const = 0;
    virtual void SetVisibleByFlags(uint32_t mask, bool visible) = 0;
    virtual void StopByOwner(uint32_t requestBits, const Action::Actor* owner,
                             int32_t attachment) = 0;
    virtual void ClearTransient() = 0;
    virtual void ClearAll() = 0;
    virtual void UpdateAll(const Eva::EmCamera* camera) = 0;
    virtual void DrawAll(const Eva::EmCamera* camera) = 0;
    // The new effect's handle, or -1 when the container refuses.
    virtual int32_t Emit(uint32_t resourceId, const SpawnRequest& request,
                         const EffectRecord* record, const Eva::EmCamera* camera) = 0;
    virtual void KillByHandle(int32_t handle, int32_t flag) = 0;
    virtual void KillById(uint32_t resourceId, int32_t ownerPlayer, int32_t flag) = 0;
    // The running effect of a handle; null when none.
    virtual class Effect* Get(int32_t handle) = 0;
    virtual void SaveSnapshot(const GameMementoKey& key) = 0;
    virtual void RestoreSnapshot(const GameMementoKey& key) = 0;
};

// What an effect's events ask of the unit that runs it.
class IEffectHost {
public:
    virtual ~IEffectHost() = default;
    virtual int32_t StartEffect(uint32_t resourceId, const SpawnRequest& request) = 0;
    virtual void SendSignal(int32_t signal, const Action::Actor* actor, const int32_t* words) = 0;
    virtual void PlayVariantSignal(int32_t number, const SpawnRequest& request) = 0;
    virtual IContainer* GetContainer(uint32_t kind) = 0;
};

class Effect {
public:
    Effect();
    // A light still running goes out with the effect.
    virtual ~Effect();

    // The previous matrix becomes the current one (the new one on the first frame).
    virtual void SetMatrix(const Eva::EmMatrix& matrix);
    void SetVisible(int32_t visible) { visible_ = visible; }
    int32_t IsVisible() const { return visible_; }
    virtual uint32_t GetResourceId() const { return 0; }
    uint32_t GetFlags() const { return flags_; }
    uint32_t TestFlags(uint32_t mask) const { return flags_ & mask; }
    const Eva::EmMatrix& GetMatrix() const { return current_; }
    const Eva::EmMatrix& GetPreviousMatrix() const { return previous_; }
    const float* GetPosition() const { return request_.position; }
    const SpawnRequest& GetRequest() const { return request_; }
    const EffectRecord* GetRecord() const { return record_; }
    int32_t GetSpeed() const { return speed_; }
    const float* GetScale() const { return scale_; }
    int32_t GetTimelineKind() const { return timelineKind_; }
    float GetScreenOffset() const { return screenOffset_; }
    bool IsFree() const { return record_ == nullptr; }
    bool IsFirstFrame() const { return firstFrame_ != 0; }

    // Takes the request and record (nothing for a null record); with the bank's light file the
    // record's light animation starts a light.
    virtual void Setup(const SpawnRequest& request, const EffectRecord* record,
                       const uint8_t* lightBank = nullptr, std::size_t lightBankSize = 0);
    // Ends the time line and makes the effect free; returns 1.
    virtual int32_t Reset(int32_t flag);
    // Fires the events whose time lies in (t - speed, t] (t - 0.1 when the speed is 0).
    void FireEvents(float t, const Action::Actor* owner);
    bool Matches(uint32_t resourceId, int32_t ownerPlayer, int32_t attachment) const;
    bool IsOwnedBy(const Action::Actor* owner, int32_t attachment) const;
    // 0 on the first frame (the previous matrix syncs), else 1 with the frame's speed.
    int32_t UpdateSpeed();

    // Used by the effect kinds.
    // 1 to go on; 0 when the owner is gone or the effect must stop.
    int32_t TrackOwner(const Eva::EmCamera* camera);
    void PlaceOnFloor();
    void ApplyMirror();
    void FireEvent(const EffectEvent& event, const Action::Actor* owner);
    void UpdateTimeline(float x);
    void EndTimeline();
    // The screen-depth correction of an effect with flag 0x200000: the x offset that puts the
    // effect where the owner's depth would show it.
    void ProjectScreenOffset(const Eva::EmMatrix& matrix, const Eva::EmCamera* camera);
    // A light of the light unit bound to that "#EMA" entry of the bank's light file; nothing
    // without a light unit or a free light.
    void StartLight(const uint8_t* animation, std::size_t size);
    // Moves the light to the effect and steps its animation with the effect's clock.
    void AdvanceAnimation();
    // The effect's light while it lives in the light unit; null else.
    Light::Instance* GetLight() const;
    const uint8_t* GetLightSource() const { return lightSource_; }

    // Snapshots: the request, record, flags, time line, speed, scale, matrices, first-frame
    // flag, visibility and screen offset, then the light's own state when there is one.
    struct Memento {
        SpawnRequest request;
        const EffectRecord* record;
        uint32_t flags;
        int32_t timelineKind;
        int32_t speed;
        float scale[4];
        Eva::EmMatrix current;
        Eva::EmMatrix previous;
        int32_t firstFrame;
        int32_t visible;
        float screenOffset;
        int32_t hasLight;
        Light::StateRecord light;
        // The animation the light plays, so a light restored into an effect that has played
        // another since is started from the saved one.
        const uint8_t* lightSource;
        std::size_t lightSourceSize;
    };
    // A memento whose request is neutral and whose speed is 0.
    static Memento ConstructMemento();
    // 0 for a null memento, else 1.
    int32_t SaveMemento(Memento* memento) const;
    // Brings the fields back and reconciles the light: kept and restored, started anew from its
    // animation source, or ended, as the snapshot had one or not.
    int32_t RestoreMemento(const Memento* memento);

    // The unit an effect's events reach; null outside a battle with a visual-effects unit.
    static IEffectHost* FindHost();
    // The battle's scene factor (0..1; 1 without a battle): the w of the point the effects'
    // projection correction is measured from, as the screen-depth offset reads it.
    static float SceneFactor();
    // The battle's lights for the effect sphere of radius 0.5 at `at` (effect light mask 256)
    // written into `globals` and uploaded: all folded into slot 0 with `combined`, else the
    // most important first. Nothing without a battle light pool.
    static void SelectLights(const float* at, bool combined, Eva::EmShaderGlobals* globals);
    // How many events the depth limit has cut.
    static uint32_t GetCutEventCount();

protected:
    void SetFlags(uint32_t flags) { flags_ = flags; }
    // A frame's new orientation: the previous matrix becomes the current one (the first-frame
    // flag stays; the next UpdateSpeed ends it).
    void StepMatrix(const Eva::EmMatrix& matrix) {
        previous_ = current_;
        current_ = matrix;
    }
    void SetTranslation(const float* p) {
        for (int32_t i = 0; i < 3; ++i) current_.m[3][i] = p[i];
        current_.m[3][3] = 1.0f;
    }
    // The light of a gracefully ending effect runs out its animations and is dropped.
    void EndLightGracefully() { EndLight(false); }

private:
    // The attachment point of the actor, mirrored for owner side 1 where asked.
    static bool AttachmentPoint(const Action::Actor* actor, int32_t attachment, float* out);
    bool Follows() const;
    const IObjectOwner* ObjectOwner() const;
    // Ends the light (timed out after one frame with `hard`, else after its animations) and
    // drops it.
    void EndLight(bool hard);

    SpawnRequest request_;
    const EffectRecord* record_ = nullptr;
    uint32_t flags_ = 0;
    int32_t timelineKind_ = 0;
    int32_t speed_ = 0;
    float scale_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Eva::EmMatrix current_;
    Eva::EmMatrix previous_;
    int32_t firstFrame_ = 1;
    int32_t visible_ = 1;
    float screenOffset_ = 0.0f;
    Light::Instance* light_ = nullptr;
    const uint8_t* lightSource_ = nullptr;
    std::size_t lightSourceSize_ = 0;
};

// Entry `index` of a bank's light file when it is an "#EMA" animation lying inside the file;
// null else.
const uint8_t* FindLightAnimation(const uint8_t* bank, std::size_t bankSize, int32_t index,
                                  std::size_t* size);

// The mirror mask (bit 0 x, bit 1 y, bit 2 z) of an attachment index.
uint32_t GetAttachmentMirrorMask(int32_t attachment);

}  // namespace Prelk::Game::Battle::Vfx

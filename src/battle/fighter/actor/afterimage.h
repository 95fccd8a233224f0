// The afterimage: a delayed copy of a fighter. It samples its fighter at the fighter's own pace
// into a ring of 32 frames and shows the sample taken `delay` samples ago twice over: as a
// tinted ghost drawn with a copy of an old pose (a ring of pose copies), and as an action actor
// that replays the old action, frame and placement, so the attack boxes of that frame act from
// the ghost too. Every fighter owns two (index 0 and 1). Also here: the left/right and limb
// maps over the fighter's 37 parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/collision_pool.h"
#include "battle/action/engine.h"
#include "battle/base/memento.h"

namespace Prelk::Eva {
class EmMaterialSet;
class EmRecordPose;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Chara {

// The part maps; any argument outside 0..36 gives -1 (the name map: null).
int32_t GetMirroredBoneIndex(int32_t part);
int32_t GetChildPartIndex(int32_t part);
const char* GetPartName(int32_t part);
// "BODY", "HEAD", "LARM", "LLEG", "RARM", "RLEG" for 0..5, "NONE" otherwise.
const char* GetRegionName(int32_t region);

inline constexpr int32_t kAfterimageFrameCount = 32;
inline constexpr int32_t kAfterimagePartCount = 24;
inline constexpr int32_t kAfterimageMaxDelay = 31;
inline constexpr int32_t kAfterimageModeCount = 5;
inline constexpr int32_t kAfterimageSetCount = 6;
inline constexpr int32_t kAfterimagePoolEntries = 128;

// The shader of each material set, in set order.
extern const char* const kAfterimageShaderNames[kAfterimageSetCount];

// One row of the style table (row = index x 5 + mode): the material set and the tint.
struct AfterimageStyle {
    int32_t materialSet;
    float colour[4];
};
extern const AfterimageStyle kAfterimageStyles[2 * kAfterimageModeCount];

// One sample of the fighter.
struct AfterimageFrame {
    float position[4] = {};
    float previousPosition[4] = {};
    float partPositions[kAfterimagePartCount][4] = {};
    float partPositions2[kAfterimagePartCount][4] = {};
    const Action::ActionFile* actionFile = nullptr;
    int32_t action = -1;
    int32_t frame = 0;          // 16.16
    int32_t previousFrame = 0;  // 16.16, -1 for none
    int32_t facing = -1;
    int32_t mirrored = 0;
    int32_t newAction = 0;
    int32_t spare = 0;
};

// The fighter's pose as the ring copies it: `matrixCount` model-space matrices (16 floats each,
// one after the other, the first the root's) and `visibilityCount` visibility entries (0 shown,
// -1 hidden). The counts stand while the model does; `present` is false while it has no pose
// (a pose of a model without bones is present with no matrices).
struct AfterimagePoseView {
    const float* matrices = nullptr;
    int32_t matrixCount = 0;
    const int32_t* visibility = nullptr;
    int32_t visibilityCount = 0;
    bool present = false;
};

// The view of a record pose (a model read from record files): its node matrices, and its
// visibility gathered into `visibility`, which must outlive the view.
AfterimagePoseView ViewRecordPose(const Eva::EmRecordPose& pose, std::vector<int32_t>* visibility);

// What the afterimage reads of its fighter. The fighter's action actor answers the position,
// parts, facing, mirror, engine and side; the rest is the fighter's own.
class AfterimageSource {
public:
    virtual ~AfterimageSource() = default;
    virtual const Action::Actor* GetActionActor() const = 0;
    // The fighter's own time scale and the battle's time scale of its side (16.16).
    virtual int32_t GetTimeScale() const = 0;
    virtual int32_t GetSideTimeScale() const = 0;
    virtual bool IsAfterimageModeActive() const = 0;
    virtual bool IsAfterimageModeWithFlagC() const = 0;
    virtual bool IsAfterimageModeEnabled() const = 0;
    virtual bool IsDrawable() const = 0;
    // The model's current pose.
    virtual AfterimagePoseView GetModelPose() const = 0;
    virtual const Eva::EmMaterialSet* GetModelMaterials() const = 0;
    // The fighter unit's count of drawn frames.
    virtual int32_t GetDrawCount() const = 0;
    // The visual-effects unit stops the effects bound to `actor` (the frame ring was reset).
    virtual void StopActorEffects(const Action::Actor* actor) = 0;
};

// A copy of a model pose as the ring keeps it: the matrices (16 floats each, row 3 the
// translation) and visibility, the first matrix moved by the ghost's offset, and the inverse of
// that moved matrix.
struct AfterimagePose {
    std::vector<float> matrices;
    std::vector<int32_t> visibility;
    float rootInverse[16] = {};

    // Bytes of one pose image in a memento for a pose of those counts.
    static std::size_t ImageSize(int32_t matrices, int32_t visibility) {
        return static_cast<std::size_t>(matrices) * 16 * sizeof(float) +
               static_cast<std::size_t>(visibility) * sizeof(int32_t) + 16 * sizeof(float);
    }
};

class AfterimagePoseRing {
public:
    struct Header {
        int32_t depth = 0;
        int32_t count = 1;
        int32_t writeIndex = 0;
        int32_t readCounter = -1;
        int32_t drawable[kAfterimageFrameCount] = {};
    };
    static_assert(sizeof(Header) == 144);

    // Frees every pose, then makes depth + 1 poses (depth clamped to 0..31) of the view's counts.
    void Initialise(const AfterimagePoseView& sizes, int32_t delay);
    // The slot at the write index takes a copy of `current` with its first matrix moved by
    // `offset`, and `drawable`. Entries the view lacks read as zero.
    void Record(const AfterimagePoseView& current, const float* offset, int32_t drawable);
    // The pose to draw: the slot at the read counter when it is non-negative, drawable and
    // holds a pose; else null.
    const AfterimagePose* GetReadyPose() const;

    const Header& GetHeader() const { return header_; }
    int32_t GetNodeCount() const { return nodes_; }
    int32_t GetVisibilityCount() const { return visibilityCount_; }
    const AfterimagePose* GetPose(int32_t slot) const;
    // The empty state of the pose ring (write index 0, read counter at -count).
    void Empty();

    std::size_t GetImageSize() const;
    // The poses' images, one after the other (the header is saved by the caller).
    void Save(uint8_t* out) const;
    // A saved depth other than the present one makes the ring again of the view's counts before
    // the poses are read.
    void Load(const Header& header, const uint8_t* in, const AfterimagePoseView& sizes);

private:
    Header header_;
    int32_t nodes_ = 0;  // matrices per pose
    int32_t visibilityCount_ = 0;
    std::unique_ptr<AfterimagePose> poses_[kAfterimageFrameCount];
};

// A material of an afterimage material set. Its render-state word 0 holds the material flag
// bits (low 16) and the alpha-test reference (bits 16 to 23).
struct AfterimageMaterial {
    std::string name;
    std::string shader;
    uint32_t renderState[2] = {};
    float parameter90[4] = {};  // the tint
    float parameter91[4] = {};  // flicker sign, cycle phase, spread, 0
};
using AfterimageMaterialSet = std::vector<AfterimageMaterial>;

// The renderer-state record of the afterimage's drawing: the override set and the pose drawn.
struct AfterimageRenderRecord {
    int32_t overrideSet = -1;
    const AfterimagePose* drawnPose = nullptr;
    int32_t drawCount = 0;
};

// A copy of a material's render-state word 0 for the afterimage shaders: alpha blending off,
// and alpha testing on at reference 100 where blending was on and testing off; no glare, no
// edge.
uint32_t MakeAfterimageRenderState(uint32_t word);

// Trivially copyable state of the afterimage that the memento images.
struct AfterimageState {
    int32_t index = 0;
    AfterimageFrame frames[kAfterimageFrameCount];
    int32_t readPosition = -1;
    int32_t writeIndex = 0;
    int32_t filled = 0;
    int32_t refreshPending = 0;
    int32_t mode = 0;
    int32_t delay = 0;
    float spread = 0.0f;
    float spreadStep = 0.0f;
    int32_t captureRequested = 1;
    float baseOffset[4] = {};
    int32_t sampleClock = 0;  // 16.16
};

class Afterimage final : public Action::Actor {
public:
    class Memento : public Game::Memento {
    public:
        AfterimageState state;
        AfterimagePoseRing::Header ring;
        uint8_t* Poses() { return reinterpret_cast<uint8_t*>(this + 1); }
    };

    Afterimage(AfterimageSource* source, int32_t index);
    ~Afterimage() override;

    // ---- What the fighter calls ----
    // Delays outside 0..31 are clamped; both rings start again.
    void SetDelay(int32_t delay);
    // Modes outside 0..4 draw with mode 0.
    void SetMode(int32_t mode) { state_.mode = mode; }
    void SetSpread(float spread, float step) {
        state_.spread = spread;
        state_.spreadStep = step;
    }
    void SetBaseOffset(const float* offset);
    // Once per fighter step; `newAction` is 1 when the fighter selected an action since the
    // last step.
    void Step(int32_t newAction);
    // Records the pending pose; answers whether the ghost has something to draw.
    bool CaptureAndCheck();
    // Draws the ghost with the afterimage's own style.
    using Action::Actor::Draw;
    void Draw(float x);
    void ApplyStyleOfMode(int32_t mode, float x);

    const AfterimageState& GetState() const { return state_; }
    const AfterimagePoseRing& GetPoseRing() const { return ring_; }
    const AfterimageMaterialSet& GetMaterialSet(int32_t set) const { return sets_[set]; }
    const AfterimageRenderRecord& GetRenderRecord() const { return render_; }
    const AfterimageFrame& GetShownFrame() const;

    // ---- The action actor's operations ----
    int32_t GetActorType() const override { return kActorTypeAfterimage; }
    int32_t GetPlayerIndex() const override;
    int32_t GetFacing() const override { return GetShownFrame().facing; }
    const float* GetPosition() const override { return GetShownFrame().position; }
    const float* GetPreviousPosition() const override { return GetShownFrame().previousPosition; }
    // Parts outside the 24 stored ones read part 0.
    const float* GetPartPosition(int32_t part) const override;
    const float* GetPartPosition2(int32_t part) const override;
    int32_t IsMirrored() const override { return GetShownFrame().mirrored; }
    int32_t GetMirroredPart(int32_t part) const override { return GetMirroredBoneIndex(part); }
    void OnFrameAdvanced() override;
    int32_t ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) override;
    int32_t OnScriptEvent(const Action::ScriptEventRecord& record) override;

    void SaveMementoKey(const GameMementoKey& key);
    void RestoreMementoKey(const GameMementoKey& key);

    // IMementoable: the state image, the pose ring's header and its poses.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

private:
    void ApplyStyle(int32_t set, const float* colour, float x);
    void Sample(const Action::Actor& fighter);
    void Replay();

    AfterimageSource* source_;
    AfterimageState state_;
    AfterimagePoseRing ring_;
    AfterimageMaterialSet sets_[kAfterimageSetCount];
    AfterimageRenderRecord render_;
    std::unique_ptr<Action::Engine> ownEngine_;
    std::unique_ptr<CollisionPool> ownPools_[Action::kBoxPoolCount];
    MementoStore mementoStore_;
};

}  // namespace Prelk::Game::Battle::Chara

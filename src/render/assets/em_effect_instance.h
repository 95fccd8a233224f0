// A particle-effect instance: one "#EME" effect playing. Its top-level records become nodes
// (emitters and particle systems, em_effect_node.h) taken from the manager's node pools; it
// places them in the world by its position and matrix, moves a moving effect toward its target,
// advances the nodes once per frame, draws them into a render view and saves and restores its
// state for snapshots. Effects are visual: nothing here reaches the battle's state hash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"
#include "engine/em_random.h"
#include "render/assets/em_effect_node.h"

namespace Prelk::Eva {

class EmRenderView;

// The name the manager's users know the draw settings by.
using EmEffectDrawParams = EmEffectDrawSettings;
// The name the stage and effect objects know the node pools by.
using EmEffectComponentAllocator = EmEffectNodePools;

// The saved header of an instance snapshot; the top-level nodes' states follow it.
struct alignas(16) EmEffectInstanceHeader {
    uint32_t nodeCount;
    uint32_t userValue;
    int32_t priority;
    uint32_t flags;
    uint64_t block;
    uint64_t generator;
    EmVector4 position;
    EmMatrix world;
    float frameStep;
    float secondsPerStep;
    int32_t alpha;
    float scale;
    uint32_t seed;
    float motion[4];
    uint32_t pad[3];
    EmVector4 target;
    EmVector4 heading;
    EmVector4 velocity;
    float excess;
    uint32_t pad2[3];
};
static_assert(sizeof(EmEffectInstanceHeader) == 224);

// What stage and effect objects hold an instance by: its 24 operations in slot order.
class IEmEffectInstance {
public:
    virtual ~IEmEffectInstance() = default;
    virtual bool IsFinished() const = 0;
    virtual bool HasProjectPoint() const = 0;
    virtual bool IsMoving() const = 0;
    virtual uint32_t GetHighFlags() const = 0;
    virtual void Translate(const EmVector4& v) = 0;
    virtual void Rotate(const EmMatrix& m) = 0;
    virtual void RotateQuaternion(float x, float y, float z, float w) = 0;
    virtual void RotateEuler(float x, float y, float z) = 0;
    virtual void SetPosition(const EmVector4& p) = 0;
    virtual void SetMatrix(const EmMatrix& m, bool withRecord) = 0;
    virtual void SetRotationQuaternion(const EmQuaternion& q, bool withRecord) = 0;
    virtual void SetRotationEuler(float x, float y, float z, bool withRecord) = 0;
    virtual void SetDataFlags(uint32_t mask, bool on) = 0;
    virtual void SetTimeScale(float step, float rate) = 0;
    virtual void SetAlpha(int32_t alpha) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetRandom(EmRandom* generator) = 0;
    virtual void SetVelocity(const EmVector4& v) = 0;
    virtual void SetMotion(const float coefficients[4], const EmVector4& target) = 0;
    virtual void SetNodeFlags(uint32_t mask, bool on) = 0;
    virtual uint32_t GetStateSize() const = 0;
    virtual void SaveState(uint8_t*& stream) const = 0;
    virtual void RestoreState(const uint8_t*& stream) = 0;
};

class EmEffectInstance final : public IEmEffectInstance {
public:
    EmEffectInstance();
    ~EmEffectInstance() override;
    EmEffectInstance(const EmEffectInstance&) = delete;
    EmEffectInstance& operator=(const EmEffectInstance&) = delete;

    // ---- the manager's side ----
    // 1, or 0 without data or pools, for a version whose high 16 bits are not 1, or when a
    // top-level node cannot be made (the nodes already made stay for ReleaseNodes).
    int32_t Init(const void* data, EmEffectNodePools* pools, uint32_t seed);
    // The view matrix (its inverse is the camera matrix modifiers work in).
    void Update(const EmMatrix& view);
    void Draw(EmRenderView* view, bool screenScale, const float* reference,
              const EmEffectDrawSettings& settings);
    // Asks every top-level node to end.
    void Stop();
    void ReleaseNodes();
    void ReleaseComponents() { ReleaseNodes(); }

    // ---- the instance interface ----
    bool IsFinished() const override { return nodes_.count == 0; }
    bool HasProjectPoint() const override { return (flags_ & 0x1u) != 0; }
    bool IsLit() const { return HasProjectPoint(); }
    bool IsMoving() const override { return (flags_ & 0x1000u) != 0; }
    uint32_t GetHighFlags() const override { return flags_ & 0xFF000000u; }
    uint32_t GetFlagsHigh() const { return GetHighFlags(); }
    void Translate(const EmVector4& v) override;
    void Rotate(const EmMatrix& m) override;
    void RotateQuaternion(float x, float y, float z, float w) override;
    void RotateEuler(float x, float y, float z) override;
    void SetPosition(const EmVector4& p) override;
    void SetMatrix(const EmMatrix& m, bool withRecord) override;
    void SetEmitterMatrix(const EmMatrix& m, bool withRecord) { SetMatrix(m, withRecord); }
    void SetRotationQuaternion(const EmQuaternion& q, bool withRecord) override;
    void SetRotationEuler(float x, float y, float z, bool withRecord) override;
    void SetDataFlags(uint32_t mask, bool on) override {
        flags_ = on ? flags_ | mask : flags_ & ~mask;
    }
    void SetTimeScale(float step, float rate) override;
    void SetRate(float step, float rate) { SetTimeScale(step, rate); }
    void SetAlpha(int32_t alpha) override { alpha_ = alpha; }
    void SetScale(float scale) override { scale_ = scale; }
    void SetRandom(EmRandom* generator) override {
        random_ = generator != nullptr ? generator : &own_;
    }
    void SetVelocity(const EmVector4& v) override { velocity_ = v; }
    void SetAuxVector(const EmVector4& v) { SetVelocity(v); }
    // Coefficients k1, k2, k3 and the maximum speed; only with a block bound.
    void SetMotion(const float coefficients[4], const EmVector4& target) override;
    void SetNodeFlags(uint32_t mask, bool on) override;
    void SetMirror(uint32_t mask, bool on) { SetNodeFlags(mask, on); }
    uint32_t GetStateSize() const override;
    uint32_t GetMementoSize() const { return GetStateSize(); }
    // Both advance the stream by GetStateSize() (RestoreState by what SaveState wrote).
    void SaveState(uint8_t*& stream) const override;
    void RestoreState(const uint8_t*& stream) override;

    // ---- read by the manager and by tests ----
    const uint8_t* GetBlock() const { return block_; }
    uint32_t GetDataFlags() const { return flags_; }
    const EmVector4& GetPosition() const { return position_; }
    const EmMatrix& GetWorld() const { return world_; }
    float GetFrameStep() const { return frameStep_; }
    float GetSecondsPerStep() const { return secondsPerStep_; }
    int32_t GetAlpha() const { return alpha_; }
    float GetScale() const { return scale_; }
    const EmVector4& GetHeading() const { return heading_; }
    const EmVector4& GetVelocity() const { return velocity_; }
    float GetExcess() const { return excess_; }
    EmRandom* GetRandom() const { return random_; }
    const EmEffectList<EmEffectNode>& GetNodes() const { return nodes_; }
    // Live particles of every node.
    uint32_t CountParticles() const;

    EmEffectInstance* prev = nullptr;
    EmEffectInstance* next = nullptr;
    uint32_t typeWord = 0;  // the user value
    int32_t priority = 0;

private:
    EmEffectContext MakeContext() const;
    void Move();

    const uint8_t* block_ = nullptr;
    uint32_t flags_ = 0;
    EmVector4 position_{0, 0, 0, 1};
    EmMatrix world_;
    float frameStep_ = 1.0f;
    float secondsPerStep_ = 1.0f / 60.0f;
    int32_t alpha_ = 256;
    float scale_ = 1.0f;
    EmRandom* random_;
    EmRandom own_{0};
    float motion_[4] = {};
    EmVector4 target_{0, 0, 0, 1};
    EmVector4 heading_{0, 0, 0, 1};
    EmVector4 velocity_{0, 0, 0, 1};
    float excess_ = 0.0f;
    EmEffectNodePools* pools_ = nullptr;
    EmEffectList<EmEffectNode> nodes_;
};

}  // namespace Prelk::Eva

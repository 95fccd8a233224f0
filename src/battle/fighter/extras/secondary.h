// Secondary motion of hair and cloth: `Secondary::Old::Secondary` behind
// `Game::Chara::ISecondary`. Chains of mass points hang from costume bones; each frame they move
// under gravity, springs toward the animated pose, external forces and body colliders, and the
// chain bones are turned toward them. Presentation only: the determinism hash leaves the
// particles out, and a restore re-applies the joint constraints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/fighter/extras/ex_force.h"
#include "battle/fighter/extras/secondary_file.h"
#include "engine/em_math.h"

namespace Prelk::Game::Chara {

// The skeleton the simulation reads and writes. Bone matrices are in model space; a bone's
// world matrix is its bone matrix x the model's world matrix.
class ISecondaryModel {
public:
    virtual ~ISecondaryModel() = default;
    virtual int32_t FindBone(const char* name) const = 0;   // -1 when absent
    virtual int32_t GetParent(int32_t bone) const = 0;      // -1 at the top
    virtual int32_t GetFirstChild(int32_t bone) const = 0;  // -1 at the end of a chain
    virtual Eva::EmMatrix GetBoneWorldMatrix(int32_t bone) const = 0;
    // Bones the animation holds in place; a model without the query holds none.
    virtual bool IsBoneHeld(int32_t) const { return false; }
    virtual Eva::EmQuaternion GetLocalPoseRotation(int32_t) const { return {0, 0, 0, 1}; }
    virtual Eva::EmVector4 GetLocalPoseScale(int32_t) const { return {1, 1, 1, 1}; }
    // The model's pose step (flags 63 before each bone write).
    virtual void UpdatePose(int32_t) {}
    virtual Eva::EmMatrix GetInverseWorldMatrix() const = 0;
    virtual void SetBoneMatrix(int32_t bone, const Eva::EmMatrix& matrix) = 0;
};

class ISecondary {
public:
    virtual ~ISecondary() = default;
    virtual void ResetToPose() = 0;
    virtual void Update(float step) = 0;
    virtual void UpdateRoots(ISecondaryModel* model, bool refresh) = 0;
    virtual void FollowRoots() = 0;
    virtual void SetFloorClamp(bool on) = 0;
    // Negative part: every part; a part at or beyond the part count: ignored.
    virtual void AddExternalForce(const ForceElement& force, int32_t part) = 0;
    virtual std::size_t GetMementoSize() const = 0;
    virtual void SaveMemento(uint8_t** cursor) const = 0;
    virtual void RestoreMemento(const uint8_t** cursor) = 0;
};

}  // namespace Prelk::Game::Chara

namespace Prelk::Secondary::Old {

using Eva::EmMatrix;
using Eva::EmQuaternion;
using Eva::EmVector4;

inline constexpr uint32_t kParticleSide = 1u;      // follows the central chain
inline constexpr uint32_t kParticleHandcuff = 2u;  // ignores external forces
inline constexpr uint32_t kParticleCentral = 4u;

struct Particle {
    EmVector4 force, spare, velocity, position, previous, beforePrevious;
    float inverseMass = 0.0f;
    int32_t pinned = 0;
    EmMatrix rest;
    Game::Chara::BsrParticle record{};
    int32_t bone = -1;
    int32_t predecessor = -1;  // index in the simulation, -1 for the first of a chain
    uint32_t flags = 0;
    int32_t central = -1;  // the central chain particle a side particle follows
    int32_t part = 0;
};

// A particle's snapshot in a memento.
struct ParticleSnapshot {
    EmVector4 force, spare, velocity, position, previous, beforePrevious;
    EmMatrix rest;
    float inverseMass;
    int32_t pinned;
    int32_t bone;
    int32_t predecessor;
    uint32_t flags;
    int32_t central;
    uint8_t reserved[24];
};
static_assert(sizeof(ParticleSnapshot) == 208);

struct Joint {
    int32_t a = -1, b = -1;
    Game::Chara::BsrJoint record{};
    float rest = 0.0f, maximum = 0.0f, minimum = 0.0f;
    bool invalid = true;
    bool coneLimit = false;
};

struct Structure {
    std::vector<int32_t> particles;  // root to tip
    int32_t rootBone = -1;
    EmVector4 rootPosition, displacement, spare0, spare1, storedX, storedZ;
    EmQuaternion rotation;
    int32_t central = -1;  // the central structure a side structure follows
    bool full = false;     // links to itself: the full bone write-back
};

struct StructureSnapshot {
    EmVector4 rootPosition, displacement, spare0, spare1, storedX, storedZ;
    EmQuaternion rotation;
    uint8_t reserved[16];
};
static_assert(sizeof(StructureSnapshot) == 128);

struct Collider {
    Game::Chara::BsrCollider record{};
    int32_t bone1 = -1, bone2 = -1;
};

struct SecondaryPart {
    Game::Chara::BsrPart record{};
    int32_t firstParticle = 0, particleCount = 0;
    int32_t firstStructure = 0, structureCount = 0;
    std::vector<Joint> joints;
    std::vector<Collider> colliders;
    std::vector<Game::Chara::ForceElement> forces;
};

class Secondary final : public Game::Chara::ISecondary {
public:
    // Builds from a file the load check accepted; a file without the signature builds no parts.
    // The model must outlive the simulation.
    Secondary(const uint8_t* bytes, std::size_t size, Game::Chara::ISecondaryModel* model);

    void ResetToPose() override;
    void Update(float step) override;
    void UpdateRoots(Game::Chara::ISecondaryModel* model, bool refresh) override;
    void FollowRoots() override;
    void SetFloorClamp(bool on) override { floorClamp_ = on; }
    void AddExternalForce(const Game::Chara::ForceElement& force, int32_t part) override;
    std::size_t GetMementoSize() const override;
    void SaveMemento(uint8_t** cursor) const override;
    void RestoreMemento(const uint8_t** cursor) override;

    int32_t GetPartCount() const { return static_cast<int32_t>(parts_.size()); }
    bool IsInvalidFile() const { return invalidFile_; }
    const std::vector<Particle>& GetParticles() const { return particles_; }
    const std::vector<Structure>& GetStructures() const { return structures_; }
    const SecondaryPart& GetPart(int32_t i) const { return parts_[i]; }

private:
    void Build(const uint8_t* bytes, std::size_t size);
    void StepPart(SecondaryPart& part, float h);
    void UpdateRoot(Structure& s);
    void StructureForces(Structure& s);
    void JointForce(Joint& j);
    void IntegrateParticle(Particle& p, const SecondaryPart& part, float h);
    void ApplyConstraint(Joint& j);
    void Collide(SecondaryPart& part, const Collider& c);
    void WriteBack(Structure& s);
    EmVector4 BonePosition(int32_t bone, const EmVector4& fallback) const;
    EmMatrix BoneMatrix(int32_t bone) const;
    EmVector4 ReferenceDirection(const Joint& j) const;

    Game::Chara::ISecondaryModel* model_;
    std::vector<SecondaryPart> parts_;
    std::vector<Particle> particles_;
    std::vector<Structure> structures_;
    bool invalidFile_ = false;
    bool floorClamp_ = true;
};

}  // namespace Prelk::Secondary::Old

namespace Prelk::Game::Chara {
// The factory of the secondary-motion resource: kind 1 (the only one requested) builds
// `Secondary::Old::Secondary`; other kinds build nothing.
std::unique_ptr<ISecondary> CreateSecondary(int32_t kind, const uint8_t* bytes, std::size_t size,
                                            ISecondaryModel* model);
}  // namespace Prelk::Game::Chara

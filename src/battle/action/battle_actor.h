// The bases of every object that moves in a battle (fighters, projectiles and effect actors,
// afterimages, visual-effect objects): a named actor, its world matrix, and the battle actor's
// queries of type, side, facing, position and parts, which derived classes answer.
#pragma once

#include <cstdint>

namespace Prelk::Game {

namespace Prop {

// Names live in one process-wide ordered set built on first use; registering a name already
// present returns the same entry, so names compare by address.
const char* InternName(const char* name);

class Actor {
public:
    Actor() : name_(InternName("UNKNOWN")) {}
    virtual ~Actor() = default;

    const char* GetName() const { return name_; }

private:
    const char* name_;
};

class alignas(16) Actor3D : public Actor {
public:
    Actor3D();

    // Rows 0 to 2 are the x, y and z axes, row 3 the translation.
    float worldMatrix[4][4];
};

}  // namespace Prop

namespace Battle {

// What GetActorType answers; the action engine picks its action table by it.
inline constexpr int32_t kActorTypeNone = 0;
inline constexpr int32_t kActorTypeFighter = 1;
inline constexpr int32_t kActorTypeEffect = 2;  // projectiles: their actions are in table 1
inline constexpr int32_t kActorTypeAfterimage = 4;

// Positions and matrices come back as pointers to four or sixteen floats owned by the actor;
// callers read them at once and keep no pointer across frames.
class Actor : public Prop::Actor3D {
public:
    virtual int32_t GetActorType() const { return kActorTypeNone; }
    // A fighter answers its side, 0 or 1.
    virtual int32_t GetPlayerIndex() const { return -1; }
    virtual int32_t GetOwnerIndex() const { return GetPlayerIndex(); }
    virtual int32_t GetFacing() const { return -1; }
    virtual const float* GetPosition() const { return worldMatrix[3]; }
    virtual const float* GetPreviousPosition() const { return GetPosition(); }
    virtual const float* GetWorldMatrix() const { return &worldMatrix[0][0]; }
    virtual const float* GetWorldMatrix2() const { return GetWorldMatrix(); }
    virtual const float* GetPartPosition(int32_t) const { return GetPosition(); }
    virtual const float* GetPartPosition2(int32_t part) const { return GetPartPosition(part); }
    virtual const float* GetPartMatrix(int32_t) const { return GetWorldMatrix(); }
    virtual const float* GetPartMatrix2(int32_t part) const { return GetPartMatrix(part); }
};

}  // namespace Battle
}  // namespace Prelk::Game

// The `Object` script library: creates the stage's props, gives them their resources from the
// stage pack, places them, plays their motions, reads and writes their model nodes and switches
// their flags. Objects travel to scripts as checked handles: a destroyed object's handle, a
// handle of another kind or anything else reads as a null handle, which setters ignore and
// getters answer neutrally. Bone, motion and mesh indices are range-checked.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "battle/view/camera_unit.h"
#include "battle/base/system_link.h"
#include "battle/world/stage/stage_euler.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_binder.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Stage {

using Eva::EmLuaState;

// Pushes exactly one value in either case, nil or a handle, so callers can return 1 without
// looking at the object.
void PushObject(const EmLuaState& L, const Object* object) {
    if (object == nullptr) {
        L.PushNil();
        return;
    }
    // The handle carries a slot and a generation instead of a pointer. ArgObject can then find
    // that the slot no longer holds the same object, where a pointer would dangle.
    ScriptHandle handle;
    handle.kind = kScriptHandleObject;
    ObjectManager::GetHandle(object, &handle.slot, &handle.generation);
    PushHandle(L, handle);
}

// The way back from PushObject. A wrong kind of argument, no stage unit, no object manager and a
// stale generation all end as null, so each library function needs just one check.
Object* ArgObject(const EmLuaState& L, int index) {
    ScriptHandle handle;
    if (!ArgHandle(L, index, kScriptHandleObject, &handle)) return nullptr;
    Unit* unit = GetStageUnit();
    ObjectManager* objects = unit != nullptr ? unit->GetObjectManager() : nullptr;
    return objects != nullptr ? objects->Resolve(handle.slot, handle.generation) : nullptr;
}

// Turns a bone index or a bone name into an index valid for this object's model, or -1. With 11
// bones, 0 to 10 pass and 11 gives -1. A null object or one without a model also gives -1, so a
// result of 0 or more proves that both exist.
int32_t ArgNode(const EmLuaState& L, int index, const Object* object) {
    const Eva::EmModel* model = object != nullptr ? object->GetModel() : nullptr;
    if (model == nullptr) return -1;
    if (ArgIsNumber(L, index)) {
        const int32_t bone = ArgInteger(L, index);
        return bone >= 0 && bone < model->GetBoneCount() ? bone : -1;
    }
    const char* name = ArgString(L, index);
    return name != nullptr ? model->FindBone(name) : -1;
}

namespace {

// Three numbers from argument `first` on, scaled (degrees to radians for angles), and `w`.
struct ArgVector {
    // The fourth component is 1 for positions and 0 for rotations, as the callers of ReadVector
    // pass it.
    float v[4];
};
// Reads arguments `first` to `first` + 2. The scale applies to these three and not to `w`.
ArgVector ReadVector(const EmLuaState& L, int first, float scale, float w) {
    return {{ArgNumber(L, first) * scale, ArgNumber(L, first + 1) * scale,
             ArgNumber(L, first + 2) * scale, w}};
}

// The common ending of functions without a result. It empties the stack, so arguments must be read
// before it.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

// The callers' values are already plain floats when the stack is cleared, so they may come from
// arguments. The return value tells Lua how many results to take from the top, and so must equal
// the number pushed.
int PushNumbers(const EmLuaState& L, std::initializer_list<float> values) {
    L.SetTop(0);
    for (float v : values) L.PushNumber(v);
    return static_cast<int>(values.size());
}

// A file of the stage pack by index or name, with its size.
const uint8_t* ArgPackFile(const EmLuaState& L, int index, size_t* size) {
    *size = 0;
    // A missing unit, pack or entry gives null data with size 0, and the callers hand that pair on
    // to the object as it is.
    Unit* unit = GetStageUnit();
    if (unit == nullptr || unit->GetStagePack() == nullptr) return nullptr;
    uint32_t bytes = 0;
    const uint8_t* data = nullptr;
    // A number is taken as a position in the pack, and a string as an entry name. An argument that
    // is neither leaves `data` null.
    if (ArgIsNumber(L, index))
        data = GetPackEntryAt(unit->GetStagePack(), unit->GetStagePackSize(), ArgInteger(L, index),
                              &bytes);
    else if (const char* name = ArgString(L, index))
        data = GetPackEntry(unit->GetStagePack(), unit->GetStagePackSize(), name, &bytes);
    *size = data != nullptr ? bytes : 0;
    return data;
}

// A texture list of the stage texture pool by name; a number gives no list.
Eva::EmTextureList* ArgTextures(const EmLuaState& L, int index) {
    // Numbers are turned away before ArgString is asked, so a script can pass 0 for "no textures"
    // without a search for a list of that name.
    if (ArgIsNumber(L, index)) return nullptr;
    const char* name = ArgString(L, index);
    return name != nullptr ? TexturePool::Find(name) : nullptr;
}

// ---- creation and resources ----

int GetStageBase(lua_State* state) {
    // The arguments are dropped first because none is used. The result is the stage base, made on
    // first need, or nil without a unit.
    const EmLuaState L(state);
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    PushObject(L, unit != nullptr ? unit->GetOrCreateStageBase() : nullptr);
    return 1;
}

// Makes an empty object and returns its handle, or nil when there is no manager or CreateObject
// gives none. Resources and creation follow through SetResource and Create.
int NewObject(lua_State* state) {
    const EmLuaState L(state);
    const char* name = L.GetTop() >= 1 ? ArgString(L, 1) : nullptr;
    Unit* unit = GetStageUnit();
    ObjectManager* objects = unit != nullptr ? unit->GetObjectManager() : nullptr;
    Object* object = objects != nullptr ? objects->CreateObject() : nullptr;
    // The name is handed over while its Lua string is still on the stack. After SetTop(0) nothing
    // here would keep that string from being collected.
    if (object != nullptr) object->SetName(name);
    L.SetTop(0);
    PushObject(L, object);
    return 1;
}

// Arguments are the object, model file, material file and texture list, then optionally the motion
// and material motion files. With fewer than four nothing is changed, so a short call cannot set
// half of the required resources.
int SetResource(lua_State* state) {
    const EmLuaState L(state);
    const int count = L.GetTop();
    Object* object = ArgObject(L, 1);
    if (object == nullptr || count < 4) return Done(L);
    // One size serves all the files in turn: ArgPackFile resets it at each call, so a missing file
    // cannot inherit the size of the one before.
    size_t size = 0;
    const uint8_t* data = ArgPackFile(L, 2, &size);
    object->SetModelData(data, size);
    data = ArgPackFile(L, 3, &size);
    object->SetMaterialData(data, size);
    object->SetTextureList(ArgTextures(L, 4));
    // An omitted motion argument leaves the object's motion data untouched, while one that names
    // no file passes null and size 0.
    if (count >= 5) {
        data = ArgPackFile(L, 5, &size);
        object->SetMotionData(data, size);
    }
    if (count >= 6) {
        data = ArgPackFile(L, 6, &size);
        object->SetMaterialMotionData(data, size);
    }
    return Done(L);
}

// The shadow model needs two arguments. Its texture list is replaced only when a third is given.
int SetShadowResource(lua_State* state) {
    const EmLuaState L(state);
    const int count = L.GetTop();
    Object* object = ArgObject(L, 1);
    if (object == nullptr || count < 2) return Done(L);
    size_t size = 0;
    const uint8_t* data = ArgPackFile(L, 2, &size);
    object->SetShadowModelData(data, size);
    if (count >= 3) object->SetShadowTextureList(ArgTextures(L, 3));
    return Done(L);
}

int Create(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->Create();
    return Done(L);
}

int SetRadius(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetRadius(ArgNumber(L, 2));
    return Done(L);
}

// ---- placement ----

int SetPosition(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // A position has w = 1, so that matrix translation applies to it.
        const ArgVector v = ReadVector(L, 2, 1.0f, 1.0f);
        object->SetPosition(v.v);
    }
    return Done(L);
}

int SetRotate(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Scripts give degrees and the object keeps radians: 90 is stored as about 1.5708.
        const ArgVector v = ReadVector(L, 2, kDegreesToRadians, 0.0f);
        object->SetRotation(v.v);
    }
    return Done(L);
}

int GetRotate(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    // Three values are returned even for a null handle, so a script that assigns x, y, z gets
    // numbers and not nils.
    if (object == nullptr) return PushNumbers(L, {0.0f, 0.0f, 0.0f});
    const float* r = object->GetRotation();
    return PushNumbers(L, {r[0] * kRadiansToDegrees, r[1] * kRadiansToDegrees,
                           r[2] * kRadiansToDegrees});
}

int SetScale(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetScale(ArgNumber(L, 2));
    return Done(L);
}

// ---- motions ----

int32_t ArgMotion(const EmLuaState& L, int index, const Object* object) {
    // A number is passed through as it is, and a string is looked up among the object's motions.
    // `object` must not be null here: SetMotion checks it before calling.
    if (ArgIsNumber(L, index)) return ArgInteger(L, index);
    return object->FindMotion(ArgString(L, index));
}

int SetMotion(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetMotion(ArgMotion(L, 2, object), false);
    return Done(L);
}

int GetMotion(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    // -1 stands for a null handle. The index is pushed as a float because that is the number type
    // of these scripts.
    return PushNumbers(L, {static_cast<float>(object != nullptr ? object->GetMotion() : -1)});
}

int SetMotionSpeed(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetMotionSpeed(ArgNumber(L, 2));
    return Done(L);
}

int SetMotionFrame(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetMotionFrame(ArgNumber(L, 2), ArgBoolean(L, 3));
    return Done(L);
}

int GetMotionFrame(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    return PushNumbers(L, {object != nullptr ? object->GetMotionFrame() : 0.0f});
}

// There are three kinds of answer: 0 for no object or no motion player, -1 for a player with no
// motion chosen, otherwise the last frame of the current motion.
int GetMotionFrameMax(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    float value = 0.0f;
    if (object != nullptr && object->GetMotionPlayer() != nullptr)
        value = object->GetMotion() < 0 ? -1.0f : object->GetMotionLastFrame();
    return PushNumbers(L, {value});
}

// Runs the transform update and then the pose update inside the script call. Node positions depend
// on both the object's placement and its pose, so the placement goes first.
int CalculateMotion(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        object->UpdateTransform();
        object->UpdatePose();
    }
    return Done(L);
}

int SetMaterialMotion(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Chosen like ArgMotion, by number or by name, but the name is looked up among the
        // material motions.
        const int32_t index = ArgIsNumber(L, 2) ? ArgInteger(L, 2)
                                                : object->FindMaterialMotion(ArgString(L, 2));
        object->SetMaterialMotion(index);
    }
    return Done(L);
}

int GetMaterialMotion(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    return PushNumbers(L,
                       {static_cast<float>(object != nullptr ? object->GetMaterialMotion() : -1)});
}

int SetMaterialMotionFrame(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetMaterialMotionFrame(ArgNumber(L, 2));
    return Done(L);
}

int GetMaterialMotionFrame(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    // A null handle answers no value at all.
    if (object == nullptr) return Done(L);
    return PushNumbers(L, {object->GetMaterialMotionFrame()});
}

int GetMaterialMotionFrameMax(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    return PushNumbers(L, {object != nullptr ? object->GetMaterialMotionLastFrame() : 0.0f});
}

int GetCollision(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    // Clearing the stack removes the object's handle, but `object` was resolved before that, so
    // the collision can still be read from it.
    L.SetTop(0);
    if (const ObjectColi* coli = object != nullptr ? object->GetFirstColi() : nullptr)
        coli->PushHandle(L);
    else
        L.PushNil();
    return 1;
}

// ---- nodes ----

int GetNodeId(lua_State* state) {
    // Looks the second argument up as a bone name and never as an index, unlike ArgNode. A missing
    // object, model or name gives -1.
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    const char* name = ArgString(L, 2);
    const int32_t bone =
        object != nullptr && object->GetModel() != nullptr && name != nullptr
            ? object->GetModel()->FindBone(name)
            : -1;
    return PushNumbers(L, {static_cast<float>(bone)});
}

// The node's world matrix; false when the object or node is missing.
bool NodeWorld(const EmLuaState& L, Object** object, int32_t* node, Eva::EmMatrix* world) {
    *object = ArgObject(L, 1);
    *node = ArgNode(L, 2, *object);
    return *node >= 0 && (*object)->GetBoneWorld(*node, world);
}

// Serves both position getters: `stage` chooses between world space and the space of the stage
// base. A missing node answers three zeros.
int NodePosition(lua_State* state, bool stage) {
    const EmLuaState L(state);
    Object* object = nullptr;
    int32_t node = -1;
    Eva::EmMatrix world;
    if (!NodeWorld(L, &object, &node, &world)) return PushNumbers(L, {0.0f, 0.0f, 0.0f});
    // Matrices here apply from left to right, with the translation in row 3, so the inverse base
    // goes on the right. With an unrotated base at x = 10, a node at world x = 12 reads as 2.
    if (stage) Eva::EmMatrixMultiply(world, world, object->GetFrame().inverseBaseMatrix);
    return PushNumbers(L, {world.m[3][0], world.m[3][1], world.m[3][2]});
}

int GetNodePos(lua_State* state) {
    return NodePosition(state, false);
}

int GetStageNodePosition(lua_State* state) {
    return NodePosition(state, true);
}

// The counterpart of NodePosition for angles. The change to stage space comes before the Euler
// angles are taken, since angles cannot be moved between spaces by subtraction.
int NodeRotation(lua_State* state, bool stage) {
    const EmLuaState L(state);
    Object* object = nullptr;
    int32_t node = -1;
    Eva::EmMatrix world;
    if (!NodeWorld(L, &object, &node, &world)) return PushNumbers(L, {0.0f, 0.0f, 0.0f});
    if (stage) Eva::EmMatrixMultiply(world, world, object->GetFrame().inverseBaseMatrix);
    float angles[3];
    // MatrixToEuler works in radians, so each angle is turned back to degrees for the script.
    MatrixToEuler(world, angles);
    return PushNumbers(L, {angles[0] * kRadiansToDegrees, angles[1] * kRadiansToDegrees,
                           angles[2] * kRadiansToDegrees});
}

int GetNodeRotate(lua_State* state) {
    return NodeRotation(state, false);
}

int GetStageNodeRotate(lua_State* state) {
    return NodeRotation(state, true);
}

// Writes the node's new world matrix: alone, or carrying its descendants along.
void WriteNode(Object* object, int32_t node, const Eva::EmMatrix& world, bool children) {
    // `object` must have a model and `node` must be a valid bone. The callers get both from a
    // successful ArgNode.
    Eva::EmModel* model = object->GetModel();
    if (!children) {
        model->SetBoneWorldMatrix(world, node);
        return;
    }
    // The pose is advanced before any of its matrices are fetched, so that the pointers and the
    // inverse world below belong to the pose that is current afterwards.
    model->AdvancePose(Eva::kEmPoseAll);
    Eva::EmMatrix* bones = model->GetBoneMatrices();
    Eva::EmMatrix moved;
    // Bone matrices are relative to the model, so the world matrix is multiplied by the pose's
    // inverse world. For an unrotated model at x = 10, a target of x = 12 is stored as 2.
    Eva::EmMatrixMultiply(moved, world, *model->GetCurrentPose()->GetInverseWorld());
    // A copy, not a reference: the children are moved by the change from the old matrix to the new
    // one, so the old one must stay readable.
    const Eva::EmMatrix old = bones[node];
    Eva::EmMatrix inverse;
    EmMatrixInverse(inverse, old);
    const int32_t child = model->GetSkeleton().GetFirstChild(node);
    // A negative first child means a leaf, with nothing to carry along. The node's own matrix is
    // stored last, after its descendants have been moved.
    if (child >= 0) Object::ApplyBoneToChildren(model, moved, old, inverse, child);
    bones[node] = moved;
}

// Starts from the node's present world matrix and replaces just the translation row, so its
// rotation and scale stay. Argument 6 chooses whether descendants follow.
int SetNodePos(lua_State* state) {
    const EmLuaState L(state);
    Object* object = nullptr;
    int32_t node = -1;
    Eva::EmMatrix world;
    if (NodeWorld(L, &object, &node, &world)) {
        world.m[3][0] = ArgNumber(L, 3);
        world.m[3][1] = ArgNumber(L, 4);
        world.m[3][2] = ArgNumber(L, 5);
        world.m[3][3] = 1.0f;
        WriteNode(object, node, world, ArgBoolean(L, 6));
    }
    return Done(L);
}

// The mirror of SetNodePos: the position stays and the rotation is new. The upper rows are built
// afresh, so a scale held in the old matrix is not carried over.
int SetNodeRotate(lua_State* state) {
    const EmLuaState L(state);
    Object* object = nullptr;
    int32_t node = -1;
    Eva::EmMatrix world;
    if (NodeWorld(L, &object, &node, &world)) {
        Eva::EmMatrix turned;
        EmMatrixRotationXYZ(turned, ArgNumber(L, 3) * kDegreesToRadians,
                            ArgNumber(L, 4) * kDegreesToRadians,
                            ArgNumber(L, 5) * kDegreesToRadians);
        // Row 3 is the translation. Copying it keeps the node where it was while it turns.
        for (int c = 0; c < 4; ++c) turned.m[3][c] = world.m[3][c];
        WriteNode(object, node, turned, ArgBoolean(L, 6));
    }
    return Done(L);
}

// Arguments 3 to 5 are the world position, 6 to 8 the angles in degrees and 9 the choice to carry
// descendants. Both parts are replaced, so the old matrix need not be read as in SetNodePos.
int SetNodeMatrix(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    const int32_t node = ArgNode(L, 2, object);
    // This one test also covers a null object and a missing model, because ArgNode answers -1 for
    // both. The code below uses them unchecked.
    if (node < 0) return Done(L);
    // The transform is updated before the inverse world is read below, since a script may have
    // moved the object earlier in the same run.
    object->UpdateTransform();
    Eva::EmMatrix world;
    EmMatrixRotationXYZ(world, ArgNumber(L, 6) * kDegreesToRadians,
                        ArgNumber(L, 7) * kDegreesToRadians, ArgNumber(L, 8) * kDegreesToRadians);
    world.m[3][0] = ArgNumber(L, 3);
    world.m[3][1] = ArgNumber(L, 4);
    world.m[3][2] = ArgNumber(L, 5);
    world.m[3][3] = 1.0f;
    const bool children = ArgBoolean(L, 9);
    Eva::EmModel* model = object->GetModel();
    // A node with a parent goes through WriteNode. A root is stored straight into the bone
    // matrices, model-relative, and `children` plays no part there.
    if (model->GetSkeleton().GetParent(node) >= 0) {
        WriteNode(object, node, world, children);
    } else {
        model->AdvancePose(Eva::kEmPoseAll);
        Eva::EmMatrixMultiply(model->GetBoneMatrices()[node], world,
                              *model->GetCurrentPose()->GetInverseWorld());
    }
    return Done(L);
}

// ---- flags ----

template <uint32_t Bit>
int FlagSwitch(lua_State* state) {
    // A Lua function receives just the state, so the flag is a template argument: each table entry
    // gets its own function with its bit built in. Zero clears the bit and any other integer sets
    // it.
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        if (ArgInteger(L, 2) != 0)
            object->AddFlags(Bit);
        else
            object->RemoveFlags(Bit);
    }
    return Done(L);
}

int SetIntervalLOD(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Read with ArgFlag where FlagSwitch uses ArgInteger, which is why this flag has a
        // function of its own.
        if (ArgFlag(L, 2))
            object->AddFlags(kObjectInterval);
        else
            object->RemoveFlags(kObjectInterval);
    }
    return Done(L);
}

int SetLookAtEnable(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Looking and blinking are switched together, so the two flags cannot drift apart through
        // this call.
        if (ArgInteger(L, 2) != 0)
            object->AddFlags(kObjectLookAt | kObjectBlink);
        else
            object->RemoveFlags(kObjectLookAt | kObjectBlink);
        // The side is optional and must be -1, 0 or 1. A missing one, or one such as 5, becomes
        // -1. It is set even when the flags are switched off.
        const int32_t side = L.GetTop() >= 3 ? ArgInteger(L, 3) : -1;
        object->SetLookAtSide(side >= -1 && side <= 1 ? side : -1);
    }
    return Done(L);
}

int SetZState(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Both flags are negative, so the script's values are inverted: (1, 0) clears
        // kObjectNoZTest and sets kObjectNoZWrite.
        const auto set = [object](uint32_t bit, bool on) {
            if (on)
                object->AddFlags(bit);
            else
                object->RemoveFlags(bit);
        };
        // A value of 0 switches the test or the write off.
        set(kObjectNoZTest, ArgInteger(L, 2) == 0);
        set(kObjectNoZWrite, ArgInteger(L, 3) == 0);
    }
    return Done(L);
}

int SetTexOffset(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        if (ArgInteger(L, 2) != 0)
            object->AddFlags(kObjectTexOffset);
        else
            object->RemoveFlags(kObjectTexOffset);
        // The slot comes last and is optional, with 0 as the default. The offset is stored
        // whichever way the flag was switched.
        const int32_t slot = L.GetTop() >= 5 ? ArgInteger(L, 5) : 0;
        object->SetTexOffset(slot, ArgNumber(L, 3), ArgNumber(L, 4));
    }
    return Done(L);
}

int SetColorOffset(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Only the colour is stored here: argument 2 is the index and 3 to 6 are the components.
        // The kObjectColorOffset flag is switched separately, through SetColorOffsetFlag.
        const float rgba[4] = {ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6)};
        object->SetColorOffset(ArgInteger(L, 2), rgba);
    }
    return Done(L);
}

// ---- materials and meshes ----

int SetMaterialParam(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    // Names are resolved before anything is checked: an unknown or missing name gives -1, and one
    // test further down covers every failure.
    const int32_t parameter = MaterialParameterFromName(ArgString(L, 3));
    const char* materialName = ArgString(L, 2);
    Eva::EmMaterialSet* set = object != nullptr ? object->GetMaterialSet() : nullptr;
    const int32_t slot =
        set != nullptr && materialName != nullptr ? set->FindMaterial(materialName) : -1;
    // The first three arguments are the object, material and parameter, and the rest are values.
    // Five arguments give a count of 2, and nine would give 6, cut to 4 so that `values` is not
    // overrun.
    const int count = std::clamp(L.GetTop() - 3, 0, 4);
    float values[4] = {};
    for (int i = 0; i < count; ++i) values[i] = ArgNumber(L, 4 + i);
    if (parameter >= 0 && slot >= 0) {
        // The material decides how many of the values a parameter takes: a colour takes up to
        // four, a scroll coordinate one.
        if (Eva::EmMaterial* material = set->GetMaterial(slot))
            material->GetParams().SetParameter(parameter, values, count, Eva::kEmValueFloat);
    }
    return Done(L);
}

// Sets which variant a mesh uses in the current pose. `object` must not be null; a missing model
// or a mesh index out of range is ignored, so callers may pass a failed lookup's -1.
void SetMeshVariant(Object* object, int32_t mesh, int32_t variant) {
    Eva::EmModel* model = object->GetModel();
    if (model == nullptr || mesh < 0 || mesh >= model->GetMeshCount()) return;
    model->AdvancePose(Eva::kEmPoseAll);
    // The words are indexed by mesh number, which is why the range was checked against the mesh
    // count. A pose may have none.
    if (int32_t* words = model->GetCurrentPose()->GetMeshWords()) words[mesh] = variant;
}

int SetModelId(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    if (object != nullptr && object->GetModel() != nullptr) {
        // A mesh is given by number or by name. Names go through FindNode, not the FindBone used
        // for bones, because the result must index meshes.
        const int32_t mesh = ArgIsNumber(L, 2) ? ArgInteger(L, 2)
                             : ArgString(L, 2) != nullptr
                                 ? object->GetModel()->FindNode(ArgString(L, 2))
                                 : -1;
        SetMeshVariant(object, mesh, ArgInteger(L, 3));
    }
    return Done(L);
}

// Applies one variant to every mesh that belongs to a node group, given by number or by name. A
// group out of range changes nothing.
int SetModelIdFromNodeGroup(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    Eva::EmModel* model = object != nullptr ? object->GetModel() : nullptr;
    if (model != nullptr) {
        const Eva::EmSkeleton& skeleton = model->GetSkeleton();
        const int32_t group = ArgIsNumber(L, 2) ? ArgInteger(L, 2)
                              : ArgString(L, 2) != nullptr
                                  ? model->FindNodeGroup(ArgString(L, 2))
                                  : -1;
        const int32_t variant = ArgInteger(L, 3);
        if (group >= 0 && group < skeleton.GetNodeGroupCount()) {
            for (int32_t m = 0; m < skeleton.GetNodeGroupMemberCount(group); ++m) {
                // Group members are bone indices, while variants are set per mesh, so each member
                // is matched to its mesh by the bone's name.
                const int32_t bone = skeleton.GetNodeGroupMember(group, m);
                const char* name = skeleton.GetBoneName(bone);
                if (name != nullptr) SetMeshVariant(object, model->FindNode(name), variant);
            }
        }
    }
    return Done(L);
}

int SetGroup(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // The mask starts at 0 and collects the layers of all the names given, so the call
        // replaces the old layers instead of adding to them. With no names the mask is 0.
        uint32_t mask = 0;
        for (int i = 2; i <= L.GetTop(); ++i) mask |= LayerFromName(ArgString(L, i));
        object->SetLayerMask(mask);
    }
    return Done(L);
}

// ---- the hold tree and the camera ----

int Hold(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    if (object != nullptr) {
        // The node is looked up on the holder's model, not on the held object's. Without a valid
        // holder, Hold receives null and node 0.
        Object* holder = ArgObject(L, 2);
        object->Hold(holder, holder != nullptr ? ArgNode(L, 3, holder) : 0);
    }
    return Done(L);
}

// Places a node at the camera's eye plus an offset and turns it about the vertical axis by a share
// of the camera's heading. The heading uses x and z alone, so looking up or down does not tilt the
// node.
int TraceCameraXZ(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    const int32_t node = ArgNode(L, 2, object);
    const float rate = ArgNumber(L, 3);
    const float offset[3] = {ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6)};
    Eva::EmVector4 eye;
    Eva::EmVector4 target;
    if (object == nullptr || object->GetModel() == nullptr || !GetStageCamera(&eye, &target))
        return Done(L);
    float dx = target.x - eye.x;
    float dz = target.z - eye.z;
    // A camera looking straight up or down has no heading, and the division below would be by
    // zero. Taking +z gives a yaw of 0.
    if (dx == 0.0f && dz == 0.0f) dz = 1.0f;
    const float length = std::sqrt(dx * dx + dz * dz);
    dx /= length;
    dz /= length;
    // acos covers just 0 to 180 degrees, so the sign comes from dx. A view along +x with rate 0.5
    // gives 90 * 0.5 = 45 degrees, and along -x it gives -45. The clamp matters because rounding
    // can push dz just past 1, where acos is not a number.
    float yaw = std::acos(std::clamp(dz, -1.0f, 1.0f)) * rate;
    if (dx < 0.0f) yaw = -yaw;
    Eva::EmMatrix world;
    EmMatrixRotationXYZ(world, 0.0f, yaw, 0.0f);
    world.m[3][0] = eye.x + offset[0];
    world.m[3][1] = eye.y + offset[1];
    world.m[3][2] = eye.z + offset[2];
    world.m[3][3] = 1.0f;
    // Without a valid node nothing is written. Otherwise the matrix is made model-relative, as in
    // WriteNode, and stored for this one bone; descendants are not moved here.
    if (node >= 0) {
        Eva::EmModel* model = object->GetModel();
        model->AdvancePose(Eva::kEmPoseAll);
        Eva::EmMatrixMultiply(model->GetBoneMatrices()[node], world,
                              *model->GetCurrentPose()->GetInverseWorld());
    }
    return Done(L);
}

// Turns a world point into the space of a node, or of the object itself when no node matches.
// Without an object or its world matrix, the point comes back unchanged.
int CalcLocalPosition(lua_State* state) {
    const EmLuaState L(state);
    Object* object = ArgObject(L, 1);
    const float x = ArgNumber(L, 3);
    const float y = ArgNumber(L, 4);
    const float z = ArgNumber(L, 5);
    if (object == nullptr || object->GetWorld() == nullptr) return PushNumbers(L, {x, y, z});
    // A copy, because GetBoneWorld writes the node's matrix over it and the object's own matrix
    // must not change.
    Eva::EmMatrix space = *object->GetWorld();
    const int32_t node = ArgNode(L, 2, object);
    if (node >= 0) object->GetBoneWorld(node, &space);
    Eva::EmMatrix inverse;
    EmMatrixInverse(inverse, space);
    // w = 1 makes the translation count. For an unrotated object at (10, 0, 0), the point (12, 0,
    // 0) becomes (2, 0, 0).
    const Eva::EmVector4 local = EmVector4Transform({x, y, z, 1.0f}, inverse);
    return PushNumbers(L, {local.x, local.y, local.z});
}

int Search(lua_State* state) {
    const EmLuaState L(state);
    const char* name = ArgString(L, 1);
    Unit* unit = GetStageUnit();
    ObjectManager* objects = unit != nullptr ? unit->GetObjectManager() : nullptr;
    // The search ends before the stack is cleared, while the name's Lua string is still held
    // there. No match gives nil.
    Object* found = objects != nullptr && name != nullptr ? objects->Find(name) : nullptr;
    L.SetTop(0);
    PushObject(L, found);
    return 1;
}

int SearchMotion(lua_State* state) {
    const EmLuaState L(state);
    const Object* object = ArgObject(L, 1);
    // Gives the number that SetMotion also accepts, so a script can look a name up once and reuse
    // the index. A null handle answers -1.
    const int32_t index = object != nullptr ? object->FindMotion(ArgString(L, 2)) : -1;
    return PushNumbers(L, {static_cast<float>(index)});
}

// ---- neck, interval, pending transform ----

int SetNeckLimitAngle(lua_State* state) {
    const EmLuaState L(state);
    // The three limits are given in degrees and converted here, like every angle of this library.
    if (Object* object = ArgObject(L, 1))
        object->SetNeckLimits(ArgNumber(L, 2) * kDegreesToRadians,
                              ArgNumber(L, 3) * kDegreesToRadians,
                              ArgNumber(L, 4) * kDegreesToRadians);
    return Done(L);
}

int ResetNeck(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->ResetNeck();
    return Done(L);
}

int SetInterval(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) object->SetInterval(ArgInteger(L, 2), ArgInteger(L, 3));
    return Done(L);
}

int SetPositionAtMotionEnd(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // Same reading as in SetPosition, but the value goes to the pending position and leaves
        // the current one alone.
        const ArgVector v = ReadVector(L, 2, 1.0f, 1.0f);
        object->SetPendingPosition(v.v);
    }
    return Done(L);
}

int SetRotationAtMotionEnd(lua_State* state) {
    const EmLuaState L(state);
    if (Object* object = ArgObject(L, 1)) {
        // The pending rotation is converted to radians here, so it is in the same unit as the one
        // SetRotate stores.
        const ArgVector v = ReadVector(L, 2, kDegreesToRadians, 0.0f);
        object->SetPendingRotation(v.v);
    }
    return Done(L);
}

int DisableTransformAtMotionEnd(lua_State* state) {
    const EmLuaState L(state);
    // Drops what SetPositionAtMotionEnd and SetRotationAtMotionEnd have left pending, both in one
    // call.
    if (Object* object = ArgObject(L, 1)) object->ClearPendingTransform();
    return Done(L);
}

}  // namespace

// Maps a script's parameter name to the material's parameter number, ignoring case: "matcolor1"
// gives 87. Null and unknown names give -1, which SetMaterialParam treats as nothing to do.
int32_t MaterialParameterFromName(const char* name) {
    if (name == nullptr) return -1;
    static constexpr struct {
        const char* name;
        int32_t id;
    } kParameters[] = {{"MatColor0", 86},  {"MatColor1", 87},  {"MatColor2", 88},
                       {"MatColor3", 89},  {"TexScrl0_U", 19}, {"TexScrl0_V", 20},
                       {"TexScrl1_U", 21}, {"TexScrl1_V", 22}};
    for (const auto& p : kParameters)
        if (strcasecmp(p.name, name) == 0) return p.id;
    return -1;
}

// `eye` and `target` are written only when the result is true, so callers must check it before
// reading them.
bool GetStageCamera(Eva::EmVector4* eye, Eva::EmVector4* target) {
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) return false;
    // dynamic_cast gives null both for a null unit and for one of another type, so the single
    // check on `camera` covers the two cases.
    const auto* camera = dynamic_cast<const Camera::IUnit*>(system->GetUnit(kUnitCamera));
    const Eva::EmCamera* current = camera != nullptr ? camera->GetCurrentCamera() : nullptr;
    if (current == nullptr) return false;
    *eye = current->GetEye();
    *target = current->GetTarget();
    return true;
}

// The names scripts see, each with its function. GetNodePos and SetNodePos also answer to their
// longer names, and CreatePoolTexture is accepted but does nothing. The null pair ends the list
// for Lua's registration, so new entries go before it.
const luaL_Reg kObjectLibrary[] = {
    {"GetStageBase", &GetStageBase},
    {"NewObject", &NewObject},
    {"SetResource", &SetResource},
    {"SetShadowResource", &SetShadowResource},
    {"Create", &Create},
    {"SetRadius", &SetRadius},
    {"SetPosition", &SetPosition},
    {"SetRotate", &SetRotate},
    {"GetRotate", &GetRotate},
    {"SetScale", &SetScale},
    {"SetMotion", &SetMotion},
    {"GetMotion", &GetMotion},
    {"SetMotionSpeed", &SetMotionSpeed},
    {"SetMotionFrame", &SetMotionFrame},
    {"GetMotionFrame", &GetMotionFrame},
    {"GetMotionFrameMax", &GetMotionFrameMax},
    {"CalculateMotion", &CalculateMotion},
    {"SetMaterialMotion", &SetMaterialMotion},
    {"GetMaterialMotion", &GetMaterialMotion},
    {"SetMaterialMotionFrame", &SetMaterialMotionFrame},
    {"GetMaterialMotionFrame", &GetMaterialMotionFrame},
    {"GetMaterialMotionFrameMax", &GetMaterialMotionFrameMax},
    {"GetCollision", &GetCollision},
    {"GetNodeId", &GetNodeId},
    {"GetNodePos", &GetNodePos},
    {"GetNodePosition", &GetNodePos},
    {"GetStageNodePosition", &GetStageNodePosition},
    {"GetNodeRotate", &GetNodeRotate},
    {"GetStageNodeRotate", &GetStageNodeRotate},
    {"SetNodePos", &SetNodePos},
    {"SetNodePosition", &SetNodePos},
    {"SetNodeRotate", &SetNodeRotate},
    {"SetNodeMatrix", &SetNodeMatrix},
    {"SetLoop", &FlagSwitch<kObjectLoop>},
    {"SetUpdate", &FlagSwitch<kObjectUpdate>},
    {"SetMerge", &FlagSwitch<kObjectMerge>},
    {"SetLookAtEnable", &SetLookAtEnable},
    {"SetBillboard", &FlagSwitch<kObjectBillboard>},
    {"SetRotateTrace", &FlagSwitch<kObjectRotateTrace>},
    {"SetLighting", &FlagSwitch<kObjectLighting>},
    {"SetCastShadow", &FlagSwitch<kObjectCastShadow>},
    {"SetReflect", &FlagSwitch<kObjectReflect>},
    {"SetRefract", &FlagSwitch<kObjectRefract>},
    {"SetRenderVel", &FlagSwitch<kObjectRenderVel>},
    {"SetThroughRender", &FlagSwitch<kObjectThroughRender>},
    {"SetSkinning", &FlagSwitch<kObjectSkinning>},
    {"SetZState", &SetZState},
    {"SetTexOffset", &SetTexOffset},
    {"SetInvisible", &FlagSwitch<kObjectInvisible>},
    {"MergeLightEnable", &FlagSwitch<kObjectMergeLight>},
    {"SetColorOffsetFlag", &FlagSwitch<kObjectColorOffset>},
    {"SetColorOffset", &SetColorOffset},
    {"SetMaterialParam", &SetMaterialParam},
    {"SetModelId", &SetModelId},
    {"SetModelIdFromNodeGroup", &SetModelIdFromNodeGroup},
    {"SetGroup", &SetGroup},
    {"Hold", &Hold},
    {"TraceCameraXZ", &TraceCameraXZ},
    {"CalcLocalPosition", &CalcLocalPosition},
    {"Search", &Search},
    {"SearchMotion", &SearchMotion},
    {"CreatePoolTexture", &DoNothing},
    {"SetNeckLimitAngle", &SetNeckLimitAngle},
    {"ResetNeck", &ResetNeck},
    {"SetInterval", &SetInterval},
    {"SetIntervalLOD", &SetIntervalLOD},
    {"SetPositionAtMotionEnd", &SetPositionAtMotionEnd},
    {"SetRotationAtMotionEnd", &SetRotationAtMotionEnd},
    {"DisableTransformAtMotionEnd", &DisableTransformAtMotionEnd},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage

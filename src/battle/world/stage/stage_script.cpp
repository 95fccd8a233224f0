// The stage script libraries in registration order. `Setup` and `Util` are whole; the other
// seven answer neutral results (nothing changed; nil for an object, zeros for positions and
// colours, -1 for an index, false for a question) until their parts of the stage exist, except
// the two bonus-stage calls that only touch the stage unit's clear state.
#include "battle/world/stage/stage_script.h"

#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_tables.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_script.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

int PushZeros(lua_State* state, int count) {
    const EmLuaState L(state);
    L.SetTop(0);
    for (int i = 0; i < count; ++i) L.PushNumber(0.0f);
    return count;
}

int Nil(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    L.PushNil();
    return 1;
}
int False(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    L.PushBoolean(0);
    return 1;
}
int MinusOne(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    L.PushNumber(-1.0f);
    return 1;
}
int Zero(lua_State* state) {
    return PushZeros(state, 1);
}
int Zeros2(lua_State* state) {
    return PushZeros(state, 2);
}
int Zeros3(lua_State* state) {
    return PushZeros(state, 3);
}
int Zeros4(lua_State* state) {
    return PushZeros(state, 4);
}
// A null handle's answer to a call that returns no value at all.
int NoValue(lua_State* state) {
    EmLuaState(state).SetTop(0);
    return 0;
}
// The point (arguments 3 to 5) unchanged, as for a null object.
int EchoPoint(lua_State* state) {
    const EmLuaState L(state);
    const float p[3] = {ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5)};
    L.SetTop(0);
    for (float v : p) L.PushNumber(v);
    return 3;
}

// The bonus stage's end, sent by its script: 9 a complete clear, 10 a clear.
int SendStageClearSignal(lua_State* state) {
    const EmLuaState L(state);
    const bool complete = ArgBoolean(L, 1);
    L.SetTop(0);
    if (Unit* unit = GetStageUnit()) unit->SendStageClear(complete);
    return 0;
}
int IsCompleteClear(lua_State* state) {
    const EmLuaState L(state);
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    L.PushBoolean(unit != nullptr && unit->GetClearKind() == 9 ? 1 : 0);
    return 1;
}

// Functions that only change the stage's props, lights, effects, collisions and sound.
constexpr lua_CFunction kSet = &DoNothing;

const luaL_Reg kObjectLibrary[] = {
    {"GetStageBase", &Nil},
    {"NewObject", &Nil},
    {"SetResource", kSet},
    {"SetShadowResource", kSet},
    {"Create", kSet},
    {"SetRadius", kSet},
    {"SetPosition", kSet},
    {"SetRotate", kSet},
    {"GetRotate", &Zeros3},
    {"SetScale", kSet},
    {"SetMotion", kSet},
    {"GetMotion", &MinusOne},
    {"SetMotionSpeed", kSet},
    {"SetMotionFrame", kSet},
    {"GetMotionFrame", &Zero},
    {"GetMotionFrameMax", &Zero},
    {"CalculateMotion", kSet},
    {"SetMaterialMotion", kSet},
    {"GetMaterialMotion", &MinusOne},
    {"SetMaterialMotionFrame", kSet},
    {"GetMaterialMotionFrame", &NoValue},
    {"GetMaterialMotionFrameMax", &Zero},
    {"GetCollision", &Nil},
    {"GetNodeId", &MinusOne},
    {"GetNodePos", &Zeros3},
    {"GetNodePosition", &Zeros3},
    {"GetStageNodePosition", &Zeros3},
    {"GetNodeRotate", &Zeros3},
    {"GetStageNodeRotate", &Zeros3},
    {"SetNodePos", kSet},
    {"SetNodePosition", kSet},
    {"SetNodeRotate", kSet},
    {"SetNodeMatrix", kSet},
    {"SetLoop", kSet},
    {"SetUpdate", kSet},
    {"SetMerge", kSet},
    {"SetLookAtEnable", kSet},
    {"SetBillboard", kSet},
    {"SetRotateTrace", kSet},
    {"SetLighting", kSet},
    {"SetCastShadow", kSet},
    {"SetReflect", kSet},
    {"SetRefract", kSet},
    {"SetRenderVel", kSet},
    {"SetThroughRender", kSet},
    {"SetSkinning", kSet},
    {"SetZState", kSet},
    {"SetTexOffset", kSet},
    {"SetInvisible", kSet},
    {"MergeLightEnable", kSet},
    {"SetColorOffsetFlag", kSet},
    {"SetColorOffset", kSet},
    {"SetMaterialParam", kSet},
    {"SetModelId", kSet},
    {"SetModelIdFromNodeGroup", kSet},
    {"SetGroup", kSet},
    {"Hold", kSet},
    {"TraceCameraXZ", kSet},
    {"CalcLocalPosition", &EchoPoint},
    {"Search", &Nil},
    {"SearchMotion", &MinusOne},
    {"CreatePoolTexture", &DoNothing},
    {"SetNeckLimitAngle", kSet},
    {"ResetNeck", kSet},
    {"SetInterval", kSet},
    {"SetIntervalLOD", kSet},
    {"SetPositionAtMotionEnd", kSet},
    {"SetRotationAtMotionEnd", kSet},
    {"DisableTransformAtMotionEnd", kSet},
    {nullptr, nullptr},
};

const luaL_Reg kReactionLibrary[] = {
    {"Create", kSet},           {"SetBase", kSet},         {"SetParam", kSet},
    {"SetEnable", kSet},        {"SetEnableAction", kSet}, {"SetReaction", kSet},
    {"GetReaction", &MinusOne}, {"SetLoopFrames", kSet},   {"SetRadius", kSet},
    {"SetNeckControl", kSet},   {"SetPlayerId", kSet},     {"ToId", &MinusOne},
    {nullptr, nullptr},
};

const luaL_Reg kEffectLibrary[] = {
    {"Create", &Nil},       {"Release", kSet},   {"Kill", kSet},      {"SetBaseType", kSet},
    {"SetTranslate", kSet}, {"SetRotate", kSet}, {"Loop", kSet},      {"MoveAll", kSet},
    {"SetTmp", kSet},       {"Hold", kSet},      {"IsAlive", &False}, {"CreatePoolMaterial", kSet},
    {nullptr, nullptr},
};

const luaL_Reg kLightLibrary[] = {
    {"GetMainLight", &Nil},   {"Create", &Nil},         {"SetType", kSet},
    {"SetBaseType", kSet},    {"SetResetType", kSet},   {"SetReflectScr", kSet},
    {"SetPos", kSet},         {"SetDir", kSet},         {"SetTrans", kSet},
    {"SetRotate", kSet},      {"SetDiffuse", kSet},     {"SetSpecular", kSet},
    {"SetAttnParam", kSet},   {"SetSpotAngle", kSet},   {"SetAttr", kSet},
    {"SetConstant", kSet},    {"SetMotionFile", kSet},  {"SetMotion", kSet},
    {"SetMotionSpeed", kSet}, {"SetMotionFrame", kSet}, {"SetLoop", kSet},
    {"SetReleaseType", kSet}, {"GetPos", &Zeros3},      {"GetDir", &Zeros3},
    {"GetTrans", &Zeros3},    {"GetRotate", &Zeros3},   {"GetDiffuse", &Zeros4},
    {"GetSpecular", &Zeros4}, {"GetDirToRot", &Zeros2}, {"Search", &Nil},
    {nullptr, nullptr},
};

const luaL_Reg kColiLibrary[] = {
    {"Create", &Nil},
    {"Remove", kSet},
    {"SetPoint", kSet},
    {"SetPosition", kSet},
    {"SetRadius", kSet},
    {"SetSuspend", kSet},
    {"GetSuspend", &False},
    {"IsHit", &Zero},
    {"GetDirection", &Zeros3},
    {"GetType", &MinusOne},
    {"SetFlagBodyNormal", kSet},
    {"SetFlagBodyGuard", kSet},
    {"SetFlagBodyBlow", kSet},
    {"SetFlagBodyBound", kSet},
    {"SetFlagBodyDamage", kSet},
    {"SetFlagBodyDown", kSet},
    {"SetFlagBodyAll", kSet},
    {"SetFlagAttack", kSet},
    {"SetFlagStage", kSet},
    {nullptr, nullptr},
};

const luaL_Reg kSoundLibrary[] = {
    {"Init", kSet},         {"Play", kSet},       {"Stop", kSet},          {"SetParameter", kSet},
    {"Calc3DPan", &Zero},   {"Calc2DPan", &Zero}, {"CalcDistance", &Zero}, {"SetCueInfo", kSet},
    {"SetParamInfo", kSet}, {nullptr, nullptr},
};

const luaL_Reg kBonusLibrary[] = {
    {"CreateObjectCollision", &Nil},
    {"ReleaseObjectCollision", kSet},
    {"SetChildCollision", kSet},
    {"SetDummyCollisionFlag", kSet},
    {"CreateBarrierCollision", &Nil},
    {"ReleaseBarrierCollision", kSet},
    {"CreateAttackCollision", &Nil},
    {"ReleaseAttackCollision", kSet},
    {"SetCollisionVertex", kSet},
    {"SetCollisionCenter", kSet},
    {"HoldCollision", kSet},
    {"SuspendCollision", kSet},
    {"IsSuspendCollision", &False},
    {"SetObjectCollisionParameter", kSet},
    {"GetLifeRatio", &Zero},
    {"SetLife", kSet},
    {"IsDestroyed", &False},
    {"GetDamageType", &Zero},
    {"IsHitCollision", &False},
    {"GetHitDirection", &Zero},
    {"CheckHitAnyObjectCollision", &False},
    {"IsHitHeightArea", &False},
    {"SendForceJumpEvent", kSet},
    {"SendStageClearSignal", &SendStageClearSignal},
    {"IsCompleteClear", &IsCompleteClear},
    {"GetCharaSide", &Zero},
    {nullptr, nullptr},
};

}  // namespace

const ScriptLibrary ScriptLibraryList[] = {
    {"Setup", kSetupLibrary},   {"Object", kObjectLibrary}, {"Reaction", kReactionLibrary},
    {"Effect", kEffectLibrary}, {"Light", kLightLibrary},   {"Coli", kColiLibrary},
    {"Sound", kSoundLibrary},   {"Bonus", kBonusLibrary},   {"Util", kUtilLibrary},
    {nullptr, nullptr},
};

void RegisterScriptLibraries(Eva::IEmLuaScript* host) {
    if (host == nullptr) return;
    for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
        host->RegisterLibrary(library->functions, library->name);
}

}  // namespace Prelk::Game::Battle::Stage

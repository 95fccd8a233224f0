// The stage script interface: the nine libraries as global tables, the functions that are one
// function under two names, the argument conventions (booleans, flags, integers, names) and the
// neutral answers of the libraries whose stage parts do not exist yet; checked handles.
#include "battle/world/stage/stage_script.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "engine/em_lua_script.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

// Walks the list itself first, then registers it into a real script and asks Lua whether sample
// functions arrived, so both the order and the path into the global tables are covered.
TEST(StageScriptTest, TheNineLibrariesRegisterAsGlobalTablesInOrder) {
    const char* const names[] = {"Setup", "Object", "Reaction", "Effect", "Light",
                                 "Coli",  "Sound",  "Bonus",    "Util"};
    int i = 0;
    // The list ends at an entry whose name is null. Since `i` moves on once per entry, the count
    // checked after the loop catches a library dropped from the end, which the name comparisons
    // alone would miss.
    for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
        EXPECT_STREQ(library->name, names[i++]);
    EXPECT_EQ(i, 9);
    // Through the engine's data-script host, as the stage cache and the stage unit use it.
    Eva::IEmLuaScript* script = Eva::EmCreateLuaScript(__FILE__, __LINE__);
    ASSERT_NE(script, nullptr);
    // The standard libraries have to be open before the chunk below runs, as it calls `assert` and
    // `type`. The chunk also pins what this mask leaves out: `package`, `io` and `os` must stay
    // nil.
    script->OpenLibraries(31);
    RegisterScriptLibraries(script);
    // Registering into a null script must simply return; the test has no other check for it than
    // getting past this line.
    RegisterScriptLibraries(nullptr);
    const char kCheck[] =
        "assert(type(Setup.SetFog) == 'function' and type(Util.GetRandom) == 'function')"
        "assert(type(Object.SetZState) == 'function' and type(Bonus.GetCharaSide) == 'function')"
        "assert(package == nil and io == nil and os == nil)";
    // The length leaves out the array's closing zero byte, so the chunk is only its text.
    EXPECT_EQ(script->DoBuffer(kCheck, sizeof kCheck - 1), 1);
    script->Release();
}

// The libraries' functions, in their tables' order, are the stage scripts' interface: a
// rename, a dropped entry or a reordered table shows here.
TEST(StageScriptTest, EachLibraryListsItsFunctionsInTableOrder) {
    const struct {
        const char* library;
        const char* functions;  // separated by single spaces
    } tables[] = {
        {"Setup",
         "SetBaseTrans SetBaseRotate SetBaseMatrix SetHemiDir SetHemiUpper SetHemiMiddle "
         "SetHemiLower SetSmLSPSM SetSmBlur SetLayerShadow SetFlatShadowColor SetBlur SetStgGlare "
         "SetVfxGlare SetEdge SetColorFilter SetLightRim SetFog SetAmbOcl SetGradationFilter "
         "SetLensFlare SetDofEnable SetDepthContrastEnable SetSelfShadowColor SetWaterPlaneHeight "
         "SetFadeMultColor SetFadeAddColor AddSeparator SetTurnEnableArea SetFloorHeight "
         "CreateScript"},
        {"Object",
         "GetStageBase NewObject SetResource SetShadowResource Create SetRadius SetPosition "
         "SetRotate GetRotate SetScale SetMotion GetMotion SetMotionSpeed SetMotionFrame "
         "GetMotionFrame GetMotionFrameMax CalculateMotion SetMaterialMotion GetMaterialMotion "
         "SetMaterialMotionFrame GetMaterialMotionFrame GetMaterialMotionFrameMax GetCollision "
         "GetNodeId GetNodePos GetNodePosition GetStageNodePosition GetNodeRotate "
         "GetStageNodeRotate SetNodePos SetNodePosition SetNodeRotate SetNodeMatrix SetLoop "
         "SetUpdate SetMerge SetLookAtEnable SetBillboard SetRotateTrace SetLighting SetCastShadow "
         "SetReflect SetRefract SetRenderVel SetThroughRender SetSkinning SetZState SetTexOffset "
         "SetInvisible MergeLightEnable SetColorOffsetFlag SetColorOffset SetMaterialParam "
         "SetModelId SetModelIdFromNodeGroup SetGroup Hold TraceCameraXZ CalcLocalPosition Search "
         "SearchMotion CreatePoolTexture SetNeckLimitAngle ResetNeck SetInterval SetIntervalLOD "
         "SetPositionAtMotionEnd SetRotationAtMotionEnd DisableTransformAtMotionEnd"},
        {"Reaction",
         "Create SetBase SetParam SetEnable SetEnableAction SetReaction GetReaction SetLoopFrames "
         "SetRadius SetNeckControl SetPlayerId ToId"},
        {"Effect",
         "Create Release Kill SetBaseType SetTranslate SetRotate Loop MoveAll SetTmp Hold IsAlive "
         "CreatePoolMaterial"},
        {"Light",
         "GetMainLight Create SetType SetBaseType SetResetType SetReflectScr SetPos SetDir "
         "SetTrans SetRotate SetDiffuse SetSpecular SetAttnParam SetSpotAngle SetAttr SetConstant "
         "SetMotionFile SetMotion SetMotionSpeed SetMotionFrame SetLoop SetReleaseType GetPos "
         "GetDir GetTrans GetRotate GetDiffuse GetSpecular GetDirToRot Search"},
        {"Coli",
         "Create Remove SetPoint SetPosition SetRadius SetSuspend GetSuspend IsHit GetDirection "
         "GetType SetFlagBodyNormal SetFlagBodyGuard SetFlagBodyBlow SetFlagBodyBound "
         "SetFlagBodyDamage SetFlagBodyDown SetFlagBodyAll SetFlagAttack SetFlagStage"},
        {"Sound",
         "Init Play Stop SetParameter Calc3DPan Calc2DPan CalcDistance SetCueInfo SetParamInfo"},
        {"Bonus",
         "CreateObjectCollision ReleaseObjectCollision SetChildCollision SetDummyCollisionFlag "
         "CreateBarrierCollision ReleaseBarrierCollision CreateAttackCollision "
         "ReleaseAttackCollision SetCollisionVertex SetCollisionCenter HoldCollision "
         "SuspendCollision IsSuspendCollision SetObjectCollisionParameter GetLifeRatio SetLife "
         "IsDestroyed GetDamageType IsHitCollision GetHitDirection CheckHitAnyObjectCollision "
         "IsHitHeightArea SendForceJumpEvent SendStageClearSignal IsCompleteClear GetCharaSide"},
        {"Util",
         "GetFrame GetRoundFrame GetRoundCount CheckRoundFinal GetSpeed GetBasePosition "
         "GetCharaPosition GetRandom GetFltRandom CheckSignal SearchSignal GetSignalPosition "
         "CheckCombo CheckKO GetRoundWinnerId CheckFinish GetAgglutinateTime GetBgmVolume "
         "IsStartDemo IsContinue CheckWarning CheckFinalBattle SetGroundRotate CheckCharacter "
         "GetCollaboType IsRivalBattle SetUserEvent CheckUserEvent IsOnlineBattle "
         "CheckCharaCostume"},
    };
    // This cursor moves in step with `tables`, one library per row, so a library inserted or
    // swapped in the list fails at the first row that no longer matches.
    const ScriptLibrary* library = ScriptLibraryList;
    for (const auto& t : tables) {
        // Fatal on purpose: the next check and the loop read through this entry, which at the end
        // of the list has no name.
        ASSERT_NE(library->name, nullptr);
        ASSERT_STREQ(library->name, t.library);
        std::string functions;
        // Joins the names with single spaces, the first without one in front, so `Create`,
        // `Release`, `Kill` become "Create Release Kill". One string comparison then covers the
        // spelling, the order and the number of entries.
        for (const luaL_Reg* f = library->functions; f->name != nullptr; ++f)
            functions += (functions.empty() ? "" : " ") + std::string(f->name);
        EXPECT_EQ(functions, t.functions) << t.library;
        ++library;
    }
    // After the last row the cursor must stand on the terminator; an extra library at the end of
    // the list shows only here.
    EXPECT_EQ(library->name, nullptr);
}

// Looks a function up by library and name and returns its C pointer, or null when either is
// unknown. Two failed lookups therefore compare equal, which callers comparing pointers have to
// rule out.
lua_CFunction Find(const char* library, const char* function) {
    for (const ScriptLibrary* l = ScriptLibraryList; l->name != nullptr; ++l) {
        if (std::string(l->name) != library) continue;
        for (const luaL_Reg* f = l->functions; f->name != nullptr; ++f)
            if (std::string(f->name) == function) return f->func;
    }
    return nullptr;
}

TEST(StageScriptTest, AliasedEntriesAreOneFunction) {
    // Without this check the first comparison below would also pass if both names were missing,
    // since null equals null.
    ASSERT_NE(Find("Object", "GetNodePos"), nullptr);
    EXPECT_EQ(Find("Object", "GetNodePosition"), Find("Object", "GetNodePos"));
    EXPECT_EQ(Find("Object", "SetNodePosition"), Find("Object", "SetNodePos"));
    EXPECT_EQ(Find("Object", "CreatePoolTexture"), Find("Setup", "SetHemiDir"));
    LuaRunner lua;
    // `select('#', ...)` counts the returned values, so "0" means nothing came back at all; a
    // returned nil would count as 1.
    EXPECT_EQ(lua.Eval("select('#', Object.CreatePoolTexture(1, 'a', {}, nil, true))"), "0");
}

// Every function of every table, called with nothing and with junk of every type, returns
// without a Lua error, with a running stage unit and without one.
TEST(StageScriptTest, NoFunctionRaisesWhateverItIsGiven) {
    // Each junk row is repeated to fill 0 to 14 arguments: with three strings and n = 4 the call
    // gets 'x', 'WORLD', '3', 'x'. The `math.max` keeps the modulus at 1 for the empty rows, whose
    // arguments are then all nil. `unpack` gets an explicit n because the length of a list of nils
    // would be 0 and the call would receive no arguments. `CreateScript` is left out of the sweep.
    const char kEveryCall[] = R"(
        local junk = {
            {}, {nil}, {0}, {-1}, {1e30, -1e30, 0/0}, {'x', 'WORLD', '3'}, {true, false},
            {{}, print, coroutine.create(function() end)},
        }
        for _, lib in ipairs({Setup, Object, Reaction, Effect, Light, Coli, Sound, Bonus, Util}) do
            for name, f in pairs(lib) do
                if name ~= 'CreateScript' then
                    for _, args in ipairs(junk) do
                        for n = 0, 14 do
                            local list = {}
                            for k = 1, n do list[k] = args[(k - 1) % math.max(#args, 1) + 1] end
                            f(unpack(list, 1, n))
                        end
                    end
                end
            end
        end
    )";
    // The first pass has to come before `stage` is declared below, or it would not cover the case
    // without a running stage unit. Both passes use the same Lua state.
    LuaRunner lua;
    EXPECT_EQ(lua.Run(kEveryCall), "");
    // The sweep also calls the setters that write junk to the shared render parameters, so they
    // are put back before the second pass and again at the end.
    RenderParam::Reset();
    StandaloneStage stage;
    EXPECT_EQ(lua.Run(kEveryCall), "");
    RenderParam::Reset();
}

// Runs one call per case on a shared stage and reads the effect back, either from the render
// parameters or through `Util.CheckUserEvent`.
TEST(StageScriptTest, ArgumentsFollowTheConventions) {
    StandaloneStage stage;
    LuaRunner lua;
    // `check` picks what is read back: "dof" the depth-of-field word, "event" user events 2 and 3
    // together, and any other text user event 0.
    struct Case {
        const char* call;
        const char* check;
        const char* result;
    };
    // For example, 2.9 becomes 2, so events 2 and 3 read "true false", and -0.5 becomes 0, so
    // event 0 is set rather than a negative one.
    const Case cases[] = {
        // Booleans are false only for nil and false: 0 switches depth of field on.
        {"Setup.SetDofEnable(0)", "dof", "1"},
        {"Setup.SetDofEnable(false)", "dof", "0"},
        {"Setup.SetDofEnable()", "dof", "0"},
        {"Setup.SetDofEnable('no')", "dof", "1"},
        // Integers truncate toward zero; a numeric string counts as a number.
        {"Util.SetUserEvent(2.9, true)", "event", "true false"},
        {"Util.SetUserEvent('3', true)", "event", "false true"},
        {"Util.SetUserEvent(-0.5, true)", "event0", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Cases share the stage and the parameters, so both start afresh each time. Otherwise
        // event 2, set by the 2.9 case, would still be on when the '3' case expects "false true".
        RenderParam::Reset();
        for (int bit = 0; bit < 4; ++bit) stage->SetUserEvent(bit, false);
        ASSERT_EQ(lua.Run(c.call), "");
        // Copied into a string so that the comparisons below look at the text; `==` on two `const
        // char*` would compare addresses.
        const std::string check = c.check;
        if (check == "dof")
            EXPECT_EQ(std::to_string(RenderParam::GetDofEnable()), c.result);
        else if (check == "event")
            EXPECT_EQ(lua.Eval("Util.CheckUserEvent(2), Util.CheckUserEvent(3)"), c.result);
        else
            EXPECT_EQ(lua.Eval("Util.CheckUserEvent(0)"), c.result);
    }
    // These tests have no fixture to restore the shared parameters, so the last case's setting is
    // cleared by hand.
    RenderParam::Reset();
}

// Pins what a script gets back when it passes nil or an unknown name: a fixed number of plain
// values, so that code unpacking three coordinates, say, still receives numbers.
TEST(StageScriptTest, UnbuiltLibrariesAnswerNeutrally) {
    StandaloneStage stage;
    LuaRunner lua;
    struct Case {
        const char* call;
        const char* result;
    };
    // `Eval` gives several results as one string with spaces between them, so two calls in a case
    // yield "-1 -1". `CalcLocalPosition` without an object hands back its last three arguments, 1
    // 2 3, unchanged.
    const Case cases[] = {
        {"Object.Search('none')", "nil"},
        {"Object.GetRotate(nil)", "0 0 0"},
        {"Object.GetMotion(nil), Object.GetNodeId(nil, 'x')", "-1 -1"},
        {"select('#', Object.GetMaterialMotionFrame(nil))", "0"},
        {"Object.CalcLocalPosition(nil, 0, 1, 2, 3)", "1 2 3"},
        {"Light.GetDiffuse(nil)", "0 0 0 0"},
        {"Light.GetDirToRot(nil)", "0 0"},
        {"Effect.IsAlive(7), Reaction.GetReaction(nil)", "false -1"},
        {"Coli.GetType(nil), Coli.IsHit(nil)", "-1 0"},
        {"Sound.CalcDistance(1, 2, 3)", "0"},
        {"select('#', Setup.SetFog(true, 1, 2))", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(lua.Eval(c.call), c.result) << c.call;
}

// The argument selects the clear kind, 10 for false and 9 for a true value. A second signal still
// replaces the kind, and `IsCompleteClear` is true only after the one that gave 9.
TEST(StageScriptTest, TheBonusStageClearSignalEndsTheStageOnce) {
    StandaloneStage stage(3, 3);
    LuaRunner lua;
    EXPECT_FALSE(stage->IsStageCleared());
    EXPECT_EQ(lua.Eval("Bonus.IsCompleteClear()"), "false");
    ASSERT_EQ(lua.Run("Bonus.SendStageClearSignal(false)"), "");
    EXPECT_TRUE(stage->IsStageCleared());
    EXPECT_EQ(stage->GetClearKind(), 10);
    ASSERT_EQ(lua.Run("Bonus.SendStageClearSignal(0)"), "");  // 0 is a true value
    EXPECT_EQ(stage->GetClearKind(), 9);
    EXPECT_EQ(lua.Eval("Bonus.IsCompleteClear()"), "true");
}

// Handles are tagged values: only a handle of the asked kind reads; nil, numbers, other kinds
// and full userdata read as none.
int ReadKindTwo(lua_State* state) {
    // Reads argument 1 as a handle of kind 2 and returns three values: whether it matched, the
    // slot and the generation. On a mismatch the handle keeps its initial zeros, hence "false 0 0"
    // in the cases.
    const Eva::EmLuaState L(state);
    ScriptHandle handle;
    const bool ok = ArgHandle(L, 1, 2, &handle);
    // The argument is dropped only after it has been read, leaving the stack to the three results.
    L.SetTop(0);
    L.PushBoolean(ok ? 1 : 0);
    L.PushNumber(static_cast<float>(handle.slot));
    L.PushNumber(static_cast<float>(handle.generation));
    return 3;
}
// Takes kind, slot, generation from Lua, but the initialiser asks for argument 3 before argument 2
// because the generation comes before the slot in `ScriptHandle`. For (2, 17, 5) that gives kind
// 2, generation 5, slot 17.
int MakeHandle(lua_State* state) {
    const Eva::EmLuaState L(state);
    const ScriptHandle handle{static_cast<uint32_t>(ArgInteger(L, 1)),
                              static_cast<uint32_t>(ArgInteger(L, 3)),
                              static_cast<uint32_t>(ArgInteger(L, 2))};
    L.SetTop(0);
    PushHandle(L, handle);
    return 1;
}

TEST(StageScriptTest, HandlesCarryTheirKindSlotAndGeneration) {
    LuaRunner lua;
    // Both helpers become Lua globals of this state, so a handle can be made and read back within
    // one expression.
    lua_register(lua.State(), "ReadKindTwo", &ReadKindTwo);
    lua_register(lua.State(), "MakeHandle", &MakeHandle);
    struct Case {
        const char* argument;
        const char* result;
    };
    // Only kind 2 reads back. The last case passes a full userdata where the Lua in use has
    // `newproxy`, and a table where it does not; either must be refused.
    const Case cases[] = {
        {"MakeHandle(2, 17, 5)", "true 17 5"},
        {"MakeHandle(3, 17, 5)", "false 0 0"},
        {"MakeHandle(0, 17, 5)", "false 0 0"},
        {"nil", "false 0 0"},
        {"17", "false 0 0"},
        {"newproxy and newproxy() or {}", "false 0 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lua.Eval(std::string("ReadKindTwo(") + c.argument + ")"), c.result) << c.argument;
    // Kind 0 stands for no handle and is pushed as nil, which is why the kind 0 case above reads
    // as none.
    EXPECT_EQ(lua.Eval("MakeHandle(0, 1, 1)"), "nil");
}

// Converting NaN or an out-of-range double straight to an integer is undefined in C++, so these
// inputs need fixed answers. Fractions drop toward zero: -2.9 gives -2, where rounding down would
// give -3.
TEST(StageScriptTest, IntegersSaturateAndNaNIsZero) {
    EXPECT_EQ(SaturateToInt32(0.0 / 0.0), 0);
    EXPECT_EQ(SaturateToInt32(1e30), INT32_MAX);
    EXPECT_EQ(SaturateToInt32(-1e30), INT32_MIN);
    EXPECT_EQ(SaturateToInt32(-2.9), -2);
    EXPECT_EQ(SaturateToInt32(2.9), 2);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

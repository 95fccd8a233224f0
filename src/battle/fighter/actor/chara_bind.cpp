// Binding a fighter's loaded files: engines over both sides' action scripts, models, node and
// bone indices by name, the two bind-pose measurements, look-at limits, box pools, hatching
// shaders for colour 11, the glow text and the links to the command unit and the sound banks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/action/collision_pool.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/extras/secondary_resource.h"
#include "render/core/em_render_system.h"

namespace Prelk::Game::Battle::Chara {

// The position in this table is the part index, so the order must not change. LFOOT (10 and 21),
// RFOOT (18 and 23) and HEN (30 and 36) each serve two parts, which therefore resolve to the same
// bone.
const char* const kPartNames[kPartCount] = {
    "WAIST",   "STOMACH", "CHEST",     "HEAD",      "LARM1",    "LARM2", "LHANDROT", "LHN",
    "LLEG1",   "LLEG2",   "LFOOT",     "LFN",       "RARM1",    "RARM2", "RHANDROT", "RHN",
    "RLEG1",   "RLEG2",   "RFOOT",     "RFN",       "LHOPTION", "LFOOT", "RHOPTION", "RFOOT",
    "NECK",    "TRS",     "FACE_LEYE", "FACE_REYE", "LND",      "WAN",   "HEN",      "HEOPTION",
    "LARMEFF", "RARMEFF", "LLEGEFF",   "RLEGEFF",   "HEN"};
const char* const kRegionNames[6] = {"BODY", "HEAD", "LARM", "LLEG", "RARM", "RLEG"};
const char* const kFaceBoneNames[4] = {"FACE_JAW", "FACE_RMOUTHBOTTOM1", "FACE_RMOUTHTOP1",
                                       "FACE_RMOUTHCORNERS"};
// SelectHatchingShader returns positions in this table, so entries can't be reordered without
// changing its return values too.
const char* const kHatchingShaderNames[8] = {
    "Hatching_W",    "SpcEyeHL_NoShadow_W", "SpcEyeNegaHL_NoShadow_W", "Hatching_Mask_W",
    "HatchingOil_W", "HatchingHalo_W",      "Hatching_Col_W",          "HatchingNega_W"};

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int32_t kPoolEntries = 128;

// One switch for each player, shared by all fighters bound in the process. BindHatching writes it
// and IsHatchingEnabled reads it.
bool hatchingSwitch[2] = {false, false};

bool Contains(const char* name, const char* part) {
    return std::strstr(name, part) != nullptr;
}

// Null data always gets size 0, whatever size was reported, so a view never claims bytes it
// doesn't have.
ByteView View(const uint8_t* data, std::size_t size) {
    return ByteView{data, data != nullptr ? size : 0};
}

template <class R>
ByteView FileView(const Handle<R>& handle) {
    // An empty handle gives an empty view. The binding code tests the data pointer, so a missing
    // file and a file without data are treated alike.
    return handle ? View(handle->GetData(), handle->GetSize()) : ByteView{};
}

}  // namespace

// There is a single settings object for the whole process, created on the first call. Both
// fighters share it, so the glow text parsed last is the one in force.
GlowSettings& GetGlowSettings() {
    static GlowSettings settings;
    return settings;
}

bool IsHatchingEnabled(int32_t player) {
    return player >= 0 && player < 2 && hatchingSwitch[player];
}

// Returns a position in kHatchingShaderNames, or -1 to leave the material's shader as it is. The
// general name tests come first and win over the cases by fighter: a name with both "Eye" and
// "NoAlpha" gives an eye shader, not entry 3. Matching is case sensitive.
int32_t SelectHatchingShader(int32_t charaId, const char* name) {
    if (name == nullptr || Contains(name, "Emission") || Contains(name, "YORN_GLARE")) return -1;
    if (Contains(name, "Eye")) return charaId == 15 ? 2 : 1;
    if (Contains(name, "NoAlpha")) return 3;
    switch (charaId) {
        case 16:
            // An "Env" name that also holds "Nega" passes through entry 7 to end at entry 3.
            if (Contains(name, "Env")) return 3;
            return Contains(name, "Nega") ? 7 : 0;
        case 24:
            return Contains(name, "Halo") ? 5 : 0;
        case 30:
            return Contains(name, "_Col_") ? 6 : 0;
        case 33:
            // "Scroll" is tested before "Oil", so a name that holds both keeps its own shader.
            if (Contains(name, "Scroll")) return -1;
            return Contains(name, "Oil") ? 4 : 0;
        case 37:
        case 38:
            // "BrushEmiMaskConst" itself contains "BrushEmi", so the longer name must be tested
            // first, or these materials would get entry 3.
            if (Contains(name, "BrushEmiMaskConst")) return -1;
            return Contains(name, "BrushEmi") ? 3 : 0;
        default:
            return 0;
    }
}

// Gives the two factors by which Bind scales the last four look-at limit rows. Fighters that are
// not in the table get 1.0 for both.
void GetLookAtScale(int32_t charaId, float* sx, float* sy) {
    struct Row {
        int32_t ids[6];
        float x, y;
    };
    static const Row kRows[] = {
        {{2, 12, 21, 23, 24, 29}, 0.5f, 0.5f},    {{20, -1, -1, -1, -1, -1}, 0.25f, 0.5f},
        {{26, -1, -1, -1, -1, -1}, 0.25f, 0.25f}, {{27, 28, -1, -1, -1, -1}, 0.15f, 0.45f},
        {{30, -1, -1, -1, -1, -1}, 0.4f, 0.4f},   {{31, -1, -1, -1, -1, -1}, 0.15f, 0.5f},
        {{32, -1, -1, -1, -1, -1}, 0.35f, 0.5f},  {{34, -1, -1, -1, -1, -1}, 0.15f, 1.15f},
        {{35, 36, -1, -1, -1, -1}, 0.15f, 0.6f},
    };
    *sx = *sy = 1.0f;
    // The -1 ids only pad short rows. The test for id >= 0 keeps a fighter id of -1 from matching
    // that padding.
    for (const Row& row : kRows)
        for (int32_t id : row.ids)
            if (id >= 0 && id == charaId) {
                *sx = row.x;
                *sy = row.y;
                return;
            }
}

// The intensities are single numbers, while the curve wants four components, so each is repeated
// four times. Colours and parameters are copied component by component.
void LoadColorCurveParameters(const GlowSettings& settings, Eva::EmMeshColorCurve* curve) {
    for (int k = 0; k < 4; ++k) {
        curve->bladeColorA[k] = settings.globalColor[k];
        curve->bladeScaleA[k] = settings.glareIntensity;
        curve->bladeColorB[k] = settings.baseColor[k];
        curve->bladeScaleB[k] = settings.baseIntensity;
        curve->bladeConstantC[k] = settings.glareParameters1[k];
        curve->bladeConstantD[k] = settings.glareParameters2[k];
        curve->eyeColor[k] = settings.globalEyesColor[k];
        curve->eyeScale[k] = settings.glareEyesIntensity;
    }
}

// Reads "key: value" lines into the settings and the glare table. Keys missing from the text keep
// their earlier values, apart from globalColor, which is reset first. Unknown keys are skipped,
// and a null table drops the material groups.
void ParseGlowText(const char* text, std::size_t size, GlowSettings* settings, GlareTable* table) {
    if (text == nullptr) return;
    // Only the resource's bytes count, cut at the marker when there is one.
    std::string body(text, size);
    const std::size_t end = body.find("DATA_END");
    if (end != std::string::npos) body.erase(end);
    settings->globalColor[0] = settings->globalColor[1] = settings->globalColor[2] = 1.0f;
    settings->globalColor[3] = 0.0f;
    std::string animation;
    std::size_t at = 0;
    // Reads up to `count` numbers separated by commas, spaces or tabs, and returns how many it
    // got. It stops at the first text that is not a number: "1, 2 x" stores two values and leaves
    // the rest of `out` untouched.
    auto readNumbers = [](const std::string& values, float* out, int count) {
        const char* p = values.c_str();
        int n = 0;
        for (; n < count; ++n) {
            char* next = nullptr;
            const float v = std::strtof(p, &next);
            if (next == p) break;
            out[n] = v;
            p = next;
            while (*p == ',' || *p == ' ' || *p == '\t') ++p;
        }
        return n;
    };
    while (at < body.size()) {
        std::size_t eol = body.find('\n', at);
        // A last line without a newline ends at the end of the text. `at` then becomes size + 1,
        // which ends the loop.
        if (eol == std::string::npos) eol = body.size();
        std::string line = body.substr(at, eol - at);
        at = eol + 1;
        const std::size_t colon = line.find(':');
        // Lines without a colon are skipped. Only the first colon splits the line, so the value
        // may contain more of them.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::string values = line.substr(colon + 1);
        while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
        while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front())))
            key.erase(0, 1);
        while (!values.empty() && std::isspace(static_cast<unsigned char>(values.front())))
            values.erase(0, 1);
        while (!values.empty() && std::isspace(static_cast<unsigned char>(values.back())))
            values.pop_back();
        float v[4] = {};
        if (key == "GlareIntensity") {
            readNumbers(values, &settings->glareIntensity, 1);
        } else if (key == "GlareEyesIntensity") {
            readNumbers(values, &settings->glareEyesIntensity, 1);
        } else if (key == "BaseIntensity") {
            readNumbers(values, &settings->baseIntensity, 1);
        } else if (key == "GlareParameters1") {
            // A short list changes only the leading components: two numbers leave the last two as
            // they were.
            readNumbers(values, settings->glareParameters1, 4);
        } else if (key == "GlareParameters2") {
            readNumbers(values, settings->glareParameters2, 4);
        } else if (key == "GlobalEyesColor" || key == "GlobalColor" || key == "BaseColor") {
            float* out = key == "GlobalEyesColor" ? settings->globalEyesColor
                         : key == "GlobalColor"   ? settings->globalColor
                                                  : settings->baseColor;
            // Unlike the parameters, a colour is taken only when all four numbers are there, so it
            // can't be half updated. The text uses 0 to 255: 255, 128, 0, 255 becomes 1.0, about
            // 0.502, 0.0, 1.0.
            if (readNumbers(values, v, 4) == 4)
                for (int k = 0; k < 4; ++k) out[k] = v[k] / 255.0f;
        } else if (key == "Animation") {
            // The name stays in effect for the MaterialGroup lines after it until the next
            // Animation line. "Animation: A" followed by "MaterialGroup: 3 0.5 1" stores {0.5, 1}
            // under "A_3".
            animation = values;
        } else if (key == "MaterialGroup" && table != nullptr) {
            // "<group> <numbers...>": the numbers go under "<animation>_<group>".
            const std::size_t space = values.find_first_of(" \t,");
            // Without a separator the whole value is the group name, and it is stored with an
            // empty list. A repeated name replaces the earlier numbers.
            const std::string group = values.substr(0, space);
            std::vector<float> numbers;
            if (space != std::string::npos) {
                // At most 64 numbers are kept for a group; further ones on the line are ignored.
                float buffer[64];
                const int n = readNumbers(values.substr(space + 1), buffer, 64);
                numbers.assign(buffer, buffer + n);
            }
            (*table)[animation + "_" + group] = numbers;
        }
    }
}

// Flattens the resource handles into plain pointers and byte views. The result owns nothing, so
// the resource set must keep its handles for as long as the pointers are in use. Missing resources
// become null, empty views or -1 for cue sheets.
BindSide MakeBindSide(const ResourceSet& set) {
    BindSide side;
    side.model = set.Model ? set.Model->GetModel() : nullptr;
    side.shadowModel = set.ShadowModel ? set.ShadowModel->GetModel() : nullptr;
    side.skeletonModel = set.SkeletonModel ? set.SkeletonModel->GetModel() : nullptr;
    for (int i = 0; i < 2; ++i)
        side.extraModels[i] = set.ExtraModels[i] ? set.ExtraModels[i]->GetModel() : nullptr;
    side.materials = set.Material ? set.Material->GetMaterialSet() : nullptr;
    side.skeletonMaterials =
        set.SkeletonMaterial ? set.SkeletonMaterial->GetMaterialSet() : nullptr;
    side.colorTextures = set.ColorTextures ? set.ColorTextures->GetTextureList() : nullptr;
    side.normalTextures = set.NormalTextures ? set.NormalTextures->GetTextureList() : nullptr;
    side.bodyAnimations = FileView(set.BodyAnimation);
    side.faceAnimations = FileView(set.FaceAnimation);
    side.cameraAnimations = FileView(set.CameraAnimation);
    for (int i = 0; i < 2; ++i) {
        side.demoAnimations[i] = FileView(set.DemoAnimations[i]);
        side.ucAnimations[i] = FileView(set.UcAnimations[i]);
    }
    side.glowText = FileView(set.GlareAnimation);
    side.actionScript = FileView(set.ActionScript);
    // A resource that was loaded but holds no secondary data counts as absent, so code that gets a
    // non-null pointer here can rely on its data being there.
    side.secondaryResource =
        set.SecondaryMotion && set.SecondaryMotion->GetSecondary() != nullptr
            ? set.SecondaryMotion.get()
            : nullptr;
    side.voiceSheet = set.VoiceCueSheet ? set.VoiceCueSheet->GetCueSheetHandle() : -1;
    side.costumeSheet = set.CostumeCueSheet ? set.CostumeCueSheet->GetCueSheetHandle() : -1;
    return side;
}

void Actor::BindResources(int32_t) {
    ISystem* system = ISystem::GetInstance();
    const BattleSetup* setup = system->GetSetup();
    BindSide sides[2];
    for (int32_t i = 0; i < 2; ++i) {
        // The set is taken by reference so that the loader fills the members. The handles then
        // outlive this function, and the pointers stored by Bind stay backed by them. The other
        // player's set is needed for its script and animations.
        ResourceSet& set = i == fields_.playerIndex ? resourceSet_ : engineSets_[i];
        Loader::GetInstance()->GetResourceSet(&set, PlayerRef{setup->Players, i});
        sides[i] = MakeBindSide(set);
    }
    Bind(sides);
}

// Loads the bytes into the slot's file, builds an animator on that file and returns a pointer the
// slot keeps owning. Empty or unreadable bytes give null. The rig must already exist for its
// player to be bound; without one that step is skipped.
Eva::EmAnimator* Actor::MakeAnimator(int32_t slot, const ByteView& bytes) {
    if (bytes.data == nullptr) return nullptr;
    animationFiles_[slot].reset(Eva::EmAnimationFile::Load(bytes.data, bytes.size));
    if (!animationFiles_[slot]) return nullptr;
    animatorObjects_[slot] = std::make_unique<Eva::EmAnimator>(animationFiles_[slot].get());
    if (rig_) rig_->BindPlayer(slot, bytes.data, bytes.size);
    return animatorObjects_[slot].get();
}

// Slot layout: 0 to 2 own body, 3 + j the other player's body, 5 and 6 the demos, 7 + 2 * s + u
// the uc animations (player 1, animation 0 is slot 9), and kAnimatorCount the face. Slot 3 +
// playerIndex stays null.
void Actor::CreateAnimators(const BindSide sides[2]) {
    ActorFields& f = fields_;
    const BindSide& own = sides[f.playerIndex];
    // A new binding starts from empty slots.
    for (int i = 0; i < kAnimatorCount + 2; ++i) {
        // Each animator goes before the file it was built on, since it was given a pointer to that
        // file.
        animatorObjects_[i].reset();
        animationFiles_[i].reset();
    }
    // The plain pointers are cleared as well, because their objects are gone. The demo loop also
    // depends on it: it fills a slot only while the slot is null.
    for (Eva::EmAnimator*& a : f.animators) a = nullptr;
    f.faceAnimator = nullptr;
    f.cameraAnimator = nullptr;
    // 0 to 2: three body animators; 3 + j: the other player's body animations.
    for (int i = 0; i < 3; ++i) f.animators[i] = MakeAnimator(i, own.bodyAnimations);
    for (int j = 0; j < 2; ++j)
        if (j != f.playerIndex) f.animators[3 + j] = MakeAnimator(3 + j, sides[j].bodyAnimations);
    // The intro demos: each slot from the first player that has that demo.
    for (int u = 0; u < 2; ++u)
        for (int s = 0; s < 2 && f.animators[5 + u] == nullptr; ++s)
            f.animators[5 + u] = MakeAnimator(5 + u, sides[s].demoAnimations[u]);
    for (int s = 0; s < 2; ++s)
        for (int u = 0; u < 2; ++u)
            f.animators[7 + 2 * s + u] = MakeAnimator(7 + 2 * s + u, sides[s].ucAnimations[u]);
    f.faceAnimator = MakeAnimator(kAnimatorCount, own.faceAnimations);
    f.cameraAnimator = MakeCameraAnimation(own.cameraAnimations);
}

// The camera data is held as a bare animation, not in an animator slot. It is accepted only if
// SetData returns 0 and the kind is still camera afterwards; otherwise the object is dropped and
// null is returned.
Eva::EmAnimation* Actor::MakeCameraAnimation(const ByteView& bytes) {
    cameraAnimation_.reset();
    if (bytes.data == nullptr) return nullptr;
    cameraAnimation_.reset(Eva::EmAnimation::Create(Eva::kEmAnimationCamera));
    if (cameraAnimation_ == nullptr || cameraAnimation_->SetData(bytes.data, bytes.size) != 0 ||
        cameraAnimation_->GetKind() != Eva::kEmAnimationCamera) {
        cameraAnimation_.reset();
        return nullptr;
    }
    return cameraAnimation_.get();
}

// Turns the name tables into indices, with -1 where there is nothing to search. The body animation
// is reached through animator 0, so CreateAnimators must have run first.
void Actor::BindNames() {
    ActorFields& f = fields_;
    const Eva::EmAnimationFile* body =
        f.animators[0] != nullptr ? f.animators[0]->GetAnimation() : nullptr;
    // With a skeletal model the parts are its bones (both for the matrices the parts copy and
    // the nodes the look-at turns) and the switched nodes its meshes.
    const Eva::EmModel* skeletal = GetSkeletalModel();
    for (int i = 0; i < kPartCount; ++i) {
        if (skeletal != nullptr) {
            f.partNodeIndex[i] = f.partBoneIndex[i] = skeletal->FindBone(kPartNames[i]);
            continue;
        }
        // Without a skeletal model the two indices come from different places, the node from the
        // model and the bone from the body animation, so they need not be equal for the same part.
        f.partNodeIndex[i] =
            f.modelInstance != nullptr ? f.modelInstance->FindBone(kPartNames[i]) : -1;
        f.partBoneIndex[i] = body != nullptr ? body->FindBone(kPartNames[i]) : -1;
    }
    // Regions and face bones are looked up in the body animation even when there is a skeletal
    // model, so without that animation they are all -1.
    for (int r = 0; r < 6; ++r)
        f.regionBoneIndex[r] = body != nullptr ? body->FindBoneGroup(kRegionNames[r]) : -1;
    for (int g = 0; g < kGimmickNodeCount; ++g) {
        char name[8];
        std::snprintf(name, sizeof name, "GIM%d", g);
        f.gimmickNodeIndex[g] = skeletal != nullptr          ? skeletal->FindNode(name)
                                : f.modelInstance != nullptr ? f.modelInstance->FindNode(name)
                                                             : -1;
        // The shadow model is searched by name separately, because an index found in the main
        // model says nothing about the node order of the shadow model.
        const Eva::EmModel* shadow = GetSkeletalShadowModel();
        f.gimmickShadowNodeIndex[g] = shadow != nullptr              ? shadow->FindNode(name)
                                      : f.shadowModel != nullptr ? f.shadowModel->FindNode(name)
                                                                 : -1;
    }
    f.gimmickNodesBound = 1;
    for (int k = 0; k < 4; ++k)
        f.faceBoneIndex[k] = body != nullptr ? body->FindBone(kFaceBoneNames[k]) : -1;
}

// Poses the fighter on the first animation record of `action` and refreshes the parts in `mask`.
// It needs the current engine, the current body animator and a model to pose. If one of them or
// the record is missing it returns quietly, and partPositions keeps its earlier values.
void Actor::MeasureBindPose(int32_t action, uint32_t mask) {
    ActorFields& f = fields_;
    Eva::EmAnimator* animator = f.currentBodyAnimator;
    Action::IEngine* engine = CurrentEngine();
    if (animator == nullptr || engine == nullptr || (!modelPose_ && GetSkeletalModel() == nullptr))
        return;
    const uint8_t* table = FindCommandTable(action, Action::kCommandAnimation);
    if (table == nullptr) return;
    const Action::CommandList list = Action::GetCommandList(table);
    if (list.count == 0 || list.records == nullptr) return;
    Action::AnimationRecord record;
    // The record is copied out of the script bytes because they need not be aligned for its type.
    std::memcpy(&record, list.records, sizeof record);
    animator->Select(record.animation, static_cast<float>(record.firstFrame));
    // The order matters: the selected frame is applied to the pose and the rig first, then the
    // matrices are refreshed, then the positions.
    ApplyBodyPose();
    PoseRigWithAnimator(animator);
    RefreshPartMatrices(mask);
    RefreshPartPositions(mask);
}

void Actor::BindHatching() {
    ActorFields& f = fields_;
    const int32_t player = f.playerIndex;
    if (f.colorId != 11) {
        // The switch outlives the fighter, so another colour must turn it off, or the setting of
        // an earlier binding would remain.
        if (player >= 0 && player < 2) hatchingSwitch[player] = false;
        return;
    }
    if (player >= 0 && player < 2) hatchingSwitch[player] = true;
    Eva::EmShaderTable* shaders = Eva::EmShaderTable::GetInstance();
    int32_t programs[8];
    // All eight shaders are looked up before a material is touched, so a missing one can't leave
    // the model half changed. The player's switch is already on by then and stays on.
    for (int i = 0; i < 8; ++i) {
        programs[i] = shaders->FindIndex(kHatchingShaderNames[i]);
        if (programs[i] < 0) return;  // all eight or none
    }
    Eva::EmMaterialSet* materials = f.modelMaterials;
    if (materials == nullptr) return;
    for (uint32_t m = 0; m < materials->GetMaterialCount(); ++m) {
        const int32_t entry =
            SelectHatchingShader(f.charaId, materials->GetMaterialName(static_cast<int32_t>(m)));
        // Materials given -1 keep their shader. The others get the shader table's index, found
        // through `programs`, not the position in the name table.
        if (entry >= 0) materials->SelectVariant(static_cast<int32_t>(m), programs[entry]);
    }
}

// Builds one list for the fighter and keeps ownership of it. With three colour textures, the first
// normal map sits at position 3. With neither list present the result is null.
const void* Actor::MakeTextureList(const BindSide& own) {
    textureListObject_.reset();
    if (own.colorTextures == nullptr && own.normalTextures == nullptr) return nullptr;
    textureListObject_.reset(Eva::EmTextureList::Create(__FILE__, __LINE__));
    if (!textureListObject_) return nullptr;
    // Colour textures first, then the normal maps: the shaders find them by position.
    for (const Eva::EmTextureList* list : {own.colorTextures, own.normalTextures})
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
            textureListObject_->AddShared(list->GetTexture(i));
    return textureListObject_.get();
}

// The order of the steps matters: material copies before hatching, hatching before the rig, the
// rig before the animators, the animators before the names, and all of these before the bind-pose
// measurements. `sides` is indexed by player, not by own and other.
void Actor::Bind(const BindSide sides[2]) {
    ActorFields& f = fields_;
    if (f.playerIndex < 0 || f.playerIndex > 1) return;
    const BindSide& own = sides[f.playerIndex];

    // Resource objects the action actor hands out by kind.
    resourceObjects_[0] = own.bodyAnimations;
    resourceObjects_[1] = own.faceAnimations;
    resourceObjects_[2] = own.cameraAnimations;
    resourceObjects_[3] = own.demoAnimations[0];
    resourceObjects_[4] = own.demoAnimations[1];
    resourceObjects_[5] = own.ucAnimations[0];
    resourceObjects_[6] = own.ucAnimations[1];

    // Engines: each side's script, played on this fighter.
    SetEngine(nullptr);
    for (int i = 0; i < 2; ++i) {
        // The old engine is detached and destroyed before its script file is opened again, since
        // Init gave it a pointer to that file. A side whose script is absent or fails to open
        // keeps a null engine, and the other side is still set up.
        if (engines_[i]) engines_[i]->Detach();
        engines_[i].reset();
        f.actionEngines[i] = nullptr;
        std::string error;
        if (sides[i].actionScript.data == nullptr ||
            !Action::ActionFile::Open(sides[i].actionScript.data, sides[i].actionScript.size,
                                      &actionFiles_[i], &error))
            continue;
        engines_[i] = std::make_unique<Action::Engine>();
        engines_[i]->Init(&actionFiles_[i], this);
        f.actionEngines[i] = engines_[i].get();
    }
    // This is null when the fighter's own script didn't open. MeasureBindPose then returns early.
    SetEngine(f.actionEngines[f.playerIndex]);

    f.modelInstance = own.model;
    f.shadowModel = own.shadowModel;
    f.skeletonModel = own.skeletonModel;
    f.extraModelA = own.extraModels[0];
    f.extraModelB = own.extraModels[1];
    modelPose_ =
        f.modelInstance != nullptr ? std::make_unique<Eva::EmRecordPose>(f.modelInstance) : nullptr;
    shadowPose_ = f.shadowModel != nullptr ? std::make_unique<Eva::EmRecordPose>(f.shadowModel) : nullptr;

    // Materials: the fighter's own copies, since hatching changes their shaders.
    materialCopy_.reset(own.materials != nullptr ? own.materials->Duplicate() : nullptr);
    skeletonMaterialCopy_.reset(
        own.skeletonMaterials != nullptr ? own.skeletonMaterials->Duplicate() : nullptr);
    // BindHatching and the rig work through these pointers, so they must already refer to the
    // copies; the materials of the loaded resource stay unchanged.
    f.modelMaterials = materialCopy_.get();
    f.skeletonMaterials = skeletonMaterialCopy_.get();
    BindHatching();
    f.textureList = MakeTextureList(own);
    // The skeletal model and skeleton take the fighter's own material sets (after hatching
    // chose their shaders); the animators' players join it as the animators are made.
    rig_ = std::make_unique<FighterRig>();
    rig_->Bind(own.model != nullptr ? own.model->GetSkeletalBytes() : nullptr,
               own.model != nullptr ? own.model->GetSkeletalSize() : 0,
               own.skeletonModel != nullptr ? own.skeletonModel->GetSkeletalBytes() : nullptr,
               own.skeletonModel != nullptr ? own.skeletonModel->GetSkeletalSize() : 0,
               f.modelMaterials, f.skeletonMaterials);
    if (own.shadowModel != nullptr)
        rig_->BindShadow(own.shadowModel->GetSkeletalBytes(), own.shadowModel->GetSkeletalSize());

    // Node-switch groups: "DST_g_k", the first missing k ends the group (meshes of the skeletal
    // model when there is one).
    const Eva::EmModel* skeletal = GetSkeletalModel();
    for (int g = 0; g < kNodeSwitchGroupCount; ++g) {
        NodeSwitchGroup& group = f.nodeSwitchGroups[g];
        // If DST_0_0 and DST_0_1 exist and DST_0_2 doesn't, group 0 has count 2 and its last node
        // stays -1. If DST_0_0 is missing, the group is empty even when DST_0_1 exists.
        group = {0, 0, {-1, -1, -1}};
        for (int k = 0; k < 3 && (skeletal != nullptr || f.modelInstance != nullptr); ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "DST_%d_%d", g, k);
            const int32_t node =
                skeletal != nullptr ? skeletal->FindNode(name) : f.modelInstance->FindNode(name);
            if (node < 0) break;
            group.nodes[k] = node;
            group.count = k + 1;
        }
    }
    ResetNodeSwitchGroups();

    // Must come after the rig is created, because MakeAnimator binds each slot's bytes to it.
    CreateAnimators(sides);
    if (f.charaId == 43 && own.glowText.data != nullptr) {
        ParseGlowText(reinterpret_cast<const char*>(own.glowText.data), own.glowText.size,
                      &GetGlowSettings(), &glareTable_);
        LoadColorCurveParameters(GetGlowSettings(), &colorCurve_);
    }
    ResetActionColorCurve();
    // MeasureBindPose plays its frames on this animator, so it has to be set before the
    // measurements below.
    f.currentBodyAnimator = f.animators[0];
    f.frameFaceAnimator = nullptr;
    f.frameCameraAnimator = nullptr;
    BindNames();

    // Bind pose 1 (action 48): the head length.
    MeasureBindPose(48, 0xFFFFFFFFu);
    // The usual length is the height from neck to head tip. Fighters 39 to 43 use another formula:
    // with neck 1.5, head 1.7 and stomach 1.0 it gives 0.1 + 1.618 - 1.5 = 0.218, and fighter 42
    // doubles that to 0.436.
    float h = f.partPositions[kPartHeadTip][1] - f.partPositions[kPartNeck][1];
    if (f.charaId >= 39 && f.charaId <= 43) {
        h = (f.partPositions[kPartHead][1] - f.partPositions[kPartNeck][1]) * 0.5f +
            f.partPositions[kPartStomach][1] * 1.618f - f.partPositions[kPartNeck][1];
        if (f.charaId == 42) h *= 2.0f;
    }
    f.neckOffset[0] = 0.0f;
    f.neckOffset[1] = h;
    f.neckOffset[2] = 0.0f;
    f.neckOffset[3] = 1.0f;
    // Bind pose 2 (action 0): the reference heights.
    MeasureBindPose(0, (1u << kPartStomach) | (1u << kPartHead));
    // Both measurements write to the same partPositions, so the head length above had to be worked
    // out before the second pose. The mask asks only for the two parts read here.
    f.headHeight = f.partPositions[kPartHead][1];
    f.stomachHeight = f.partPositions[kPartStomach][1];
    f.halfStomachHeight = f.stomachHeight * 0.5f;

    // Look-at limits.
    const float limits[8][3] = {
        {-kPi / 32, -kPi / 3, -kPi / 18},  {kPi / 12, kPi / 3, kPi / 18},
        {-kPi / 72, -kPi / 3, -kPi / 18},  {7 * kPi / 24, kPi / 3, kPi / 18},
        {-5 * kPi / 36, -kPi / 4, 0},      {17 * kPi / 180, 5 * kPi / 36, 0},
        {-5 * kPi / 36, -5 * kPi / 36, 0}, {17 * kPi / 180, kPi / 4, 0}};
    float sx = 1.0f;
    float sy = 1.0f;
    GetLookAtScale(f.charaId, &sx, &sy);
    // Rows come in pairs of lower and upper limits. Rows 0 to 3 are used as they stand, and rows 4
    // to 7 are scaled in x and y. For fighter 20, with factors 0.25 and 0.5, row 4 goes from -25
    // and -45 degrees to -6.25 and -22.5 degrees, stored in radians.
    for (int v = 0; v < 8; ++v) {
        const bool eyes = v >= 4;
        f.lookAtLimits.vectors[v][0] = limits[v][0] * (eyes ? sx : 1.0f);
        f.lookAtLimits.vectors[v][1] = limits[v][1] * (eyes ? sy : 1.0f);
        f.lookAtLimits.vectors[v][2] = limits[v][2];
        f.lookAtLimits.vectors[v][3] = 0.0f;
    }
    // This points at the fighter's own index array, so later changes to the indices show through.
    // A copy of these fields would still point at the original fighter's array.
    f.lookAtLimits.partNodes = f.partNodeIndex;

    // Box pools.
    BoxData dataTemplate;
    for (int i = 0; i < Action::kBoxPoolCount; ++i) {
        // The slot is emptied before the assignment below destroys the old pool, so it doesn't
        // hold a pointer to a deleted pool in between.
        SetBoxPool(i, nullptr);
        pools_[i] = std::make_unique<CollisionPool>(kPoolEntries, dataTemplate);
        SetBoxPool(i, pools_[i].get());
    }
    // The two afterimages, sampling this fighter.
    CreateAfterimages();
    // Secondary motion, external forces and the items of fighters 9 and 28.
    BindExtras(own);
    // Fighter 16's core turns (a bone); fighter 25's mask shows by style (a node).
    if (f.charaId == 16 && skeletal != nullptr) {
        // The skeletal model is preferred, and the plain model is searched only when there is
        // none. The index refers to a bone for fighter 16 and a node for fighter 25; for other
        // fighters this chain leaves it alone.
        f.coreNodeIndex = skeletal->FindBone("CORE");
    } else if (f.charaId == 25 && f.costumeId == 1 && skeletal != nullptr) {
        f.coreNodeIndex = skeletal->FindNode("MASK");
    } else if (f.charaId == 16 && f.modelInstance != nullptr) {
        f.coreNodeIndex = f.modelInstance->FindBone("CORE");
    } else if (f.charaId == 25 && f.costumeId == 1 && f.modelInstance != nullptr) {
        f.coreNodeIndex = f.modelInstance->FindNode("MASK");
    }

    // Command recogniser and banks.
    auto* commands =
        dynamic_cast<Command::ICommandSource*>(ISystem::GetInstance()->GetUnit(kUnitCommand));
    // If the unit is absent or isn't a command source, the cast gives null and the fighter has no
    // recogniser. The condition checks and script commands test for that.
    f.commandRecognizer = commands != nullptr ? commands->GetCommand(f.playerIndex) : nullptr;
    f.voiceBank = own.voiceSheet;
    f.costumeSoundBank = own.costumeSheet;
}

}  // namespace Prelk::Game::Battle::Chara

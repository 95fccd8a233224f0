// Fuzzes the readers of a fighter's or stage's model files and glow text. The signature picks the
// reader: "#EMO" models, "#EMA" animation files ("#EMM" libraries are material_files_fuzz.cpp's);
// any other input is glow parameter text. What an accepted file must hold:
// - models: a record-form model has one node per record, each named by its record's bytes up to
//   the NUL, with its bind translation and a parent that comes before it; the bind pose of a
//   model with finite placements is finite.
// - animation files: names terminated and found again by name; a bone moves in a clip exactly
//   when one of its keys is not zero; for finite keys of placement size the evaluated offsets
//   and the animator's pose are finite at any frame (negative, past the end, not a number); a state restored from a copy evaluates to the same pose; a pose applied to a model
//   stays inside the model's node table, each bone's matrix being the node of that bone's name.
//   The pose is applied to a model made of the file's own bones and to a model written after the
//   animation file in the input ("#EMO" past the header).
// - "#EMA" data as the animation player binds it: a file it accepts evaluates every animation at
//   any frame (clamped) in every interpolation mode without reading outside the file, mirrors,
//   blends into a second player on the same data (whole and by node groups), reports the root's
//   end translation and camera and light nodes, and restores a saved state to the same output;
//   a camera file the fighters' load check takes never puts a camera where a value is no number;
//   with an "#EMO" after it in the input, every animation poses that model (both modes, IK,
//   flush, commit) and the pose ring answers for any number of frames back.
// - "#EMO" data as the model factory checks it: an accepted model poses from its bind pose, runs
//   its IK records, commits, binds materials and picks variants without leaving the file, and
//   draws (skinned or rigid, with and without materials, textures, motion blur and culling)
//   without reading outside it; the drawing's records name every part, group and mesh.
// - glow text: read within its bytes, nothing after "DATA_END" counting, every group row at most
//   64 numbers under "<animation>_<group>".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/fighter/loading/animation_file_check.h"
#include "battle/fighter/actor/chara_actor.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_render_system.h"
#include "render/core/em_view_culling.h"
#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"
#include "render/assets/em_model.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_source.h"
#include "render/core/em_shader_table.h"
#include "platform/afx_device_test_support.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;

// Offsets of placement size: sums of a few of them cannot overflow a float, so anything not
// finite that comes out of keys within it is the reader's fault.
constexpr float kPlacementLimit = 1e30f;

using Prelk::Fuzz::Check;

template <typename T>
T ReadAt(const std::uint8_t* data, std::uint64_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

bool Terminated(const char* name) {
    return std::strlen(name) < kEmNameLength;
}

// The record's name as the reader must see it: the bytes up to the NUL.
bool SameName(const char* name, const char (&field)[kEmNameLength]) {
    const void* end = std::memchr(field, '\0', kEmNameLength);
    return end != nullptr &&
           std::string(field, static_cast<const char*>(end) - field) == std::string(name);
}

bool Finite(const float* v, int count) {
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

bool HasSignature(const std::uint8_t* data, std::size_t size, const char (&signature)[4]) {
    return size >= 4 && std::memcmp(data, signature, 4) == 0;
}

// ---- Models ----

void CheckModel(const EmRecordModel& model, const std::uint8_t* data, std::size_t size) {
    const EmLeastHeader header = ReadAt<EmLeastHeader>(data, 0);
    Check(model.GetPartCount() == header.count);
    Check(model.GetParameter() == 7);
    const int32_t count = model.GetNodeCount();
    if (header.version != kEmRecordVersion) {
        Check(count == 0);
    } else {
        Check(header.recordSize == sizeof(EmNodeRecord));
        Check(static_cast<std::uint32_t>(count) == header.count);
        Check(sizeof header + static_cast<std::uint64_t>(count) * sizeof(EmNodeRecord) <= size);
    }
    bool placements = true;
    for (int32_t n = 0; n < count; ++n) {
        const auto record = ReadAt<EmNodeRecord>(data, sizeof header + n * sizeof(EmNodeRecord));
        const char* name = model.GetNodeName(n);
        Check(Terminated(name) && SameName(name, record.name));
        Check(model.GetParent(n) >= -1 && model.GetParent(n) < n);
        Check(model.GetParent(n) == record.parent);
        Check(std::memcmp(model.GetBindTranslation(n), record.translation, 12) == 0);
        const int32_t found = model.FindNode(name);
        Check(found >= 0 && found <= n && std::strcmp(model.GetNodeName(found), name) == 0);
        for (float v : record.translation)
            placements = placements && std::isfinite(v) && std::fabs(v) <= kPlacementLimit;
    }
    Check(model.GetNodeName(count)[0] == '\0' && model.GetParent(-1) == -1);
    EmRecordPose pose(&model);
    Check(pose.GetNodeCount() == count);
    Check(pose.GetNodeMatrix(count) == nullptr && pose.GetNodeMatrix(-1) == nullptr);
    for (int32_t n = 0; n < count; ++n) {
        Check(pose.GetVisibility(n) == 0);
        if (placements) Check(Finite(pose.GetNodeMatrix(n), 16));
    }
    pose.SetVisibility(count, 5);
    Check(pose.GetVisibility(count) == -1);
}

// A record-form model (v2) of the given nodes.
struct NodeSpec {
    std::string name;
    int32_t parent;
};

std::vector<std::uint8_t> WriteModel(const std::vector<NodeSpec>& nodes) {
    EmLeastHeader header{};
    std::memcpy(header.signature, kEmModelSignature, 4);
    header.version = kEmRecordVersion;
    header.count = static_cast<std::uint32_t>(nodes.size());
    header.recordSize = sizeof(EmNodeRecord);
    std::vector<std::uint8_t> out(sizeof header + nodes.size() * sizeof(EmNodeRecord));
    std::memcpy(out.data(), &header, sizeof header);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EmNodeRecord record{};
        std::memcpy(record.name, nodes[i].name.data(),
                    std::min<std::size_t>(nodes[i].name.size(), kEmNameLength - 1));
        record.parent = nodes[i].parent;
        record.translation[0] = 0.25f * static_cast<float>(i % 3);
        record.translation[1] = 0.5f;
        record.translation[2] = -0.125f * static_cast<float>(i % 5);
        std::memcpy(out.data() + sizeof header + i * sizeof record, &record, sizeof record);
    }
    return out;
}

// ---- Animation files ----

struct KeyScan {
    bool placementSized = true;  // every key finite and within the placement limit
    bool finite = true;          // every key finite, however large
    std::vector<std::vector<bool>> moved;
};

KeyScan ScanKeys(const EmAnimationFile& file, const std::uint8_t* data) {
    KeyScan scan;
    const EmLeastHeader header = ReadAt<EmLeastHeader>(data, 0);
    const int32_t bones = file.GetBoneCount();
    scan.moved.resize(file.GetAnimationCount());
    for (int32_t i = 0; i < file.GetAnimationCount(); ++i) {
        const auto record =
            ReadAt<EmAnimationRecord>(data, sizeof header + i * sizeof(EmAnimationRecord));
        Check(SameName(file.GetAnimationName(i), record.name));
        Check(file.GetFrameCount(i) == record.frameCount && record.frameCount >= 0);
        for (int32_t b = 0; b < bones; ++b) {
            bool moves = false;
            for (int k = 0; k < 6; ++k) {
                const float key = ReadAt<float>(data, record.dataOffset + (b * 6 + k) * 4);
                moves = moves || key != 0.0f;
                scan.placementSized =
                    scan.placementSized && std::isfinite(key) && std::fabs(key) <= kPlacementLimit;
                scan.finite = scan.finite && std::isfinite(key);
            }
            scan.moved[i].push_back(moves);
        }
    }
    return scan;
}

void CheckNames(const EmAnimationFile& file) {
    for (int32_t i = 0; i < file.GetAnimationCount(); ++i) {
        const char* name = file.GetAnimationName(i);
        Check(Terminated(name));
        const int32_t found = file.FindAnimation(name);
        Check(found >= 0 && found <= i);
    }
    for (int32_t b = 0; b < file.GetBoneCount(); ++b) {
        const char* name = file.GetBoneName(b);
        Check(Terminated(name));
        // The first bone of the name, as a walk from the front finds it.
        int32_t first = 0;
        while (std::strcmp(file.GetBoneName(first), name) != 0) ++first;
        const int32_t found = file.FindBone(name);
        Check(found == first);
        const int32_t folded = file.FindBoneIgnoringCase(name);
        Check(folded >= 0 && folded <= found);
        Check(file.GetBoneGroup(b) >= -1);
    }
    Check(file.GetAnimationName(file.GetAnimationCount())[0] == '\0');
    Check(file.GetBoneName(-1)[0] == '\0' && file.FindBone(nullptr) == -1);
    Check(file.GetRootBone() == (file.GetBoneCount() > 0 ? 0 : -1));
}

// Every bone matrix the last Apply left is the matrix of a node of the pose's model that carries
// the bone's name.
void CheckPose(const EmRecordPose& pose, const EmRecordModel& model, const EmAnimationFile& file, bool finite) {
    const int32_t nodes = pose.GetNodeCount();
    for (int32_t b = -1; b <= file.GetBoneCount(); ++b) {
        const float* matrix = pose.GetBoneMatrix(b);
        if (matrix == nullptr) continue;
        Check(b >= 0 && b < file.GetBoneCount());
        int32_t node = -1;
        for (int32_t n = 0; n < nodes && node < 0; ++n)
            if (pose.GetNodeMatrix(n) == matrix) node = n;
        Check(node >= 0);
        Check(std::strcmp(model.GetNodeName(node), file.GetBoneName(b)) == 0);
    }
    if (finite)
        for (int32_t n = 0; n < nodes; ++n) Check(Finite(pose.GetNodeMatrix(n), 16));
}

void CheckAnimation(const EmAnimationFile& file, const std::uint8_t* data, std::size_t size,
                    const EmRecordModel* written) {
    CheckNames(file);
    const KeyScan scan = ScanKeys(file, data);
    const int32_t clips = file.GetAnimationCount();
    const int32_t bones = file.GetBoneCount();
    for (int32_t i = 0; i < clips; ++i)
        for (int32_t b = 0; b < bones; ++b) Check(file.MovesBone(i, b) == scan.moved[i][b]);
    Check(!file.MovesBone(clips, 0) && !file.MovesBone(0, bones));

    // A model of the file's own bones (the first one repeated, so a name is found twice), every
    // second node under the one before it, and a node no bone names.
    std::vector<NodeSpec> specs;
    for (int32_t b = 0; b < bones && b < 64; ++b)
        specs.push_back({file.GetBoneName(b), b % 2 == 1 ? b - 1 : -1});
    if (bones > 0) specs.push_back({file.GetBoneName(0), 0});
    specs.push_back({"node without a bone", -1});
    const std::vector<std::uint8_t> ownBytes = WriteModel(specs);
    const std::unique_ptr<EmRecordModel> own(EmRecordModel::Create(ownBytes.data(), ownBytes.size(), 7));
    Check(own != nullptr && own->GetNodeCount() == static_cast<int32_t>(specs.size()));
    EmRecordPose ownPose(own.get());
    std::unique_ptr<EmRecordPose> writtenPose;
    if (written != nullptr) writtenPose = std::make_unique<EmRecordPose>(written);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EmAnimator animator(&file);
    Check(animator.GetBonePoseCount() == bones);
    for (int32_t i = -1; i <= clips && i < 8; ++i) {
        const float last = static_cast<float>(file.GetFrameCount(i));
        const float frames[] = {0.0f, -3.0f,       0.5f, last * 0.5f, last - 1.0f,
                                last, last + 7.0f, nan,  inf,         -inf};
        for (float frame : frames) {
            animator.Select(i, frame);
            Check(animator.GetSelected() == (i >= 0 && i < clips ? i : -1));
            Check(animator.Evaluate());
            Check(!animator.Evaluate() && animator.IsPoseCurrent());
            for (int32_t b = 0; b < bones; ++b) {
                const EmBonePose& pose = animator.GetBonePoses()[b];
                Check(((pose.flags & kEmPoseAnimated) != 0) == file.MovesBone(i, b));
                Check(((pose.flags & kEmPoseFollowsRoot) != 0) == (b > 0));
                Check(pose.euler[0] == 0.0f && pose.euler[1] == 0.0f && pose.euler[2] == 0.0f);
                if (scan.placementSized) Check(Finite(pose.translation, 4));
                float offset[3];
                file.GetBoneOffset(i, b, frame, offset);
                // One bone's offset lies between its two keys, so finite keys give a finite
                // offset at any size; sums over bones (the pose) need the placement limit.
                if (scan.finite) Check(Finite(offset, 3));
                if (i < 0 || i >= clips) Check(offset[0] == 0 && offset[1] == 0 && offset[2] == 0);
            }
            Check(animator.GetBonePose(bones) == nullptr && animator.GetBonePose(-1) == nullptr);

            // The same state restored evaluates to the same pose.
            const std::vector<EmBonePose> before(animator.GetBonePoses(),
                                                 animator.GetBonePoses() + bones);
            const EmAnimator::State state = animator.GetState();
            animator.Select(clips - 1, 1.0f);
            animator.Evaluate();
            animator.SetState(state);
            Check(!animator.IsPoseCurrent() && animator.Evaluate());
            if (bones > 0)
                Check(std::memcmp(before.data(), animator.GetBonePoses(),
                                  before.size() * sizeof(EmBonePose)) == 0);

            ownPose.Apply(animator);
            CheckPose(ownPose, *own, file, scan.placementSized);
            if (writtenPose != nullptr) {
                writtenPose->Apply(animator);
                CheckPose(*writtenPose, *written, file, false);
                // Fewer poses than the file has bones: the bones past them stay unmoved.
                writtenPose->Apply(&file, animator.GetBonePoses(), bones / 2);
                CheckPose(*writtenPose, *written, file, false);
            }
        }
    }
    ownPose.Apply(nullptr, nullptr, 0);
    CheckPose(ownPose, *own, file, true);
    ownPose.Reset();
    (void)size;
}

// ---- Glow text ----

void CheckGlow(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the bytes, so a read past them is a sanitizer report.
    const std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(text.get(), data, size);
    Game::Battle::Chara::GlowSettings settings;
    Game::Battle::Chara::GlareTable table;
    Game::Battle::Chara::ParseGlowText(text.get(), size, &settings, &table);
    for (const auto& [name, numbers] : table) {
        Check(numbers.size() <= 64);
        Check(name.find('_') != std::string::npos);
    }
    // Nothing after the end marker counts.
    const std::string body(text.get(), size);
    const std::size_t end = body.find("DATA_END");
    if (end != std::string::npos) {
        Game::Battle::Chara::GlowSettings cut;
        Game::Battle::Chara::GlareTable cutTable;
        Game::Battle::Chara::ParseGlowText(text.get(), end, &cut, &cutTable);
        Check(std::memcmp(&cut, &settings, sizeof cut) == 0);
        Check(cutTable.size() == table.size());
    }
    // Without a table the settings read the same.
    Game::Battle::Chara::GlowSettings alone;
    Game::Battle::Chara::ParseGlowText(text.get(), size, &alone, nullptr);
    Check(std::memcmp(&alone, &settings, sizeof alone) == 0);
}

// Counts the drawing's records.
struct RecordCounter final : IEmMeshVisitor {
    int32_t models = 0, parts = 0, groups = 0, meshes = 0, lists = 0;
    void VisitModel(const EmModelDrawData&) override { ++models; }
    void VisitPart(const EmPartData&, int32_t) override { ++parts; }
    void VisitGroup(const EmGroupData&, int32_t) override { ++groups; }
    void VisitMesh(const EmMeshData& mesh, int32_t) override {
        ++meshes;
        lists += mesh.listCount;
        for (int32_t l = 0; l < mesh.listCount; ++l)
            Check(mesh.dominantSlots[l] >= -1 && mesh.dominantSlots[l] < kEmMaxPaletteBones);
    }
};

// A curve frame past this reads the other side's blade.
constexpr int32_t kMirroredFrame = 1000000;

// What the drawing binds by name: a material library named as the sample fighters' lists (a
// two-sided one and one the main view skips among them), and a colour curve over the three
// meshes a fighter may curve (seed with a sample model whose list names are changed to them).
struct DrawInputs {
    std::string library;
    std::unique_ptr<EmMaterialSet> materials;
    std::map<std::string, std::vector<float>> curveTable;
    EmMeshColorCurve curve;
};

DrawInputs* Inputs() {
    static DrawInputs* inputs = [] {
        auto* made = new DrawInputs;
        EmMaterialSource source;
        std::string error;
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
                 {"material", "Body_Skin", "Dif"},
                 {"material_flag", "TextureFilter0", "2"},
                 {"material", "Hair_NoAlpha", "Mixed"},
                 {"material_flag", "BackFace"},
                 {"material", "Cloth_Veil", "Mixed"},
                 {"material_flag", "BackFace"},
                 {"material_flag", "TwoSidedRender"},
                 {"material", "Smoke", "Plain"},
                 {"material_flag", "LowRez"},
                 {"material", "HOV_Eyes", "Mixed"},
                 {"material", "HOV_Blade_L", "Dif"}})
            if (source.TakeDirective(words, &error) != 1) std::abort();
        made->library = source.Write();
        made->materials.reset(EmMaterialSet::Load(made->library.data(), made->library.size()));
        if (made->materials == nullptr) std::abort();
        made->curveTable = {{"s_1_HOV_Blade_L", {1.0f, 2.0f}},
                            {"s_1_HOV_Blade_R", {0.5f}},
                            {"s_1_HOV_Eyes", {std::numeric_limits<float>::quiet_NaN(), 3.0f}}};
        made->curve.table = &made->curveTable;
        made->curve.hasAnimation = true;
        made->curve.animation = 1;
        made->curve.animationSet = "s";
        for (float* colour : {made->curve.bladeColorA, made->curve.bladeScaleA,
                              made->curve.bladeColorB, made->curve.bladeScaleB,
                              made->curve.bladeConstantC, made->curve.bladeConstantD,
                              made->curve.eyeColor, made->curve.eyeScale})
            for (int k = 0; k < 4; ++k) colour[k] = 0.25f * static_cast<float>(k + 1);
        return made;
    }();
    return inputs;
}

// Every path of the drawing over the model's newest frames, recorded into the frame arena:
// without and with materials, textures, motion blur and culling, with and without the colour
// curve (mirrored too).
void DrawModel(EmModel* model) {
    EmRenderSystem* system = EmRenderSystem::GetInstance();
    EmRenderView* view = system->GetRenderView();
    DrawInputs* inputs = Inputs();
    const uint32_t flags = view->viewFlags;
    EmMatrix identity, projection;
    identity.SetIdentity();
    EmMatrixPerspectiveFovLH(projection, 0.8f, 1.5f, 0.1f, 100.0f);
    int32_t pass = 0;
    for (const uint32_t f : {0x0u, 0x3u, 0x223u, 0x20Bu}) {
        for (EmMaterialSet* materials : {static_cast<EmMaterialSet*>(nullptr),
                                         inputs->materials.get()}) {
            // An empty arena for each draw, so a large model never runs it out.
            system->GetCommandArena()->Reset();
            view->GetRenderState()->BeginFrame();
            view->viewFlags = f;
            if ((f & kEmViewFrustumValid) != 0) {
                EmSetViewCulling(view, identity, projection);
                view->viewFlags = f;
            }
            inputs->curve.frame = (pass & 1) != 0 ? 1 + kMirroredFrame : pass & 3;
            const EmMeshColorCurve* curve = (pass & 2) != 0 ? &inputs->curve : nullptr;
            ++pass;
            const int32_t drawn = EmDrawModel(view, model, materials, nullptr, curve);
            Check(drawn >= 0 && drawn <= model->GetResource()->GetTriangleListCount());
        }
    }
    view->viewFlags = flags;
    system->GetCommandArena()->Reset();
    RecordCounter counter;
    EmVisitModel(model, &counter);
    Check(counter.models == 1 && counter.parts == model->GetMeshCount());
    Check(counter.lists == model->GetResource()->GetTriangleListCount());
}

void PoseModel(EmModel* model, const EmAnimation* animation) {
    for (int32_t mode = 0; mode < 2; ++mode) {
        if (animation != nullptr) model->ApplyAnimation(*animation, mode);
        model->UpdateBones();
        model->ApplyIk();
        model->FlushPose();
        model->CommitPose();
        model->AdvancePose(kEmPoseAll);
    }
    model->UpdateMeshes(nullptr);
    for (int32_t m = 0; m < model->GetMeshCount(); ++m) {
        model->GetCurrentPose()->GetMeshWords()[m] = m - 1;
        const int32_t variant = model->GetDrawnVariant(m, *model->GetCurrentPose());
        Check(variant >= -1 && variant < std::max<int32_t>(model->GetResource()->GetMesh(m).VariantCount(), 1));
    }
    for (int32_t back = 0; back < 6; ++back) Check(model->GetPose(back) != nullptr);
    DrawModel(model);
}

void CheckAnimationPlayer(const std::uint8_t* data, std::size_t size, EmModel* model) {
    // A copy of exactly the input's bytes, so a read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    EmAnimation* player = EmAnimation::Create();
    EmAnimation* other = EmAnimation::Create();
    Check(player != nullptr && other != nullptr);
    const int32_t bound = player->SetData(bytes.data(), bytes.size());
    if (bound == 0 && player->GetAnimationCount() > 0) {
        Check(other->SetData(bytes.data(), bytes.size()) == 0);
        std::vector<std::uint8_t> state;
        for (int32_t a = 0; a < player->GetAnimationCount() && a < 8; ++a) {
            Check(player->SelectAnimation(a) == 1);
            other->SelectAnimation(player->GetAnimationCount() - 1 - a);
            for (const uint32_t frame : {0u, 0x18000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                for (const int32_t mode : {kEmInterpolationHermite, kEmInterpolationStep,
                                           kEmInterpolationLinear}) {
                    player->SetInterpolation(mode);
                    player->SetFrame(frame);
                    Check(player->Evaluate(1) == 1);
                    player->Mirror();
                    player->Mirror();
                    other->SetFrame(frame);
                    other->Evaluate(1);
                    player->BlendWith(*other, 0.5f);
                    player->Evaluate(1);
                    const EmAnimationBlendEntry entries[2] = {{0, 0.25f}, {1, 0.75f}};
                    EmAnimationBlend blend;
                    blend.flags = kEmBlendNodeGroups | kEmBlendPinY;
                    blend.entryCount = 2;
                    blend.entries = entries;
                    blend.weight = 0.5f;
                    player->Blend(*other, blend);
                }
            }
            EmVector4 end;
            player->GetRootEndTranslation(&end);
            EmAnimationNode camera;
            player->GetCameraNode(&camera);
            EmLightAnimationNode lightNode;
            player->GetLightNode(&lightNode);
            EmLight light;
            light.LoadFromNode(lightNode);
            player->Evaluate(1);
            state.resize(player->GetStateSize());
            player->SaveState(state.data());
            std::vector<float> before;
            for (int32_t r = 0; r < player->GetRecordCount(); ++r) {
                const float* record = player->GetRecord(r);
                before.insert(before.end(), record + 4, record + 4 * player->GetStride());
            }
            player->SetFrame(0x10000u);
            player->Evaluate(1);
            Check(player->RestoreState(state.data()) == 1);
            std::vector<float> after;
            for (int32_t r = 0; r < player->GetRecordCount(); ++r) {
                const float* record = player->GetRecord(r);
                after.insert(after.end(), record + 4, record + 4 * player->GetStride());
            }
            Check(std::memcmp(before.data(), after.data(), before.size() * sizeof(float)) == 0);
            if (model != nullptr) PoseModel(model, player);
        }
    }
    EmAnimation::Destroy(other);
    EmAnimation::Destroy(player);
}

// A skeletal file (a byte-order mark after the signature) read in record form: a model has one
// node per bone of its skeleton, named and parented as the bone and placed at its local
// translation, and remembers the bytes; an animation file has the player's bones and clips by
// name and frame count, and its poses evaluate without leaving the record form's tables.
bool IsSkeletal(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && data[4] == 0xFE && data[5] == 0xFF;
}

void CheckSkeletalRecordForms(const std::uint8_t* data, std::size_t size, bool model) {
    if (model) {
        const std::unique_ptr<EmRecordModel> record(EmRecordModel::Create(data, size, 7));
        if (record == nullptr) return;
        EmSkeleton skeleton;
        int32_t lists = 0;
        Check(EmModelFactory::CheckModelFile(data, size, &skeleton, &lists));
        Check(record->GetSkeletalBytes() == data && record->GetSkeletalSize() == size);
        Check(record->GetNodeCount() == skeleton.GetBoneCount());
        for (int32_t n = 0; n < record->GetNodeCount(); ++n) {
            Check(std::strcmp(record->GetNodeName(n), skeleton.GetBoneName(n)) == 0);
            Check(record->GetParent(n) == skeleton.GetParent(n) && record->GetParent(n) < n);
            float local[16];
            skeleton.GetLocalMatrix(n, local);
            Check(std::memcmp(record->GetBindTranslation(n), local + 12, 12) == 0);
        }
        return;
    }
    const std::unique_ptr<EmAnimationFile> file(EmAnimationFile::Load(data, size));
    if (file == nullptr) return;
    EmAnimation* player = EmAnimation::Create(kEmAnimationSkeletal);
    Check(player != nullptr && player->SetData(data, size) == 0 && player->GetSkeleton() != nullptr);
    Check(file->GetBoneCount() == player->GetSkeleton()->GetBoneCount());
    Check(file->GetAnimationCount() == player->GetAnimationCount());
    for (int32_t b = 0; b < file->GetBoneCount(); ++b)
        Check(std::strcmp(file->GetBoneName(b), player->GetSkeleton()->GetBoneName(b)) == 0);
    for (int32_t a = 0; a < file->GetAnimationCount(); ++a) {
        Check(player->GetAnimationName(a) == file->GetAnimationName(a));
        player->SelectAnimation(a);
        Check(file->GetFrameCount(a) == player->GetFrameCount());
    }
    EmAnimation::Destroy(player);
    CheckNames(*file);
    EmAnimator animator(file.get());
    for (int32_t a = 0; a < file->GetAnimationCount() && a < 8; ++a) {
        animator.Select(a, static_cast<float>(file->GetFrameCount(a)) * 0.5f);
        animator.Evaluate();
        Check(animator.GetBonePoseCount() == file->GetBoneCount());
    }
}

// The per-input budget: a player's output buffers take (components + 1) 16-byte slots per bone,
// and a file of a few bytes may declare 65,535 components for hundreds of bones. Zeroing those
// megabytes four times per input dominated the run while testing nothing a small buffer does not,
// so inputs whose buffers pass a quarter of a megabyte are skipped.
constexpr std::uint64_t kOutputBudget = 256 * 1024;

bool WithinOutputBudget(const std::uint8_t* data, std::size_t size) {
    if (size < 20) return true;
    EmSkeleton skeleton;
    const std::uint32_t at = EmReadU32(data + 12);
    const bool read = at != 0 && skeleton.Read(data, size, at);
    const std::uint64_t records = read ? std::max(skeleton.GetBoneCount(), 1) : 1;
    const std::uint64_t components = std::max<std::uint16_t>(EmReadU16(data + 18), 1);
    return records * (components + 1) * 16 <= kOutputBudget;
}

// The fighters' load check over a file without a skeleton (the camera clips): a file it takes
// never puts a camera anywhere that is no number, at any frame of any clip.
void CheckCameraClips(const std::uint8_t* data, std::size_t size) {
    std::string error;
    if (!Game::Chara::CheckAnimationFile(data, size, &error)) return;
    const std::unique_ptr<EmAnimation, void (*)(EmAnimation*)> player(
        EmAnimation::Create(kEmAnimationCamera), &EmAnimation::Destroy);
    if (player == nullptr || player->SetData(data, size) != 0) return;
    if (player->GetSkeleton() != nullptr || player->GetKind() != kEmAnimationCamera) return;
    const int32_t clips = std::min(player->GetAnimationCount(), 8);
    for (int32_t clip = 0; clip < clips; ++clip) {
        Check(player->SelectAnimation(clip) == 1);
        const uint32_t last = static_cast<uint32_t>(std::max(player->GetFrameCount(), 1)) << 16;
        for (const uint32_t frame : {0u, last / 3, last / 2 + 0x8000u, last, last + 0x10000u}) {
            player->SetFrame(frame);
            player->Evaluate(1);
            EmAnimationNode node;
            player->GetCameraNode(&node);
            EmCamera camera;
            camera.LoadFromNode(node);
            const EmVector4 eye = camera.GetEye(), target = camera.GetTarget();
            Check(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
            Check(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z));
            Check(std::isfinite(camera.GetRoll()) && std::isfinite(camera.GetFov()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A recording frame on the device stand-in, with programs of matrix, material and pixel
    // constants, so drawn lists upload and record as in the game.
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false) != 0)
        std::abort();
    EmRenderSystem::GetInstance()->Initialize(0x50000, 3072, 0);
    if (EmVertexFormatTable::GetInstance()->Initialize() != 0 ||
        EmVertexShaderTable::GetInstance()->AddShader("v", 1, "V_VS.vso") != 0 ||
        EmPixelShaderTable::GetInstance()->AddShader("p", 1, "P_PS.pso") != 0)
        std::abort();
    EmShaderTable* programs = EmShaderTable::GetInstance();
    for (const char* line : {"White V_VS P_PS", "Dif V_VS P_PS /VsP MatDif0_VS",
                             "Mixed V_VS P_PS /MtxP WVP /VsP MatDif0_VS MatDif1_VS /PsP Rim_PS",
                             "Plain V_VS P_PS"})
        if (programs->AddProgram(line) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (HasSignature(data, size, kEmModelSignature)) {
        std::vector<std::uint8_t> bytes(data, data + size);
        if (EmModel* skinned = EmModel::Create(bytes.data(), bytes.size())) {
            PoseModel(skinned, nullptr);
            skinned->Release();
        }
        if (IsSkeletal(data, size)) {
            CheckSkeletalRecordForms(data, size, true);
            return 0;
        }
        const std::unique_ptr<EmRecordModel> model(EmRecordModel::Create(data, size, 7));
        Check(model == nullptr || size >= sizeof(EmLeastHeader));
        if (model != nullptr) CheckModel(*model, data, size);
    } else if (HasSignature(data, size, kEmAnimationSignature)) {
        if (IsSkeletal(data, size) && !WithinOutputBudget(data, size)) return 0;
        const void* model = size > 4 ? memmem(data + 4, size - 4, kEmModelSignature, 4) : nullptr;
        std::vector<std::uint8_t> modelBytes;
        EmModel* skinned = nullptr;
        if (model != nullptr) {
            const auto* at = static_cast<const std::uint8_t*>(model);
            modelBytes.assign(at, data + size);
            skinned = EmModel::Create(modelBytes.data(), modelBytes.size());
        }
        CheckAnimationPlayer(data, size, skinned);
        if (skinned != nullptr) skinned->Release();
        if (IsSkeletal(data, size)) {
            CheckSkeletalRecordForms(data, size, false);
            CheckCameraClips(data, size);
            return 0;
        }
        const std::unique_ptr<EmAnimationFile> file(EmAnimationFile::Load(data, size));
        if (file == nullptr) return 0;
        const void* mark = size > sizeof(EmLeastHeader)
                               ? memmem(data + sizeof(EmLeastHeader), size - sizeof(EmLeastHeader),
                                        kEmModelSignature, 4)
                               : nullptr;
        std::unique_ptr<EmRecordModel> written;
        if (mark != nullptr) {
            const auto* at = static_cast<const std::uint8_t*>(mark);
            written.reset(EmRecordModel::Create(at, size - (at - data), 7));
        }
        CheckAnimation(*file, data, size, written.get());
    } else if (HasSignature(data, size, kEmMaterialSignature)) {
        return 0;  // material libraries have their own target (material_files_fuzz.cpp)
    } else {
        CheckGlow(data, size);
    }
    return 0;
}

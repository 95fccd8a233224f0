/*
 * Translates a line-based model text into the binary images of a model, its materials and its
 * animations. CompileModelSource reads the text in one pass, each directive adding to lists of
 * nodes, bones, groups, clips and light clips, so the directives handled here can name only nodes,
 * bones and groups declared above them. It then lays out the plain model and animation files
 * record by record and hands the same lists to WriteSkeletalFiles, which completes the skeleton
 * and builds the skinned, prop, motion, camera and light files from it. Positions in the lists
 * serve as indices in the files, so declaration order matters throughout.
 */
#include "render/assets/em_model_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "render/assets/em_animation.h"
#include "render/assets/em_body_mesh_source.h"
#include "render/assets/em_material_source.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_writer.h"

namespace Prelk::Eva {
namespace {

// One animation as declared. The six floats of bone b start at keys[b * 6]: three offsets at frame
// 0, then three at the last frame. Bone 2, for instance, owns keys[12] to keys[17].
struct Clip {
    std::string name;
    int32_t frames = 0;
    std::vector<float> keys;  // bones x 6
};

// A bone of the animations: every node, and the animation-only bones in the order declared.
struct Bone {
    std::string name;
    // Index into the declared groups; -1 while no bone_group line has named the bone.
    int32_t group = -1;
};

// Copies the value's bytes as they lie in memory, so T must be trivially copyable, and its layout,
// padding and byte order included, becomes the file's layout.
template <class T>
void Append(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The signature is copied as exactly four bytes without a terminator; the record size is stored
// beside the count.
std::string Header(const char* signature, uint32_t count, uint32_t recordSize) {
    EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = kEmRecordVersion;
    header.count = count;
    header.recordSize = recordSize;
    std::string bytes;
    Append(&bytes, header);
    return bytes;
}

// Accepts at most kEmNameLength - 1 characters, so a NUL always ends the field, and clears the
// rest so that no stray bytes reach a file. On a refused name the field is left untouched. The
// parser also calls this with a scratch field just to test a name.
bool CopyName(const std::string& name, char (&field)[kEmNameLength]) {
    if (name.empty() || name.size() >= kEmNameLength) return false;
    std::memset(field, 0, kEmNameLength);
    std::memcpy(field, name.data(), name.size());
    return true;
}

// The whole token has to be a number: "1.5" passes, while "1.5x" stops at the x and fails. The
// value is stored through `out` even when the result is false.
bool ParseFloat(const std::string& token, float* out) {
    char* end = nullptr;
    *out = std::strtof(token.c_str(), &end);
    return !token.empty() && end != nullptr && *end == '\0';
}

// A light animation. `given` records which parts had a light_key line, so a part keyed entirely to
// zero is still told apart from one that was never keyed.
struct LightClip {
    std::string name;
    int32_t frames = 0;
    int32_t type = 0;
    bool given[4] = {};
    float values[4][8] = {};  // per part: frame 0, then the last frame
};

// Keys of a two-key clip as tracks: the start value at frame 0, the end value at the last frame
// and once more after it (a track's last key lies after the animation's last frame).
EmTrackSource TwoKeyTrack(int16_t record, uint8_t component, uint8_t axis, int32_t frames,
                          float start, float end) {
    EmTrackSource track;
    track.record = record;
    track.component = component;
    track.axis = axis;
    // A clip of 30 frames gets keys at 0, 29 and 30. A clip of one frame gets 0, 1 and 2, because
    // a last frame of 0 would put two keys on the same frame.
    const int32_t last = frames > 1 ? frames - 1 : 1;
    // Byte-sized frame numbers suffice while the final key is at most 255: a clip of 255 frames
    // still fits, one of 256 needs wide keys.
    track.wideKeys = last + 1 > 255;
    track.frames = {0, static_cast<uint16_t>(last), static_cast<uint16_t>(last + 1)};
    track.values = {start, end, end};
    return track;
}

// A 32-bit FNV-1a hash over the node names in order. It changes when nodes are renamed or
// reordered, but not when only their parents or translations change.
uint32_t NameHash(const std::vector<EmNodeRecord>& nodes) {
    uint32_t hash = 2166136261u;
    for (const EmNodeRecord& node : nodes)
        for (const char* c = node.name; *c != '\0'; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

// Finishes `skeleton` before anything else, because each file that carries it takes a copy: a
// change made after a copy would leave the files disagreeing. `error` is written without a null
// test, so the caller must pass a real string.
bool WriteSkeletalFiles(const std::vector<EmNodeRecord>& nodes, const std::vector<Bone>& bones,
                        const std::vector<std::string>& groups, const std::vector<Clip>& clips,
                        const std::vector<LightClip>& lightClips, const EmBodyMeshSource& meshes,
                        EmSkeletonSource* skeleton, bool identityGiven, EmModelSourceFiles* files,
                        std::string* error) {
    skeleton->LinkChildren();
    // Mirror lines size the table to the nodes known at that moment; nodes declared later get
    // their entries here. A table without any mirror line stays empty rather than being filled
    // with default entries.
    if (!skeleton->mirror.empty()) skeleton->mirror.resize(nodes.size());
    // A separate flag decides this, not the words' values, so a skeleton_id of 0 0 in the text is
    // kept.
    if (!identityGiven) {
        skeleton->identity[0] = NameHash(nodes);
        skeleton->identity[1] = static_cast<uint32_t>(nodes.size());
    }
    // Stays -1, meaning none, unless a node is called WAIST. Node names are unique, so at most one
    // can match.
    skeleton->cullingBone = -1;
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (std::string(nodes[n].name) == "WAIST") skeleton->cullingBone = static_cast<int16_t>(n);
    // Node groups: each bone group with its member nodes.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EmNodeGroupSource group;
        group.name = groups[g];
        for (std::size_t n = 0; n < nodes.size(); ++n)
            if (bones[n].group == static_cast<int32_t>(g)) group.members.push_back(static_cast<int16_t>(n));
        // A group without members is added too, which keeps the node groups in the order and
        // number of the declared groups.
        skeleton->nodeGroups.push_back(group);
    }
    EmModelFileSource model;
    model.skeleton = *skeleton;
    if (!meshes.IsEmpty()) {
        // The boxes lie along the bind positions: translations alone place the bones.
        std::vector<float> bind(nodes.size() * 3, 0.0f);
        // One forward pass is enough because a parent always has a lower index than its child.
        // With a root at y = 1 and a child translated by y = 0.5, the child lands at 1.5.
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            const int32_t parent = nodes[n].parent;
            for (int k = 0; k < 3; ++k) {
                const float base = parent >= 0 ? bind[3 * static_cast<std::size_t>(parent) + k] : 0.0f;
                bind[3 * n + k] = base + nodes[n].translation[k];
            }
        }
        if (!meshes.Build(bind, &model.meshes, error)) return false;
        // The skin follows each bone from where the posing puts it in the bind pose, its
        // constraints applied: an IK chain or aim turns its bones' axes along the bones, so a
        // translation-only bind would turn the limbs it drives at rest.
        const std::string bare = EmWriteModelFile(model);
        // The model is posed from a file written before any inverse bind matrix exists, since
        // those matrices are what the posing yields.
        EmModel* posed = EmModel::Create(bare.data(), bare.size());
        if (posed == nullptr) {
            *error = "the skeleton cannot be posed";
            return false;
        }
        // The order counts: matrices read before ApplyIk would lack the turns the constraints
        // make, and the skin would then be bent in the rest pose.
        posed->UpdateBones();
        posed->ApplyIk();
        for (int32_t b = 0; b < posed->GetBoneCount(); ++b) {
            EmMatrix inverse;
            Prelk::EmMatrixInverse(inverse, posed->GetBoneMatrices()[b]);
            // Adds sixteen floats per bone in bone order, so the matrices of bone b start at float
            // b * 16.
            model.skeleton.inverseBinds.insert(model.skeleton.inverseBinds.end(), &inverse.m[0][0],
                                               &inverse.m[0][0] + 16);
        }
        posed->Release();
    }
    // Written only now, with the matrices filled in. Without mesh lines the block above is skipped
    // and this file holds the skeleton with no inverse binds.
    files->skinnedModel = EmWriteModelFile(model);
    if (meshes.HasProps()) {
        // The props' model: the same skeleton without inverse bind matrices, so its poses are
        // rigid and each group sits on its node.
        EmModelFileSource props;
        // Copied from `skeleton` and not from model.skeleton, which has received the inverse bind
        // matrices by now.
        props.skeleton = *skeleton;
        meshes.BuildProps(&props.meshes);
        files->propModel = EmWriteModelFile(props);
    }

    EmAnimationFileSource motions;
    motions.hasSkeleton = true;
    motions.skeleton = *skeleton;
    EmAnimationFileSource cameras;
    // The position in this array is also the component number of the camera tracks, so the order
    // is part of the format.
    const char* cameraBones[3] = {"CAMERA_EYE", "CAMERA_TARGET", "CAMERA_ROLL_FOV"};
    for (const Clip& clip : clips) {
        // A declared count of 0 becomes 1. The upper bound keeps the extra key after the last
        // frame, as well as the count itself, within 16 bits.
        const int32_t frames = std::clamp(clip.frames, 1, 65534);
        EmAnimationSource motion;
        motion.name = clip.name;
        motion.frameCount = static_cast<uint16_t>(frames);
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            const float* key = &clip.keys[n * 6];
            // A node whose six offsets are all zero gets no tracks. One nonzero value is enough to
            // write all three axes, the constant ones included.
            bool moves = false;
            for (int k = 0; k < 6; ++k) moves = moves || key[k] != 0.0f;
            if (!moves) continue;
            // Key lines give offsets, but these tracks hold the full local translation: a node at
            // x = 1 keyed from 0 to 0.25 gets a track from 1 to 1.25.
            for (uint8_t axis = 0; axis < 3; ++axis)
                motion.tracks.push_back(TwoKeyTrack(static_cast<int16_t>(n), 0, axis, frames,
                                                    nodes[n].translation[axis] + key[axis],
                                                    nodes[n].translation[axis] + key[3 + axis]));
        }
        motions.animations.push_back(motion);
        EmAnimationSource camera;
        camera.name = clip.name;
        camera.kind = kEmAnimationCamera;
        camera.frameCount = static_cast<uint16_t>(frames);
        for (uint8_t part = 0; part < 3; ++part) {
            int32_t bone = -1;
            // Searches all bones, so a camera part may be a node or an animation-only bone. A part
            // the text never declares is passed over.
            for (std::size_t b = 0; b < bones.size(); ++b)
                if (bones[b].name == cameraBones[part]) bone = static_cast<int32_t>(b);
            if (bone < 0) continue;
            const float* key = &clip.keys[static_cast<std::size_t>(bone) * 6];
            bool moves = false;
            for (int k = 0; k < 6; ++k) moves = moves || key[k] != 0.0f;
            if (!moves) continue;  // a part the clip leaves alone has no camera tracks
            // The third part has two tracks, taken from the first two values at each end; its
            // third value is not written. Camera values go in as keyed, with no node translation
            // added.
            const uint8_t axes = part == 2 ? 2 : 3;
            for (uint8_t axis = 0; axis < axes; ++axis)
                camera.tracks.push_back(TwoKeyTrack(0, part, axis, frames, key[axis], key[3 + axis]));
        }
        // Every clip keeps its place, tracks or none: an action script's clip number names the
        // same clip in the body and the camera files.
        cameras.animations.push_back(camera);
    }
    files->motions = EmWriteAnimationFile(motions);
    files->cameraMotions = EmWriteAnimationFile(cameras);
    EmAnimationFileSource lights;
    lights.components = 4;
    for (const LightClip& clip : lightClips) {
        EmAnimationSource light;
        light.name = clip.name;
        light.kind = kEmAnimationLight;
        light.lightType = static_cast<uint8_t>(clip.type);
        light.frameCount = static_cast<uint16_t>(clip.frames);
        for (uint8_t part = 0; part < 4; ++part) {
            // Tests the flag and not the values, so that a part keyed to zeros, such as a black
            // colour, still gets its tracks.
            if (!clip.given[part]) continue;
            for (uint8_t axis = 0; axis < 4; ++axis)
                light.tracks.push_back(TwoKeyTrack(0, part, axis, clip.frames,
                                                   clip.values[part][axis],
                                                   clip.values[part][4 + axis]));
        }
        lights.animations.push_back(light);
    }
    files->lightMotions = EmWriteAnimationFile(lights);
    return true;
}

}  // namespace

// `error` may be null. `out` is assigned only after every stage has succeeded, so a failed call
// leaves the caller's files as they were.
bool CompileModelSource(std::string_view text, EmModelSourceFiles* out, std::string* error) {
    std::vector<EmNodeRecord> nodes;
    EmMaterialSource materials;
    std::vector<std::string> groups;
    std::vector<Bone> bones;
    std::vector<Clip> clips;
    std::vector<LightClip> lightClips;
    EmSkeletonSource skeleton;
    std::vector<std::string> nodeNames;
    // The list is still empty here; the mesh source gets its address, and each node line adds a
    // name. It must stay in step with `nodes`, or a name's position would no longer be its node
    // index.
    EmBodyMeshSource meshes(&nodeNames);
    bool identityGiven = false;
    // Finds model nodes only. Parents, IK records, mirror entries and bone lengths use this, since
    // an animation-only bone has no place in the skeleton.
    auto findNode = [&](const std::string& name) -> int32_t {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (name == nodes[i].name) return static_cast<int32_t>(i);
        return -1;
    };
    // Finds nodes and animation-only bones alike, for keys and group membership.
    auto findBone = [&](const std::string& name) -> int32_t {
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (name == bones[i].name) return static_cast<int32_t>(i);
        return -1;
    };
    // Keeps every clip at six floats per bone, whatever the order of the lines: with two bones a
    // clip has 12 floats, and a third bone declared afterwards extends it to 18 with zeros. The
    // data offsets computed at the end rely on this equal size.
    auto addBone = [&](const std::string& name) {
        bones.push_back(Bone{name, -1});
        for (Clip& clip : clips) clip.keys.resize(bones.size() * 6, 0.0f);
    };
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the text.
        ++lineNumber;
        // Cuts at the first # even in the middle of a word, so no name can contain one.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Always returns false, so a branch can report and leave in one statement.
        auto fail = [&](const char* what) {
            if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (w[0] == "node") {
            EmNodeRecord node{};
            if (w.size() != 6 || !CopyName(w[1], node.name)) return fail("bad node");
            // Every node is also in `bones`, so this refuses the name of an earlier animation-only
            // bone as well as that of an earlier node.
            if (findBone(w[1]) >= 0) return fail("node named twice");
            // The node itself is not in the list yet, so it cannot be its own parent, and parent
            // links can form no loop.
            node.parent = w[2] == "-" ? -1 : findNode(w[2]);
            if (w[2] != "-" && node.parent < 0) return fail("parent not defined before");
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[3 + k], &node.translation[k])) return fail("bad number");
            // Nothing is added until the whole line has been checked. `nodes`, `nodeNames` and
            // skeleton.bones grow together here, so one index serves all three.
            nodes.push_back(node);
            nodeNames.push_back(w[1]);
            addBone(w[1]);
            EmBoneSource bone;
            bone.name = w[1];
            bone.parent = static_cast<int16_t>(node.parent);
            // In the row-major 4x4 matrix, elements 12 to 14 are the translation in the last row.
            for (int k = 0; k < 3; ++k) bone.local[12 + k] = node.translation[k];
            skeleton.bones.push_back(bone);
        } else if (w[0] == "bone") {
            char field[kEmNameLength];
            if (w.size() != 2 || !CopyName(w[1], field)) return fail("bad bone");
            if (findBone(w[1]) >= 0) return fail("bone named twice");
            addBone(w[1]);
        } else if (std::string what; const int32_t taken = materials.TakeDirective(w, &what)) {
            // The result has three cases: zero passes the line on to the next test, a negative
            // value is a failure explained in `what`, and a positive one means the directive was
            // consumed. `what` is declared in the condition, so it stays in scope for the mesh
            // call that follows.
            if (taken < 0) return fail(what.c_str());
        } else if (const int32_t meshTaken = meshes.TakeDirective(w, &what)) {
            if (meshTaken < 0) return fail(what.c_str());
        } else if (w[0] == "group") {
            char field[kEmNameLength];
            if (w.size() != 2 || !CopyName(w[1], field)) return fail("bad group");
            groups.push_back(w[1]);
        } else if (w[0] == "bone_group") {
            if (w.size() != 3) return fail("bad bone_group");
            const int32_t bone = findBone(w[1]);
            int32_t group = -1;
            for (std::size_t g = 0; g < groups.size(); ++g)
                if (groups[g] == w[2]) group = static_cast<int32_t>(g);
            if (bone < 0 || group < 0) return fail("unknown node or group");
            bones[bone].group = group;
        } else if (w[0] == "animation") {
            Clip clip;
            char field[kEmNameLength];
            if (w.size() != 3 || !CopyName(w[1], field)) return fail("bad animation");
            clip.name = w[1];
            clip.frames = std::atoi(w[2].c_str());
            if (clip.frames < 0) return fail("negative frame count");
            // Starts all bones at zero offset, so a bone without a key line stays at rest in this
            // animation.
            clip.keys.assign(bones.size() * 6, 0.0f);
            clips.push_back(clip);
        } else if (w[0] == "key") {
            if (clips.empty()) return fail("key outside an animation");
            if (w.size() != 5 && w.size() != 8) return fail("bad key");
            const int32_t bone = findBone(w[1]);
            if (bone < 0) return fail("unknown node");
            // Keys go to the most recently declared animation; a second key line for the same bone
            // replaces the first.
            float* key = &clips.back().keys[static_cast<std::size_t>(bone) * 6];
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[2 + k], &key[k])) return fail("bad number");
            // With only three numbers the end repeats the start: "key HEAD 0 1 0" holds the offset
            // 0 1 0 for the whole clip.
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[w.size() == 8 ? 5 + k : 2 + k], &key[3 + k]))
                    return fail("bad number");
        } else if (w[0] == "bone_length") {
            const int32_t node = w.size() == 3 ? findNode(w[1]) : -1;
            if (node < 0 || !ParseFloat(w[2], &skeleton.bones[node].length))
                return fail("bad bone_length");
        } else if (w[0] == "ik_chain" || w[0] == "ik_aim") {
            const bool chain = w[0] == "ik_chain";
            const std::size_t names = chain ? 5 : 3;
            // A chain has six words, or seven when the last is "flip"; an aim has exactly four.
            // That is why a size of seven alone can stand for the flip below.
            if (w.size() != names + 1 && !(chain && w.size() == 7 && w[6] == "flip"))
                return fail("bad IK record");
            int16_t bone[5] = {};
            for (std::size_t k = 0; k < names; ++k) {
                bone[k] = static_cast<int16_t>(findNode(w[1 + k]));
                if (bone[k] < 0) return fail("unknown node");
            }
            // An aim uses the same record as a chain: its target goes where a chain has its goal,
            // and the lower and pole places, which it does not name, are filled with 0.
            skeleton.ikRecords.push_back(
                chain ? EmIkChainRecord(kEmIkTwoBone, w.size() == 7 ? 1 : 0, bone[0], bone[1], bone[2], bone[3], bone[4])
                      : EmIkChainRecord(kEmIkAim, 0, bone[0], bone[1], 0, bone[2], 0));
        } else if (w[0] == "ik_blend") {
            if (w.size() != 8) return fail("bad ik_blend");
            int16_t bone[3];
            for (int k = 0; k < 3; ++k) {
                bone[k] = static_cast<int16_t>(findNode(w[1 + k]));
                if (bone[k] < 0) return fail("unknown node");
            }
            float weight[3];
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[5 + k], &weight[k])) return fail("bad number");
            // The flags are read with base 0, so 0x10, 020 and 16 mean the same. The weights
            // follow in the order position, rotation, scale.
            skeleton.ikRecords.push_back(EmIkBlendRecord(
                static_cast<uint8_t>(std::strtoul(w[4].c_str(), nullptr, 0)), bone[0], bone[1],
                bone[2], weight[0], weight[1], weight[2]));
        } else if (w[0] == "mirror") {
            if (w.size() != 4) return fail("bad mirror");
            const int32_t node = findNode(w[1]);
            const int32_t partner = w[2] == "-" ? -1 : findNode(w[2]);
            if (node < 0 || (w[2] != "-" && partner < 0)) return fail("unknown node");
            // Grows the table only as far as the nodes known so far. The line sets just the named
            // node's entry; its partner needs a mirror line of its own.
            if (skeleton.mirror.size() < nodes.size()) skeleton.mirror.resize(nodes.size());
            skeleton.mirror[node].partner = static_cast<int16_t>(partner);
            skeleton.mirror[node].codes = static_cast<uint32_t>(std::strtoul(w[3].c_str(), nullptr, 0));
        } else if (w[0] == "skeleton_id") {
            if (w.size() != 3) return fail("bad skeleton_id");
            skeleton.identity[0] = static_cast<uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0));
            skeleton.identity[1] = static_cast<uint32_t>(std::strtoul(w[2].c_str(), nullptr, 0));
            identityGiven = true;
        } else if (w[0] == "light_animation") {
            LightClip clip;
            if (w.size() != 4) return fail("bad light_animation");
            clip.name = w[1];
            clip.frames = std::atoi(w[2].c_str());
            clip.type = std::atoi(w[3].c_str());
            // A frame count that is no number reads as 0 and is refused here. The upper limit
            // leaves room for the extra key after the last frame, so these counts need no clamping
            // later.
            if (clip.frames < 1 || clip.frames > 65534 || clip.name.size() > 255)
                return fail("bad light_animation");
            lightClips.push_back(clip);
        } else if (w[0] == "light_key") {
            if (lightClips.empty()) return fail("light_key outside a light animation");
            if (w.size() != 6 && w.size() != 10) return fail("bad light_key");
            const int part = std::atoi(w[1].c_str());
            if (part < 0 || part > 3) return fail("bad light part");
            LightClip& clip = lightClips.back();
            clip.given[part] = true;
            // Ten words give both ends; six give one set of four that k % 4 repeats, so value 5 is
            // read from the same word as value 1.
            for (int k = 0; k < 8; ++k)
                if (!ParseFloat(w[2 + (w.size() == 10 ? k : k % 4)], &clip.values[part][k]))
                    return fail("bad number");
        } else {
            return fail("unknown directive");
        }
    }
    EmModelSourceFiles files;
    files.model = Header("#EMO", static_cast<uint32_t>(nodes.size()), sizeof(EmNodeRecord));
    for (const EmNodeRecord& node : nodes) Append(&files.model, node);
    files.materials = materials.Write();

    files.animations =
        Header("#EMA", static_cast<uint32_t>(clips.size()), sizeof(EmAnimationRecord));
    // Size of everything before the key data: header, animation records, bone count and records,
    // group count and names. The appends below must keep this order and these sizes, or the data
    // offsets will point to the wrong place.
    const uint32_t tableBytes = static_cast<uint32_t>(
        sizeof(EmLeastHeader) + clips.size() * sizeof(EmAnimationRecord) + 4 +
        bones.size() * sizeof(EmBoneRecord) + 4 + groups.size() * kEmNameLength);
    const uint32_t clipBytes = static_cast<uint32_t>(bones.size() * 6 * sizeof(float));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EmAnimationRecord record{};
        // The results of CopyName can be ignored from here on, because the parser already passed
        // these names through the same test.
        CopyName(clips[i].name, record.name);
        // Holds the count as declared, including 0, unlike the motion file, where it is clamped.
        record.frameCount = clips[i].frames;
        // Offsets count from the start of the file. With three bones a clip takes 3 * 6 * 4 = 72
        // bytes, so the third clip starts 144 bytes after the tables.
        record.dataOffset = tableBytes + static_cast<uint32_t>(i) * clipBytes;
        Append(&files.animations, record);
    }
    Append(&files.animations, static_cast<uint32_t>(bones.size()));
    for (const Bone& bone : bones) {
        EmBoneRecord record{};
        CopyName(bone.name, record.name);
        record.group = bone.group;
        Append(&files.animations, record);
    }
    Append(&files.animations, static_cast<uint32_t>(groups.size()));
    for (const std::string& group : groups) {
        char field[kEmNameLength];
        CopyName(group, field);
        files.animations.append(field, kEmNameLength);
    }
    for (const Clip& clip : clips)
        files.animations.append(reinterpret_cast<const char*>(clip.keys.data()),
                                clip.keys.size() * sizeof(float));
    // A local string, because the callee writes its message without a null test while the caller
    // may have passed no `error`. Messages from this stage carry no line number.
    std::string meshError;
    if (!WriteSkeletalFiles(nodes, bones, groups, clips, lightClips, meshes, &skeleton,
                            identityGiven, &files, &meshError)) {
        if (error != nullptr) *error = meshError;
        return false;
    }
    *out = std::move(files);
    return true;
}

}  // namespace Prelk::Eva

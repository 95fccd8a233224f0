// The "#EMA" player: binding checks, frames, key search and interpolation, mirroring, blending,
// the root's end translation, light records, saved states, and evaluation without allocation.
#include "render/assets/em_animation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/em_heap.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Eva {
namespace {

// A deleter type, not a function pointer, so a Player is built from the raw pointer alone and no
// second argument can be forgotten.
struct PlayerDeleter {
    void operator()(EmAnimation* a) const { EmAnimation::Destroy(a); }
};
using Player = std::unique_ptr<EmAnimation, PlayerDeleter>;

// Waist with two legs that mirror each other: bone 1's translation X flips (code 1 in bits 16 to
// 20) and its rotation X becomes 180 - x (code 2), Y is negated (code 1).
EmSkeletonSource Skeleton() {
    // Three bones are the least that show every mirror case: the waist stays in place and the two
    // legs trade. Bone numbers are the record numbers that the tests pass to Track and Slot.
    EmSkeletonSource s;
    s.bones.resize(3);
    s.bones[0].name = "Waist";
    s.bones[1].name = "L_Leg";
    s.bones[1].parent = 0;
    s.bones[2].name = "R_Leg";
    s.bones[2].parent = 0;
    s.LinkChildren();
    s.nodeGroups = {{"Upper", {0}}, {"Legs", {1, 2}}};
    // Comes to 0x10022: five bits per axis, rotation from bit 0 (X code 2, Y code 1 at bit 5) and
    // translation from bit 16 (X code 1).
    const uint32_t codes = 1u << 16 | 2u | 1u << 5;
    // Each entry is its codes, then its partner. The legs name each other and carry the same
    // codes, while the waist has no codes and partner -1, which means none.
    s.mirror = {{0, -1}, {codes, 2}, {codes, 1}};
    s.cullingBone = 0;
    // The identity tells one skeleton from another. The allocation test changes its first word to
    // get a blend between different skeletons.
    s.identity[0] = 11;
    s.identity[1] = 22;
    return s;
}

// Frames and values run in parallel, one value per key. The record is the bone, component 0 is
// translation, 1 rotation and 2 scale, and the axis picks the lane. Wide encoding, tangents and
// the absolute mark keep their defaults, and tests set them on the returned track.
EmTrackSource Track(int16_t record, uint8_t component, uint8_t axis,
                    std::vector<uint16_t> frames, std::vector<float> values) {
    EmTrackSource t;
    t.record = record;
    t.component = component;
    t.axis = axis;
    t.frames = std::move(frames);
    t.values = std::move(values);
    return t;
}

// Files made here share one skeleton, identity included, unless a test edits the source before
// writing it.
EmAnimationFileSource SkeletalFile(std::vector<EmAnimationSource> animations) {
    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = Skeleton();
    file.animations = std::move(animations);
    return file;
}

// The kind is left at its default; the camera and light tests set it on the result.
EmAnimationSource Clip(const char* name, uint16_t frames, std::vector<EmTrackSource> tracks) {
    EmAnimationSource clip;
    clip.name = name;
    clip.frameCount = frames;
    clip.tracks = std::move(tracks);
    return clip;
}

// The player reads the string's bytes in place, so the string must be a named variable that
// outlives the player. EXPECT is used because ASSERT needs a function that returns void.
Player Bind(const std::string& data) {
    Player player(EmAnimation::Create());
    EXPECT_EQ(player->SetData(data.data(), data.size()), 0);
    return player;
}

// Overwrites the value entry of the last key of the first track of the first animation.
void PatchLastEntry(std::string* data, uint16_t entry) {
    // Copies the bytes out instead of casting the pointer, since an offset in the string need not
    // be aligned for a 32-bit read.
    const auto u32 = [&](std::size_t at) {
        uint32_t v;
        std::memcpy(&v, data->data() + at, 4);
        return v;
    };
    // Offsets are chained: byte 20 of the file holds the first animation's place from the file's
    // start, and byte 20 of that animation holds its first track's place from the animation's
    // start.
    const std::size_t record = u32(20);
    const std::size_t track = record + u32(record + 20);
    // The key count is at byte 4 of the track and the offset of its value entries, counted from
    // the track, at byte 6. With 16-bit entries and 2 keys the last entry lies 2 bytes into the
    // entries, so this does not fit a track with wide entries.
    uint16_t keys, entries;
    std::memcpy(&keys, data->data() + track + 4, 2);
    std::memcpy(&entries, data->data() + track + 6, 2);
    std::memcpy(data->data() + track + entries + 2 * (keys - 1), &entry, 2);
}

// The 32-bit values from the first animation's value table to the end of the file.
uint32_t ValueCount(const std::string& data) {
    // The value table's offset at byte 16 counts from the animation, so both offsets come off the
    // file size. With one animation, as in the file it is used on, nothing of a second clip is
    // counted.
    uint32_t record, values;
    std::memcpy(&record, data.data() + 20, 4);
    std::memcpy(&values, data.data() + record + 16, 4);
    return static_cast<uint32_t>((data.size() - record - values) / 4);
}

// A record opens with four floats that are not a component, hence the + 1: component 0 starts at
// float 4, component 1 at float 8, and each has four lanes.
const float* Slot(const EmAnimation& a, int32_t record, int32_t component) {
    return a.GetRecord(record) + 4 * (component + 1);
}

// Each case binds the good file first and then the bad one, so a refusal must also drop the
// earlier binding: a player that kept the old data would still select and evaluate.
TEST(EmAnimationData, BadFilesAreRefusedAndLeaveThePlayerUnbound) {
    // One track with two keys, so the patches below know which entry is the last one.
    const std::string good = EmWriteAnimationFile(SkeletalFile(
        {Clip("walk", 10, {Track(1, 0, 0, {0, 10}, {0.0f, 1.0f})})}));
    struct Case {
        const char* what;
        std::string data;
    };
    std::vector<Case> cases;
    std::string magic = good;
    magic[1] = 'X';
    cases.push_back({"magic", magic});
    std::string mark = good;
    mark[4] = 0;
    cases.push_back({"byte-order mark", mark});
    // 19 bytes end before the animation offset at byte 20, and the next case loses 3 bytes at the
    // very end, which leaves the last 32-bit value incomplete.
    cases.push_back({"header cut", good.substr(0, 19)});
    cases.push_back({"entries cut", good.substr(0, good.size() - 3)});
    // These files are whole and well formed as bytes; just the track breaks a rule, so they get
    // past the size checks and reach the checks of the track itself.
    const auto bad = [&](const char* what, EmTrackSource track) {
        cases.push_back({what, EmWriteAnimationFile(SkeletalFile({Clip("x", 10, {track})}))});
    };
    bad("one key", Track(1, 0, 0, {0}, {0.0f}));
    // Bones are 0 to 2, so 3 is the first record out of range; component 3 in the next case is
    // likewise the first past the header's three.
    bad("record past the bones", Track(3, 0, 0, {0, 10}, {0.0f, 1.0f}));
    bad("component past the header's", Track(1, 3, 0, {0, 10}, {0.0f, 1.0f}));
    EmAnimationFileSource partner = SkeletalFile({Clip("x", 10, {})});
    // Also one past the last bone. Mirroring would use this number to pick a record, so it has to
    // be refused at binding.
    partner.skeleton.mirror[1].partner = 3;
    cases.push_back({"mirror partner", EmWriteAnimationFile(partner)});
    // Value entries reach as far as the file's end (the value table has no count of its own):
    // an entry past it, and a tangent step that reaches past it from the last value.
    std::string index = good;
    // An entry's low 14 bits are the value's index and its top two bits the tangent step. 0x3FFF
    // is the largest index with no step.
    PatchLastEntry(&index, 0x3FFF);
    cases.push_back({"value index", index});
    std::string step = good;
    // The index alone is the last valid one, so the entry fails only if the check adds the step to
    // it.
    PatchLastEntry(&step, static_cast<uint16_t>(0xC000 | (ValueCount(good) - 1)));
    cases.push_back({"tangent step", step});
    // A name longer than the file.
    std::string name = good;
    // The name's length is the byte just before its characters.
    const std::size_t nameLength = name.find("walk") - 1;
    name[nameLength] = static_cast<char>(0xFF);
    cases.push_back({"name length", name});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player(EmAnimation::Create());
        ASSERT_EQ(player->SetData(good.data(), good.size()), 0);
        EXPECT_EQ(player->SetData(c.data.data(), c.data.size()), kEmAnimationBadData);
        EXPECT_EQ(player->GetData(), nullptr);
        EXPECT_EQ(player->SelectAnimation(0), 0);
        EXPECT_EQ(player->Evaluate(), 0);
    }
}

// Frames are 16.16 fixed point, so whole frame 9 is 9 << 16.
TEST(EmAnimationFrames, SelectionFrameClampAndTheEvaluatedFlag) {
    const std::string data = EmWriteAnimationFile(SkeletalFile(
        {Clip("Idle", 10, {Track(1, 0, 0, {0, 10}, {0.0f, 1.0f})}),
         Clip("walk", 4, {Track(1, 0, 0, {0, 4}, {0.0f, 1.0f})})}));
    Player a = Bind(data);
    EXPECT_EQ(a->GetSelected(), 0);
    // Names match without regard to case but must match whole: "WALK" finds clip 1 and "wal" finds
    // nothing.
    EXPECT_EQ(a->FindAnimation("WALK"), 1);
    EXPECT_EQ(a->FindAnimation("wal"), -1);
    EXPECT_EQ(a->FindBone("r_leg"), 2);
    EXPECT_EQ(a->FindNodeGroup("legs"), 1);
    // Clips are 0 and 1, so 2 is refused and clip 0 stays selected: the clamp below lands on 9,
    // the last of its 10 frames, where "walk" would give 3.
    EXPECT_EQ(a->SelectAnimation(2), 0);
    EXPECT_EQ(a->SetFrame(100u << 16), 1);
    EXPECT_EQ(a->GetFrame(), 9u << 16);
    ASSERT_EQ(a->Evaluate(), 1);
    EXPECT_TRUE(a->IsEvaluated());
    a->SetFrame(9u << 16);  // the same frame: still evaluated
    EXPECT_TRUE(a->IsEvaluated());
    // A new frame makes the records stale, which clears the flag; selecting another clip, below,
    // also puts the frame back to 0.
    a->SetFrame(3u << 16);
    EXPECT_FALSE(a->IsEvaluated());
    EXPECT_EQ(a->SelectAnimation(1), 1);
    EXPECT_EQ(a->GetFrame(), 0u);

    Player unbound(EmAnimation::Create());
    EXPECT_EQ(unbound->SetFrame(0), 0);
    EXPECT_EQ(unbound->Evaluate(), 0);
}

// X and Y hold the same curve in narrow and wide encoding, and Z holds values of zero with one
// tangent, so whatever Z shows comes from the tangent alone. The curve climbs 1 per frame up to
// frame 10, so in linear mode the expected X is the frame itself.
TEST(EmAnimationEvaluate, KeysModesTheFrameFractionAndTangents) {
    // Keys at 0, 10 and 20 with values 0, 10, 10 (the last key lies after the last frame).
    EmTrackSource plain = Track(1, 0, 0, {0, 10, 20}, {0.0f, 10.0f, 10.0f});
    EmTrackSource wide = plain;
    wide.axis = 1;
    wide.wideKeys = wide.wideEntries = true;
    EmTrackSource tangent = Track(1, 0, 2, {0, 10, 20}, {0.0f, 0.0f, 0.0f});
    tangent.inTangents = {0.0f, 0.0f, 0.0f};
    // Just the first key's outgoing tangent is set. At frame 5 of a 10 frame segment it gives 5 *
    // (0.5 - 1)^2 * 1 = 1.25.
    tangent.outTangents = {1.0f, 0.0f, 0.0f};
    const std::string data =
        EmWriteAnimationFile(SkeletalFile({Clip("a", 20, {plain, wide, tangent})}));
    Player a = Bind(data);
    struct Case {
        int32_t mode;
        uint32_t frame;
        float x, z;
    };
    // About 2.5000076, not 2.5: the low 16 bits are divided by 65535, not 65536, and the
    // difference is larger than EXPECT_FLOAT_EQ lets pass.
    const float fraction = 2.0f + 0x8000 * 1.5259022e-05f;
    const Case cases[] = {
        {kEmInterpolationHermite, 10u << 16, 10.0f, 0.0f},       // on a key
        {kEmInterpolationHermite, 5u << 16, 5.0f, 1.25f},        // midpoint; h (s-1)^2 m0
        {kEmInterpolationHermite, 15u << 16, 10.0f, 0.0f},       // flat segment
        {kEmInterpolationStep, 7u << 16, 0.0f, 0.0f},
        {kEmInterpolationLinear, 7u << 16, 7.0f, 0.0f},
        {kEmInterpolationLinear, 2u << 16 | 0x8000u, fraction, 0.0f},  // the 1/65535 factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " frame " << c.frame);
        a->SetInterpolation(c.mode);
        a->SetFrame(c.frame);
        // The argument 1 builds the records anew. It matters here because the step case and the
        // linear case after it share frame 7 and differ only in mode.
        ASSERT_EQ(a->Evaluate(1), 1);
        EXPECT_FLOAT_EQ(Slot(*a, 1, 0)[0], c.x);
        EXPECT_FLOAT_EQ(Slot(*a, 1, 0)[1], c.x);  // the wide track gives the same
        EXPECT_NEAR(Slot(*a, 1, 0)[2], c.z, 1e-6f);
        EXPECT_EQ(Slot(*a, 1, 0)[3], 1.0f);  // a lane without a track keeps the default
    }
    EXPECT_EQ(a->GetRecordFlags(1), kEmBoneTranslation);
    EXPECT_EQ(a->GetRecordAnimated(1), 1u);
    // Record 0 has no track, so it is not marked as driven although its lanes are filled with
    // defaults.
    EXPECT_EQ(a->GetRecordAnimated(0), 0u);
    EXPECT_EQ(Slot(*a, 0, 2)[0], 1.0f);  // every skeletal record gets unit scale
}

// Bone 1 has just a Y rotation, so X and Z must read 0 and not something left over. Bone 2's
// absolute track must raise the absolute flag in place of the plain one.
TEST(EmAnimationEvaluate, YOnlyRotationAbsoluteFlagAndTracksOutsideTheKeyRule) {
    EmTrackSource y = Track(1, 1, 1, {0, 10}, {30.0f, 30.0f});
    EmTrackSource absolute = Track(2, 1, 0, {0, 10}, {5.0f, 5.0f});
    absolute.absolute = true;
    // Keys that start after frame 0 and end before the last frame still give a pair.
    EmTrackSource late = Track(0, 0, 0, {4, 6}, {1.0f, 2.0f});
    const std::string data = EmWriteAnimationFile(SkeletalFile({Clip("a", 10, {y, absolute, late})}));
    Player a = Bind(data);
    // Frame 0 lies before the late track's first key at 4 and frame 9 after its last at 6, so the
    // key search is run past both ends.
    for (const uint32_t frame : {0u, 9u << 16}) {
        a->SetFrame(frame);
        ASSERT_EQ(a->Evaluate(1), 1);
        EXPECT_EQ(Slot(*a, 1, 1)[0], 0.0f);
        EXPECT_FLOAT_EQ(Slot(*a, 1, 1)[1], 30.0f);
        EXPECT_EQ(Slot(*a, 1, 1)[2], 0.0f);
        EXPECT_EQ(a->GetRecordFlags(1), kEmBoneRotation);
        EXPECT_EQ(a->GetRecordFlags(2), kEmBoneRotationAbsolute);
    }
}

// Values and flags are separate: a component too high for a flag bit is still evaluated and
// stored, and it must not set some other component's bit.
TEST(EmAnimationEvaluate, ComponentsPastTheFlagWordKeepTheirValuesWithoutAFlag) {
    // Twenty components: 19 lies past the sixteen flag bits of either kind.
    EmTrackSource high = Track(1, 19, 0, {0, 10}, {7.0f, 7.0f});
    EmTrackSource highAbsolute = Track(2, 19, 0, {0, 10}, {3.0f, 3.0f});
    highAbsolute.absolute = true;
    EmTrackSource low = Track(2, 1, 0, {0, 10}, {5.0f, 5.0f});
    EmAnimationFileSource file = SkeletalFile({Clip("a", 10, {high, highAbsolute, low})});
    // Components 0 to 19 need a count of 20; with the usual three the file would be refused at
    // binding.
    file.components = 20;
    const std::string data = EmWriteAnimationFile(file);
    Player a = Bind(data);
    a->SetFrame(0);
    ASSERT_EQ(a->Evaluate(1), 1);
    EXPECT_FLOAT_EQ(Slot(*a, 1, 19)[0], 7.0f);
    EXPECT_FLOAT_EQ(Slot(*a, 2, 19)[0], 3.0f);
    EXPECT_EQ(a->GetRecordFlags(1), 0u);
    // Only the low track on component 1 shows up; the absolute track on 19 leaves no trace in the
    // flags.
    EXPECT_EQ(a->GetRecordFlags(2), kEmBoneRotation);
}

// Bone 1 carries X 2 and Y 3 with rotations 30 and 40, bone 2 just X -7. After the swap bone 2
// reads -2, 3, 180 - 30 = 150 and -40, and bone 1 reads 7.
TEST(EmAnimationMirror, PartnersSwapFlipOnceAndNeedATable) {
    const std::string data = EmWriteAnimationFile(SkeletalFile({Clip(
        "a", 10,
        {Track(1, 0, 0, {0, 10}, {2.0f, 2.0f}), Track(1, 0, 1, {0, 10}, {3.0f, 3.0f}),
         Track(1, 1, 0, {0, 10}, {30.0f, 30.0f}), Track(1, 1, 1, {0, 10}, {40.0f, 40.0f}),
         Track(2, 0, 0, {0, 10}, {-7.0f, -7.0f})})}));
    Player a = Bind(data);
    ASSERT_EQ(a->Evaluate(), 1);
    ASSERT_EQ(a->Mirror(), 1);
    EXPECT_TRUE(a->IsMirrored());
    // Bone 2 now holds bone 1's record, flipped by its own codes.
    EXPECT_EQ(Slot(*a, 2, 0)[0], -2.0f);
    EXPECT_EQ(Slot(*a, 2, 0)[1], 3.0f);
    EXPECT_EQ(Slot(*a, 2, 1)[0], 150.0f);
    EXPECT_EQ(Slot(*a, 2, 1)[1], -40.0f);
    EXPECT_EQ(Slot(*a, 1, 0)[0], 7.0f);
    // A second real mirroring would swap the legs back and give -7 here, so -2 shows that the call
    // is accepted and does nothing.
    ASSERT_EQ(a->Mirror(), 1);  // twice: nothing more
    EXPECT_EQ(Slot(*a, 2, 0)[0], -2.0f);
    // Evaluating anew writes the clip's own records over the mirrored ones, so the mirrored mark
    // has to go with them.
    a->Evaluate(1);
    EXPECT_FALSE(a->IsMirrored());
    EXPECT_EQ(Slot(*a, 2, 0)[0], -7.0f);

    EmAnimationFileSource plain = SkeletalFile({Clip("a", 10, {})});
    plain.skeleton.mirror.clear();
    const std::string noTable = EmWriteAnimationFile(plain);
    Player b = Bind(noTable);
    b->Evaluate();
    EXPECT_EQ(b->Mirror(), 0);
}

// The root moves by t on X and Y so that pinning one axis can be told from the other, and both
// legs turn by r so that a node group has two members to check.
TEST(EmAnimationBlend, WeightsZeroAndOneRootPinningAndNodeGroups) {
    const auto clip = [](const char* name, float t, float r) {
        return Clip(name, 10,
                    {Track(0, 0, 0, {0, 10}, {t, t}), Track(0, 0, 1, {0, 10}, {t, t}),
                     Track(1, 0, 0, {0, 10}, {t, t}), Track(1, 1, 1, {0, 10}, {r, r}),
                     Track(2, 1, 1, {0, 10}, {r, r})});
    };
    const std::string data = EmWriteAnimationFile(SkeletalFile({clip("a", 1.0f, 10.0f), clip("b", 3.0f, 50.0f)}));
    Player a = Bind(data);
    Player b = Bind(data);
    b->SelectAnimation(1);
    // Both players need evaluated records; a blend before that is refused.
    EXPECT_EQ(a->BlendWith(*b, 0.5f), 0);  // nothing evaluated yet
    a->Evaluate();
    b->Evaluate();
    ASSERT_EQ(a->BlendWith(*b, 0.0f), 1);
    // The records no longer hold just this clip's pose, so the flag is cleared even at weight 0.
    // That is what lets the plain Evaluate calls below restore the clip before the next blend.
    EXPECT_FALSE(a->IsEvaluated());
    EXPECT_FLOAT_EQ(Slot(*a, 1, 0)[0], 1.0f);
    EXPECT_NEAR(Slot(*a, 1, 1)[1], 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Slot(*a, 0, 0)[0], 1.0f);  // the root stays at this animation's root
    // Bit 0 says that this animation drove the record and bit 1 that the other did, so 3 is both.
    EXPECT_EQ(a->GetRecordAnimated(1), 3u);   // bit 1: the other animation drove it too
    a->Evaluate();
    ASSERT_EQ(a->BlendWith(*b, 1.0f), 1);
    EXPECT_FLOAT_EQ(Slot(*a, 1, 0)[0], 3.0f);
    EXPECT_NEAR(Slot(*a, 1, 1)[1], 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Slot(*a, 0, 0)[0], 3.0f);

    // Pinned Y keeps this root's Y; node groups blend only their members.
    a->Evaluate();
    // Entries pair a node group's index with its weight. Group 1 is bones 1 and 2; the root is in
    // group 0, which has no entry.
    const EmAnimationBlendEntry entries[] = {{1, 1.0f}};  // group "Legs" fully the other's
    EmAnimationBlend blend;
    blend.flags = kEmBlendNodeGroups | kEmBlendPinY;
    blend.entryCount = 1;
    blend.entries = entries;
    blend.weight = 1.0f;
    ASSERT_EQ(a->Blend(*b, blend), 1);
    EXPECT_NEAR(Slot(*a, 2, 1)[1], 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Slot(*a, 0, 0)[0], 1.0f);  // the root is no member: left as it was

    a->Evaluate();
    // At weight 1 the root's X is 0.5 + 3 = 3.5, while the pinned Y keeps this player's 1 and not
    // the other's 3.
    EmAnimationBlend pin;
    pin.flags = kEmBlendPinY;
    pin.weight = 1.0f;
    pin.rootOffset[0] = 0.5f;
    a->Blend(*b, pin);
    EXPECT_FLOAT_EQ(Slot(*a, 0, 0)[0], 3.5f);  // offset plus the other's root
    EXPECT_FLOAT_EQ(Slot(*a, 0, 0)[1], 1.0f);  // pinned

    // A camera player cannot blend.
    EmAnimationFileSource cameraFile;
    EmAnimationSource shot = Clip("shot", 2, {});
    shot.kind = kEmAnimationCamera;
    cameraFile.animations = {shot};
    const std::string camera = EmWriteAnimationFile(cameraFile);
    Player c = Bind(camera);
    // Both sides are evaluated first, so the refusal below can only come from the kind.
    c->Evaluate();
    a->Evaluate();
    EXPECT_EQ(a->BlendWith(*c, 0.5f), 0);
}

// X has keys at 0, 10 and 30, so the second to last is the one at 10 with value 5. Z has two keys,
// so it is the first, 2. Y has no track and gives 0, and the tracks of bone 1 and of the root's
// rotation must not be picked up.
TEST(EmAnimationRoot, EndTranslationTakesTheSecondToLastKeys) {
    const std::string data = EmWriteAnimationFile(SkeletalFile({Clip(
        "a", 20,
        {Track(1, 0, 0, {0, 30}, {9.0f, 9.0f}), Track(0, 0, 0, {0, 10, 30}, {0.0f, 5.0f, 7.0f}),
         Track(0, 0, 2, {0, 30}, {2.0f, 4.0f}), Track(0, 1, 1, {0, 30}, {8.0f, 8.0f})})}));
    Player a = Bind(data);
    EmVector4 end;
    a->GetRootEndTranslation(&end);
    EXPECT_EQ(end.x, 5.0f);
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_EQ(end.z, 2.0f);
    EXPECT_EQ(end.w, 0.0f);
    Player unbound(EmAnimation::Create());
    // The same vector is passed again with w at 0, so the 1 shows that an unbound player writes
    // the result too.
    unbound->GetRootEndTranslation(&end);
    EXPECT_EQ(end.w, 1.0f);
}

// Component 0 is the position (1, 1, 1) and component 1 the target (4, 4, 4); evaluation replaces
// the target by target minus position, 3 on each axis.
TEST(EmAnimationLight, TheTargetBecomesADirectionAndNodesCarryTheType) {
    EmAnimationFileSource file;
    file.components = 4;
    EmAnimationSource clip = Clip("lamp", 2, {});
    clip.kind = kEmAnimationLight;
    clip.lightType = 2;
    for (uint8_t axis = 0; axis < 3; ++axis) clip.tracks.push_back(Track(0, 0, axis, {0, 2}, {1.0f, 1.0f}));
    for (uint8_t axis = 0; axis < 3; ++axis) clip.tracks.push_back(Track(0, 1, axis, {0, 2}, {4.0f, 4.0f}));
    file.animations = {clip};
    const std::string data = EmWriteAnimationFile(file);
    Player a = Bind(data);
    // The player was created without a kind, so this one comes from the bound file.
    EXPECT_EQ(a->GetKind(), kEmAnimationLight);
    ASSERT_EQ(a->Evaluate(), 1);
    EXPECT_EQ(Slot(*a, 0, 1)[0], 3.0f);
    EmLightAnimationNode node;
    a->GetLightNode(&node);
    ASSERT_NE(node.definition, nullptr);
    EXPECT_EQ(node.lightType, 2);
    EXPECT_EQ(node.flags, kEmBoneTranslation | kEmBoneRotation);
    EmAnimationNode camera;
    a->GetCameraNode(&camera);
    EXPECT_EQ(camera.definition, nullptr);
}

TEST(EmAnimationState, SaveRestoreCopyAndForeignStates) {
    const std::string data = EmWriteAnimationFile(SkeletalFile(
        {Clip("a", 10, {Track(1, 0, 0, {0, 10}, {0.0f, 10.0f})})}));
    Player a = Bind(data);
    a->SetFrame(4u << 16);
    a->Evaluate();
    a->Mirror();
    const std::size_t size = a->GetStateSize();
    // After the header come 2 * 3 * 4 * 16 = 384 bytes: two sets of three records, each of four
    // 16-byte rows, the record's head and its three components.
    EXPECT_EQ(size, kEmAnimationStateHeaderSize + 2 * 3 * 4 * 16);
    std::vector<uint8_t> state(size);
    a->SaveState(state.data());
    const float mirrored = Slot(*a, 2, 0)[0];
    // Moves on and evaluates again, so the restore has to bring back the frame, the records and
    // the mirrored mark, not find them still in place.
    a->SetFrame(8u << 16);
    a->Evaluate();
    ASSERT_EQ(a->RestoreState(state.data()), 1);
    EXPECT_EQ(a->GetFrame(), 4u << 16);
    EXPECT_TRUE(a->IsMirrored());
    EXPECT_EQ(Slot(*a, 2, 0)[0], mirrored);

    Player copy = Bind(data);
    ASSERT_EQ(copy->CopyStateFrom(*a), 1);
    EXPECT_EQ(Slot(*copy, 2, 0)[0], mirrored);
    std::unique_ptr<EmAnimation, PlayerDeleter> like(EmAnimation::CreateLike(*a));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->GetData(), a->GetData());

    // A copied string has its own buffer. States belong to the bound address, not to the content,
    // so equal bytes elsewhere are refused.
    const std::string other = data;  // equal bytes, another binding
    Player b = Bind(other);
    EXPECT_EQ(b->RestoreState(state.data()), 0);
    EXPECT_EQ(b->CopyStateFrom(*a), 0);
}

// The hook is a plain function with no user data, so the counter has to be global. Relaxed order
// is enough because only the total is read.
std::atomic<int> allocations{0};
void CountAllocation(std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}

TEST(EmAnimationAllocation, EvaluateMirrorAndBlendAllocateNothing) {
    const std::string data = EmWriteAnimationFile(SkeletalFile(
        {Clip("a", 10, {Track(1, 0, 0, {0, 10}, {0.0f, 10.0f}), Track(2, 1, 1, {0, 10}, {0.0f, 9.0f})}),
         Clip("b", 10, {Track(1, 0, 0, {0, 10}, {5.0f, 1.0f})})}));
    EmAnimationFileSource renamed = SkeletalFile({Clip("c", 10, {})});
    // The bone names stay the same, so each bone still finds its match by name.
    renamed.skeleton.identity[0] = 99;  // another skeleton: blending maps bones by name
    const std::string otherData = EmWriteAnimationFile(renamed);
    Player a = Bind(data);
    Player b = Bind(otherData);
    // Building and binding may allocate, so the count starts after them.
    allocations = 0;
    SetAllocationHook(&CountAllocation);
    for (uint32_t f = 0; f < 10; ++f) {
        a->SetFrame(f << 16);
        a->Evaluate();
        a->Mirror();
        // The frame of b does not change, so the argument 1 makes it do the whole evaluation in
        // each round.
        b->Evaluate(1);
        a->BlendWith(*b, 0.3f);
    }
    // The hook comes off before the check, so that the test framework's own work is not counted
    // and later tests run without it.
    SetAllocationHook(nullptr);
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace Prelk::Eva

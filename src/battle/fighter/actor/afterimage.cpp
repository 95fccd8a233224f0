/*
 * Keeps two rings in step for one ghost: fighter samples in a fixed ring of 32 and model poses in
 * a ring of delay + 1. Step decides when a sample is due, stores it and replays the delayed one
 * through the ghost's own engine and boxes. CaptureAndCheck then copies the model pose for the
 * same request and clears it, so it has to run after each Step; otherwise the next Step samples
 * again on the old request. Draw comes last and uses the pose that has become ready. A memento
 * holds both rings, with the pose images placed directly behind it.
 */
#include "battle/fighter/actor/afterimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "battle/fighter/actor/chara_actor.h"
#include "engine/em_material.h"
#include "engine/em_math.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model.h"

namespace Prelk::Game::Battle::Chara {

// The memento takes this state as a plain image. The action file in each frame is therefore kept
// as an address, and the file has to outlive the stored state.
static_assert(std::is_trivially_copyable_v<AfterimageState>);

// ---- Part maps ----

int32_t GetMirroredBoneIndex(int32_t part) {
    if (part < 0 || part >= kPartCount) return -1;
    // Parts 4 to 11 and 12 to 19 are two blocks of eight that swap places, so 5 gives 13 and 13
    // gives 5. With the pairs below, applying the map twice returns the part it began with.
    if (part >= 4 && part <= 11) return part + 8;
    if (part >= 12 && part <= 19) return part - 8;
    switch (part) {
        case 20:
            return 22;
        case 22:
            return 20;
        case 21:
            return 23;
        case 23:
            return 21;
        case 26:
            return 27;
        case 27:
            return 26;
        case 32:
            return 33;
        case 33:
            return 32;
        case 34:
            return 35;
        case 35:
            return 34;
        default:
            return part;
    }
}

// Follows short chains such as 1, 2, 24 or 4, 5, 6. A part with no entry returns itself, so a walk
// down a chain ends when the result equals the argument, not at -1.
int32_t GetChildPartIndex(int32_t part) {
    if (part < 0 || part >= kPartCount) return -1;
    switch (part) {
        case 1:
            return 2;
        case 2:
            return 24;
        case 4:
            return 5;
        case 5:
            return 6;
        case 8:
            return 9;
        case 9:
            return 10;
        case 12:
            return 13;
        case 13:
            return 14;
        case 16:
            return 17;
        case 17:
            return 18;
        default:
            return part;
    }
}

const char* GetPartName(int32_t part) {
    return part >= 0 && part < kPartCount ? kPartNames[part] : nullptr;
}

const char* GetRegionName(int32_t region) {
    return region >= 0 && region < 6 ? kRegionNames[region] : "NONE";
}

// ---- Styles and materials ----

const char* const kAfterimageShaderNames[kAfterimageSetCount] = {
    "AfterImage_W",     "AfterImageLumi_W", "MultiColor_W",
    "MultiColorLumi_W", "AfterImageRim_W",  "AfterImageRimNega_W"};

// Modes 0, 3 and 4 have the same row in both halves, while 1 and 2 differ by afterimage. A new
// mode needs a row in each half, because the second half is reached by adding
// kAfterimageModeCount.
const AfterimageStyle kAfterimageStyles[2 * kAfterimageModeCount] = {
    // afterimage 0
    {0, {1.0f, 1.0f, 1.0f, -0.3f}},
    {1, {0.35f, 0.35f, 0.0f, 0.5f}},
    {1, {0.0f, 0.28f, 0.39f, 0.6f}},
    {0, {1.0f, 0.75f, 0.75f, -0.4f}},
    {1, {0.3f, 0.3f, 0.3f, 0.2f}},
    // afterimage 1
    {0, {1.0f, 1.0f, 1.0f, -0.3f}},
    {1, {0.8f, 0.8f, 0.0f, 0.05f}},
    {1, {0.0f, 0.75f, 1.0f, 0.08f}},
    {0, {1.0f, 0.75f, 0.75f, -0.4f}},
    {1, {0.3f, 0.3f, 0.3f, 0.2f}},
};

uint32_t MakeAfterimageRenderState(uint32_t word) {
    uint32_t flags = word & 0xFFFFu;
    uint32_t reference = (word >> 16) & 0xFFu;
    if ((flags & Eva::EmMaterialFlags::kAlphaBlend) != 0) {
        flags &= ~static_cast<uint32_t>(Eva::EmMaterialFlags::kAlphaBlend);
        // A material that already tests alpha keeps its own reference. One that only blended gets
        // 100, so a word with reference 0 comes out with 0x64 in bits 16 to 23.
        if ((flags & Eva::EmMaterialFlags::kAlphaTest) == 0) {
            flags |= Eva::EmMaterialFlags::kAlphaTest;
            reference = 100;
        }
    }
    flags &= ~static_cast<uint32_t>(Eva::EmMaterialFlags::kGlare | Eva::EmMaterialFlags::kNoEdge);
    // The top byte passes through unchanged, so the blend type stays in the word even after the
    // blend flag is removed.
    return (word & 0xFF000000u) | (reference << 16) | flags;
}

// ---- Pose ring ----

AfterimagePoseView ViewRecordPose(const Eva::EmRecordPose& pose, std::vector<int32_t>* visibility) {
    AfterimagePoseView view;
    view.matrixCount = view.visibilityCount = pose.GetNodeCount();
    // The pointer to node 0 stands for the whole array: Record steps 16 floats from it for each
    // further node.
    view.matrices = pose.GetNodeMatrix(0);
    visibility->resize(static_cast<std::size_t>(pose.GetNodeCount()));
    for (int32_t n = 0; n < pose.GetNodeCount(); ++n) (*visibility)[n] = pose.GetVisibility(n);
    // Taken after the resize, which may move the storage. Resizing the vector again would leave
    // this pointer dangling.
    view.visibility = visibility->data();
    view.present = true;
    return view;
}

void AfterimagePoseRing::Initialise(const AfterimagePoseView& sizes, int32_t delay) {
    // All 32 slots are freed because the former ring may have been deeper than the new one.
    // Pointers got earlier from GetPose or GetReadyPose end here.
    for (auto& pose : poses_) pose.reset();
    const int32_t depth =
        delay < 0 ? 0 : (delay > kAfterimageMaxDelay ? kAfterimageMaxDelay : delay);
    header_ = Header{};
    header_.depth = depth;
    header_.count = depth + 1;
    header_.writeIndex = 0;
    // The counter starts one full ring below zero. With delay 2 there are 3 slots and it runs -3,
    // -2, -1, 0 over the first three records; slot 0 then holds the pose taken two records before
    // the newest.
    header_.readCounter = -1 - depth;
    nodes_ = std::max(sizes.matrixCount, 0);
    visibilityCount_ = std::max(sizes.visibilityCount, 0);
    for (int32_t i = 0; i < header_.count; ++i) {
        auto pose = std::make_unique<AfterimagePose>();
        pose->matrices.assign(static_cast<std::size_t>(nodes_) * 16, 0.0f);
        pose->visibility.assign(static_cast<std::size_t>(visibilityCount_), 0);
        poses_[i] = std::move(pose);
    }
}

// Returns the counters to their state after Initialise but keeps the pose storage. Old poses stay
// in memory, yet none is ready until `count` new records have been made.
void AfterimagePoseRing::Empty() {
    header_.writeIndex = 0;
    header_.readCounter = -header_.count;
}

void AfterimagePoseRing::Record(const AfterimagePoseView& current, const float* offset,
                                int32_t drawable) {
    const int32_t slot = header_.writeIndex;
    // Stored per slot, so a ghost is hidden or shown by what held when its pose was taken, not by
    // the fighter's present state.
    header_.drawable[slot] = drawable;
    if (AfterimagePose* pose = poses_[slot].get()) {
        for (int32_t n = 0; n < nodes_; ++n) {
            const float* m = current.matrices != nullptr && n < current.matrixCount
                                 ? current.matrices + static_cast<std::size_t>(n) * 16
                                 : nullptr;
            for (int c = 0; c < 16; ++c) pose->matrices[n * 16 + c] = m != nullptr ? m[c] : 0.0f;
        }
        for (int32_t n = 0; n < visibilityCount_; ++n)
            pose->visibility[n] = current.visibility != nullptr && n < current.visibilityCount
                                      ? current.visibility[n]
                                      : 0;
        if (nodes_ > 0) {
            Eva::EmMatrix root;
            // Elements 12 to 15 are the translation row of the first matrix. Only the ring's copy
            // moves, and the inverse is taken afterwards so that it belongs to the moved matrix.
            for (int c = 0; c < 4; ++c) pose->matrices[12 + c] += offset[c];
            std::memcpy(root.m, pose->matrices.data(), sizeof root.m);
            Eva::EmMatrix inverse;
            EmMatrixInverse(inverse, root);
            std::memcpy(pose->rootInverse, inverse.m, sizeof pose->rootInverse);
        }
    }
    header_.readCounter += 1;
    // Once the ring is full, the read counter and the write index meet after each record: the slot
    // to draw is the oldest one, and the next record overwrites it.
    header_.writeIndex = (header_.writeIndex + 1) % header_.count;
    if (header_.readCounter >= 0) header_.readCounter %= header_.count;
}

// The bound is the array's size, not the ring's count; slots past the count hold null.
const AfterimagePose* AfterimagePoseRing::GetPose(int32_t slot) const {
    return slot >= 0 && slot < kAfterimageFrameCount ? poses_[slot].get() : nullptr;
}

const AfterimagePose* AfterimagePoseRing::GetReadyPose() const {
    const int32_t r = header_.readCounter;
    if (r < 0 || header_.drawable[r] == 0) return nullptr;
    return poses_[r].get();
}

// Changes with the delay and with the model's counts, so a memento sized before Initialise may no
// longer fit after it.
std::size_t AfterimagePoseRing::GetImageSize() const {
    return static_cast<std::size_t>(header_.count) *
           AfterimagePose::ImageSize(nodes_, visibilityCount_);
}

// Each image is the matrices, then the visibility, then the root inverse. Load reads the same
// layout, so the two must change together.
void AfterimagePoseRing::Save(uint8_t* out) const {
    const std::size_t matrixBytes = static_cast<std::size_t>(nodes_) * 16 * sizeof(float);
    const std::size_t visibilityBytes =
        static_cast<std::size_t>(visibilityCount_) * sizeof(int32_t);
    for (int32_t i = 0; i < header_.count; ++i) {
        const AfterimagePose* pose = poses_[i].get();
        if (pose != nullptr) {
            // A model without nodes has empty arrays, whose data() may be null.
            if (nodes_ > 0) std::memcpy(out, pose->matrices.data(), matrixBytes);
            if (visibilityCount_ > 0)
                std::memcpy(out + matrixBytes, pose->visibility.data(), visibilityBytes);
            std::memcpy(out + matrixBytes + visibilityBytes, pose->rootInverse,
                        sizeof pose->rootInverse);
        }
        // Moves on even for an empty slot, which keeps image i at i times the image size.
        out += AfterimagePose::ImageSize(nodes_, visibilityCount_);
    }
}

void AfterimagePoseRing::Load(const Header& saved, const uint8_t* in,
                              const AfterimagePoseView& sizes) {
    Header header = saved;
    // The image carries no node or visibility counts. With an equal depth the ring keeps its
    // present counts, so the image must come from a ring with the same ones.
    if (header.depth != header_.depth) Initialise(sizes, header.depth);
    // The counts follow the depth; a damaged header cannot point past the ring.
    header.depth = header_.depth;
    header.count = header_.count;
    header.writeIndex = header.writeIndex >= 0 ? header.writeIndex % header.count : 0;
    // A negative counter is kept as it is, since it says how many records are still to come before
    // a pose is ready.
    if (header.readCounter >= header.count) header.readCounter %= header.count;
    // Set after the possible Initialise above, which resets the header.
    header_ = header;
    const std::size_t matrixBytes = static_cast<std::size_t>(nodes_) * 16 * sizeof(float);
    const std::size_t visibilityBytes =
        static_cast<std::size_t>(visibilityCount_) * sizeof(int32_t);
    for (int32_t i = 0; i < header_.count; ++i) {
        if (AfterimagePose* pose = poses_[i].get()) {
            if (nodes_ > 0) std::memcpy(pose->matrices.data(), in, matrixBytes);
            if (visibilityCount_ > 0)
                std::memcpy(pose->visibility.data(), in + matrixBytes, visibilityBytes);
            std::memcpy(pose->rootInverse, in + matrixBytes + visibilityBytes,
                        sizeof pose->rootInverse);
        }
        in += AfterimagePose::ImageSize(nodes_, visibilityCount_);
    }
}

// ---- Afterimage ----

namespace {

// The limit of 31 lets delay + 1 poses fit the 32 slots.
int32_t ClampDelay(int32_t delay) {
    return delay < 0 ? 0 : (delay > kAfterimageMaxDelay ? kAfterimageMaxDelay : delay);
}

// The product is formed in 64 bits because it can pass 32 bits before the shift: 0.5 x 1.5 is
// 0x8000 x 0x18000, which gives 0xC000, or 0.75.
int32_t MultiplyFixed(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

}  // namespace

// The source is asked for its actor, pose and materials here, so it must be able to answer them
// already, and it must outlive the afterimage. The delay starts equal to the index until SetDelay
// changes it.
Afterimage::Afterimage(AfterimageSource* source, int32_t index) : source_(source) {
    state_.index = index;
    state_.delay = ClampDelay(index);
    state_.readPosition = -1 - state_.delay;
    ownEngine_ = std::make_unique<Action::Engine>();
    ownEngine_->SetOwner(this);
    SetEngine(ownEngine_.get());
    for (int i = 0; i < Action::kBoxPoolCount; ++i) {
        ownPools_[i] = std::make_unique<CollisionPool>(kAfterimagePoolEntries, BoxData{});
        SetBoxPool(i, ownPools_[i].get());
    }
    const Action::Actor* fighter = source_->GetActionActor();
    const int32_t player = fighter != nullptr ? fighter->GetPlayerIndex() : 0;
    // One bit per player: player 1 gives 2. The mask keeps the shift within the 32 bits of the
    // tag.
    SetBoxOwnerTag(1u << (player & 31));
    ring_.Initialise(source_->GetModelPose(), state_.delay);
    const Eva::EmMaterialSet* materials = source_->GetModelMaterials();
    const int32_t count =
        materials != nullptr ? static_cast<int32_t>(materials->GetMaterialCount()) : 0;
    // Each set repeats the model's materials in the same order, so entry m stands for the same
    // material in all six. Without materials the sets stay empty and styling them does nothing.
    for (int32_t s = 0; s < kAfterimageSetCount; ++s) {
        for (int32_t m = 0; m < count; ++m) {
            AfterimageMaterial material;
            material.name = materials->GetMaterialName(m);
            material.shader = kAfterimageShaderNames[s];
            if (const Eva::EmMaterial* source = materials->GetMaterial(m)) {
                // The flag record's first word (flags, alpha reference, blend type) and its
                // animation channels.
                const Eva::EmMaterialFlags& f = source->flags;
                const uint32_t word = uint32_t{f.flags} | uint32_t{f.alphaTestRef} << 16 |
                                      uint32_t{f.alphaBlendType} << 24;
                material.renderState[0] = MakeAfterimageRenderState(word);
                material.renderState[1] = f.animationChannels;
            }
            sets_[s].push_back(std::move(material));
        }
    }
}

// Members are destroyed before the base actor, so the actor's pointers to the pools and the engine
// are cleared while those still exist.
Afterimage::~Afterimage() {
    mementoStore_.Release();
    for (int i = 0; i < Action::kBoxPoolCount; ++i) SetBoxPool(i, nullptr);
    SetEngine(nullptr);
    if (ownEngine_) ownEngine_->Detach();
}

void Afterimage::SetDelay(int32_t delay) {
    const int32_t d = ClampDelay(delay);
    // The frame ring is always 32 long, so the delay lives in this starting point alone. With
    // delay 3 it starts at -4 and reaches 0 on the fourth sample, when the newest sample is in
    // slot 3.
    state_.readPosition = -1 - d;
    state_.delay = d;
    state_.writeIndex = 0;
    // Makes the next Step clear the ghost's action state, so boxes of the old delay don't carry
    // over.
    state_.refreshPending = 1;
    ring_.Initialise(source_->GetModelPose(), d);
}

void Afterimage::SetBaseOffset(const float* offset) {
    for (int c = 0; c < 4; ++c) state_.baseOffset[c] = offset[c];
}

int32_t Afterimage::GetPlayerIndex() const {
    const Action::Actor* fighter = source_->GetActionActor();
    return fighter != nullptr ? fighter->GetPlayerIndex() : -1;
}

// While the ring is still filling, the position is negative and slot 0 is answered, so callers get
// a valid reference at all times.
const AfterimageFrame& Afterimage::GetShownFrame() const {
    const int32_t r = state_.readPosition;
    return state_.frames[r >= 0 && r < kAfterimageFrameCount ? r : 0];
}

const float* Afterimage::GetPartPosition(int32_t part) const {
    const AfterimageFrame& f = GetShownFrame();
    return f.partPositions[part >= 0 && part < kAfterimagePartCount ? part : 0];
}

const float* Afterimage::GetPartPosition2(int32_t part) const {
    const AfterimageFrame& f = GetShownFrame();
    return f.partPositions2[part >= 0 && part < kAfterimagePartCount ? part : 0];
}

void Afterimage::OnFrameAdvanced() {
    Action::MarkBoxesStale(this);
}

int32_t Afterimage::ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) {
    // Records with this bit add no box to the ghost, but the scan goes on to the next record.
    if ((record.flags & 0x8000u) != 0) return Action::kScanContinue;
    // The record is read-only here, so the bits are cleared in a copy. For pool 1 the low three
    // bits of raw27 go too: 0x0D becomes 0x08.
    Action::BoxRecord copy = record;
    copy.flags = static_cast<uint16_t>(copy.flags & ~0x4u);
    if (copy.pool == 1) copy.raw27 = static_cast<uint8_t>(copy.raw27 & ~0x7u);
    Action::AddBox(this, copy, key);
    return Action::kScanContinue;
}

int32_t Afterimage::OnScriptEvent(const Action::ScriptEventRecord& record) {
    // Other categories are ignored, so replaying an old action does not run their events a second
    // time from the ghost.
    if (record.category == 6) Action::HandleScriptEventDefault(this, record);
    return Action::kScanContinue;
}

void Afterimage::Sample(const Action::Actor& fighter) {
    AfterimageFrame& f = state_.frames[state_.writeIndex];
    for (int c = 0; c < 4; ++c) {
        f.position[c] = fighter.GetPosition()[c];
        f.previousPosition[c] = fighter.GetPreviousPosition()[c];
    }
    for (int32_t i = 0; i < kAfterimagePartCount; ++i) {
        for (int c = 0; c < 4; ++c) {
            f.partPositions[i][c] = fighter.GetPartPosition(i)[c];
            f.partPositions2[i][c] = fighter.GetPartPosition2(i)[c];
        }
    }
    // Without an engine, the positions are still taken while the slot's action, facing and mirror
    // keep their former values.
    if (Action::IEngine* engine = fighter.GetEngine()) {
        f.actionFile = engine->GetActionFile();
        f.action = engine->GetAction();
        f.frame = engine->GetFrame();
        if (state_.writeIndex == 0 && state_.filled == 0) {
            f.previousFrame = engine->GetPreviousFrame();
        } else {
            // The ghost moves from sample to sample, so its previous frame is that of the sample
            // before, found in slot 31 when writing slot 0. If action 7 was sampled at 2.0 and
            // then at 3.0, the second stores 2.0; a change of action stores -1.
            const AfterimageFrame& before =
                state_.frames[(state_.writeIndex + kAfterimageFrameCount - 1) %
                              kAfterimageFrameCount];
            f.previousFrame = before.action == f.action ? before.frame : -1;
        }
        f.facing = fighter.GetFacing();
        f.mirrored = fighter.IsMirrored();
    }
}

// The order matters: mode resets come before the sample, so it lands in slot 0 of a restarted
// ring, and a pending refresh is done before the replay, so it cannot wipe what the replay sets
// up.
void Afterimage::Step(int32_t newAction) {
    // 1. The sideways spread decays to 0.
    if (state_.spread != 0.0f) {
        // Ends on exactly 0 instead of passing it: spread 10 with step -4 gives 6, 2, 0. The step
        // needs the opposite sign to the spread, or the spread grows.
        if (std::fabs(state_.spreadStep) >= std::fabs(state_.spread)) {
            state_.spread = 0.0f;
            state_.spreadStep = 0.0f;
        } else {
            state_.spread += state_.spreadStep;
        }
    }
    // 2. Samples come at the fighter's pace.
    state_.sampleClock += MultiplyFixed(source_->GetSideTimeScale(), source_->GetTimeScale());
    // At most one sample is taken per step, and the remainder carries over. At a combined scale of
    // 0.75, three of four steps take a sample.
    if (state_.sampleClock >= kFixedOne) {
        state_.captureRequested = 1;
        state_.sampleClock -= kFixedOne;
    }
    // 3. and 4. Modes off empty the rings.
    if (!source_->IsAfterimageModeActive()) ring_.Empty();
    // Repeated in each step while the mode is off. Clearing `filled` makes the next sample take
    // its previous frame from the fighter's engine, not from an old slot.
    if (!source_->IsAfterimageModeWithFlagC()) {
        state_.refreshPending = 1;
        state_.writeIndex = 0;
        state_.readPosition = -1 - state_.delay;
        state_.filled = 0;
        source_->StopActorEffects(this);
    }
    // 5. The sample.
    if (state_.captureRequested != 0) {
        if (const Action::Actor* fighter = source_->GetActionActor()) {
            Sample(*fighter);
            if (fighter->GetEngine() != nullptr)
                state_.frames[state_.writeIndex].newAction = newAction;
        }
        // Both positions move even when there is no fighter actor to sample, which keeps their
        // distance equal to the delay.
        state_.readPosition += 1;
        state_.writeIndex = (state_.writeIndex + 1) % kAfterimageFrameCount;
        state_.filled = 1;
    }
    // 6.
    if (state_.refreshPending != 0) {
        Action::ClearActionState(this);
        state_.refreshPending = 0;
    }
    // 7. The replay of the shown frame.
    if (state_.readPosition < 0) return;
    state_.readPosition %= kAfterimageFrameCount;
    // Asked again because with delay 0 the sample above brings the position to 0 even in a step
    // that has just reset the ring.
    if (!source_->IsAfterimageModeWithFlagC()) return;
    Replay();
}

void Afterimage::Replay() {
    const AfterimageFrame& f = state_.frames[state_.readPosition];
    if (Action::IEngine* engine = GetEngine()) {
        // Starting afresh is needed when the fighter selected the same action again, which the
        // action number alone would not show.
        if (f.newAction != 0) Action::ClearActionState(this);
        engine->SetActionFile(f.actionFile);
        engine->SetAction(f.action);
        engine->SetFrame(f.frame, f.previousFrame);
        engine->Update(0);
        engine->DispatchEvents();
    }
    // Boxes are placed last, after the engine has processed the old frame, and the position
    // getters already answer from that frame.
    Action::PlaceBoxes(this);
}

bool Afterimage::CaptureAndCheck() {
    if (state_.captureRequested != 0) {
        const AfterimagePoseView pose = source_->GetModelPose();
        if (pose.present) {
            // The spread shifts the first component alone, on top of the base offset.
            const float offset[4] = {state_.baseOffset[0] + state_.spread, state_.baseOffset[1],
                                     state_.baseOffset[2], state_.baseOffset[3]};
            ring_.Record(pose, offset, source_->IsDrawable() ? 1 : 0);
        }
        // Cleared even when the model has no pose, so a missed pose is not taken later.
        state_.captureRequested = 0;
    }
    return ring_.GetReadyPose() != nullptr && source_->IsAfterimageModeEnabled();
}

void Afterimage::ApplyStyle(int32_t set, const float* colour, float x) {
    const int32_t f = source_->GetDrawCount();
    // The sign flips with each drawn frame and is opposite for the two ghosts: at draw count 10,
    // index 0 gets 1 and index 1 gets -1. The second value climbs from 0 to about 0.98 over 60
    // frames.
    const float value[4] = {f % 2 == state_.index ? 1.0f : -1.0f,
                            static_cast<float>(f % 60) * 0.016666f, x * 1.5f, 0.0f};
    for (AfterimageMaterial& material : sets_[set]) {
        for (int c = 0; c < 4; ++c) {
            material.parameter90[c] = colour[c];
            material.parameter91[c] = value[c];
        }
    }
    render_.overrideSet = set;
}

void Afterimage::ApplyStyleOfMode(int32_t mode, float x) {
    if (mode < 0 || mode >= kAfterimageModeCount) mode = 0;
    // Index 1 with mode 2 gives row 7.
    const int32_t row = (state_.index & 1) * kAfterimageModeCount + mode;
    const AfterimageStyle& style = kAfterimageStyles[row];
    ApplyStyle(style.materialSet, style.colour, x);
}

void Afterimage::Draw(float x) {
    ApplyStyleOfMode(state_.mode, x);
    if (const AfterimagePose* pose = ring_.GetReadyPose()) {
        // Points into the ring and is not a copy, so its contents hold until that slot is recorded
        // again or the ring is rebuilt.
        render_.drawnPose = pose;
        ++render_.drawCount;
    }
}

// ---- Memento ----

void Afterimage::SaveMementoKey(const GameMementoKey& key) {
    // The memento's size follows the delay, so the one slot is made afresh each time.
    mementoStore_.Allocate(this, 1);
    mementoStore_.Store(key);
}

void Afterimage::RestoreMementoKey(const GameMementoKey& key) {
    mementoStore_.Restore(key);
}

uint32_t Afterimage::GetMementoSize() {
    // The pose images follow the object in the same block, where Poses() finds them.
    return static_cast<uint32_t>(sizeof(Memento) + ring_.GetImageSize());
}

void Afterimage::ConstructMemento(void* memory) {
    new (memory) Memento();
}

void Afterimage::DestroyMemento(void* memory) {
    // Runs the destructor alone, to match the placement new above; the memory belongs to the
    // caller.
    static_cast<Memento*>(memory)->~Memento();
}

int32_t Afterimage::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(memento);
    if (m == nullptr) return 0;
    m->state = state_;
    m->ring = ring_.GetHeader();
    ring_.Save(m->Poses());
    return 1;
}

int32_t Afterimage::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    auto* m = static_cast<Memento*>(memento);
    if (m == nullptr) return 0;
    // The index is kept because it tells which of the two ghosts this is and selects its style row
    // and flicker sign.
    const int32_t index = state_.index;
    state_ = m->state;
    state_.index = index;
    // Rebuilds the pose ring if the saved depth differs, so it again agrees with the delay just
    // restored in the state.
    ring_.Load(m->ring, m->Poses(), source_->GetModelPose());
    return 1;
}

}  // namespace Prelk::Game::Battle::Chara

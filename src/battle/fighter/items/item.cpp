/*
 * Moves and draws the items that fighters throw, from the hand along an arc to the floor.
 * ItemCollection drives the steps: Update turns a pending command into a state, Fly works out the
 * transform for that state and writes the item's bone, and the collection then commits the poses
 * for drawing. A throw starts from heldTransform, so AttachToHand has to come before the Update
 * that handles the command. Mementos copy s_, and for one mask its band particles too, so new
 * state that changes from step to step belongs there.
 */
#include "battle/fighter/items/item.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "battle/base/system_link.h"
#include "battle/view/light_unit.h"
#include "engine/em_vector3.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model_instance.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Chara {

using Eva::EmMatrix;
using Eva::EmQuaternion;
using Eva::EmVector4;

namespace {

const float kPi = 3.14159265358979323846f;
const float kDegree = kPi / 180.0f;

EmVector4 Row(const EmMatrix& m, int r) {
    return EmVec3(m.m[r][0], m.m[r][1], m.m[r][2]);
}
// The left factor acts first, so Multiply(bind, mask) applies the bind pose and then the mask's
// transform. Swapping the arguments changes the result.
EmMatrix Multiply(const EmMatrix& a, const EmMatrix& b) {
    EmMatrix m;
    return EmMatrixMultiply(m, a, b);
}
EmMatrix Rotation(float x, float y, float z) {
    EmMatrix m;
    return EmMatrixRotationXYZ(m, x, y, z);
}
// Rotation that turns unit vector e onto unit vector p. Using the half-way vector h gives the sine
// and cosine of half the angle directly: x onto y has h = (0.707, 0.707, 0), so the result is (0,
// 0, 0.707, 0.707), 90 degrees about z.
EmQuaternion ShortestArc(const EmVector4& e, const EmVector4& p) {
    const EmVector4 h = EmVec3Unit(EmVec3Add(e, p));
    const EmVector4 axis = EmVec3Cross(e, h);
    return EmQuaternion{axis.x, axis.y, axis.z, EmVec3Dot(e, h)};
}
EmMatrix FromQuaternion(const EmQuaternion& q) {
    EmMatrix m;
    return EmMatrixFromQuaternion(m, q);
}
void SetTranslation(EmMatrix& m, const EmVector4& p) {
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[3][3] = 1.0f;
}
// Uses the half-angle tangent: x = 0 gives 2 * atan(1), a quarter turn. The early returns also
// keep -1 away from the division by 1 + x.
float Acos(float x) {
    if (x <= -1.0f) return kPi;
    if (x >= 1.0f) return 0.0f;
    return 2.0f * EmAtan(EmSqrt((1.0f - x) / (1.0f + x)));
}

// Spherical interpolation along the shorter way.
EmQuaternion Slerp(const EmQuaternion& a, EmQuaternion b, float t) {
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; flipping b picks the shorter way round.
    if (c < 0.0f) {
        b = EmQuaternion{-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Close to c = 1 the sine goes to zero, so the plain linear weights stand instead of a
    // division by almost nothing.
    if (c < 0.9999f) {
        const float theta = Acos(c);
        const float s = EmSin(theta);
        wa = EmSin((1.0f - t) * theta) / s;
        wb = EmSin(t * theta) / s;
    }
    return EmQuaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                        wa * a.w + wb * b.w};
}

// 180 degrees about y, then -90 about x.
EmMatrix Grip() {
    return Multiply(Rotation(0, kPi, 0), Rotation(-90.0f * kDegree, 0, 0));
}

}  // namespace

const char* GetItemName(int32_t kind) {
    static const char* const kNames[kItemKindCount] = {"SIV_01_MASK", "SIV_01_CLAW", "SIV_02_MASK",
                                                       "SIV_02_CLAW", "PEX_KNIFE"};
    return kind >= 0 && kind < kItemKindCount ? kNames[kind] : nullptr;
}

// Splits the throw into a climb of `apex` above the start and a drop from there to e. With g = 10,
// apex = 1.25, s.y = 3.75 and e.y = 0, the speed up is 5, the drop ends at speed 10 and the time
// is (10 + 5) / 10 = 1.5. Returns 0 with zero speeds when no such arc exists, for example when the
// target lies above the apex; the negated comparisons catch NaN as well.
float ItemArc::Build(const EmVector4& s, const EmVector4& e, float apex, float g) {
    start = s;
    target = e;
    gravity = g;
    verticalSpeed = xSpeed = zSpeed = 0.0f;
    const float rise = 2.0f * g * apex;
    const float fall = 2.0f * g * (s.y + apex - e.y);
    if (!(g > 0.0f) || !(rise >= 0.0f) || !(fall >= 0.0f)) return 0.0f;
    verticalSpeed = EmSqrt(rise);
    const float time = (EmSqrt(fall) + verticalSpeed) / g;
    if (!(time > 0.0f)) return 0.0f;
    xSpeed = (e.x - s.x) / time;
    zSpeed = (e.z - s.z) / time;
    return time;
}

EmVector4 ItemArc::At(float t) const {
    return EmVector4{start.x + xSpeed * t, start.y + verticalSpeed * t - gravity * t * t * 0.5f,
                     start.z + zSpeed * t, 1.0f};
}

// ---- Mask bands ----

void MaskBandChain::Bind(IItemModel* model) {
    model_ = model;
    char name[32];
    // Particles 0 to 6 form the left band and those from 7 on the right, each starting at its
    // root: index 9 is n = 2, "SCD_00_02_maskbandR". A bone that is not found gets an identity
    // bind matrix and is still simulated, but never written.
    for (int32_t i = 0; i < kParticles; ++i) {
        const bool left = i < 7;
        const int32_t n = left ? i : i - 7;
        if (n == 0) {
            std::snprintf(name, sizeof(name), "SCDH_00_00_maskband%c", left ? 'L' : 'R');
        } else {
            std::snprintf(name, sizeof(name), "SCD_00_0%d_maskband%c", n, left ? 'L' : 'R');
        }
        Particle& p = particles_[i];
        p.bone = model != nullptr ? model->FindBone(name) : -1;
        EmMatrixIdentity(p.bind);
        if (p.bone >= 0) p.bind = model->GetBindMatrix(p.bone);
        p.position = Row(p.bind, 3);
        p.velocity = p.acceleration = EmVec3(0, 0, 0);
    }
    int32_t link = 0;
    for (int32_t i = 0; i + 1 < kParticles; ++i) {
        if (i == 6) continue;  // the left chain ends at 6, the right starts at 7
        rest_[link++] = EmVec3Length(EmVec3Sub(particles_[i + 1].position, particles_[i].position));
    }
}

// Holds the bands rigidly in their bind pose on the mask. Clearing the motion makes a later Step
// start from rest at this pose.
void MaskBandChain::Follow(const EmMatrix& mask) {
    for (Particle& p : particles_) {
        const EmMatrix m = Multiply(p.bind, mask);
        p.position = Row(m, 3);
        p.velocity = p.acceleration = EmVec3(0, 0, 0);
        if (p.bone >= 0 && model_ != nullptr) model_->SetBoneWorldMatrix(p.bone, m);
    }
}

// Pulls b back when a link is longer than its rest length; a shorter link stays slack. Only b
// moves, so the correction runs from root to tip in one pass. Index 6 is skipped without advancing
// `link`, which keeps rest_ in the order Bind filled it.
void MaskBandChain::Links() {
    int32_t link = 0;
    for (int32_t i = 0; i + 1 < kParticles; ++i) {
        if (i == 6) continue;
        const float rest = rest_[link++];
        Particle& a = particles_[i];
        Particle& b = particles_[i + 1];
        const EmVector4 d = EmVec3Sub(b.position, a.position);
        if (EmVec3Length(d) > rest)
            b.position = EmVec3Add(a.position, EmVec3Scale(EmVec3Unit(d), rest));
    }
}

void MaskBandChain::Step(const EmMatrix& mask, float dt) {
    // Holds only the tilt of the mask's y axis away from world up; a twist about that axis does
    // not reach the roots.
    const EmMatrix turn = FromQuaternion(ShortestArc(EmVec3(0, 1, 0), EmVec3Unit(Row(mask, 1))));
    for (int32_t root : {0, 7}) {
        Particle& p = particles_[root];
        EmMatrix m = Multiply(p.bind, turn);
        p.position = EmVec3Add(Row(m, 3), Row(mask, 3));
    }
    for (Particle& p : particles_) p.acceleration = EmVec3(0, 0, 0);
    Links();
    // Velocity is updated before position, and drag takes 10 times the velocity: at dt = 1/60 that
    // is a sixth of the speed each step, so a free fall levels off at 0.98. The links are enforced
    // again afterwards because this movement stretches them.
    for (Particle& p : particles_) {
        p.acceleration.y -= 9.8f;
        p.acceleration = EmVec3Sub(p.acceleration, EmVec3Scale(p.velocity, 10.0f));
        p.velocity = EmVec3Add(p.velocity, EmVec3Scale(p.acceleration, dt));
        p.position = EmVec3Add(p.position, EmVec3Scale(p.velocity, dt));
        if (p.position.y < 0.0f) p.position.y = 0.0f;
    }
    Links();
    WriteBones();
}

void MaskBandChain::WriteBones() {
    if (model_ == nullptr) return;
    for (int32_t i = 0; i < kParticles; ++i) {
        Particle& p = particles_[i];
        if (p.bone < 0) continue;
        // Indices 6 and 12 end the two bands and have no next particle, so they take their
        // direction from the previous one.
        const bool last = i == 6 || i == 12;
        const EmVector4 direction = last ? EmVec3Sub(p.position, particles_[i - 1].position)
                                         : EmVec3Sub(particles_[i + 1].position, p.position);
        EmMatrix base = p.bind;
        // The translation is cleared first so that the turn onto the band's direction affects the
        // axes alone; the particle's position goes in last.
        SetTranslation(base, EmVec3(0, 0, 0));
        EmMatrix m = Multiply(
            base, FromQuaternion(ShortestArc(EmVec3Unit(Row(base, 0)), EmVec3Unit(direction))));
        SetTranslation(m, p.position);
        model_->SetBoneWorldMatrix(p.bone, m);
    }
}

// ---- Items ----

namespace impl {

namespace {
struct ItemMemento : Memento {
    ItemState image;
};
struct MaskMemento : ItemMemento {
    MaskBandChain::Particle bands[MaskBandChain::kParticles];
};
}  // namespace

Item::Item(const ItemRecord& record) : record_(record) {
    EmMatrixIdentity(s_.heldTransform);
    EmMatrixIdentity(s_.currentTransform);
    s_.position = EmVector4{0, 0, 0, 1};
    s_.startOrientation = s_.endOrientation = EmQuaternion{0, 0, 0, 1};
}

void Item::SetPosition(float x, float y, float z, float w) {
    s_.position = EmVector4{x, y, z, w};
}

void Item::GetPosition(float out[3]) const {
    out[0] = s_.position.x;
    out[1] = s_.position.y;
    out[2] = s_.position.z;
}

// Tells a change made in the last Update (1, 3, 5) from a state that merely continues (0, 2, 4).
// Pairs not listed report the plain state: a knife placed straight from the hand gives 4.
int32_t Item::GetTransition() const {
    if (s_.previousState == kItemHeld && s_.state == kItemFlying) return 1;
    if (s_.previousState == kItemFlying && s_.state == kItemOnFloor) return 3;
    if (s_.previousState == kItemOnFloor && s_.state == kItemHeld) return 5;
    switch (s_.state) {
        case kItemFlying:
            return 2;
        case kItemOnFloor:
            return 4;
        case kItemHeld:
            return 0;
        default:
            return -1;
    }
}

void Item::AttachToHand(const EmMatrix& hand) {
    s_.heldTransform = hand;
}

void Item::Reset() {
    s_.elapsed = 0.0f;
    s_.command = kItemCommandNone;
    s_.previousState = kItemHeld;
    s_.state = kItemHeld;
}

bool Item::IsOnFloorAndShown() const {
    const ISystem* system = ISystem::GetInstance();
    return s_.state == kItemOnFloor && system != nullptr && system->IsFightShown();
}

void Item::Draw(Eva::EmRenderView* view) {
    if (view == nullptr || s_.state == kItemHeld || record_.model == nullptr) return;
    Eva::EmModel* model = record_.model->GetDrawModel();
    if (model == nullptr) return;
    // The item's own lights: those whose mask takes items, for a sphere at its place.
    if (Eva::EmLightManager* lights = Light::GetLightManager())
        lights->SelectLights(Eva::EmVector4{s_.position.x, s_.position.y, s_.position.z, 1.0f},
                             kItemLightMask, 1, view->GetShaderGlobals());
    Eva::EmDrawModel(view, model, nullptr, nullptr);
}

void Item::DrawShadow(Eva::EmRenderView* view, const ItemDrawFrame& frame) {
    if (view == nullptr || s_.state == kItemHeld || !frame.fightShown || record_.model == nullptr)
        return;
    Eva::EmModel* model = record_.model->GetDrawModel();
    if (model == nullptr) return;
    // The shadow falls from the projected point of the item's place.
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    // The w component carries the fade level, not a coordinate.
    const Eva::EmVector4 point{s_.position.x, s_.position.y, s_.position.z, frame.fadeLevel};
    globals->SetProjectedPoint(1, &point, 1);
    Eva::EmDrawModel(view, model, nullptr, nullptr);
    globals->SetProjectedPoint(0, nullptr, 1);
}

// Height change along x for a tilted floor: a 45-degree slope gives -2 at x = 2.
float Item::FloorHeight(float x) const {
    return sloped_ ? -EmTan(slope_) * x : 0.0f;
}

// previousState is taken before the command and before Fly, so GetTransition sees both a throw and
// a landing. The command is cleared at the end and acts once; a place command on anything but the
// knife is dropped. The bone lookup repeats until it succeeds.
void Item::Update(float dt) {
    if (bone_ < 0 && record_.model != nullptr) bone_ = record_.model->FindBone(AttachmentBone());
    s_.previousState = s_.state;
    if (s_.command == kItemCommandThrow) {
        s_.state = kItemFlying;
        s_.duration =
            s_.trajectory.Build(Row(s_.heldTransform, 3), s_.target, s_.arcHeight, s_.gravity);
        s_.elapsed = 0.0f;
        EmQuaternionFromMatrix(s_.startOrientation, s_.heldTransform);
        EmQuaternionFromMatrix(s_.endOrientation, RestOrientation());
        OnThrow();
    } else if (s_.command == kItemCommandTakeBack) {
        s_.state = kItemHeld;
    } else if (s_.command == kItemCommandPlace && GetKind() == kItemPexKnife) {
        s_.state = kItemOnFloor;
    }
    Fly(dt);
    s_.command = kItemCommandNone;
}

void Item::Fly(float dt) {
    IItemModel* model = record_.model;
    if (s_.state == kItemFlying) {
        // The flight ends in the step that finds `elapsed` at or past the duration; a throw
        // with no flight time lands in the step after it.
        const bool ended = s_.elapsed >= s_.duration && s_.elapsed > 0.0f;
        // `elapsed` is tested before it advances, so a throw is posed at its start in the same
        // Update. With a duration of 0.03 and dt = 1/60 the steps see 0, 0.0167 and 0.0333, and
        // the third lands exactly on the target.
        const float t = s_.elapsed < s_.duration ? s_.elapsed : s_.duration;
        EmVector4 p = ended ? s_.target : s_.trajectory.At(t);
        p.w = 1.0f;
        const float share = s_.duration > 0.0f ? t / s_.duration : 1.0f;
        // Makes spinTurns full turns over the flight: half way through, 2 turns have reached 2 *
        // pi.
        const float spin = s_.duration > 0.0f ? t * 2.0f * kPi / s_.duration * s_.spinTurns : 0.0f;
        EmMatrix m = Multiply(FromQuaternion(Slerp(s_.startOrientation, s_.endOrientation, share)),
                              Rotation(0, 0, spin));
        SetTranslation(m, p);
        if (bone_ >= 0 && model != nullptr) model->SetBoneWorldMatrix(bone_, m);
        s_.currentTransform = m;
        s_.position = p;
        s_.elapsed += dt;
        if (ended) {
            s_.state = kItemOnFloor;
            s_.elapsed = 0.0f;
            OnLanded();
        }
    } else if (s_.state == kItemOnFloor) {
        EmMatrix m = RestOrientation();
        // The slope height goes into the matrix but not into s_.position; storing it there would
        // add it again in each step.
        SetTranslation(
            m, EmVec3(s_.position.x, s_.position.y + FloorHeight(s_.position.x), s_.position.z));
        if (bone_ >= 0 && model != nullptr) model->SetBoneWorldMatrix(bone_, m);
        s_.currentTransform = m;
    }
}

// Update has already changed the state by this point, so a throw without the bone stays
// kItemFlying with `elapsed` at zero.
void ItemSIV_01_Common::Fly(float dt) {
    if (bone_ < 0) return;  // without its bone the item stays where it is
    Item::Fly(dt);
}

void Item::SaveMementoKey(const GameMementoKey& key) {
    if (store_.IsEmpty()) store_.Allocate(this, 1);
    store_.Store(key);
}

void Item::RestoreMementoKey(const GameMementoKey& key) {
    store_.Restore(key);
}

uint32_t Item::GetMementoSize() {
    // Size and construction must name the same type, since SaveMemento and RestoreMemento cast the
    // memory to it. A subclass with more to save overrides all four, as the banded mask does.
    return sizeof(ItemMemento);
}
void Item::ConstructMemento(void* memory) {
    new (memory) ItemMemento();
}
int32_t Item::SaveMemento(Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    static_cast<ItemMemento*>(memento)->image = s_;
    return 1;
}
int32_t Item::RestoreMemento(Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    s_ = static_cast<ItemMemento*>(memento)->image;
    return 1;
}

ItemSIV_01_Mask::ItemSIV_01_Mask(const ItemRecord& record) : ItemSIV_01_Common(record) {
    bands_.Bind(record.model);
}

// The base step runs first so that the bands hang from this step's transform, not the last one.
void ItemSIV_01_Mask::Update(float dt) {
    ItemSIV_01_Common::Update(dt);
    if (s_.state == kItemHeld) {
        bands_.Follow(s_.heldTransform);
    } else {
        bands_.Step(s_.currentTransform, dt);
    }
}

// Moves the bands at once, so their bones match the new hand matrix without waiting for Update.
void ItemSIV_01_Mask::AttachToHand(const EmMatrix& hand) {
    s_.heldTransform = hand;
    bands_.Follow(hand);
}

EmMatrix ItemSIV_01_Mask::RestOrientation() const {
    return Multiply(Rotation(60.0f * kDegree, 0, 0), Rotation(0, 30.0f * kDegree, 0));
}

uint32_t ItemSIV_01_Mask::GetMementoSize() {
    return sizeof(MaskMemento);
}
void ItemSIV_01_Mask::ConstructMemento(void* memory) {
    new (memory) MaskMemento();
}
int32_t ItemSIV_01_Mask::SaveMemento(Memento* memento, const GameMementoKey& key) {
    if (Item::SaveMemento(memento, key) == 0) return 0;
    // Copies whole particles, velocities included, so that a restored band swings on as it did
    // when saved.
    std::memcpy(static_cast<MaskMemento*>(memento)->bands, bands_.particles_,
                sizeof(bands_.particles_));
    return 1;
}
int32_t ItemSIV_01_Mask::RestoreMemento(Memento* memento, const GameMementoKey& key) {
    if (Item::RestoreMemento(memento, key) == 0) return 0;
    std::memcpy(bands_.particles_, static_cast<MaskMemento*>(memento)->bands,
                sizeof(bands_.particles_));
    return 1;
}

EmMatrix ItemSIV_02_Mask::RestOrientation() const {
    return Multiply(Rotation(60.0f * kDegree, 0, 0), Rotation(0, 30.0f * kDegree, 0));
}

ItemSIV_01_Claw::ItemSIV_01_Claw(const ItemRecord& record) : ItemSIV_01_Common(record) {
    if (record.model != nullptr) {
        gim4_ = record.model->FindNode("GIM4");
        gim6_ = record.model->FindNode("GIM6");
    }
}

void ItemSIV_01_Claw::AttachToHand(const EmMatrix& hand) {
    s_.heldTransform = Multiply(Grip(), hand);
}

// Swaps the switches of the two nodes for the flight; OnLanded swaps them back the other way.
void ItemSIV_01_Claw::OnThrow() {
    if (record_.model == nullptr) return;
    record_.model->AdvancePose();
    record_.model->SetNodeSwitch(gim4_, 0);
    record_.model->SetNodeSwitch(gim6_, -1);
}

void ItemSIV_01_Claw::OnLanded() {
    if (record_.model == nullptr) return;
    record_.model->SetNodeSwitch(gim4_, -1);
    record_.model->SetNodeSwitch(gim6_, 0);
}

EmMatrix ItemSIV_01_Claw::RestOrientation() const {
    return Multiply(Rotation(-60.0f * kDegree, 0, 0), Rotation(0, 0, 60.0f * kDegree));
}

// Also refreshes currentTransform, which Fly leaves alone while an item is held.
void ItemPEX_Knife::AttachToHand(const EmMatrix& hand) {
    s_.heldTransform = Multiply(Grip(), hand);
    s_.currentTransform = s_.heldTransform;
}

EmMatrix ItemPEX_Knife::RestOrientation() const {
    return Multiply(Rotation(0, 0, -90.0f * kDegree), Rotation(90.0f * kDegree, 0, 0));
}

}  // namespace impl

// ---- The collection ----

int32_t ItemCollection::Add(const ItemRecord& record) {
    std::unique_ptr<impl::Item> item;
    switch (record.kind) {
        case kItemSiv01Mask:
            item = std::make_unique<impl::ItemSIV_01_Mask>(record);
            break;
        case kItemSiv01Claw:
        case kItemSiv02Claw:
            item = std::make_unique<impl::ItemSIV_01_Claw>(record);
            break;
        case kItemSiv02Mask:
            item = std::make_unique<impl::ItemSIV_02_Mask>(record);
            break;
        case kItemPexKnife:
            item = std::make_unique<impl::ItemPEX_Knife>(record);
            break;
        default:
            return -1;
    }
    // Items added after SetStage take the slope from here; those already present get it from
    // SetStage.
    item->SetFloorSlope(sloped_, slope_);
    // The material set's names bound to the model's lists once, not at every draw.
    if (record.model != nullptr)
        if (Eva::EmModel* model = record.model->GetDrawModel()) model->UpdateMeshes(record.materialSet);
    items_.push_back(std::move(item));
    return static_cast<int32_t>(items_.size() - 1);
}

int32_t ItemCollection::Add(const ItemRecord& record, std::unique_ptr<IItemModel> model) {
    // Works on a copy so the caller's record keeps its own model pointer. If the kind is unknown
    // the model is not stored and is destroyed on return; otherwise models_ keeps it alive for the
    // item's raw pointer.
    ItemRecord owned = record;
    owned.model = model.get();
    const int32_t handle = Add(owned);
    if (handle >= 0 && model != nullptr) models_.push_back(std::move(model));
    return handle;
}

bool ItemCollection::HasKind(int32_t kind) const {
    return FindByKind(kind) != nullptr;
}

void ItemCollection::Update(int32_t timeScale) {
    // timeScale is 16.16 fixed point over a 60 Hz frame: 65536 gives 1/60 second, 32768 gives
    // 1/120.
    const float dt = static_cast<float>(timeScale) / 65536.0f / 60.0f;
    for (auto& item : items_) item->Update(dt);
    // The step's bone writes become the pose the frame draws.
    for (auto& item : items_)
        if (IItemModel* model = item->GetRecord().model) model->CommitPose();
}

void ItemCollection::Draw(Eva::EmRenderView* view) {
    if (view == nullptr) return;
    const Eva::EmViewOverrideScope scope(view);
    view->viewFlags |= Eva::kEmViewUseOverrides;
    for (auto& item : items_) {
        // Set anew for each item, or it would draw with the previous item's materials and
        // textures.
        view->overrideMaterialSet = item->GetRecord().materialSet;
        view->overrideTextureList = item->GetRecord().textureList;
        item->Draw(view);
    }
}

void ItemCollection::DrawShadow(Eva::EmRenderView* view, const ItemDrawFrame& frame) {
    for (auto& item : items_) item->DrawShadow(view, frame);
}

void ItemCollection::ResetAll() {
    for (auto& item : items_) item->Reset();
}

void ItemCollection::SaveMementoKey(const GameMementoKey& key) {
    for (auto& item : items_) item->SaveMementoKey(key);
}

void ItemCollection::RestoreMementoKey(const GameMementoKey& key) {
    for (auto& item : items_) item->RestoreMementoKey(key);
}

impl::Item* ItemCollection::GetItem(int32_t handle) const {
    return handle >= 0 && handle < GetCount() ? items_[handle].get() : nullptr;
}

impl::Item* ItemCollection::FindByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& item : items_) {
        const char* own = item->GetName();
        // Only the first 31 characters count, and the earliest added match wins.
        if (own != nullptr && std::strncmp(own, name, 31) == 0) return item.get();
    }
    return nullptr;
}

impl::Item* ItemCollection::FindByKind(int32_t kind) const {
    for (const auto& item : items_) {
        if (item->GetKind() == kind) return item.get();
    }
    return nullptr;
}

void ItemCollection::SetStage(int32_t stageKind, float angle) {
    // On other stage kinds the angle is still stored, but FloorHeight ignores it and returns 0.
    sloped_ = stageKind == 6 || stageKind == 18;
    slope_ = angle;
    for (auto& item : items_) item->SetFloorSlope(sloped_, slope_);
}

}  // namespace Prelk::Game::Battle::Chara

/*
 * Runs one effect: Init turns the block's top-level records into pool nodes, Update advances them
 * and gives finished ones back, and Draw passes them a context built from the view. Position,
 * matrix, time step, alpha, scale and generator are kept here and reach the nodes through the
 * context that MakeContext fills, while the placement setters also push their change to the
 * existing nodes at once. The block is referenced and not copied, so it has to stay in memory
 * while the effect plays. ReleaseNodes empties the list, and SaveState and RestoreState walk it in
 * the same order.
 */
#include "render/assets/em_effect_instance.h"

#include <cmath>
#include <cstring>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {

// random_ is declared before own_, but only the address of own_ is taken here, which is valid
// before own_ is constructed.
EmEffectInstance::EmEffectInstance() : random_(&own_) {
    world_.SetIdentity();
}

EmEffectInstance::~EmEffectInstance() {
    own_.SetSeed(0);
}

// The context is a copy of the current values, so later changes to the members don't show in it.
// Only the generator, block and pools are shared by pointer, and c.own starts from the seed
// random_ reports at this moment.
EmEffectContext EmEffectInstance::MakeContext() const {
    EmEffectContext c;
    c.frameStep = frameStep_;
    c.secondsPerStep = secondsPerStep_;
    c.scale = scale_;
    c.alpha = alpha_;
    c.positionOffset = position_;
    c.world = world_;
    c.drift = velocity_;
    c.random = random_;
    c.own.SetSeed(random_->GetSeed());
    c.block = block_;
    c.pools = pools_;
    return c;
}

// Offsets are followed here without a bounds check, so the block must have passed EmeValidate
// first. Only the version is tested again.
int32_t EmEffectInstance::Init(const void* data, EmEffectNodePools* pools, uint32_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || pools == nullptr) return 0;
    if ((EmeU32(bytes, kEmeVersionOffset) >> 16) != 1) return 0;
    block_ = bytes;
    pools_ = pools;
    flags_ = EmeU32(bytes, kEmeFlagsOffset);
    // Seeded before MakeContext, which reads the seed through random_ and would otherwise hand the
    // nodes the old one.
    own_.SetSeed(seed);
    EmEffectContext c = MakeContext();
    // Top-level nodes start at the instance's position and follow its moves.
    c.sourcePosition = position_;
    c.creation = kEmCreateFollows;
    for (uint32_t at = EmeU32(bytes, kEmeFirstNodeOffset); at != 0;) {
        c.record = bytes + at;
        // Modifier records are applied by their emitters; at the top they make no node.
        if (!EmeIsModifier(EmeKind(c.record))) {
            EmEffectNode* node = pools->CreateNode(c);
            if (node == nullptr) return 0;
            nodes_.Append(node);
        }
        at = EmeU32(c.record, kEmeSiblingOffset);
    }
    return 1;
}

// Leaves the list empty, so a second call does nothing.
void EmEffectInstance::ReleaseNodes() {
    while (nodes_.head != nullptr) {
        EmEffectNode* node = nodes_.head;
        nodes_.Remove(node);
        if (pools_ != nullptr) pools_->ReleaseNode(node);
    }
}

// One step of the motion. A pull of k2 * L^2 + k1 * L along P and a brake of k3 against the
// current motion change velocity_, and the new heading is velocity_ * dt plus the old heading
// times its speed. With k1 = 1, the other coefficients 0, a target at x = 10 and dt = 1/60, the
// first step has L = 600 and s = 10. A maximum of 2 then gives speed 2 and excess 8. position_ is
// not changed.
void EmEffectInstance::Move() {
    const float dt = secondsPerStep_;
    const float k1 = motion_[0], k2 = motion_[1], k3 = motion_[2], maximum = motion_[3];
    EmVector4& H = heading_;
    EmVector4& A = velocity_;
    const float x = excess_;
    EmVector4 P{A.x + x * H.x, A.y + x * H.y, A.z + x * H.z, A.w + x * H.w};
    // The target enters only with a positive dt, since the division would otherwise give
    // infinities.
    if (dt > 0.0f) P = EmFx::Sub(P, EmFx::Scale(target_, 1.0f / dt));
    const float L = EmFx::Length3(P);
    if (L != 0.0f) P = EmFx::Scale(P, 1.0f / L);
    const float pull = k2 * L * L + k1 * L;
    A.x += pull * P.x;
    A.y += pull * P.y;
    A.z += pull * P.z;
    A.w += pull * P.w;
    EmVector4 W{0, 0, 0, 1};
    // Without a positive dt, W keeps a zero xyz, its length is 0 and the brake adds nothing.
    if (dt > 0.0f) W = EmFx::Scale(EmFx::Scale(H, H.w), -1.0f / dt);
    const float Lw = EmFx::Length3(W);
    if (Lw != 0.0f) W = EmFx::Scale(W, 1.0f / Lw);
    A.x += k3 * Lw * W.x;
    A.y += k3 * Lw * W.y;
    A.z += k3 * Lw * W.z;
    A.w += k3 * Lw * W.w;
    EmVector4 U{A.x * dt + H.x * H.w, A.y * dt + H.y * H.w, A.z * dt + H.z * H.w, 0.0f};
    const float s = EmFx::Length3(U);
    if (s != 0.0f) U = EmFx::Scale(U, 1.0f / s);
    float speed;
    if (s <= maximum) {
        excess_ = 0.0f;
        speed = s;
    } else {
        speed = maximum;
        // What the limit cuts off is fed into P on the next step. If s is infinite or NaN, excess_
        // keeps its former value.
        if (std::isfinite(s - maximum)) excess_ = s - maximum;
    }
    H = {U.x, U.y, U.z, speed};
}

void EmEffectInstance::Update(const EmMatrix& view) {
    if (nodes_.count == 0) return;
    // Taken before Move, so the nodes get the drift from before this step's motion.
    EmEffectContext c = MakeContext();
    EmMatrixInverse(c.camera, view);
    // Reads the flag from the block and not from flags_, so SetDataFlags can't switch the motion
    // on or off. It does change IsMoving, which Draw uses.
    if (block_ != nullptr && (EmeU32(block_, kEmeFlagsOffset) & kEmeFlagMoving) != 0) Move();
    for (EmEffectNode* node = nodes_.head; node != nullptr;) {
        // Read before the node can be removed and released, after which its link no longer leads
        // through this list.
        EmEffectNode* following = node->next;
        node->Update(c);
        if (node->IsDone()) {
            nodes_.Remove(node);
            pools_->ReleaseNode(node);
        }
        node = following;
    }
}

// Draws the nodes with their own programs, or with the view's override material if the view asks
// for one and its set has a material 0. Both early returns come before Apply, so Restore at the
// end matches it on each path.
void EmEffectInstance::Draw(EmRenderView* view, bool screenScale, const float* reference,
                            const EmEffectDrawSettings& settings) {
    if (nodes_.count == 0 || view == nullptr) return;
    EmMaterial* material = nullptr;
    if ((view->viewFlags & kEmViewMaterialOverride) != 0 && view->overrideMaterialSet != nullptr) {
        material = view->overrideMaterialSet->GetMaterial(0);
        if (material != nullptr) {
            material->Apply(view, nullptr);
            material->ApplyShader(view, 3);
        }
    }
    view->GetRenderState()->SetCullMode(kEmCullNone);
    EmEffectDrawContext d;
    d.view = view;
    d.ownPrograms = material == nullptr;
    d.lowRez = material != nullptr &&
               (material->flags.flags & (EmMaterialFlags::kLowRez | EmMaterialFlags::kLowRezSmoke));
    EmShaderGlobals* g = view->GetShaderGlobals();
    EmMatrix wv;
    EmMatrixMultiply(wv, g->world, g->view);
    EmMatrixMultiply(d.wvp, wv, g->projection);
    EmMatrixInverse(d.invWv, wv);
    d.position = position_;
    d.world = world_;
    if (IsMoving()) {
        const EmVector4 n =
            EmFx::Normalize3({d.invWv.m[2][0], d.invWv.m[2][1], d.invWv.m[2][2], 0});
        // Takes the part along the view axis out of the heading, leaving its direction across the
        // view. A heading of (0.6, 0, 0.8) with n = (0, 0, 1) gives along = 0.8 and, normalized,
        // (1, 0, 0). The speed travels separately in headingSpeed.
        const float along = EmFx::Dot3(heading_, n);
        EmVector4 h{heading_.x - along * n.x, heading_.y - along * n.y, heading_.z - along * n.z,
                    0};
        d.heading = EmFx::Normalize3(h);
        d.heading.w = 0.0f;
        d.headingSpeed = heading_.w;
    }
    if (screenScale && reference != nullptr) {
        const EmVector4 r =
            EmFx::Transform({reference[0], reference[1], reference[2], reference[3]}, g->view);
        // Only a reference point in front of the camera counts, which also keeps 1 / r.z finite
        // and positive. At a depth of 4 the factor is 0.25.
        if (r.z > 0.0f) {
            // Only screen-scaled quads go back through the projection.
            EmMatrixInverse(d.invWvp, d.wvp);
            d.screenScale = true;
            d.screen[0] = d.screen[1] = 1.0f / r.z;
            d.screen[2] = 0.0f;
            d.screen[3] = r.w;
        }
    }
    d.settings = settings;
    const bool filtered = (settings.flags & EmDrawSetting::kFiltered) != 0;
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next) {
        if (filtered)
            node->DrawFiltered(d);
        else
            node->Draw(d);
    }
    if (material != nullptr) material->Restore(view);
}

// Removes nothing itself: a node leaves the list in a later Update, once it reports that it is
// done.
void EmEffectInstance::Stop() {
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next) node->Finish();
}

void EmEffectInstance::Translate(const EmVector4& v) {
    position_.x += v.x;
    position_.y += v.y;
    position_.z += v.z;
    position_.w = 1.0f;
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next) node->Translate(v);
}

void EmEffectInstance::Rotate(const EmMatrix& m) {
    // m is applied after the rotation so far. The nodes are given the accumulated matrix and not m
    // alone.
    EmMatrixMultiply(world_, world_, m);
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next) node->Rotate(world_);
}

void EmEffectInstance::RotateQuaternion(float x, float y, float z, float w) {
    Rotate(EmFx::FromQuaternion(x, y, z, w));
}

namespace {
// Angles in radians, turning about x first, then y, then z, for row vectors. With z = pi/2 and the
// others 0, the first row is (0, 1, 0), so the x axis turns onto y.
EmMatrix Euler(float x, float y, float z) {
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y),
                cz = std::cos(z), sz = std::sin(z);
    EmMatrix m;
    m.SetIdentity();
    m.m[0][0] = cy * cz;
    m.m[0][1] = cy * sz;
    m.m[0][2] = -sy;
    m.m[1][0] = sx * sy * cz - cx * sz;
    m.m[1][1] = sx * sy * sz + cx * cz;
    m.m[1][2] = cy * sx;
    m.m[2][0] = cx * sy * cz + sx * sz;
    m.m[2][1] = cx * sy * sz - sx * cz;
    m.m[2][2] = cy * cx;
    return m;
}
}  // namespace

void EmEffectInstance::RotateEuler(float x, float y, float z) {
    Rotate(Euler(x, y, z));
}

void EmEffectInstance::SetPosition(const EmVector4& p) {
    position_ = {p.x, p.y, p.z, 1.0f};
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        node->SetPosition(position_, world_);
}

void EmEffectInstance::SetMatrix(const EmMatrix& m, bool withRecord) {
    // Replaces the orientation, where Rotate adds to it.
    world_ = m;
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        node->SetMatrix(world_, withRecord);
}

void EmEffectInstance::SetRotationQuaternion(const EmQuaternion& q, bool withRecord) {
    SetMatrix(EmFx::FromQuaternion(q.x, q.y, q.z, q.w), withRecord);
}

void EmEffectInstance::SetRotationEuler(float x, float y, float z, bool withRecord) {
    SetMatrix(Euler(x, y, z), withRecord);
}

// rate is in steps per second and must not be 0: a step of 0.5 at rate 60 gives 1/120 s. A step of
// 0 is allowed, and Move then skips its divisions.
void EmEffectInstance::SetTimeScale(float step, float rate) {
    frameStep_ = step;
    secondsPerStep_ = step / rate;
}

void EmEffectInstance::SetMotion(const float coefficients[4], const EmVector4& target) {
    if (block_ == nullptr) return;
    std::memcpy(motion_, coefficients, sizeof motion_);
    target_ = target;
}

void EmEffectInstance::SetNodeFlags(uint32_t mask, bool on) {
    for (EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        node->SetFlags(mask & 3u, on);
}

uint32_t EmEffectInstance::CountParticles() const {
    uint32_t n = 0;
    // A lambda can't name itself, so it is passed to itself as self to descend through the
    // children.
    auto walk = [&](auto&& self, const EmEffectNode* node) -> void {
        n += node->live.count;
        for (const EmEffectNode* c = node->children.head; c != nullptr; c = c->next) self(self, c);
    };
    for (const EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        walk(walk, node);
    return n;
}

uint32_t EmEffectInstance::GetStateSize() const {
    uint32_t size = sizeof(EmEffectInstanceHeader);
    for (const EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        size += node->GetStateSize();
    return size;
}

// The buffer must hold GetStateSize() bytes, as nothing here checks its end. The value-initialized
// header keeps the padding fields zero.
void EmEffectInstance::SaveState(uint8_t*& stream) const {
    EmEffectInstanceHeader h{};
    h.nodeCount = nodes_.count;
    h.userValue = typeWord;
    h.priority = priority;
    h.flags = flags_;
    h.block = reinterpret_cast<uintptr_t>(block_);
    h.generator = reinterpret_cast<uintptr_t>(random_);
    h.position = position_;
    h.world = world_;
    h.frameStep = frameStep_;
    h.secondsPerStep = secondsPerStep_;
    h.alpha = alpha_;
    h.scale = scale_;
    // This is the seed of own_ even while an outside generator is in use, so that generator's
    // state is not part of the snapshot.
    h.seed = own_.GetSeed();
    std::memcpy(h.motion, motion_, sizeof h.motion);
    h.target = target_;
    h.heading = heading_;
    h.velocity = velocity_;
    h.excess = excess_;
    std::memcpy(stream, &h, sizeof h);
    stream += sizeof h;
    for (const EmEffectNode* node = nodes_.head; node != nullptr; node = node->next)
        node->SaveState(stream);
}

void EmEffectInstance::RestoreState(const uint8_t*& stream) {
    EmEffectInstanceHeader h;
    // Copied out because the header type is 16-byte aligned and the stream need not be.
    std::memcpy(&h, stream, sizeof h);
    stream += sizeof h;
    typeWord = h.userValue;
    priority = h.priority;
    flags_ = h.flags;
    // The block and generator are the ones this instance was made with: a snapshot restores
    // into the instance that took it.
    position_ = h.position;
    world_ = h.world;
    frameStep_ = h.frameStep;
    secondsPerStep_ = h.secondsPerStep;
    alpha_ = h.alpha;
    scale_ = h.scale;
    own_.SetSeed(h.seed);
    random_ = h.generator == reinterpret_cast<uintptr_t>(&own_) ? &own_ : random_;
    std::memcpy(motion_, h.motion, sizeof motion_);
    target_ = h.target;
    heading_ = h.heading;
    velocity_ = h.velocity;
    excess_ = h.excess;
    // Nodes whose record matches the next saved state are restored, the others go; saved
    // states without a node are stepped over so the caller's stream stays aligned.
    uint32_t left = h.nodeCount;
    for (EmEffectNode* node = nodes_.head; node != nullptr;) {
        EmEffectNode* following = node->next;
        // left is tested first so that nothing is read past the last saved state. On a mismatch
        // only the live node goes and the stream stays put: saved B against live A, B drops A and
        // then restores B. Nodes that have ended since the snapshot are not made again.
        if (left > 0 && EmEffectNode::PeekRecordOffset(stream) == node->GetRecordOffset()) {
            node->RestoreState(stream);
            --left;
        } else {
            nodes_.Remove(node);
            pools_->ReleaseNode(node);
        }
        node = following;
    }
    for (; left > 0; --left) EmEffectNode::SkipState(stream);
}

}  // namespace Prelk::Eva

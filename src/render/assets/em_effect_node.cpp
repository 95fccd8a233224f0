/*
 * Runs the tree of nodes behind an effect instance: emitters and particle systems taken from fixed
 * pools, each owning child nodes, an optional state particle and two particle lists. CreateNode
 * chooses the class from the record's kind, and Init ties the node to its block, record and pools;
 * update, draw, placement and snapshot calls then go from parent to children. A finished child is
 * released by its parent once its whole subtree is done. Snapshots are written and read depth
 * first in one fixed order, naming each node by its record's offset. The modifiers change a
 * position and a velocity as the child records of a given record say.
 */
#include "render/assets/em_effect_node.h"

#include <cmath>
#include <cstring>
#include <new>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_manager.h"

namespace Prelk::Eva {

// ---- vector helpers ----

EmVector4 EmFx::Transform(const EmVector4& v, const EmMatrix& m) {
    // The vector is a row multiplied from the left, so translation sits in row 3 of the matrix:
    // (0, 0, 0, 1) comes out as exactly that row.
    EmVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

EmVector4 EmFx::Rotate(const EmVector4& v, const EmMatrix& m) {
    // A w of 0 cancels row 3, so directions turn and scale with the matrix but don't move with it.
    EmVector4 r = Transform({v.x, v.y, v.z, 0.0f}, m);
    r.w = 0.0f;
    return r;
}

EmMatrix EmFx::FromQuaternion(float x, float y, float z, float w) {
    EmMatrix m;
    m.SetIdentity();
    const float n = x * x + y * y + z * z + w * w;
    // A zero or non-finite quaternion has no direction, so the identity is returned instead of
    // dividing by n.
    if (n == 0.0f || !std::isfinite(n)) return m;
    // Dividing by the squared length makes a quaternion of any length work. For (0, 0, 2, 2), n is
    // 8 and s is 0.25, so zz and wz are both 1: m[0][0] becomes 0, m[0][1] 1 and m[1][0] -1, a
    // quarter turn about z, the same as for the unit quaternion.
    const float s = 2.0f / n;
    const float xs = x * s, ys = y * s, zs = z * s;
    const float wx = w * xs, wy = w * ys, wz = w * zs;
    const float xx = x * xs, xy = x * ys, xz = x * zs;
    const float yy = y * ys, yz = y * zs, zz = z * zs;
    m.m[0][0] = 1.0f - (yy + zz);
    m.m[0][1] = xy + wz;
    m.m[0][2] = xz - wy;
    m.m[1][0] = xy - wz;
    m.m[1][1] = 1.0f - (xx + zz);
    m.m[1][2] = yz + wx;
    m.m[2][0] = xz + wy;
    m.m[2][1] = yz - wx;
    m.m[2][2] = 1.0f - (xx + yy);
    return m;
}

// Four floats in the order x, y, z, w, 16 bytes in all.
EmMatrix EmFx::FromQuaternion(const uint8_t* record, uint32_t at) {
    return FromQuaternion(EmeF32(record, at), EmeF32(record, at + 4), EmeF32(record, at + 8),
                          EmeF32(record, at + 12));
}

EmVector4 EmFx::ReadVector3(const uint8_t* record, uint32_t at, float w) {
    return {EmeF32(record, at), EmeF32(record, at + 4), EmeF32(record, at + 8), w};
}

// Clears only the translation row; any scale in the upper 3x3 part stays in the result.
EmMatrix EmFx::RotationOf(const EmMatrix& m) {
    EmMatrix r = m;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

// ---- particles ----

namespace {

// Every saved field of a particle from one form to the other (the particle and its snapshot
// layout have the same field names).
template <typename To, typename From>
void CopyParticleFields(To& to, const From& from) {
    to.flags = from.flags;
    to.age = from.age;
    std::memcpy(to.pad0, from.pad0, sizeof to.pad0);
    to.position = from.position;
    to.velocity = from.velocity;
    to.matrix = from.matrix;
    std::memcpy(to.rect, from.rect, sizeof to.rect);
    std::memcpy(to.rect2, from.rect2, sizeof to.rect2);
    to.width = from.width;
    to.height = from.height;
    to.sizeFactor = from.sizeFactor;
    to.size4 = from.size4;
    to.color = from.color;
    to.farColor = from.farColor;
    to.angle = from.angle;
    to.angularSpeed = from.angularSpeed;
    to.keyTime = from.keyTime;
    to.keyIndex = from.keyIndex;
    to.spinSpeed = from.spinSpeed;
    to.pad1 = from.pad1;
    to.sourcePosition = from.sourcePosition;
    to.spinAxis = from.spinAxis;
    for (int i = 0; i < 3; ++i) to.birthRotation[i] = from.birthRotation[i];
}

}  // namespace

// Goes through the separate data layout, so the list links of the live object never reach the
// snapshot. The stream pointer is moved on by one particle state, ready for the next writer.
void EmEffectParticle::SaveState(uint8_t*& stream) const {
    EmEffectParticleData data;
    CopyParticleFields(data, *this);
    std::memcpy(stream, &data, kEmParticleStateSize);
    stream += kEmParticleStateSize;
}

void EmEffectParticle::RestoreState(const uint8_t*& stream) {
    EmEffectParticleData data;
    std::memcpy(&data, stream, kEmParticleStateSize);
    // The links are not among the copied fields, so a particle can be restored while it stays in
    // its list.
    CopyParticleFields(*this, data);
    stream += kEmParticleStateSize;
}

// ---- pools ----

EmEffectNode* EmEffectNodePools::CreateNode(EmEffectContext& context) {
    if (context.record == nullptr || nodes_ == nullptr) return nullptr;
    const int32_t kind = EmeKind(context.record);
    EmEffectNode* node = nullptr;
    {
        EmScopedLock lock(&nodeLock_);
        // The kind is tested before Take, so a record that is neither an emitter nor a particle
        // system costs no slot.
        if (!EmeIsEmitter(kind) && !EmeIsParticles(kind)) return nullptr;
        void* slot = nodes_->Take();
        if (slot == nullptr) return nullptr;
        if (EmeIsEmitter(kind))
            node = new (slot) EmEffectEmitter();
        else
            node = new (slot) EmEffectParticles();
    }
    // The node lock is already let go here. ReleaseNode takes it again itself, and also returns
    // whatever a partly finished Init had taken.
    if (!node->Init(context)) {
        ReleaseNode(node);
        return nullptr;
    }
    return node;
}

void EmEffectNodePools::ReleaseNode(EmEffectNode* node) {
    if (node == nullptr || nodes_ == nullptr) return;
    {
        EmScopedLock lock(&nodeLock_);
        // A node whose slot is no longer taken is ignored, so a repeated release does nothing as
        // long as the slot has not been handed out again.
        if (!nodes_->IsTaken(node)) return;
    }
    // The node's own children and particles go back before its slot does, each under its
    // pool's lock in turn.
    node->ReleaseAll();
    EmScopedLock lock(&nodeLock_);
    // The destructor and the return of the slot share one lock, so no other thread can take the
    // slot between them. Give uses only the address, which stays valid after the destructor.
    node->~EmEffectNode();
    nodes_->Give(node);
}

EmEffectParticle* EmEffectNodePools::AllocParticle() {
    if (particles_ == nullptr) return nullptr;
    EmScopedLock lock(&particleLock_);
    void* slot = particles_->Take();
    return slot != nullptr ? new (slot) EmEffectParticle() : nullptr;
}

void EmEffectNodePools::FreeParticle(EmEffectParticle* particle) {
    if (particle == nullptr || particles_ == nullptr) return;
    EmScopedLock lock(&particleLock_);
    // The same test as for nodes: a pointer that is not a taken item of the pool is dropped before
    // its destructor could run.
    if (!particles_->IsTaken(particle)) return;
    particle->~EmEffectParticle();
    particles_->Give(particle);
}

// ---- node base ----

bool EmEffectNode::Init(EmEffectContext& context) {
    if (context.block == nullptr || context.record == nullptr || context.pools == nullptr)
        return false;
    // Comes before pools is overwritten, so that children and particles of an earlier use return
    // to the pools they came from.
    ReleaseAll();
    block = context.block;
    record = context.record;
    pools = context.pools;
    kind = EmeKind(record);
    // Flags start from zero, so on a reused node the bits for finished and stop are gone; only the
    // three creation bits below are carried over.
    flags = 0;
    time = 0.0f;
    spawnCounter = 0;
    word3 = 0;
    if (context.creation & kEmCreateFollows) flags |= kEmNodeFollows;
    if (context.creation & kEmCreateFlip) flags |= kEmNodeFlip;
    if (context.creation & kEmCreateMirror) flags |= kEmNodeMirror;
    return true;
}

void EmEffectNode::ReleaseAll() {
    if (pools == nullptr) return;
    while (children.head != nullptr) {
        EmEffectNode* child = children.head;
        // Unlinked first, because the release ends the child and its links with it. ReleaseNode
        // calls ReleaseAll on the child in turn, so the whole subtree goes back from the leaves
        // up.
        children.Remove(child);
        pools->ReleaseNode(child);
    }
    if (state != nullptr) {
        pools->FreeParticle(state);
        state = nullptr;
    }
    for (EmEffectList<EmEffectParticle>* list : {&pending, &live}) {
        while (list->head != nullptr) {
            EmEffectParticle* p = list->head;
            list->Remove(p);
            pools->FreeParticle(p);
        }
    }
}

void EmEffectNode::Finish() {
    flags |= kEmNodeFinished;
    // Only direct children get the stop bit here. This node stays in its parent's list until they
    // are done as well, as IsDone requires.
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->flags |= kEmNodeStop;
}

void EmEffectNode::UpdateChildren(EmEffectContext& context) {
    for (EmEffectNode* c = children.head; c != nullptr;) {
        // Read before the update, since the child may be released below.
        EmEffectNode* following = c->next;
        c->Update(context);
        if (c->IsDone()) {
            children.Remove(c);
            pools->ReleaseNode(c);
        }
        c = following;
    }
}

void EmEffectNode::Update(EmEffectContext& context) {
    UpdateChildren(context);
}

void EmEffectNode::Draw(EmEffectDrawContext& context) {
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->Draw(context);
}

void EmEffectNode::DrawFiltered(EmEffectDrawContext& context) {
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->DrawFiltered(context);
}

// A finished emitter with one child system still running is not done. Releasing it then would take
// the child's particles away in the middle of their life.
bool EmEffectNode::IsDone() const {
    if (!IsFinished()) return false;
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next)
        if (!c->IsDone()) return false;
    return true;
}

void EmEffectNode::SetFlags(uint32_t mask, bool on) {
    // Bit 0 of the mask stands for flip and bit 1 for mirror: mask 3 changes both, while mask 1
    // with on false clears flip and leaves mirror alone. The whole subtree gets the same change.
    const uint32_t bits = ((mask & 2u) ? kEmNodeMirror : 0u) | ((mask & 1u) ? kEmNodeFlip : 0u);
    flags = on ? flags | bits : flags & ~bits;
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->SetFlags(mask, on);
}

bool EmEffectNode::Follows(uint32_t detachBit) const {
    // Two conditions: the node was created as following, and its record doesn't have the given
    // detach bit. Position and rotation have separate bits, so a node can follow one and not the
    // other.
    return (flags & kEmNodeFollows) != 0 && record != nullptr &&
           (EmeU32(record, kEmeRecordFlagsOffset) & detachBit) == 0;
}

// Visits the state particle, then the pending ones, then the live ones. f must not remove or free
// its particle, because the next link is read after f returns.
template <typename F>
void EmEffectNode::ForEachParticle(F&& f) {
    if (state != nullptr) f(state);
    for (EmEffectParticle* p = pending.head; p != nullptr; p = p->next) f(p);
    for (EmEffectParticle* p = live.head; p != nullptr; p = p->next) f(p);
}

void EmEffectNode::SetPosition(const EmVector4& position, const EmMatrix& world) {
    // Each particle of the node gets the same point, replacing its own: a record position of (1,
    // 0, 0) under an identity world plus a position of (0, 5, 0) gives (1, 5, 0). Children are
    // visited even when this node does not follow, since each decides for itself.
    if (Follows(EmeEmitter::kDetachPosition)) {
        EmVector4 value = EmFx::Add(
            EmFx::Transform(EmFx::ReadVector3(record, kEmePositionOffset, 1.0f), world), position);
        // Both parts of the sum are points, so w is set back to 1 afterwards.
        value.w = 1.0f;
        ForEachParticle([&](EmEffectParticle* p) { p->position = value; });
    }
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next)
        c->SetPosition(position, world);
}

void EmEffectNode::SetMatrix(const EmMatrix& matrix, bool withRecord) {
    if (Follows(EmeEmitter::kDetachRotation)) {
        EmMatrix value = matrix;
        // The quaternion is read only from emitter records; a particle system takes the matrix as
        // it is even when withRecord is set.
        if (withRecord && EmeIsEmitter(kind))
            EmMatrixMultiply(value, matrix, EmFx::FromQuaternion(record, EmeEmitter::kQuaternion));
        ForEachParticle([&](EmEffectParticle* p) { p->matrix = value; });
    }
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next)
        c->SetMatrix(matrix, withRecord);
}

// Unlike SetPosition this adds to where each particle already is, so the distances between
// particles stay the same.
void EmEffectNode::Translate(const EmVector4& v) {
    if (Follows(EmeEmitter::kDetachPosition)) {
        ForEachParticle([&](EmEffectParticle* p) {
            p->position.x += v.x;
            p->position.y += v.y;
            p->position.z += v.z;
            p->position.w = 1.0f;
        });
    }
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->Translate(v);
}

// Turns each particle's own matrix relative to its present value and leaves its position alone.
void EmEffectNode::Rotate(const EmMatrix& m) {
    if (Follows(EmeEmitter::kDetachRotation))
        ForEachParticle([&](EmEffectParticle* p) { EmMatrixMultiply(p->matrix, p->matrix, m); });
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->Rotate(m);
}

// ---- node snapshot ----

namespace {

// Stands before each node in a snapshot. The counts tell the reader how many particle states and
// child nodes follow, and recordOffset tells which record the node was made from.
struct NodeStateHeader {
    uint32_t flags;
    float time;
    int32_t spawnCounter;
    int32_t word3;
    uint32_t childCount;
    uint32_t pendingCount;
    uint32_t liveCount;
    uint32_t hasState;
    uint32_t recordOffset;
};
// Nine fields of four bytes with no padding between them, so the header can be copied to and from
// the stream as raw bytes.
static_assert(sizeof(NodeStateHeader) == 36);

}  // namespace

// Must count exactly what SaveState writes. One pending particle, three live ones and a state
// particle give 36 bytes plus five particle states, and then the sizes of the children.
uint32_t EmEffectNode::GetStateSize() const {
    uint32_t size =
        sizeof(NodeStateHeader) +
        (pending.count + live.count + (state != nullptr ? 1u : 0u)) * kEmParticleStateSize;
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) size += c->GetStateSize();
    return size;
}

// The order is header, pending, live, state particle, children. RestoreState and SkipState depend
// on it, so a change here has to be made in all three and in GetStateSize.
void EmEffectNode::SaveState(uint8_t*& stream) const {
    const NodeStateHeader h{flags,
                            time,
                            spawnCounter,
                            word3,
                            children.count,
                            pending.count,
                            live.count,
                            state != nullptr ? 1u : 0u,
                            GetRecordOffset()};
    std::memcpy(stream, &h, sizeof h);
    stream += sizeof h;
    for (EmEffectParticle* p = pending.head; p != nullptr; p = p->next) p->SaveState(stream);
    for (EmEffectParticle* p = live.head; p != nullptr; p = p->next) p->SaveState(stream);
    if (state != nullptr) state->SaveState(stream);
    for (EmEffectNode* c = children.head; c != nullptr; c = c->next) c->SaveState(stream);
}

// Takes the pointer by value, so the caller's stream does not move.
uint32_t EmEffectNode::PeekRecordOffset(const uint8_t* stream) {
    NodeStateHeader h;
    std::memcpy(&h, stream, sizeof h);
    return h.recordOffset;
}

void EmEffectNode::SkipState(const uint8_t*& stream) {
    NodeStateHeader h;
    std::memcpy(&h, stream, sizeof h);
    // hasState is saved as 0 or 1, so it can be added as a count. The children follow, each with a
    // header of its own, and are skipped the same way.
    stream += sizeof h + (static_cast<std::size_t>(h.pendingCount) + h.liveCount + h.hasState) *
                             kEmParticleStateSize;
    for (uint32_t i = 0; i < h.childCount; ++i) SkipState(stream);
}

void EmEffectNode::RestoreState(const uint8_t*& stream) {
    NodeStateHeader h;
    std::memcpy(&h, stream, sizeof h);
    stream += sizeof h;
    flags = h.flags;
    time = h.time;
    spawnCounter = h.spawnCounter;
    word3 = h.word3;
    // The particle lists take the saved counts with pool particles; a saved particle the pool
    // cannot give is skipped.
    const uint32_t counts[2] = {h.pendingCount, h.liveCount};
    EmEffectList<EmEffectParticle>* lists[2] = {&pending, &live};
    for (int l = 0; l < 2; ++l) {
        EmEffectList<EmEffectParticle>& list = *lists[l];
        // Surplus particles go from the tail before any are added. The pending list is settled
        // first, so particles it gives up can serve the live list when that one has to grow.
        while (list.count > counts[l]) {
            EmEffectParticle* p = list.tail;
            list.Remove(p);
            pools->FreeParticle(p);
        }
        while (list.count < counts[l]) {
            EmEffectParticle* p = pools->AllocParticle();
            if (p == nullptr) break;
            list.Append(p);
        }
        uint32_t n = 0;
        for (EmEffectParticle* p = list.head; p != nullptr; p = p->next, ++n)
            p->RestoreState(stream);
        // Keeps the stream in step when the pool ran dry: with 5 saved and only 3 particles in the
        // list, n is 3 and two states are passed over.
        stream += static_cast<std::size_t>(counts[l] - n) * kEmParticleStateSize;
    }
    // The state particle is made or freed to match the snapshot, and its bytes are consumed even
    // when no particle can be had.
    if (h.hasState != 0) {
        if (state == nullptr) state = pools->AllocParticle();
        if (state != nullptr)
            state->RestoreState(stream);
        else
            stream += kEmParticleStateSize;
    } else if (state != nullptr) {
        pools->FreeParticle(state);
        state = nullptr;
    }
    // Existing children whose record matches the next saved one are restored, the others go;
    // saved children left over are made again from their records.
    uint32_t left = h.childCount;
    for (EmEffectNode* c = children.head; c != nullptr;) {
        EmEffectNode* following = c->next;
        // The count is tested first, because once no saved child is left the stream stands past
        // this node's data and must not be peeked at. With children A, B, C and saved B, C, A is
        // released and the other two are restored in place. With A, C and saved A, B, C, C meets B
        // and is released, and the loop below makes both B and C.
        if (left > 0 && PeekRecordOffset(stream) == c->GetRecordOffset()) {
            c->RestoreState(stream);
            --left;
        } else {
            children.Remove(c);
            pools->ReleaseNode(c);
        }
        c = following;
    }
    for (; left > 0; --left) {
        const uint32_t offset = PeekRecordOffset(stream);
        EmEffectContext context;
        context.block = block;
        context.pools = pools;
        context.record = block + offset;
        // Made waiting (templates without state, systems without their first particle): the
        // saved state brings the rest.
        context.creation = kEmCreateBare;
        // An offset inside the block's header cannot be a record, so no node is made from it.
        EmEffectNode* child = offset >= kEmeHeaderSize ? pools->CreateNode(context) : nullptr;
        if (child == nullptr) {
            // Passes over the child with its whole subtree, so the next saved sibling is still
            // read from its own start.
            SkipState(stream);
            continue;
        }
        child->RestoreState(stream);
        // Appending in stream order, after the children matched above, gives the list the order it
        // was saved in.
        children.Append(child);
    }
}

// ---- modifiers ----

void EmEffectModifier::Apply(EmVector4& P, EmVector4& V, const uint8_t* r,
                             EmEffectContext& context) {
    const uint32_t f = EmeU32(r, kEmeRecordFlagsOffset);
    const bool drift = (f & EmeModifier::kNoDrift) == 0;
    const float dt = context.secondsPerStep;
    const float s = EmeF32(r, EmeModifier::kStrength);
    const EmVector4& D = context.drift;
    const EmVector4 vec = EmFx::ReadVector3(r, EmeModifier::kVector, 0.0f);
    // Directions are turned by the world matrix when the record asks for it, otherwise by the
    // camera matrix. Centres, below, use the world matrix in both cases.
    const EmMatrix& space = (f & EmeModifier::kWorldSpace) ? context.world : context.camera;
    auto centre = [&]() {
        EmVector4 c =
            EmFx::Transform(EmFx::ReadVector3(r, EmeModifier::kVector, 1.0f), context.world);
        // A record without drift gets the position offset added to its centre instead.
        if (f & EmeModifier::kNoDrift) c = EmFx::Add(c, context.positionOffset);
        return c;
    };
    auto move = [&](const EmVector4& dir, float amount) {
        P.x += amount * dir.x;
        P.y += amount * dir.y;
        P.z += amount * dir.z;
    };
    // k is dt where the drift is applied as a rate and 1 where it is added whole.
    auto addDrift = [&](EmVector4& X, float k) {
        if (!drift) return;
        X.x += k * D.x;
        X.y += k * D.y;
        X.z += k * D.z;
    };
    switch (EmeKind(r)) {
        case kEmeAccelerate: {
            const EmVector4 v = EmFx::Rotate(vec, space);
            // Half s times dt squared for the position and s times dt for the velocity: with s 10,
            // dt 0.1 and direction (0, -1, 0), y changes by -0.05 and the velocity by -1. The step
            // from the velocity already held is not taken here.
            move(v, 0.5f * s * dt * dt);
            addDrift(P, dt);
            V.x += s * dt * v.x;
            V.y += s * dt * v.y;
            V.z += s * dt * v.z;
            addDrift(V, 1.0f);
            V.w = 1.0f;
            break;
        }
        case kEmePush:
            // Moves the position only, so nothing carries over to the next step through the
            // velocity.
            move(EmFx::Rotate(vec, space), s * dt);
            addDrift(P, dt);
            break;
        case kEmeAttract: {
            // Points from the centre to the particle, so a negative strength pulls in and a
            // positive one pushes away. With strength -8, exponent 2, distance 2 and dt 0.5, k is
            // -4 / 4 = -1, one unit towards the centre.
            const EmVector4 d = EmFx::Sub(P, centre());
            const float L = EmFx::Length3(d);
            // A particle at the centre has no direction to be pulled in.
            if (L > 1e-6f) {
                const float k = s * dt / std::pow(L, EmeF32(r, EmeModifier::kExponent));
                // A tiny distance with a large exponent can overflow the quotient; the move is
                // then left out and the position stays finite.
                if (std::isfinite(k)) move(EmFx::Scale(d, 1.0f / L), k);
            }
            addDrift(P, dt);
            break;
        }
        case kEmeVortex: {
            const EmVector4 A =
                EmFx::Rotate(EmFx::ReadVector3(r, EmeModifier::kStrength, 0.0f), space);
            const EmVector4 O = EmFx::Sub(P, centre());
            // T runs along the circle around the axis and AT points inwards: axis (0, 0, 1) and
            // offset (1, 0, 0) give T (0, 1, 0) and AT (-1, 0, 0). Doubling the axis doubles T but
            // makes AT four times as large.
            const EmVector4 T = EmFx::Cross(A, O);
            const EmVector4 AT = EmFx::Cross(A, T);
            V.x += dt * T.x + dt * AT.x;
            V.y += dt * T.y + dt * AT.y;
            V.z += dt * T.z + dt * AT.z;
            addDrift(V, dt);
            V.w = 1.0f;
            break;
        }
        case kEmeRadial: {
            // The same step as for acceleration, but along the line from the centre through the
            // particle. The direction has unit length, so the distance does not change the
            // strength.
            const EmVector4 u = EmFx::Normalize3(EmFx::Sub(P, centre()));
            move(u, 0.5f * s * dt * dt);
            addDrift(P, dt);
            V.x += s * dt * u.x;
            V.y += s * dt * u.y;
            V.z += s * dt * u.z;
            addDrift(V, 1.0f);
            V.w = 1.0f;
            break;
        }
        case kEmeJitter: {
            // Drawn one after another for x, y and z, so the same generator state gives the same
            // offsets. A draw of 0.75 with vec.x 2, s 4 and dt 0.5 moves x by 0.25 * 2 * 4 * 0.5 =
            // 1, before drift.
            const float r1 = context.R(), r2 = context.R(), r3 = context.R();
            P.x += dt * D.x + (r1 - 0.5f) * vec.x * s * dt;
            P.y += dt * D.y + (r2 - 0.5f) * vec.y * s * dt;
            P.z += dt * D.z + (r3 - 0.5f) * vec.z * s * dt;
            break;
        }
        default:
            // Returns before w is set, so an unknown kind leaves position and velocity exactly as
            // they were.
            return;
    }
    P.w = 1.0f;
}

void EmEffectModifier::ApplyAll(EmVector4& position, EmVector4& velocity, const uint8_t* block,
                                const uint8_t* record, EmEffectContext& context) {
    // Offsets count from the start of the block, and 0 ends the chain. Child nodes can stand in
    // the same chain as modifiers, hence the kind test. The order of the records matters, because
    // each modifier starts from the position and velocity the one before it left.
    for (uint32_t at = EmeU32(record, kEmeChildOffset); at != 0;) {
        const uint8_t* child = block + at;
        if (EmeIsModifier(EmeKind(child))) Apply(position, velocity, child, context);
        at = EmeU32(child, kEmeSiblingOffset);
    }
}

}  // namespace Prelk::Eva

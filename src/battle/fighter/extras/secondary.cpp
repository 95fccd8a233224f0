/*
 * Simulates chains of particles that hang from a model's bones and writes the result back as bone
 * matrices. Build turns the file's parts into two flat arrays, particles and structures, which
 * refer to each other by index; a part owns a contiguous range of each. A step moves the roots
 * with the model, gathers forces, integrates, enforces joints, pushes particles out of colliders
 * and then aims the bones along the chains, and each stage reads what the one before it left. A
 * step of zero or less carries the chains along with their roots without integrating. The memento
 * functions save and restore this state in part order, leaving the links as built.
 */
#include "battle/fighter/extras/secondary.h"

#include <cstring>

#include "battle/fighter/extras/checked_bytes.h"
#include "engine/em_vector3.h"

namespace Prelk::Secondary::Old {

using Game::Chara::BsrCollider;
using Game::Chara::BsrHeader;
using Game::Chara::BsrJoint;
using Game::Chara::BsrPart;
using Game::Chara::BsrParticle;
using Game::Chara::BsrRoot;
using Game::Chara::ForceElement;

namespace {

using Game::Chara::CheckedBytes::Read;

// Looks at x, y and z alone, with an exact comparison; w does not count.
bool IsZero(const EmVector4& a) {
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}
float Clamp(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}
// Rows 0 to 2 of a matrix are its axes and row 3 its translation; vectors multiply from the left
// throughout.
EmVector4 Row(const EmMatrix& m, int r) {
    return EmVec3(m.m[r][0], m.m[r][1], m.m[r][2]);
}
// Direction (w = 0) through a matrix.
EmVector4 Turn(const EmVector4& v, const EmMatrix& m) {
    return EmVec3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}
// Unlike Turn, adds the translation row, so the result is a position.
EmVector4 Point(const float p[3], const EmMatrix& m) {
    return EmVec3Add(Turn(EmVec3(p[0], p[1], p[2]), m), Row(m, 3));
}

const float kPi = 3.14159265358979323846f;

// arccos through the engine's arctangent and square root.
float Acos(float x) {
    // Uses acos(x) = 2 atan(sqrt((1 - x) / (1 + x))); x = 0 gives 2 atan(1), a right angle. The
    // early returns keep -1 from dividing by zero and values past either end from reaching the
    // root as negatives.
    if (x <= -1.0f) return kPi;
    if (x >= 1.0f) return 0.0f;
    return 2.0f * EmAtan(EmSqrt((1.0f - x) / (1.0f + x)));
}

EmMatrix Identity() {
    EmMatrix m;
    return EmMatrixIdentity(m);
}

// With row vectors the left matrix applies first, so a local matrix goes in `a` and the world
// matrix in `b`.
EmMatrix Multiply(const EmMatrix& a, const EmMatrix& b) {
    EmMatrix m;
    return EmMatrixMultiply(m, a, b);
}

// The shortest rotation taking unit e onto unit p: (e x h, e . h), h the unit vector of e + p.
EmQuaternion ShortestArc(const EmVector4& e, const EmVector4& p) {
    // Using the half vector yields sine and cosine of half the angle directly. For e = x and p =
    // y, h is (0.707, 0.707, 0) and the result (0, 0, 0.707, 0.707), a quarter turn about z. Both
    // inputs must have unit length.
    const EmVector4 h = EmVec3Unit(EmVec3Add(e, p));
    const EmVector4 axis = EmVec3Cross(e, h);
    return EmQuaternion{axis.x, axis.y, axis.z, EmVec3Dot(e, h)};
}

// The engine call rotates in place, so it works on a copy and the caller's vector stays as it was.
EmVector4 Rotate(const EmVector4& v, const EmQuaternion& q) {
    EmVector4 r = EmVec3(v.x, v.y, v.z);
    EmQuaternionRotateVector(r, q);
    return EmVec3(r.x, r.y, r.z);
}

bool NameIs(const char* name, const char* a, const char* b = nullptr) {
    return name != nullptr &&
           (std::strcmp(name, a) == 0 || (b != nullptr && std::strcmp(name, b) == 0));
}

}  // namespace

// The bytes are needed during construction alone: Build copies the records and resolves names to
// bone indices.
Secondary::Secondary(const uint8_t* bytes, std::size_t size, Game::Chara::ISecondaryModel* model)
    : model_(model) {
    Build(bytes, size);
}

// A bone index below 0 means no bone, and identity stands in for its matrix.
EmMatrix Secondary::BoneMatrix(int32_t bone) const {
    return bone >= 0 && model_ != nullptr ? model_->GetBoneWorldMatrix(bone) : Identity();
}

// Passing a particle's current position as the fallback makes a particle without a bone stay where
// it is.
EmVector4 Secondary::BonePosition(int32_t bone, const EmVector4& fallback) const {
    return bone >= 0 && model_ != nullptr ? Row(model_->GetBoneWorldMatrix(bone), 3) : fallback;
}

void Secondary::Build(const uint8_t* bytes, std::size_t size) {
    // After a refusal the arrays stay empty, so later updates loop over nothing.
    if (!Game::Chara::HasSecondarySignature(bytes, size) || model_ == nullptr) {
        invalidFile_ = true;
        return;
    }
    const auto header = Read<BsrHeader>(bytes, 0);
    // The name table holds 32-bit offsets counted from the start of the file, each leading to a
    // zero-terminated name. Particles, roots and joints use table A, colliders table B.
    const auto nameA = [&](int64_t i) {
        return reinterpret_cast<const char*>(bytes +
                                             Read<int32_t>(bytes, header.nameTableA + 4 * i));
    };
    const auto nameB = [&](int64_t i) {
        return reinterpret_cast<const char*>(bytes +
                                             Read<int32_t>(bytes, header.nameTableB + 4 * i));
    };
    // The central chain particle and structure are this simulation's own: side chains never
    // follow another fighter's or an earlier battle's.
    int32_t centralParticle = -1;
    // Both indices live outside the part loop, so a side chain can link to a centre found in an
    // earlier part. File order matters: a side chain read before its centre gets -1 and behaves as
    // a normal chain.
    int32_t centralStructure = -1;
    parts_.resize(header.partCount);
    for (uint32_t p = 0; p < header.partCount; ++p) {
        SecondaryPart& part = parts_[p];
        // Part offsets count from the start of the file, while the offsets inside a part record
        // count from the part itself, hence `at +` in the reads below.
        const int64_t at = Read<int32_t>(bytes, header.partTableOffset + 4 * int64_t{p});
        part.record = Read<BsrPart>(bytes, at);
        const BsrPart& r = part.record;
        std::vector<BsrRoot> roots(static_cast<std::size_t>(r.rootCount));
        for (int32_t i = 0; i < r.rootCount; ++i) {
            roots[i] = Read<BsrRoot>(bytes, at + r.rootOffset + int64_t{i} * 12);
        }

        part.firstParticle = static_cast<int32_t>(particles_.size());
        part.particleCount = r.particleCount;
        for (int32_t i = 0; i < r.particleCount; ++i) {
            Particle q;
            q.record = Read<BsrParticle>(bytes, at + r.particleOffset + int64_t{i} * 36);
            q.part = static_cast<int32_t>(p);
            // A mass of 0 would make an infinite inverse: such a particle takes no force.
            q.inverseMass = q.record.mass != 0.0f ? 1.0f / q.record.mass : 0.0f;
            q.rest = Identity();
            // Roots and particles match by name index, not by text. A match pins the particle and
            // sets its rest frame to a turn by angleA about y, then angleB about z. Row 0 of that
            // frame, the chain's resting direction, is (cosA cosB, cosA sinB, -sinA): both angles
            // 0 give the bone's own x axis.
            for (const BsrRoot& root : roots) {
                if (root.name != q.record.name) continue;
                q.pinned = 1;
                EmMatrix ry = Identity();
                ry.m[0][0] = EmCos(root.angleA);
                ry.m[0][2] = -EmSin(root.angleA);
                ry.m[2][0] = EmSin(root.angleA);
                ry.m[2][2] = EmCos(root.angleA);
                EmMatrix rz = Identity();
                rz.m[0][0] = EmCos(root.angleB);
                rz.m[0][1] = EmSin(root.angleB);
                rz.m[1][0] = -EmSin(root.angleB);
                rz.m[1][1] = EmCos(root.angleB);
                q.rest = Multiply(ry, rz);
            }
            const char* name = nameA(q.record.name);
            q.bone = model_->FindBone(name);
            if (q.bone >= 0) {
                // The particle is appended at the end of this pass, so the current size is the
                // index it will get.
                const int32_t index = static_cast<int32_t>(particles_.size());
                if (NameIs(name, "SCD_00_01_mituami")) q.pinned = 1;
                if (NameIs(name, "SCD_00_04_Cchaindummy")) {
                    q.flags |= kParticleCentral;
                    centralParticle = index;
                }
                if (NameIs(name, "SCDH_00_00_Rchaindummy", "SCDH_00_00_Lchaindummy")) {
                    // Side particles are pinned and remember the central particle, whose position
                    // UpdateRoot hands to their chain's root.
                    q.pinned = 1;
                    q.flags |= kParticleSide;
                    q.central = centralParticle;
                }
                if (NameIs(name, "SCD_00_02_RHandcuffs", "SCD_00_02_LHandcuffs")) {
                    // This flag makes StepPart leave external forces off the particle; gravity,
                    // joints and colliders still act on it.
                    q.flags |= kParticleHandcuff;
                }
            }
            // Equal history positions mean the particle starts without motion. One without a bone
            // starts at the origin.
            q.position = q.previous = q.beforePrevious = BonePosition(q.bone, EmVec3(0, 0, 0));
            particles_.push_back(q);
        }
        // The last particle of this part at a bone.
        const auto particleAt = [&](int32_t bone) {
            int32_t found = -1;
            if (bone < 0) return found;
            for (int32_t i = 0; i < part.particleCount; ++i) {
                if (particles_[part.firstParticle + i].bone == bone) found = part.firstParticle + i;
            }
            return found;
        };

        part.firstStructure = static_cast<int32_t>(structures_.size());
        part.structureCount = r.rootCount;
        for (const BsrRoot& root : roots) {
            Structure s;
            const char* name = nameA(root.name);
            s.rootBone = model_->FindBone(name);
            int32_t bone = s.rootBone;
            int32_t previous = -1;
            // Walks from the root bone down through first children and stops at the first bone
            // without a particle. With bones 4, 5, 6 in line and particles at 4 and 5, the chain
            // is those two. The guard bounds the walk by the particle count, so a skeleton that
            // loops back cannot hold it forever.
            for (int32_t guard = 0; bone >= 0 && guard <= part.particleCount; ++guard) {
                const int32_t q = particleAt(bone);
                if (q < 0) break;
                particles_[q].predecessor = previous;
                s.particles.push_back(q);
                previous = q;
                bone = model_->GetFirstChild(bone);
            }
            const int32_t index = static_cast<int32_t>(structures_.size());
            // The central structure is recognised by its root's name, which differs from the
            // central particle's name above. UpdateRoot needs both links before it treats a chain
            // as a side chain.
            if (NameIs(name, "SCDH_00_00_Cchaindummy")) centralStructure = index;
            if (NameIs(name, "SCDH_00_00_Rchaindummy", "SCDH_00_00_Lchaindummy")) {
                s.central = centralStructure;
            }
            if (NameIs(name, "SCDH_00_00_RHandcuffs", "SCDH_00_00_LHandcuffs")) s.full = true;
            s.rootPosition = BonePosition(s.rootBone, EmVec3(0, 0, 0));
            structures_.push_back(s);
        }

        part.joints.resize(static_cast<std::size_t>(r.jointCount));
        for (int32_t i = 0; i < r.jointCount; ++i) {
            Joint& j = part.joints[i];
            j.record = Read<BsrJoint>(bytes, at + r.jointOffset + int64_t{i} * 28);
            const char* a = nameA(j.record.nameA);
            const char* b = nameA(j.record.nameB);
            const bool typeKnown = j.record.type == Game::Chara::kBsrJointDistance ||
                                   j.record.type == Game::Chara::kBsrJointBending;
            // A name longer than 32 characters is not looked up, which leaves the joint invalid.
            const bool namesFit = std::strlen(a) <= 32 && std::strlen(b) <= 32;
            const int32_t boneA = namesFit ? model_->FindBone(a) : -1;
            const int32_t boneB = namesFit ? model_->FindBone(b) : -1;
            j.a = particleAt(boneA);
            j.b = particleAt(boneB);
            // Invalid joints stay in the list with possible -1 ends, so every loop over joints
            // must test this flag before it uses `a` or `b`.
            j.invalid = !typeKnown || j.a < 0 || j.b < 0;
            j.coneLimit = NameIs(a, "SCD_00_01_RHandcuffs", "SCD_00_01_LHandcuffs");
            if (!j.invalid && j.record.type == Game::Chara::kBsrJointDistance) {
                // The rest length is measured on the model's pose at build time. Bones 10 apart
                // with restScale 1, limit1 1.2 and limit2 0.8 give rest 10, maximum 12 and minimum
                // 8. In bending joints the same two limits are angles in radians.
                j.rest = EmVec3Length(EmVec3Sub(BonePosition(boneB, EmVec3(0, 0, 0)),
                                                BonePosition(boneA, EmVec3(0, 0, 0)))) *
                         j.record.restScale;
                j.maximum = j.rest * j.record.limit1;
                j.minimum = j.rest * j.record.limit2;
            }
        }

        part.colliders.resize(static_cast<std::size_t>(r.colliderCount));
        for (int32_t i = 0; i < r.colliderCount; ++i) {
            Collider& c = part.colliders[i];
            c.record = Read<BsrCollider>(bytes, at + r.colliderOffset + int64_t{i} * 40);
            if (c.record.type == Game::Chara::kBsrColliderSphere) {
                // A sphere's two name bytes form one 16-bit index, low byte first: 0x2C, 0x01 is
                // 44 + 256 = 300.
                c.bone1 = model_->FindBone(nameB(c.record.name[0] | (c.record.name[1] << 8)));
            } else {
                // Other colliders use each byte as a signed index of its own, one per end. A
                // second index of -1 puts that end on the parent of the first bone.
                const int32_t first = static_cast<int8_t>(c.record.name[0]);
                const int32_t second = static_cast<int8_t>(c.record.name[1]);
                c.bone1 = model_->FindBone(nameB(first));
                c.bone2 = second == -1 ? (c.bone1 >= 0 ? model_->GetParent(c.bone1) : -1)
                                       : model_->FindBone(nameB(second));
            }
        }
    }
}

// Snaps every particle to its bone and clears motion and history, so a jump of the model is not
// taken for movement in the next step. The root rotation is not cleared here; UpdateRoot computes
// it anew before it is used.
void Secondary::ResetToPose() {
    for (Particle& p : particles_) {
        p.position = p.previous = p.beforePrevious = BonePosition(p.bone, p.position);
        p.velocity = p.force = EmVec3(0, 0, 0);
    }
    for (Structure& s : structures_) {
        s.rootPosition = BonePosition(s.rootBone, EmVec3(0, 0, 0));
        s.displacement = s.storedX = s.storedZ = s.spare0 = s.spare1 = EmVec3(0, 0, 0);
    }
}

// Measures how far and how much the root moved since the last call, and leaves the new root as the
// base for the next one. Calling it twice therefore loses the first movement.
void Secondary::UpdateRoot(Structure& s) {
    const EmMatrix m = BoneMatrix(s.rootBone);
    const Particle* first = s.particles.empty() ? nullptr : &particles_[s.particles[0]];
    // A side chain without its central chain is a normal chain.
    if (first != nullptr && (first->flags & kParticleSide) != 0 && s.central >= 0 &&
        first->central >= 0) {
        // The centre has the lower index and the loops run upward, so its displacement has already
        // been brought up to date.
        s.displacement = structures_[s.central].displacement;
        s.rootPosition = particles_[first->central].position;
    } else {
        s.displacement = EmVec3Sub(Row(m, 3), s.rootPosition);
        s.rootPosition = Row(m, 3);
    }
    // The chain's first particle sits on the root whether or not it is pinned.
    if (!s.particles.empty()) particles_[s.particles[0]].position = s.rootPosition;

    // The old axes are copied first because both fields are overwritten at the end. The rotation
    // is the turn about the old x axis that takes the old z to the new one. With old x (1, 0, 0),
    // z going from (0, 0, 1) to (0, 1, 0) gives (-0.707, 0, 0, 0.707), a quarter turn about -x.
    const EmVector4 x0 = s.storedX;
    const EmVector4 z0 = s.storedZ;
    const EmVector4 mz = Row(m, 2);
    const EmVector4 k = EmVec3Sub(z0, EmVec3Scale(x0, EmVec3Dot(x0, z0)));
    const EmVector4 y = EmVec3Sub(mz, EmVec3Scale(x0, EmVec3Dot(x0, mz)));
    const EmVector4 ku = EmVec3Unit(k);
    const EmVector4 u = EmVec3Unit(EmVec3Add(k, y));  // K itself, not its unit vector, in the sum
    const EmVector4 axis = EmVec3Cross(ku, u);
    s.rotation = EmQuaternion{axis.x, axis.y, axis.z, EmVec3Dot(ku, u)};
    // Keeps the projected z, not the matrix row, so the next call starts from the part of z that
    // is perpendicular to the old x.
    s.storedZ = y;
    s.storedX = Row(m, 0);
}

void Secondary::StructureForces(Structure& s) {
    // An all-zero quaternion means no turn and must not be used to rotate.
    const bool turns = s.rotation.x != 0.0f || s.rotation.y != 0.0f || s.rotation.z != 0.0f ||
                       s.rotation.w != 0.0f;
    // A root jump of 2 units or more adds no velocity, which would otherwise fling the chain; the
    // positions still follow it.
    const bool near = EmVec3Length(s.displacement) < 2.0f;
    // Starts at 1 because UpdateRoot has already placed particle 0.
    for (std::size_t i = 1; i < s.particles.size(); ++i) {
        Particle& p = particles_[s.particles[i]];
        const BsrParticle& r = p.record;
        p.force = EmVec3Add(p.force,
                            EmVec3Scale(EmVec3Unit(EmVec3Sub(p.position, s.rootPosition)), r.push));
        if (near) p.velocity = EmVec3Add(p.velocity, EmVec3Scale(s.displacement, r.followVelocity));
        p.position = EmVec3Add(p.position, EmVec3Scale(s.displacement, r.followPosition));
        const EmVector4 offset = EmVec3Sub(p.position, s.rootPosition);
        const float length = EmVec3Length(offset);
        const EmVector4 w = EmVec3Unit(offset);
        const EmVector4 turned = turns ? Rotate(w, s.rotation) : w;
        // followRotation 1 gives t = 0 and the particle turns fully with the root; 0 gives t = 1
        // and it keeps its direction. Values between mix the two directions linearly.
        const float t = Clamp(1.0f - r.followRotation, 0.0f, 1.0f);
        const EmVector4 v = EmVec3Add(turned, EmVec3Scale(EmVec3Sub(w, turned), t));
        const float vLength = EmVec3Length(v);
        // Mixing shortens the vector, so it is scaled back to the old distance from the root. If
        // the two directions cancel out there is nothing to scale and the particle stays put.
        if (vLength > 0.0f)
            p.position = EmVec3Add(s.rootPosition, EmVec3Scale(v, length / vLength));
    }
}

// Gives the direction a bending joint counts as straight: the segment leading into `a`, or the
// resting direction of its bone when there is no usable segment.
EmVector4 Secondary::ReferenceDirection(const Joint& j) const {
    const Particle& a = particles_[j.a];
    const Particle& b = particles_[j.b];
    const bool onA = a.position.x == b.position.x && a.position.y == b.position.y &&
                     a.position.z == b.position.z;
    // A first particle that is not pinned has no predecessor: its rest frame stands in.
    if (a.pinned != 0 || onA || a.predecessor < 0) {
        return Row(Multiply(a.rest, BoneMatrix(a.bone)), 0);
    }
    return EmVec3Unit(EmVec3Sub(a.position, particles_[a.predecessor].position));
}

void Secondary::JointForce(Joint& j) {
    Particle& a = particles_[j.a];
    Particle& b = particles_[j.b];
    const EmVector4 d = EmVec3Sub(b.position, a.position);
    const float length = EmVec3Length(d);
    if (length == 0.0f) return;  // coinciding points give no direction
    const EmVector4 n = EmVec3Scale(d, 1.0f / length);
    if (j.record.type == Game::Chara::kBsrJointDistance) {
        // The clamp caps the spring force at the limits: rest 10, maximum 12 and length 15 pull
        // with 2 * factorA, not 5. A positive f is a stretched joint and draws both ends together;
        // pinned ends take no force.
        const float f = (Clamp(length, j.minimum, j.maximum) - j.rest) * j.record.factorA;
        if (b.pinned == 0) b.force = EmVec3Sub(b.force, EmVec3Scale(n, f));
        if (a.pinned == 0) a.force = EmVec3Add(a.force, EmVec3Scale(n, f));
        return;
    }
    if (j.record.factorA == 0.0f && j.record.factorB == 0.0f) return;
    const EmVector4 r = ReferenceDirection(j);
    // Rounding can push the dot product of two unit vectors slightly past 1, so it is clamped
    // before the arccosine.
    float theta = Acos(Clamp(EmVec3Dot(r, n), -1.0f, 1.0f));
    if (j.record.limitMode == 0 && theta > j.record.limit1) theta = j.record.limit1;
    // Grows from 1 at 45 degrees or less to 2 at 90 or more, so the bending strength has a floor
    // and a ceiling.
    const float x = Clamp(4.0f * theta / kPi, 1.0f, 2.0f);
    const float m = (j.record.factorB * x * x + j.record.factorA * x) * length;
    if (m > 0.0f && b.pinned == 0) {
        // Takes from r the part perpendicular to the segment, so the force swings `b` toward the
        // reference without stretching the joint. It vanishes when the segment already lies along
        // r, and `a` gets no counterforce.
        b.force = EmVec3Add(b.force, EmVec3Scale(EmVec3Sub(r, EmVec3Scale(n, EmVec3Dot(r, n))), m));
    }
}

// Pinned particles copy their bone, particles on held bones follow the animation, and the rest are
// integrated. h must be above zero because the held case divides by it; Update sees to that.
void Secondary::IntegrateParticle(Particle& p, const SecondaryPart& part, float h) {
    if (p.pinned != 0) {
        p.position = BonePosition(p.bone, p.position);
    } else if (p.bone >= 0 && model_->IsBoneHeld(p.bone)) {
        p.beforePrevious = p.previous;
        p.previous = p.position;
        p.position = BonePosition(p.bone, p.position);
        // Deriving velocity from the animated movement lets the particle carry on with that motion
        // when its bone is no longer held.
        p.velocity = EmVec3Scale(EmVec3Sub(p.position, p.previous), 1.0f / h);
    } else {
        const EmVector4 target = BonePosition(p.bone, p.position);
        const EmVector4 D = EmVec3Sub(target, p.position);
        const EmVector4 v = p.velocity;
        const EmVector4 F = p.force;
        const float im = p.inverseMass;
        const float g = part.record.gravity;
        const float s = p.record.stiffness * im;
        const float c = part.record.damping * im;
        // Acceleration for a given offset from the pose and a given velocity: force over mass,
        // gravity along -y, a pull toward the bone's pose, and damping. With inverse mass 0 just
        // gravity is left.
        const auto a = [&](const EmVector4& dd, const EmVector4& vv) {
            EmVector4 r = EmVec3Scale(F, im);
            r.y -= g;
            return EmVec3Sub(EmVec3Add(r, EmVec3Scale(dd, s)), EmVec3Scale(vv, c));
        };
        const float half = h * 0.5f;
        // The displacement arguments advance along +v and use q, not the stage velocities.
        const EmVector4 k1 = a(D, v);
        const EmVector4 k2 =
            a(EmVec3Add(D, EmVec3Scale(v, half)), EmVec3Add(v, EmVec3Scale(k1, half)));
        const EmVector4 q = EmVec3Add(v, EmVec3Scale(v, half));
        const EmVector4 k3 =
            a(EmVec3Add(D, EmVec3Scale(q, half)), EmVec3Add(v, EmVec3Scale(k2, half)));
        const EmVector4 k4 = a(EmVec3Add(D, EmVec3Scale(EmVec3Add(v, EmVec3Scale(q, half)), h)),
                               EmVec3Add(v, EmVec3Scale(k3, h)));
        // Weights the four stages 1, 2, 2, 1 and divides by 6 when the sum is applied.
        const EmVector4 sum =
            EmVec3Add(EmVec3Add(k1, EmVec3Scale(k2, 2.0f)), EmVec3Add(EmVec3Scale(k3, 2.0f), k4));
        p.velocity = EmVec3Add(v, EmVec3Scale(sum, h / 6.0f));
        p.beforePrevious = p.previous;
        p.previous = p.position;
        // Moves by the new velocity, not the old one, so the velocity line must come first.
        p.position = EmVec3Add(p.position, EmVec3Scale(p.velocity, h));
    }
    // Applies to all three cases, pinned particles included, and changes the height without
    // touching the velocity.
    if (floorClamp_ && p.position.y < part.record.floorHeight)
        p.position.y = part.record.floorHeight;
}

// Corrects the second particle and leaves `a` where it is, so the order of joints matters: a later
// joint starting from this `b` works with the corrected position.
void Secondary::ApplyConstraint(Joint& j) {
    Particle& a = particles_[j.a];
    Particle& b = particles_[j.b];
    const EmVector4 d = EmVec3Sub(b.position, a.position);
    const float length = EmVec3Length(d);
    if (length == 0.0f) return;  // coinciding points give no direction
    EmVector4 n = EmVec3Scale(d, 1.0f / length);
    if (j.record.type == Game::Chara::kBsrJointDistance) {
        if (length < j.minimum || length > j.maximum) {
            // o has the length of the limit, not 1: the velocity loses (v . o) o.
            const EmVector4 o = EmVec3Scale(n, length < j.minimum ? j.minimum : j.maximum);
            b.position = EmVec3Add(a.position, o);
            b.velocity = EmVec3Sub(b.velocity, EmVec3Scale(o, EmVec3Dot(b.velocity, o)));
        }
        if (!j.coneLimit) return;
        // The cone keeps the angle between bone `a`'s x axis and the segment between 1.2566371 and
        // 1.8849558 radians, 72 to 108 degrees. The segment is measured again because the length
        // limit above may have moved `b`.
        const EmVector4 r = Row(BoneMatrix(a.bone), 0);
        const EmVector4 e = EmVec3Sub(b.position, a.position);
        n = EmVec3Unit(e);
        const float theta = Acos(Clamp(EmVec3Dot(r, n), -1.0f, 1.0f));
        float scale = 0.0f;
        if (theta > 1.8849558f) {
            // A scale below 1 moves the direction toward the axis: an angle of 2.5132741 gives
            // 0.75. In the other branch it exceeds 1 and moves the direction away: 0.62831855
            // gives 2.
            scale = 1.8849558f / theta;
        } else if (theta < 1.2566371f && theta > 0.0f) {
            scale = 1.2566371f / theta;
        } else {
            return;  // inside the band, or exactly along the axis (no side to turn toward)
        }
        b.position = EmVec3Add(
            a.position, EmVec3Scale(EmVec3Unit(EmVec3Add(r, EmVec3Scale(EmVec3Sub(n, r), scale))),
                                    EmVec3Length(e)));
        return;
    }
    if (j.record.limitMode == 0) {
        const EmVector4 r = ReferenceDirection(j);
        const float theta = Acos(Clamp(EmVec3Dot(r, n), -1.0f, 1.0f));
        // Past limit1 the direction is pulled back toward the reference: limit 0.5 at angle 1.0
        // gives a factor of 0.5, halfway along the line between the two. The segment keeps its
        // length, and the velocity keeps just its part along the new direction.
        if (theta > j.record.limit1) {
            const EmVector4 v =
                EmVec3Unit(EmVec3Add(r, EmVec3Scale(EmVec3Sub(n, r), j.record.limit1 / theta)));
            b.velocity = EmVec3Scale(v, EmVec3Dot(b.velocity, v));
            b.position = EmVec3Add(a.position, EmVec3Scale(v, length));
        }
        return;
    }
    if (j.record.limitMode != 1) return;
    EmMatrix frame;
    if (j.coneLimit) {
        // This matrix sends x to y and y to -x, a quarter turn about z.
        EmMatrix swap = Identity();
        swap.m[0][0] = 0.0f;
        swap.m[0][1] = 1.0f;
        swap.m[1][0] = -1.0f;
        swap.m[1][1] = 0.0f;
        frame = Multiply(BoneMatrix(a.bone), swap);
    } else {
        frame = Multiply(a.rest, BoneMatrix(a.bone));
    }
    // Dot products with the frame's axes express the segment direction in that frame, where +x is
    // straight.
    const EmVector4 local = EmVec3(EmVec3Dot(n, Row(frame, 0)), EmVec3Dot(n, Row(frame, 1)),
                                   EmVec3Dot(n, Row(frame, 2)));
    const EmVector4 e = EmVec3(1, 0, 0);
    EmQuaternion swings[2];
    const EmVector4 axes[2] = {EmVec3(0, 1, 0), EmVec3(0, 0, 1)};
    const float limits[2] = {j.record.limit1, j.record.limit2};
    for (int i = 0; i < 2; ++i) {
        // Removing the component along the axis leaves the direction as seen in the plane of that
        // swing. If nothing is left, the segment lies on the axis itself and the swing counts as
        // none.
        const EmVector4 p =
            EmVec3Unit(EmVec3Sub(local, EmVec3Scale(axes[i], EmVec3Dot(local, axes[i]))));
        EmQuaternion swing = IsZero(p) ? EmQuaternion{0, 0, 0, 1} : ShortestArc(e, p);
        // w is the cosine of half the angle, so a smaller w is a larger swing. A swing of 1.5
        // against a limit of 1.0 compares 0.732 with 0.878 and is replaced by one of 1.0 to the
        // same side.
        if (swing.w < EmCos(limits[i] * 0.5f)) {
            const float along = i == 0 ? swing.y : swing.z;
            const float angle = along >= 0.0f ? limits[i] : -limits[i];
            const EmVector4 axis = EmVec3Scale(axes[i], EmSin(angle * 0.5f));
            swing = EmQuaternion{axis.x, axis.y, axis.z, EmCos(angle * 0.5f)};
        }
        swings[i] = swing;
    }
    EmQuaternion both;
    EmQuaternionMultiply(swings[1], both, swings[0]);  // the y swing first, then the z swing
    EmMatrix rotation;
    EmMatrixFromQuaternion(rotation, both);
    // Row 0 is the frame's x axis after both swings, back in world space. The position is rebuilt
    // from it even when neither limit was exceeded.
    const EmVector4 direction = EmVec3Unit(Row(Multiply(rotation, frame), 0));
    b.position = EmVec3Add(a.position, EmVec3Scale(direction, length));
}

// Pushes the part's unpinned particles out of a sphere, or out of a capsule between two bone
// points. A collider lacking a bone it needs is skipped.
void Secondary::Collide(SecondaryPart& part, const Collider& c) {
    if (c.bone1 < 0) return;
    const BsrCollider& r = c.record;
    const bool sphere = r.type == Game::Chara::kBsrColliderSphere;
    if (!sphere && c.bone2 < 0) return;
    const EmVector4 e1 = Point(r.point1, BoneMatrix(c.bone1));
    const EmVector4 e2 = sphere ? e1 : Point(r.point2, BoneMatrix(c.bone2));
    const EmVector4 axis = EmVec3Sub(e2, e1);
    const float e = EmVec3Length(axis);
    const EmVector4 a = EmVec3Unit(axis);
    for (int32_t i = 0; i < part.particleCount; ++i) {
        Particle& p = particles_[part.firstParticle + i];
        if (p.pinned != 0) continue;
        const float sum = p.record.radius + r.radius;
        EmVector4 normal;
        float distance = 0.0f;
        bool contact = false;
        if (!sphere) {
            const EmVector4 rel = EmVec3Sub(p.position, e1);
            const float m = EmVec3Dot(rel, a);
            const EmVector4 across = EmVec3Sub(rel, EmVec3Scale(a, m));
            distance = EmVec3Length(across);
            // The side counts as hit just between the two ends; beyond them the round caps are
            // tested below.
            if (sum > distance && m > 0.0f && m < e) {
                contact = true;
                normal = across;
            }
        }
        for (const EmVector4* end : {&e1, &e2}) {
            // Stops at the first contact so that `distance` and `normal` stay a matching pair. A
            // sphere has one point, so its second end is not tested.
            if (contact || (sphere && end == &e2)) break;
            const EmVector4 rel = EmVec3Sub(p.position, *end);
            distance = EmVec3Length(rel);
            if (distance < sum) {
                contact = true;
                normal = rel;
            }
        }
        if (!contact || distance == 0.0f) continue;  // a centre on the point gives no normal
        normal = EmVec3Scale(normal, 1.0f / distance);
        // Radii adding up to 3 at a distance of 2.5 move the particle out by 0.5 plus a small
        // margin that keeps it from touching again at once. The velocity then loses its part along
        // the normal, inward or outward.
        p.position = EmVec3Add(p.position, EmVec3Scale(normal, sum - distance + 0.00001f));
        p.velocity = EmVec3Sub(p.velocity, EmVec3Scale(normal, EmVec3Dot(p.velocity, normal)));
    }
}

// Turns particle positions into bone matrices by aiming each bone's x axis at the next particle.
// Chains of fewer than two particles have no direction and are left alone, and a held second bone
// leaves the whole chain to the animation.
void Secondary::WriteBack(Structure& s) {
    const std::size_t count = s.particles.size();
    if (count < 2) return;
    if (particles_[s.particles[1]].bone >= 0 &&
        model_->IsBoneHeld(particles_[s.particles[1]].bone)) {
        return;
    }
    // A full write-back needs the third particle; shorter chains take the plain one.
    const bool full = s.full && count >= 3;
    for (std::size_t i = 0; i < count; ++i) {
        const Particle& p = particles_[s.particles[i]];
        if (p.bone < 0) continue;
        // The last particle has no successor and takes the direction of the segment leading to it;
        // the early return for short chains makes index i - 1 valid.
        const EmVector4 t =
            i + 1 < count
                ? EmVec3Unit(EmVec3Sub(particles_[s.particles[i + 1]].position, p.position))
                : EmVec3Unit(EmVec3Sub(p.position, particles_[s.particles[i - 1]].position));
        EmMatrix m;
        const int32_t parentBone = i > 0 ? particles_[s.particles[i - 1]].bone : -1;
        if (full && i == 2) {
            // In a full write-back the third bone copies the orientation of the second one's bone
            // and is not aimed.
            m = BoneMatrix(parentBone);
        } else {
            EmMatrix base = BoneMatrix(p.bone);
            const EmVector4 scale = model_->GetLocalPoseScale(p.bone);
            if (full &&
                (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f || scale.w != 1.0f)) {
                EmMatrixFromQuaternion(base, model_->GetLocalPoseRotation(p.bone));
            }
            EmMatrix aim;
            // Applies the smallest turn that brings the bone's x axis onto the chain, so its twist
            // about that axis comes from the base pose.
            EmMatrixFromQuaternion(aim, ShortestArc(EmVec3Unit(Row(base, 0)), t));
            m = Multiply(base, aim);
            if (full && i == 1) {
                // The second bone of a full chain also has its twist set from its parent. b is the
                // bone's y axis projected onto the parent's y-z plane, and the roll about x turns
                // y toward it.
                const EmVector4 x = EmVec3Unit(Row(m, 0));
                const EmVector4 y = Row(m, 1);
                const EmVector4 z = Row(m, 2);
                const EmMatrix parent = BoneMatrix(parentBone);
                const EmVector4 px = Row(parent, 0);
                const EmVector4 py = Row(parent, 1);
                const EmVector4 pz = Row(parent, 2);
                const EmVector4 b = EmVec3Unit(EmVec3Add(EmVec3Scale(py, EmVec3Dot(y, py)),
                                                         EmVec3Scale(pz, EmVec3Dot(y, pz))));
                const float cosine = Clamp(EmVec3Dot(b, y), -1.0f, 1.0f);
                const float angle = Acos(cosine);
                // The arccosine loses the direction of the turn; the side of z on which b lies
                // restores it.
                const float sine = EmVec3Dot(b, z) > 0.0f ? EmSin(angle) : -EmSin(angle);
                EmMatrix roll;
                EmMatrixRotationAxis(roll, x, sine, EmCos(angle));
                m = Multiply(m, roll);
                // Sine 0 and cosine -1 make a half turn about x, which reverses y and z while the
                // aim stays.
                if (EmVec3Dot(EmVec3Cross(x, b), px) > 0.0f) {
                    EmMatrixRotationAxis(roll, x, 0.0f, -1.0f);
                    m = Multiply(m, roll);
                }
            }
        }
        // The rotations above also turned the translation row, so it is replaced by the particle's
        // position.
        m.m[3][0] = p.position.x;
        m.m[3][1] = p.position.y;
        m.m[3][2] = p.position.z;
        m.m[3][3] = 1.0f;
        model_->UpdatePose(63);
        // m is in world space; the inverse world matrix takes it into the model's space, as
        // SetBoneMatrix expects here.
        model_->SetBoneMatrix(p.bone, Multiply(m, model_->GetInverseWorldMatrix()));
    }
}

// Runs one step for one part. Roots go first because the structure forces use their displacement
// and rotation. Joint forces are summed for the whole part before any particle moves, so they do
// not depend on particle order.
void Secondary::StepPart(SecondaryPart& part, float h) {
    Structure* structures = structures_.data() + part.firstStructure;
    Particle* particles = particles_.data() + part.firstParticle;
    for (int32_t i = 0; i < part.structureCount; ++i) UpdateRoot(structures[i]);
    for (int32_t i = 0; i < part.particleCount; ++i) particles[i].force = EmVec3(0, 0, 0);
    for (int32_t i = 0; i < part.structureCount; ++i) StructureForces(structures[i]);
    for (Joint& j : part.joints) {
        if (!j.invalid) JointForce(j);
    }
    for (int32_t i = 0; i < part.particleCount; ++i) {
        Particle& p = particles[i];
        if ((p.flags & kParticleHandcuff) == 0) {
            for (const ForceElement& f : part.forces) {
                // Mode 1 pushes away from a point and mode 0 along a direction. Both normalise
                // first, so strength does not fall off with distance, and a negative strength
                // pulls. Other modes add nothing.
                if (f.mode == 1) {
                    const EmVector4 from = EmVec3(f.point[0], f.point[1], f.point[2]);
                    p.force = EmVec3Add(
                        p.force, EmVec3Scale(EmVec3Unit(EmVec3Sub(p.position, from)), f.strength));
                } else if (f.mode == 0) {
                    const EmVector4 d = EmVec3(f.direction[0], f.direction[1], f.direction[2]);
                    p.force = EmVec3Add(p.force, EmVec3Scale(EmVec3Unit(d), f.strength));
                }
            }
        }
        IntegrateParticle(p, part, h);
    }
    // External forces last for one step and must be added again for the next.
    part.forces.clear();
    for (Joint& j : part.joints) {
        if (!j.invalid) ApplyConstraint(j);
    }
    // Colliders run after the joints, so a push out of a collider stands even where it leaves a
    // joint outside its limits.
    for (const Collider& c : part.colliders) Collide(part, c);
    for (int32_t i = 0; i < part.structureCount; ++i) WriteBack(structures[i]);
}

void Secondary::Update(float step) {
    // Without time to integrate, the chains shift with their roots and the bones are written
    // again. Pending forces are dropped, not kept for the next real step.
    if (step <= 0.0f) {
        FollowRoots();
        // The second root update finds no further movement for chains on their own bone, which
        // leaves their displacement at zero.
        UpdateRoots(model_, true);
        for (SecondaryPart& part : parts_) part.forces.clear();
        return;
    }
    for (SecondaryPart& part : parts_) StepPart(part, step);
}

void Secondary::UpdateRoots(Game::Chara::ISecondaryModel*, bool refresh) {
    if (refresh) {
        // Refreshes all roots before any bone is written, so a write to one chain cannot shift the
        // root another one reads. Without `refresh`, the bones are written from the roots as they
        // stand.
        for (Structure& s : structures_) UpdateRoot(s);
    }
    for (Structure& s : structures_) WriteBack(s);
}

void Secondary::FollowRoots() {
    for (Structure& s : structures_) {
        UpdateRoot(s);
        // UpdateRoot has moved the first particle already; shifting it again would double the
        // movement. Velocities are left alone.
        for (std::size_t i = 1; i < s.particles.size(); ++i) {
            Particle& p = particles_[s.particles[i]];
            p.position = EmVec3Add(p.position, s.displacement);
        }
    }
}

// A negative part addresses all parts, and a number past the last one is ignored.
void Secondary::AddExternalForce(const ForceElement& force, int32_t part) {
    if (part >= GetPartCount()) return;
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        if (part < 0 || part == i) parts_[i].forces.push_back(force);
    }
}

// Must agree with what SaveMemento writes: one fixed-size snapshot per particle and per structure.
std::size_t Secondary::GetMementoSize() const {
    return particles_.size() * sizeof(ParticleSnapshot) +
           structures_.size() * sizeof(StructureSnapshot);
}

// Writes each part's particles, then its structures, and moves the cursor past them.
// RestoreMemento has to read in the same order. Queued external forces are not saved.
void Secondary::SaveMemento(uint8_t** cursor) const {
    for (const SecondaryPart& part : parts_) {
        for (int32_t i = 0; i < part.particleCount; ++i) {
            const Particle& p = particles_[part.firstParticle + i];
            ParticleSnapshot s{p.force,          p.spare, p.velocity,    p.position, p.previous,
                               p.beforePrevious, p.rest,  p.inverseMass, p.pinned,   p.bone,
                               p.predecessor,    p.flags, p.central,     {}};
            // Copying bytes avoids any demand on the cursor's alignment.
            std::memcpy(*cursor, &s, sizeof(s));
            *cursor += sizeof(s);
        }
        for (int32_t i = 0; i < part.structureCount; ++i) {
            const Structure& st = structures_[part.firstStructure + i];
            StructureSnapshot s{st.rootPosition, st.displacement, st.spare0,   st.spare1,
                                st.storedX,      st.storedZ,      st.rotation, {}};
            std::memcpy(*cursor, &s, sizeof(s));
            *cursor += sizeof(s);
        }
    }
}

// Expects a snapshot from a simulation built from the same file and model, since no counts are
// stored to compare. The caller's buffer must hold GetMementoSize bytes.
void Secondary::RestoreMemento(const uint8_t** cursor) {
    for (SecondaryPart& part : parts_) {
        for (int32_t i = 0; i < part.particleCount; ++i) {
            Particle& p = particles_[part.firstParticle + i];
            ParticleSnapshot s;
            std::memcpy(&s, *cursor, sizeof(s));
            *cursor += sizeof(s);
            p.force = s.force;
            p.spare = s.spare;
            p.velocity = s.velocity;
            p.position = s.position;
            p.previous = s.previous;
            p.beforePrevious = s.beforePrevious;
            p.rest = s.rest;
            p.inverseMass = s.inverseMass;
            p.pinned = s.pinned;
            // Links stay as built: a snapshot of this simulation holds the same ones.
        }
        for (int32_t i = 0; i < part.structureCount; ++i) {
            Structure& st = structures_[part.firstStructure + i];
            StructureSnapshot s;
            std::memcpy(&s, *cursor, sizeof(s));
            *cursor += sizeof(s);
            st.rootPosition = s.rootPosition;
            st.displacement = s.displacement;
            st.spare0 = s.spare0;
            st.spare1 = s.spare1;
            st.storedX = s.storedX;
            st.storedZ = s.storedZ;
            st.rotation = s.rotation;
        }
        // Enforces the joints once the part's particles are back in place. This reads the model's
        // current bone matrices, so the model's pose should be restored before this call.
        for (Joint& j : part.joints) {
            if (!j.invalid) ApplyConstraint(j);
        }
    }
}

}  // namespace Prelk::Secondary::Old

namespace Prelk::Game::Chara {

std::unique_ptr<ISecondary> CreateSecondary(int32_t kind, const uint8_t* bytes, std::size_t size,
                                            ISecondaryModel* model) {
    // Kind 1 is the one kind built here. A file that Build refuses still gives an object, one
    // without parts.
    if (kind != 1) return nullptr;
    return std::make_unique<Secondary::Old::Secondary>(bytes, size, model);
}

}  // namespace Prelk::Game::Chara

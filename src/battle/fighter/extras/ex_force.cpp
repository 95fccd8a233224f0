/*
 * Turns keyframed force curves from a binary file into world-space forces for one fighter. Load
 * requests the optional file, Poll waits for the resource and hands its bytes to Attach, and
 * Attach runs CheckExForceFile before storing them. From then on FindEntry, GetElementCount and
 * Evaluate follow the file's offsets without testing them again, so whatever they read must be
 * covered by that check. The bytes are borrowed: after Poll they belong to the resource in
 * resource_, after a direct Attach to the caller.
 */
#include "battle/fighter/extras/ex_force.h"

#include <cstdio>
#include <cstring>

#include "battle/action/action_actor.h"
#include "battle/fighter/extras/checked_bytes.h"
#include "battle/resource/resource_manager.h"
#include "engine/em_math.h"
#include "engine/em_refused_files.h"

namespace Prelk::Game::Chara {

namespace {

using CheckedBytes::Inside;
using CheckedBytes::Read;

bool Fail(std::string* error, const char* what, int64_t index) {
    return CheckedBytes::Fail(error, "external-force file", what, index);
}

const float kPi = 3.14159265358979323846f;

}  // namespace

// Walks from the header down to the keys and stops at the first fault, because a record's offsets
// can be read only once the record itself is known to be inside. The entry table and the entries
// are placed from the start of the file, the levels below from the record that names them. Key
// order and interpolation codes are not tested; EvaluateCurveBytes copes with both.
bool CheckExForceFile(const uint8_t* bytes, std::size_t size, std::string* error) {
    if (bytes == nullptr || size < sizeof(BEF_HEADER))
        return Fail(error, "shorter than its header", 0);
    const auto header = Read<BEF_HEADER>(bytes, 0);
    if (std::memcmp(header.tag, kExForceFileTag, 4) != 0) return Fail(error, "no \"#BEF\" tag", 0);
    // In a 100-byte file with the table at 20, (100 - 20) / 4 = 20 entries fit and a count of 21
    // is refused.
    if (!Inside(header.entryTableOffset, header.entryCount, 4, size)) {
        return Fail(error, "entry table outside the file", header.entryTableOffset);
    }
    for (uint32_t e = 0; e < header.entryCount; ++e) {
        const int64_t entry = Read<int32_t>(bytes, header.entryTableOffset + 4 * int64_t{e});
        // Zero marks an absent entry, which FindEntry reads the same way. A negative offset goes
        // on to Inside and is refused there.
        if (entry == 0) continue;
        if (!Inside(entry, 1, sizeof(BefEntry), size))
            return Fail(error, "entry outside the file", e);
        const auto record = Read<BefEntry>(bytes, entry);
        // The sum is taken in 64 bits, so a large offset cannot wrap back into the file. Just the
        // resulting position is tested, not the sign of the relative offset.
        const int64_t elements = entry + record.elementOffset;
        if (!Inside(elements, record.elementCount, sizeof(BefElement), size)) {
            return Fail(error, "elements outside the file in entry", e);
        }
        for (int32_t i = 0; i < record.elementCount; ++i) {
            const int64_t at = elements + int64_t{i} * int64_t{sizeof(BefElement)};
            const auto element = Read<BefElement>(bytes, at);
            // Evaluate passes the part to the fighter's lookups without a range test, so the range
            // is enforced here.
            if (element.part < 0 || element.part >= kExForcePartCount) {
                return Fail(error, "part index outside 0..36 in entry", e);
            }
            const int64_t curves = at + element.curveOffset;
            if (!Inside(curves, element.curveCount, sizeof(BefCurve), size)) {
                return Fail(error, "curves outside the file in entry", e);
            }
            for (int32_t c = 0; c < element.curveCount; ++c) {
                const int64_t curveAt = curves + int64_t{c} * int64_t{sizeof(BefCurve)};
                const auto curve = Read<BefCurve>(bytes, curveAt);
                if (curve.target > 3) return Fail(error, "curve target outside 0..3 in entry", e);
                // The component indexes three-float arrays in Evaluate. It is tested for strength
                // and extra as well, where it is not used.
                if (curve.component > 2) return Fail(error, "component outside 0..2 in entry", e);
                if (!Inside(curveAt + curve.keyOffset, curve.keyCount, sizeof(BefKey), size)) {
                    return Fail(error, "keys outside the file in entry", e);
                }
            }
        }
    }
    return true;
}

// Holds the end values outside the keys and blends between the two neighbours inside. With keys at
// frames 10 and 20, frame 5 gives the first value, frame 20 the second, and frame 15 blends at t =
// 0.5.
void EvaluateCurveBytes(const uint8_t* keyBytes, int32_t keyCount, int32_t frame, float* out) {
    if (keyBytes == nullptr || keyCount <= 0) return;
    // Keys are read by copy: the file makes no alignment promise.
    const auto key = [keyBytes](int32_t i) {
        return Read<BefKey>(keyBytes, int64_t{i} * int64_t{sizeof(BefKey)});
    };
    int32_t prev = -1;
    int32_t next = -1;
    // Ends with prev as the last key at or before the frame and next as the first one after it. A
    // key falls in one group or the other, so with at least one key they cannot both stay -1, and
    // the two early returns below index a real key.
    for (int32_t i = 0; i < keyCount; ++i) {
        const int32_t keyFrame = key(i).frame;
        if (keyFrame <= frame) prev = i;
        if (next < 0 && keyFrame > frame) next = i;
    }
    if (prev < 0) {
        *out = key(next).value;
        return;
    }
    if (next < 0) {
        *out = key(prev).value;
        return;
    }
    const BefKey a = key(prev);
    const BefKey b = key(next);
    // Keys out of order can put next before prev; the interval is then not positive and the
    // value of the key before stands.
    if (b.frame <= a.frame) {
        *out = a.value;
        return;
    }
    // The casts come before the division; in integers the quotient would be 0 across the whole
    // interval.
    const float t = static_cast<float>(frame - a.frame) / static_cast<float>(b.frame - a.frame);
    switch (a.interpolation) {
        case 0:
            *out = a.value;
            break;
        case 1:
            *out = (1.0f - t) * a.value + t * b.value;
            break;
        // The tangents are used as slopes over the whole interval, not per frame. With values 2
        // and 6, outTangent 4, inTangent 0 and t = 0.5 the result is 0.5 * 2 + 0.5 * 6 + 0.125 * 4
        // = 4.5.
        case 2: {
            const float t2 = t * t;
            const float t3 = t2 * t;
            *out = (2.0f * t3 - 3.0f * t2 + 1.0f) * a.value + (3.0f * t2 - 2.0f * t3) * b.value +
                   (t3 - 2.0f * t2 + t) * a.outTangent + (t3 - t2) * b.inTangent;
            break;
        }
        default:
            break;
    }
}

void EvaluateCurve(const BefKey* keys, int32_t keyCount, int32_t frame, float* out) {
    EvaluateCurveBytes(reinterpret_cast<const uint8_t*>(keys), keyCount, frame, out);
}

// Costume 0 gives "01" and costume 9 gives "10". Two digits are kept, so costume 99 gives "00". A
// null code becomes an empty name.
std::string MakeExForcePath(const char* code, int32_t costume) {
    const int32_t number = costume + 1;
    char text[256];
    std::snprintf(text, sizeof(text), "%s/%s_%d%d.bef", "battle/chara_ex/exforce",
                  code != nullptr ? code : "", (number / 10) % 10, number % 10);
    return text;
}

// Releases first, so a refused file leaves the object not ready instead of still playing the
// previous one.
bool ExForce::Attach(const Battle::Action::Actor* actor, const uint8_t* bytes, std::size_t size,
                     std::string* error) {
    Release();
    if (actor == nullptr) {
        if (error != nullptr) *error = "external forces: no fighter";
        return false;
    }
    if (!CheckExForceFile(bytes, size, error)) return false;
    actor_ = actor;
    bytes_ = bytes;
    size_ = size;
    return true;
}

// A result of 1 means requested, not ready: Poll has to be called until it attaches the file. The
// old pointers are cleared before the old resource is let go, since bytes_ may point into it.
int32_t ExForce::Load(const char* code, int32_t costume, const Battle::Action::Actor* actor) {
    Release();
    resource_.reset();
    loadingActor_ = actor;
    const std::string path = MakeExForcePath(code, costume);
    if (!Battle::ResourceFileExists(path.c_str())) return 0;
    auto* resource = Battle::FileResource<BEF_HEADER>::Create(path.c_str(), 0x4000);
    Battle::ResourceManager::GetInstance()->Add(resource);
    // The deleter calls the resource's own Release instead of deleting it.
    resource_.reset(resource, [](Battle::FileResource<BEF_HEADER>* r) { r->Release(); });
    return 1;
}

// The file is optional: one that fails or is refused is reported once, by path, and left out, so
// the fighter plays on without external forces and nothing reads the file again.
bool ExForce::Poll() {
    if (IsReady()) return true;
    if (!resource_) return false;
    std::string error;
    // Failure is tested before the data: a failed resource without data would otherwise look like
    // one still loading, and Poll would wait on it forever.
    if (resource_->GetState() == Battle::kResourceFailed) {
        error = resource_->GetErrorText();
    } else if (resource_->GetData() == nullptr) {
        return false;
    } else if (Attach(loadingActor_, resource_->GetData(), resource_->GetSize(), &error)) {
        return true;
    }
    Eva::EmReportRefusedFile(resource_->GetPath().c_str(), error);
    resource_.reset();
    return false;
}

// Detaches the bytes but keeps resource_, so a later Poll attaches the same file again if it is
// still held.
void ExForce::Release() {
    actor_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
}

// Answers null when nothing is attached, when the index is negative or beyond the count, and when
// the table holds 0.
const uint8_t* ExForce::FindEntry(int32_t entry) const {
    if (!IsReady() || entry < 0) return nullptr;
    const auto header = Read<BEF_HEADER>(bytes_, 0);
    if (static_cast<uint32_t>(entry) >= header.entryCount) return nullptr;
    const int32_t offset = Read<int32_t>(bytes_, header.entryTableOffset + 4 * int64_t{entry});
    return offset == 0 ? nullptr : bytes_ + offset;
}

int32_t ExForce::GetElementCount(int32_t entry) const {
    const uint8_t* at = FindEntry(entry);
    return at == nullptr ? 0 : Read<BefEntry>(at, 0).elementCount;
}

// Samples the curves straight into `out`, then converts the point or direction there in place. The
// fighter's facing and matrices are read during the call, so the result fits the pose of that
// moment.
void ExForce::Evaluate(int32_t entry, int32_t frame, ForceElement* out, int32_t capacity) const {
    const uint8_t* at = FindEntry(entry);
    if (at == nullptr || out == nullptr) return;
    const auto record = Read<BefEntry>(at, 0);
    // A negative capacity makes the count negative, and the loop does not run.
    const int32_t count = record.elementCount < capacity ? record.elementCount : capacity;
    const bool facing1 = actor_->GetFacing() == 1;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* elementAt =
            at + record.elementOffset + int64_t{i} * int64_t{sizeof(BefElement)};
        const auto element = Read<BefElement>(elementAt, 0);
        ForceElement& force = out[i];
        force.partMask = element.partMask;
        force.mode = element.mode;
        int32_t part = element.part;
        if (facing1) part = actor_->GetMirroredPart(part);

        for (int32_t c = 0; c < element.curveCount; ++c) {
            const uint8_t* curveAt =
                elementAt + element.curveOffset + int64_t{c} * int64_t{sizeof(BefCurve)};
            const auto curve = Read<BefCurve>(curveAt, 0);
            float* target = nullptr;
            // The check limits targets to 0..3, so the default case is target 3.
            switch (curve.target) {
                case 0:
                    target = &force.direction[curve.component];
                    break;
                case 1:
                    target = &force.point[curve.component];
                    break;
                case 2:
                    target = &force.strength;
                    break;
                default:
                    target = &force.extra;
                    break;
            }
            EvaluateCurveBytes(curveAt + curve.keyOffset, curve.keyCount, frame, target);
        }

        Eva::EmMatrix partMatrix;
        Eva::EmMatrix worldMatrix;
        std::memcpy(partMatrix.m, actor_->GetPartMatrix(part), sizeof(partMatrix.m));
        std::memcpy(worldMatrix.m, actor_->GetWorldMatrix(), sizeof(worldMatrix.m));
        Eva::EmMatrix m;
        EmMatrixMultiply(m, partMatrix, worldMatrix);

        // A point is an offset from the part; w = 1 lets the matrix translation apply. Facing 1
        // flips x before the transform, while the offset is still in part space. Modes other than
        // 0 and 1 pass the check and keep their curve values untransformed.
        if (force.mode == 1) {
            if (facing1) force.point[0] = -force.point[0];
            const Eva::EmVector4 p{force.point[0], force.point[1], force.point[2], 1.0f};
            const Eva::EmVector4 q = EmVector4Transform(p, m);
            force.point[0] = q.x;
            force.point[1] = q.y;
            force.point[2] = q.z;
        } else if (force.mode == 0) {
            // Here the direction holds angles in degrees: y is the yaw, z the pitch, and x is not
            // read before the result overwrites it.
            float yaw = force.direction[1] * (kPi / 180.0f);
            float pitch = force.direction[2] * (kPi / 180.0f);
            float base = 1.0f;
            // The mirrored side negates both angles and starts from the opposite axis. With both
            // angles 0 the force runs along the part's -x instead of +x.
            if (facing1) {
                yaw = -yaw;
                pitch = -pitch;
                base = -1.0f;
            }
            const float cy = EmCos(yaw);
            const float sy = EmSin(yaw);
            const float cp = EmCos(pitch);
            const float sp = EmSin(pitch);
            Eva::EmMatrix ry;
            EmMatrixIdentity(ry);
            ry.m[0][0] = cy;
            ry.m[0][2] = -sy;
            ry.m[2][0] = sy;
            ry.m[2][2] = cy;
            Eva::EmMatrix rz;
            EmMatrixIdentity(rz);
            rz.m[0][0] = cp;
            rz.m[0][1] = sp;
            rz.m[1][0] = -sp;
            rz.m[1][1] = cp;
            Eva::EmMatrix r;
            EmMatrixMultiply(r, ry, rz);
            // The output is also an input, so EmMatrixMultiply has to accept that.
            EmMatrixMultiply(r, r, m);
            // With w = 0 the translation drops out and just the orientation counts. Strength is
            // not multiplied in; it stays in its own field.
            const Eva::EmVector4 axis{base, 0.0f, 0.0f, 0.0f};
            const Eva::EmVector4 d = EmVector4Transform(axis, r);
            force.direction[0] = d.x;
            force.direction[1] = d.y;
            force.direction[2] = d.z;
        }
    }
}

}  // namespace Prelk::Game::Chara

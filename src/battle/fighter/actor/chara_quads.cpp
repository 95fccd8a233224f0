// The fighter's body quads: the push quads and the three sets of hurt quads, rebuilt every frame
// from the part positions and the box-size table of the fighter's action script, with the
// quad overrides of the keyed script records on top. The collision passes test these quads and
// sweep between them and the previous frame's copies.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "battle/action/action_file.h"
#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_actor.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {

using Action::BoxSizeRow;
using Action::kBoxSizeRowCount;

namespace {

constexpr int32_t kSegmentCount = 24;
constexpr int32_t kBoxCount = 4;
constexpr int32_t kFirstBoxRow = 24;
// Segment i joins part i to part kSegmentEnd[i]; a segment ending at itself is a point.
constexpr int32_t kSegmentEnd[kSegmentCount] = {0,  2,  24, 3,  5,  6,  6,  7,  9,  10, 10, 11,
                                                13, 14, 14, 15, 17, 18, 18, 19, 20, 21, 22, 23};
// Parts whose segments count toward the body bounds (7, 11, 15 and 19 to 23 only when joined to
// one that does).
constexpr uint32_t kBoundsParts = 0x7777F;
constexpr uint32_t kFrontBoxParts = 0xF;      // parts 0 to 3
constexpr float kTinySquare = 1.1920929e-7f;  // 2^-23
constexpr int32_t kStateHitStun = 21;
constexpr int32_t kRuleVariantSideScroll = 3;

// One working row: the table's sizes with the overrides applied.
struct WorkingRow {
    float x;
    float y;
    float z;
    float halfWidth;
    float halfHeight;
    int32_t end;
    uint32_t flags;
};

// Rows are compared byte for byte: equal rows over the same part positions give bit-equal quads.
static_assert(sizeof(WorkingRow) == 7 * 4, "no padding in a working row");

bool SameRow(const WorkingRow& a, const WorkingRow& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ToWorking(const BoxSizeRow& row, int32_t end, WorkingRow* out) {
    *out = {row.value[0], row.value[1], row.value[2], row.value[3], row.value[4], end, 0};
}

// The override's offsets and the sizes it gives (a width or height of 0 keeps the table's).
void Override(const QuadOverride& q, bool mirrored, WorkingRow* row) {
    row->x = mirrored ? -q.x : q.x;
    row->y = q.y;
    if (q.width > 0.0f) row->halfWidth = q.width;
    if (q.height > 0.0f) row->halfHeight = q.height;
}

bool IsPart(int32_t part) {
    return part >= 0 && part < kPartCount;
}

bool CountsForBounds(int32_t part) {
    return part >= 0 && part < 32 && (kBoundsParts & (1u << part)) != 0;
}

void Widen(float minimum[4], float maximum[4], const float* point) {
    for (int c = 0; c < 3; ++c) {
        minimum[c] = std::min(minimum[c], point[c]);
        maximum[c] = std::max(maximum[c], point[c]);
    }
}

// The rectangle of centre c and half sizes along x and y.
void BuildRectangle(const float c[4], float halfWidth, float halfHeight, QuadBox* quad) {
    const float points[4][4] = {
        {c[0] - halfWidth, c[1] + halfHeight, c[2], c[3]},
        {c[0] + halfWidth, c[1] + halfHeight, c[2], c[3]},
        {c[0] + halfWidth, c[1] - halfHeight, c[2], c[3]},
        {c[0] - halfWidth, c[1] - halfHeight, c[2], c[3]},
    };
    quad->Build(points);
}

// The 24 segment rows of a set: the table's sizes with the set's overrides.
void SegmentRows(const Actor& actor, const BoxSizeRow* table, int32_t set, WorkingRow* rows) {
    const ActorFields& f = actor.Fields();
    for (int32_t i = 0; i < kSegmentCount; ++i) ToWorking(table[i], kSegmentEnd[i], &rows[i]);

    const bool mirrored = f.mirrored != 0;
    for (const QuadOverride& q : f.quadOverrides) {
        if (q.active == 0 || set < 0 || set > 31 || (q.quadSetMask & (1u << set)) == 0) continue;
        const int32_t i = actor.GetFacingPart(q.part);
        if (i < 0 || i >= kSegmentCount) continue;
        if (q.secondPart >= 0) {
            // An end outside the parts keeps the segment's own end.
            const int32_t end = actor.GetFacingPart(q.secondPart);
            if (IsPart(end)) rows[i].end = end;
        }
        rows[i].flags = q.flags;
        Override(q, mirrored, &rows[i]);
    }
}

}  // namespace

void Actor::LoadBoxSizes(BoxSizeRow rows[kBoxSizeRowCount]) const {
    std::memset(rows, 0, sizeof(BoxSizeRow) * kBoxSizeRowCount);
    const int32_t own = fields_.playerIndex;
    if (own < 0 || own > 1) return;
    // The table may sit at any byte offset of the file: copied, not cast.
    const uint8_t* table = actionFiles_[own].GetBoxSizeTable();
    if (table != nullptr) std::memcpy(rows, table, sizeof(BoxSizeRow) * kBoxSizeRowCount);
}

void Actor::BuildSegmentQuads(QuadBox* quads, int32_t set, const QuadBox* built, int32_t builtSet) {
    ActorFields& f = fields_;
    BoxSizeRow table[kBoxSizeRowCount];
    LoadBoxSizes(table);
    WorkingRow rows[kSegmentCount];
    SegmentRows(*this, table, set, rows);
    // Most frames no override tells the sets apart: a segment whose row matches the built set's
    // is that set's quad, copied instead of built again.
    WorkingRow builtRows[kSegmentCount];
    if (built != nullptr) SegmentRows(*this, table, builtSet, builtRows);

    const bool bounds = set == 1;
    float minimum[4] = {1000.0f, 1000.0f, 1000.0f, 1.0f};
    float maximum[4] = {-1000.0f, -1000.0f, -1000.0f, 1.0f};
    for (int32_t i = 0; i < kSegmentCount; ++i) {
        const WorkingRow& row = rows[i];
        const float* a = f.partPositions[i];
        const float* b = f.partPositions[row.end];
        if (bounds && (CountsForBounds(i) || CountsForBounds(row.end))) {
            Widen(minimum, maximum, a);
            Widen(minimum, maximum, b);
        }
        if (built != nullptr && SameRow(row, builtRows[i])) {
            quads[i] = built[i];
            continue;
        }
        float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float square = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        if (square > kTinySquare) {
            const float length = EmSqrt(square);
            for (float& c : u) c /= length;
        } else {
            u[0] = 0.0f;
            u[1] = 1.0f;
            u[2] = 0.0f;
        }
        const float n[3] = {u[1], -u[0], 0.0f};  // u x (0, 0, 1)
        float o[3];
        if ((row.flags & 1u) != 0) {
            o[0] = row.x;
            o[1] = row.y;
            o[2] = row.z;
        } else {
            for (int c = 0; c < 3; ++c) o[c] = row.x * n[c] + row.y * u[c];
        }
        float points[4][4];
        for (int c = 0; c < 3; ++c) {
            const float e = row.halfHeight * u[c];
            const float w = row.halfWidth * n[c];
            points[0][c] = a[c] + o[c] - e - w;
            points[1][c] = a[c] + o[c] - e + w;
            points[2][c] = b[c] + o[c] + e - w;
            points[3][c] = b[c] + o[c] + e + w;
        }
        points[0][3] = points[1][3] = a[3];
        points[2][3] = points[3][3] = b[3];
        quads[i].Build(points);
    }
    if (!bounds) return;
    LookFields& look = f.look;
    for (int c = 0; c < 4; ++c) {
        look.bodyBoundsCentre[c] = minimum[c] + (maximum[c] - minimum[c]) * 0.5f;
        look.bodyBoundsMin[c] = minimum[c];
        look.bodyBoundsMax[c] = maximum[c];
    }
}

void Actor::BuildBoxQuads(QuadBox* quads, int32_t set) {
    ActorFields& f = fields_;
    BoxSizeRow table[kBoxSizeRowCount];
    LoadBoxSizes(table);
    WorkingRow rows[kBoxCount];
    for (int32_t k = 0; k < kBoxCount; ++k) ToWorking(table[kFirstBoxRow + k], -1, &rows[k]);
    const bool mirrored = f.mirrored != 0;
    for (const QuadOverride& q : f.quadOverrides) {
        if (q.active == 0 || set < 0 || set > 31 || (q.quadSetMask & (1u << set)) == 0) continue;
        if (q.part < 0 || q.part >= kBoxCount) continue;
        Override(q, mirrored, &rows[q.part]);
    }

    const float(*p)[4] = f.partPositions;
    float c[4];
    // Box 3, the head; a fighter reeling into a fall keeps it over the waist.
    std::memcpy(c, p[kPartHead], sizeof c);
    if (f.stateKind == kStateHitStun) {
        const int32_t posture = GetEndPosture();
        if (posture < 3 || posture > 5) c[0] = p[kPartWaist][0];
    }
    c[0] += rows[3].x;
    c[1] += rows[3].y;
    BuildRectangle(c, rows[3].halfWidth, rows[3].halfHeight, &quads[3]);
    // Box 2, the trunk: between stomach and chest, over the waist.
    for (int k = 0; k < 4; ++k) c[k] = (p[kPartStomach][k] + p[2][k]) * 0.5f;
    c[0] = p[kPartWaist][0] + rows[2].x;
    c[1] += rows[2].y;
    BuildRectangle(c, rows[2].halfWidth, rows[2].halfHeight, &quads[2]);
    // Box 1, the waist.
    std::memcpy(c, p[kPartWaist], sizeof c);
    c[0] += rows[1].x;
    c[1] += rows[1].y;
    BuildRectangle(c, rows[1].halfWidth, rows[1].halfHeight, &quads[1]);
    // Box 0, the feet: below the waist box while on the ground.
    std::memcpy(c, p[kPartWaist], sizeof c);
    const bool sideScroll =
        ISystem::GetInstance()->GetSetup()->Block.Rule.Variant == kRuleVariantSideScroll;
    const bool offGround = sideScroll ? GetEndPosture() > 1 : IsAirborne(0);
    if (!offGround) c[1] -= rows[0].halfHeight + rows[1].halfHeight;
    c[0] = p[kPartWaist][0] + rows[0].x;
    c[1] += rows[0].y;
    BuildRectangle(c, rows[0].halfWidth, rows[0].halfHeight, &quads[0]);
}

void Actor::RebuildPushQuads() {
    ActorFields& f = fields_;
    std::copy(std::begin(f.pushQuads), std::end(f.pushQuads), f.previousPushQuads);
    RefreshPartPositions(kFrontBoxParts);
    BuildBoxQuads(f.pushQuads, 0);
}

void Actor::RefreshBodyQuads() {
    ActorFields& f = fields_;
    RebuildPushQuads();
    std::copy(std::begin(f.hurtQuads1), std::end(f.hurtQuads1), f.previousHurtQuads1);
    std::copy(std::begin(f.hurtQuads2), std::end(f.hurtQuads2), f.previousHurtQuads2);
    std::copy(std::begin(f.hurtQuads3), std::end(f.hurtQuads3), f.previousHurtQuads3);

    // A mirrored fighter's masks swap their left and right part bits.
    if (!IsStopTimerActive() && f.mirrored != 0) {
        for (int32_t* words : {f.collisionMasks, f.effectiveCollisionMasks}) {
            for (int32_t w = 0; w < 10; ++w) {
                const auto bits = static_cast<uint32_t>(words[w]);
                uint32_t swapped = 0;
                for (int32_t j = 0; j < kSegmentCount; ++j) {
                    if ((bits & (1u << j)) == 0) continue;
                    const int32_t to = GetFacingPart(j);
                    if (to >= 0 && to < 32) swapped |= 1u << to;
                }
                words[w] = static_cast<int32_t>(swapped);
            }
        }
    }

    BuildSegmentQuads(f.hurtQuads1, 1);
    BuildSegmentQuads(f.hurtQuads3, 3, f.hurtQuads1, 1);
    BuildBoxQuads(f.hurtQuads2, 2);

    // The kind-2 quads stand on the fighter's front line.
    const float* p = f.partPositions[kPartWaist];
    const float* centre = f.partPositions[kPartCentre];
    const int32_t facing = GetFacing();
    float front = 0.0f;
    if (facing == 0) front = std::max(p[0], centre[0]);
    if (facing == 1) front = std::min(p[0], centre[0]);
    for (QuadBox& quad : f.hurtQuads2) {
        const float shift = front - quad.centre[0];
        for (auto& corner : quad.corners) corner[0] += shift;
        quad.centre[0] = front;
    }
}

}  // namespace Prelk::Game::Battle::Chara

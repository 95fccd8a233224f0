/*
 * Lights live in a fixed pool carved from one heap block, and for each object the strongest of
 * them are written into the light slots of the shader globals. Lights in use form a list from
 * oldest to newest, while the rest wait on a stack of free nodes. Selecting and combining both
 * walk that list and have each matching light work out its importance and attenuation for the
 * object. These two results are stored in the light itself, so they hold only for the object asked
 * about last, and the slots must be filled before another object is evaluated.
 */
#include "render/core/em_light_pool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/em_heap.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;

// The Rec. 601 weights for red, green and blue, which add up to 1, so white gives 1. The w
// component is left out here and multiplied in by the callers.
float Luma(const EmVector4& c) {
    return 0.587f * c.y + 0.299f * c.x + 0.114f * c.z;
}

float Length3(float x, float y, float z) {
    return EmSqrt(x * x + y * y + z * z);
}

// Inserts `light` into a list kept in descending importance: before the first entry whose
// importance is not greater than its own (so among equals the later light comes first), the last
// entry dropping out of a full list; left out when every entry of a full list is more important.
void InsertByImportance(EmLight** list, int32_t* count, int32_t capacity, EmLight* light) {
    int32_t at = 0;
    while (at < *count && list[at]->importance > light->importance) ++at;
    // The position can reach the capacity only when the list is full and every entry is more
    // important.
    if (at >= capacity) return;
    const int32_t last = std::min(*count, capacity - 1);
    // Shifts from the back so that no entry is overwritten before it has moved. With a capacity of
    // 3, inserting 6 into 9, 5, 2 gives at = 1 and last = 2: the 5 moves over the 2, and the list
    // becomes 9, 6, 5.
    for (int32_t i = last; i > at; --i) list[i] = list[i - 1];
    list[at] = light;
    if (*count < capacity) ++*count;
}

}  // namespace

// Restores the defaults but keeps the two links. Clearing them would cut the list at this light
// and make ReleaseLight take it for a free node.
void EmLight::Reset() {
    EmLight* const o = older;
    EmLight* const n = newer;
    *this = EmLight{};
    older = o;
    newer = n;
}

int32_t EmLight::LoadFromNode(const EmLightAnimationNode& node) {
    // A node without a definition or of another kind returns 0 and leaves the light untouched.
    if (node.definition == nullptr || node.definition->kind != kEmNodeKindLight) return 0;
    type = node.lightType;
    // Each group is loaded when either of its two flag bits is set, one in the low half and its
    // partner 16 bits higher. Groups without a bit keep the light's earlier values.
    if ((node.flags & 0x10001u) != 0) position = node.values[0];
    if ((node.flags & 0x20002u) != 0) direction = node.values[1];
    if ((node.flags & 0x40004u) != 0) colorA = node.values[2];
    if ((node.flags & 0x80008u) != 0) {
        k1Near = node.values[3].x;
        k2Far = node.values[3].y;
        innerAngle = node.values[3].z;
        outerAngle = node.values[3].w;
    }
    return 1;
}

float EmLight::Attenuate(float d) const {
    const uint32_t mode = flags & kEmLightModeMask;
    if (mode == 0) return 1.0f;
    // In this mode k1Near and k2Far are not distances but the linear and quadratic factors. With
    // k0 = 1, k1Near = 0 and k2Far = 0.25, a distance of 2 gives 1 / (1 + 1) = 0.5. A negative
    // distance, from an object whose radius reaches past the light, counts as 0.
    if (mode == kEmLightModeInverse) {
        d = std::max(d, 0.0f);
        return 1.0f / (k2Far * d * d + k1Near * d + k0);
    }
    // When k1Near is not below k2Far, these two tests decide alone and the light cuts off sharply
    // just past k1Near.
    if (d <= k1Near) return 1.0f;
    if (d >= k2Far) return 0.0f;
    float t;
    const float range = k2Far - k1Near;
    if (range <= kEpsilon && range >= -kEpsilon)
        t = d - k1Near >= kEpsilon ? 0.0f : 1.0f;
    else
        t = (d - k1Near) / range;
    // Bit 1 of the mode picks the curve that stays bright for longer. Halfway between near and
    // far, t = 0.5 gives 1 - 0.25 = 0.75 with it and 0.5 without it.
    return (mode & 2) != 0 ? 1.0f - t * t : 1.0f - t;
}

// Returns 0 when the light does not reach the object. Importance and attenuation then keep their
// values from an earlier call, so a caller must skip the light and not read them. For the spot and
// point kinds object.w is a radius, taken off the distance so that the falloff is measured to the
// object's near side.
int32_t EmLight::ComputeImportance(const EmVector4& object) {
    const float brightest =
        std::max(Luma(colorA) * colorA.w, Luma(colorB) * colorB.w);
    switch (type) {
        case kEmLightDirectional:
            importance = Luma(colorA) * colorA.w;
            attenuation = 1.0f;
            return 1;
        case kEmLightSpot: {
            float vx = object.x - position.x, vy = object.y - position.y, vz = object.z - position.z;
            const float dist = Length3(vx, vy, vz);
            if (dist != 0.0f) {
                vx /= dist;
                vy /= dist;
                vz /= dist;
            }
            const float cosTheta = direction.x * vx + direction.y * vy + direction.z * vz;
            const float cosOuter = EmCos(outerAngle), cosInner = EmCos(innerAngle);
            // Cosines shrink as angles grow, so this rejects an object on or outside the outer
            // cone. Between the cones the factor rises linearly in the cosine: with cosOuter = 0.5
            // and cosInner = 0.9, a cosTheta of 0.7 gives 0.2 / 0.4 = 0.5. Cones without a
            // positive spread give 1 right up to the edge.
            if (cosOuter >= cosTheta) return 0;
            const float spread = cosInner - cosOuter;
            const float spot =
                spread > 0.0f && cosTheta < cosInner ? (cosTheta - cosOuter) / spread : 1.0f;
            const float a = Attenuate(dist - object.w);
            if (a <= 0.0f) return 0;
            attenuation = spot * a;
            importance = spot * a * brightest;
            return 1;
        }
        case kEmLightPoint:
        case kEmLightPointAlt: {
            const float dist = Length3(object.x - position.x, object.y - position.y,
                                       object.z - position.z);
            const float a = Attenuate(dist - object.w);
            if (a <= 0.0f) return 0;
            attenuation = a;
            importance = a * brightest;
            return 1;
        }
        default:
            return 0;
    }
}

// Returns null when either allocation fails, giving back the first block if the second one fails.
// Both counts are raised to at least 1. The block holds the nodes, then poolSize free pointers and
// two lists of maxLights pointers, in the order the constructor carves them; a pool of 4 with 2
// lights needs 4 nodes and 8 pointers.
EmLightManager* EmLightManager::Create(const EmLightManagerSettings* settings) {
    EmLightManagerSettings s = settings != nullptr ? *settings : EmLightManagerSettings{};
    if (s.maxLights < 2) s.maxLights = 1;
    if (s.poolSize < 2) s.poolSize = 1;
    EmHeap* heap = EmHeap::GetInstance();
    const std::size_t nodeBytes = sizeof(EmLight) * static_cast<std::size_t>(s.poolSize);
    const std::size_t listBytes =
        sizeof(EmLight*) * (static_cast<std::size_t>(s.poolSize) + 2 * static_cast<std::size_t>(s.maxLights));
    void* block = heap->Alloc(nodeBytes + listBytes, "EmLightManager", __LINE__);
    if (block == nullptr) return nullptr;
    void* memory = heap->Alloc(sizeof(EmLightManager), "EmLightManager", __LINE__);
    if (memory == nullptr) {
        heap->Free(block);
        return nullptr;
    }
    return new (memory) EmLightManager(s.maxLights, s.poolSize, block);
}

void EmLightManager::Destroy(EmLightManager* manager) {
    if (manager == nullptr) return;
    // The object was built with placement new in heap memory, so its destructor is called by hand.
    // That frees the pool block, and the manager's own memory must go after it.
    manager->~EmLightManager();
    EmHeap::GetInstance()->Free(manager);
}

EmLightManager::EmLightManager(int32_t maxLights, int32_t poolSize, void* block)
    : block_(block), freeCount_(poolSize), poolSize_(poolSize), maxLights_(maxLights) {
    nodes_ = static_cast<EmLight*>(block);
    for (int32_t i = 0; i < poolSize; ++i) new (&nodes_[i]) EmLight();
    // The pointers can follow the nodes without padding: EmLight holds pointers itself, so its
    // size is a multiple of their alignment.
    free_ = reinterpret_cast<EmLight**>(nodes_ + poolSize);
    selected_ = free_ + poolSize;
    candidates_ = selected_ + maxLights;
    // The free stack hands out the first node first.
    for (int32_t i = 0; i < poolSize; ++i) free_[i] = &nodes_[poolSize - 1 - i];
    for (int32_t i = 0; i < maxLights; ++i) selected_[i] = candidates_[i] = nullptr;
}

EmLightManager::~EmLightManager() {
    EmHeap::GetInstance()->Free(block_);
}

// Returns null once the pool is used up. Only the links are set here, so a reused node still
// carries the values of its last use until Reset or new settings replace them.
EmLight* EmLightManager::AcquireLight() {
    if (freeCount_ == 0) return nullptr;
    EmLight* light = free_[--freeCount_];
    light->older = newest_;
    light->newer = nullptr;
    if (newest_ != nullptr)
        newest_->newer = light;
    else
        oldest_ = light;
    newest_ = light;
    ++used_;
    return light;
}

void EmLightManager::ReleaseLight(EmLight* light) {
    // Null and pointers outside the node array are ignored.
    if (light == nullptr || light < nodes_ || light >= nodes_ + poolSize_) return;
    // A node already on the free stack is not linked; releasing it twice would hand it out twice.
    if (light->older == nullptr && light->newer == nullptr && oldest_ != light) return;
    if (light->older != nullptr)
        light->older->newer = light->newer;
    else
        oldest_ = light->newer;
    if (light->newer != nullptr)
        light->newer->older = light->older;
    else
        newest_ = light->older;
    // Null links mark the node as free for the check above. A light that is alone in the list has
    // null links too, and only the comparison with oldest_ tells the two apart.
    light->older = light->newer = nullptr;
    free_[freeCount_++] = light;
    --used_;
}

EmShaderGlobals* EmLightManager::Globals(EmShaderGlobals* globals) {
    if (globals != nullptr) return globals;
    return EmRenderSystem::GetInstance()->GetRenderView()->GetShaderGlobals();
}

void EmLightManager::SelectLights(const EmVector4& object, uint32_t mask, int32_t fold,
                                  EmShaderGlobals* globals) {
    EmShaderGlobals* g = Globals(globals);
    selectedCount_ = 0;
    int32_t candidateCount = 0;
    for (int32_t i = 0; i < maxLights_; ++i) selected_[i] = candidates_[i] = nullptr;
    int32_t matched = 0;
    for (EmLight* light = oldest_; light != nullptr; light = light->newer) {
        // A light matches when a bit of the mask is set in exactly one of its two masks. With
        // maskA = 6 and maskB = 4 the difference is 2, so a mask of 2 matches and a mask of 4 does
        // not.
        if ((mask & (light->maskA ^ light->maskB)) == 0 || light->ComputeImportance(object) == 0)
            continue;
        ++matched;
        if ((light->flags & kEmLightPriority) != 0) {
            if (selectedCount_ < maxLights_)
                selected_[selectedCount_++] = light;
            else
                InsertByImportance(selected_, &selectedCount_, maxLights_, light);
        } else {
            InsertByImportance(candidates_, &candidateCount, maxLights_, light);
        }
    }
    // Ordinary lights only get the places that the priority lights left free, strongest first.
    for (int32_t c = 0; c < candidateCount && selectedCount_ < maxLights_; ++c)
        selected_[selectedCount_++] = candidates_[c];
    for (int32_t s = 0; s < selectedCount_ && s < kEmLightSlotCount; ++s) {
        const EmLight* light = selected_[s];
        if (light->type == kEmLightDirectional) {
            g->lightVector[s] = light->direction;
            g->lightColorA[s] = light->colorA;
            g->lightColorB[s] = light->colorB;
            continue;
        }
        EmVector4 v{object.x - light->position.x, object.y - light->position.y,
                    object.z - light->position.z, object.w - light->position.w};
        const float length = Length3(v.x, v.y, v.z);
        // An object exactly at the light's position has no direction, so the vector stays as it is
        // instead of being divided by zero.
        if (length != 0.0f) v = EmVector4{v.x / length, v.y / length, v.z / length, v.w / length};
        g->lightVector[s] = v;
        // Attenuation scales only w, the intensity; the colour itself is passed on unchanged.
        g->lightColorA[s] = EmVector4{light->colorA.x, light->colorA.y, light->colorA.z,
                                      light->colorA.w * light->attenuation};
        g->lightColorB[s] = EmVector4{light->colorB.x, light->colorB.y, light->colorB.z,
                                      light->colorB.w * light->attenuation};
    }
    // The last place then stands for all the lights that found no place of their own. With 4
    // places and 6 matches, slots 0 to 2 stay and slot 3 becomes a blend of selected_[3] and the
    // two left over. This has to follow the loop above, which has already written slot 3.
    if (fold != 0 && matched > maxLights_)
        CombineLights(maxLights_ - 1, object, mask, selected_, maxLights_ - 1, g);
    // Blacks out the unused slots, which would otherwise still light this object with the colours
    // of the one before.
    for (int32_t s = selectedCount_; s < maxLights_ && s < kEmLightSlotCount; ++s)
        g->lightColorA[s] = g->lightColorB[s] = EmVector4{};
}

void EmLightManager::SelectLightsCombined(const EmVector4& object, uint32_t mask,
                                          EmShaderGlobals* globals) {
    EmShaderGlobals* g = Globals(globals);
    CombineLights(0, object, mask, nullptr, 0, g);
    for (int32_t s = 1; s < maxLights_ && s < kEmLightSlotCount; ++s)
        g->lightColorA[s] = g->lightColorB[s] = EmVector4{};
}

void EmLightManager::CombineLights(int32_t slot, const EmVector4& object, uint32_t mask,
                                   EmLight* const* exclude, int32_t excludeCount,
                                   EmShaderGlobals* globals) {
    EmShaderGlobals* g = Globals(globals);
    float sum[3] = {};
    float a[4] = {}, b[4] = {};  // r, g, b and the accumulated intensity
    const auto blend = [](float acc[4], const EmVector4& colour, float v) {
        if (v <= 0.0f) return;
        // The first light gets a weight of 1 and sets the colour outright. After an intensity of
        // 3, one of 1 weighs 1 / 4, and the result is 0.25 * 1 + 0.75 * 3 = 2.5: a weighted mean,
        // not a sum. The test for v <= 0 above keeps 0 / 0 out of this division.
        const float w = v / (v + acc[3]);
        if (w == 0.0f) return;
        acc[0] = colour.x * w + acc[0] * (1.0f - w);
        acc[1] = colour.y * w + acc[1] * (1.0f - w);
        acc[2] = colour.z * w + acc[2] * (1.0f - w);
        acc[3] = w * v + (1.0f - w) * acc[3];
        for (int k = 0; k < 4; ++k) acc[k] = std::max(acc[k], 0.0f);
    };
    for (EmLight* light = oldest_; light != nullptr; light = light->newer) {
        if ((mask & (light->maskA ^ light->maskB)) == 0 || light->ComputeImportance(object) == 0)
            continue;
        bool excluded = false;
        for (int32_t e = 0; e < excludeCount && exclude != nullptr; ++e)
            if (exclude[e] == light) excluded = true;
        if (excluded) continue;
        if (light->type == kEmLightDirectional) {
            sum[0] += light->importance * light->direction.x;
            sum[1] += light->importance * light->direction.y;
            sum[2] += light->importance * light->direction.z;
        } else {
            float d[3] = {object.x - light->position.x, object.y - light->position.y,
                          object.z - light->position.z};
            const float length = Length3(d[0], d[1], d[2]);
            // At zero distance the light adds nothing to the direction, but its colours are still
            // blended in below.
            for (int k = 0; k < 3; ++k)
                sum[k] += light->importance * (length != 0.0f ? d[k] / length : d[k]);
        }
        blend(a, light->colorA, light->attenuation * light->colorA.w);
        blend(b, light->colorB, light->attenuation * light->colorB.w);
    }
    if (slot < 0 || slot >= kEmLightSlotCount) return;
    // With no lights, or with directions that cancel out, there is nothing to normalise, so the
    // vector points straight down.
    if (sum[0] == 0.0f && sum[1] == 0.0f && sum[2] == 0.0f) {
        g->lightVector[slot] = EmVector4{0.0f, -1.0f, 0.0f, 0.0f};
    } else {
        const float length = Length3(sum[0], sum[1], sum[2]);
        g->lightVector[slot] = EmVector4{sum[0] / length, sum[1] / length, sum[2] / length, 0.0f};
    }
    g->lightColorA[slot] = EmVector4{a[0], a[1], a[2], a[3]};
    g->lightColorB[slot] = EmVector4{b[0], b[1], b[2], b[3]};
}

}  // namespace Prelk::Eva

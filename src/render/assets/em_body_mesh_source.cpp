/*
 * Turns text directives into box meshes: limbs become skinned boxes along bones, and props become
 * rigid boxes hung on a node. The directives come first and only collect entries, with node names
 * already resolved to indices, so the node list must hold a name before a line uses it. The two
 * build steps then read those entries without changing them. Both shape their boxes with the same
 * frame and face table, which gives 24 vertices and 36 indices a box.
 */
#include "render/assets/em_body_mesh_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/assets/em_model_resource.h"

namespace Prelk::Eva {
namespace {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec3 a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The whole token has to be a number: "1.5x" stops at the x and is refused, as are an empty token,
// "inf" and "nan". The output is written even on failure, so read it only after true.
bool ParseFloat(const std::string& token, float* out) {
    char* end = nullptr;
    *out = std::strtof(token.c_str(), &end);
    return !token.empty() && end != nullptr && *end == '\0' && std::isfinite(*out);
}

// Base 0 takes "16", "0x10" and octal "020" alike. Values over 255 are refused, not cut down, and
// the output is left alone on failure.
bool ParseByte(const std::string& token, uint8_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(token.c_str(), &end, 0);
    if (token.empty() || end == nullptr || *end != '\0' || v > 255) return false;
    *out = static_cast<uint8_t>(v);
    return true;
}

// Box corners by (along, across, deep) bits; each face lists its corners so that the two
// triangles (0, 1, 2) and (0, 2, 3) turn the same way seen from outside.
constexpr uint8_t kFaces[6][4] = {
    {0b000, 0b001, 0b011, 0b010}, {0b100, 0b110, 0b111, 0b101}, {0b000, 0b100, 0b101, 0b001},
    {0b010, 0b011, 0b111, 0b110}, {0b000, 0b010, 0b110, 0b100}, {0b001, 0b101, 0b111, 0b011},
};
// Every face shows the whole texture once; the order goes with the corner order of a face.
constexpr float kFaceUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// One triangle list being filled: its material, palette (skeleton bones) and indices.
struct ListBuild {
    std::string material;
    std::vector<uint16_t> palette;
    // Counted from this list's own first vertex; Build adds the list's place in the submesh later.
    std::vector<uint16_t> indices;
    // The sum of all vertex positions, divided by their number at the end to give the list's
    // centre.
    Vec3 sum;
    int32_t vertices = 0;
    // Gives the bone's place in the palette and adds the bone if it is new. It checks no limit
    // itself, so Build asks Needs first.
    uint8_t Slot(int32_t bone) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == bone) return static_cast<uint8_t>(i);
        palette.push_back(static_cast<uint16_t>(bone));
        return static_cast<uint8_t>(palette.size() - 1);
    }
    // The palette's size if both bones were added, without adding them. A negative b means no
    // second bone, and a repeated bone counts once: with {3, 5} in the palette, bones 5 and 7 give
    // 3.
    std::size_t Needs(int32_t a, int32_t b) const {
        std::size_t more = 0;
        if (std::find(palette.begin(), palette.end(), a) == palette.end()) ++more;
        if (b >= 0 && b != a && std::find(palette.begin(), palette.end(), b) == palette.end())
            ++more;
        return palette.size() + more;
    }
};

// A box's frame: from `start` along `dir` for `length`, `halfWidth` to either side across and
// `halfDepth` deep.
struct BoxFrame {
    Vec3 start, dir, across, deep;
    float length = 0.0f, halfWidth = 0.0f, halfDepth = 0.0f;
    // Bit 4 picks the far end, bit 2 the side and bit 1 the depth: 0b101 is the far end at
    // -halfWidth and +halfDepth.
    Vec3 Corner(uint8_t bits) const {
        return start + dir * ((bits & 4) != 0 ? length : 0.0f) +
               across * ((bits & 2) != 0 ? halfWidth : -halfWidth) +
               deep * ((bits & 1) != 0 ? halfDepth : -halfDepth);
    }
    // The order must follow the rows of kFaces: near and far end, then the two sides, then the two
    // depths. Changing one without the other lights the box wrongly.
    Vec3 Normal(int face) const {
        const Vec3 normals[6] = {dir * -1.0f, dir, across * -1.0f, across, deep * -1.0f, deep};
        return normals[face];
    }
};

// The box from `a` along `along`; a cube around `a` when `along` is (nearly) nothing.
BoxFrame MakeBoxFrame(Vec3 a, Vec3 along, float halfWidth, float halfDepth) {
    BoxFrame box;
    box.halfWidth = halfWidth;
    box.halfDepth = halfDepth;
    box.length = Length(along);
    box.start = a;
    box.dir = Vec3{1.0f, 0.0f, 0.0f};
    // A direction this short can't be normalised. The box keeps the X axis and starts halfWidth
    // before the point, so that the point ends up in the middle.
    if (box.length < 1e-5f) {
        box.length = 2.0f * halfWidth;
        box.start = a - box.dir * halfWidth;
    } else {
        box.dir = along * (1.0f / box.length);
    }
    // The helper axis must not be parallel to the box, or the cross product is zero and the
    // division below fails. An upright bone (0, 1, 0) therefore uses Z, which puts its width on X
    // and its depth on Z; a bone along X has its width on Z and its depth on Y.
    const Vec3 up = std::fabs(box.dir.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    box.across = Cross(up, box.dir);
    // The helper axis is seldom at a right angle to the box, so this product is shorter than 1 and
    // needs scaling; the next one joins two perpendicular unit vectors and does not.
    box.across = box.across * (1.0f / Length(box.across));
    box.deep = Cross(box.dir, box.across);
    return box;
}

// Position at byte 0, normal at 12, texture coordinates at 24, two palette slots at 32 and 33,
// three weights from 36 to 48. The buffer starts as zeros, so the two bytes after the slots are
// defined. The offsets must agree with the format Build names.
void PutVertex(std::string* out, Vec3 p, Vec3 n, const float uv[2], const uint8_t slots[2],
               const float weights[2]) {
    char v[kEmBodyMeshVertexSize] = {};
    const float position[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z};
    std::memcpy(v, position, 12);
    std::memcpy(v + 12, normal, 12);
    std::memcpy(v + 24, uv, 8);
    v[32] = static_cast<char>(slots[0]);
    v[33] = static_cast<char>(slots[1]);
    const float w[3] = {weights[0], weights[1], 0.0f};
    std::memcpy(v + 36, w, 12);
    out->append(v, sizeof v);
}

// The same first 32 bytes as a skinned vertex, without slots and weights.
void PutRigidVertex(std::string* out, Vec3 p, Vec3 n, const float uv[2]) {
    char v[kEmPropMeshVertexSize] = {};
    const float position[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z};
    std::memcpy(v, position, 12);
    std::memcpy(v + 12, normal, 12);
    std::memcpy(v + 24, uv, 8);
    out->append(v, sizeof v);
}

}  // namespace

// The index found here also picks the node's position in the bind array. With a repeated name the
// first one wins.
int32_t EmBodyMeshSource::FindNode(const std::string& name) const {
    for (std::size_t i = 0; i < nodeNames_->size(); ++i)
        if ((*nodeNames_)[i] == name) return static_cast<int32_t>(i);
    return -1;
}

// Returns 1 for a line it took, 0 for a word it does not know, so the caller can try elsewhere,
// and -1 with the error set. The line must have at least one word. An entry is stored only after
// all its checks, so a refused line leaves nothing behind.
int32_t EmBodyMeshSource::TakeDirective(const std::vector<std::string>& w, std::string* error) {
    auto fail = [&](const char* what) {
        *error = what;
        return -1;
    };
    if (w[0] == "mesh") {
        if (w.size() != 2 || w[1].empty()) return fail("bad mesh");
        meshes_.push_back(Mesh{w[1], {}, {}});
        return 1;
    }
    // Belongs to the mesh opened last. The two scales come together or not at all; without them
    // the defaults stay.
    if (w[0] == "mesh_sampler") {
        if (meshes_.empty()) return fail("mesh_sampler outside a mesh");
        EmSamplerSource s;
        if ((w.size() != 4 && w.size() != 6) || !ParseByte(w[1], &s.texture) ||
            !ParseByte(w[2], &s.address) || !ParseByte(w[3], &s.filter))
            return fail("bad mesh_sampler");
        if (w.size() == 6 && (!ParseFloat(w[4], &s.scaleU) || !ParseFloat(w[5], &s.scaleV)))
            return fail("bad number");
        meshes_.back().samplers.push_back(s);
        return 1;
    }
    if (w[0] == "limb") {
        if (meshes_.empty()) return fail("limb outside a mesh");
        if (w.size() != 5 && w.size() != 6) return fail("bad limb");
        Limb limb;
        limb.material = w[1];
        if (limb.material.empty() || limb.material.size() > 31) return fail("bad material name");
        limb.node = FindNode(w[2]);
        // Both "-" and an unknown name give -1 here, so the check below looks at the word again to
        // tell a limb without an end from a mistake.
        limb.end = w[3] == "-" ? -1 : FindNode(w[3]);
        if (limb.node < 0 || (w[3] != "-" && limb.end < 0)) return fail("unknown node");
        // With five words the one size serves as both width and depth: a last word of 0.1 gives
        // 0.1 for each.
        if (!ParseFloat(w[4], &limb.halfWidth) ||
            !ParseFloat(w[w.size() == 6 ? 5 : 4], &limb.halfDepth) || limb.halfWidth <= 0.0f ||
            limb.halfDepth <= 0.0f)
            return fail("bad limb size");
        meshes_.back().limbs.push_back(limb);
        return 1;
    }
    // Needs no open mesh, since each prop becomes a mesh of its own.
    if (w[0] == "prop") {
        if (w.size() != 5 && w.size() != 6) return fail("bad prop");
        Prop prop;
        prop.name = w[1];
        prop.box.material = w[2];
        if (prop.box.material.size() > 31) return fail("bad material name");
        prop.box.node = FindNode(w[3]);
        if (prop.box.node < 0) return fail("unknown node");
        if (!ParseFloat(w[4], &prop.box.halfWidth) ||
            !ParseFloat(w[w.size() == 6 ? 5 : 4], &prop.box.halfDepth) ||
            prop.box.halfWidth <= 0.0f || prop.box.halfDepth <= 0.0f)
            return fail("bad prop size");
        props_.push_back(prop);
        return 1;
    }
    return 0;
}

void EmBodyMeshSource::BuildProps(std::vector<EmMeshSource>* out) const {
    for (const Prop& prop : props_) {
        // In the node's space: the rigid drawing places the group with the node's matrix.
        const BoxFrame box = MakeBoxFrame(Vec3{}, Vec3{}, prop.box.halfWidth, prop.box.halfDepth);
        EmSubmeshSource sub;
        sub.name = prop.name;
        sub.vertexFormat = kEmPropMeshFormat;
        sub.vertexSize = kEmPropMeshVertexSize;
        EmTriangleListSource list;
        list.material = prop.box.material;
        for (int f = 0; f < 6; ++f) {
            const auto first = static_cast<uint16_t>(sub.vertexCount);
            // Corners are not shared between faces, because each face needs its own normal and
            // texture coordinates.
            for (int c = 0; c < 4; ++c) {
                PutRigidVertex(&sub.vertices, box.Corner(kFaces[f][c]), box.Normal(f), kFaceUv[c]);
                ++sub.vertexCount;
            }
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                list.indices.push_back(static_cast<uint16_t>(first + i));
        }
        sub.lists.push_back(list);
        EmVariantSource variant;
        variant.attachBone = static_cast<int16_t>(prop.box.node);
        variant.submeshes.push_back(sub);
        EmMeshSource mesh;
        mesh.name = prop.name;
        mesh.variants.push_back(variant);
        out->push_back(mesh);
    }
}

// The bind array holds three floats per node, in node order. When a mesh fails, the ones built
// before it are already in the output.
bool EmBodyMeshSource::Build(const std::vector<float>& bind, std::vector<EmMeshSource>* out,
                             std::string* error) const {
    auto at = [&](int32_t node) { return Vec3{bind[3 * node], bind[3 * node + 1], bind[3 * node + 2]}; };
    for (const Mesh& mesh : meshes_) {
        std::vector<ListBuild> lists;
        // Vertices are written per list (a box's vertices are its list's alone), so the
        // submesh's vertex block is the lists' blocks one after the other.
        std::vector<std::string> listVertices;
        for (const Limb& limb : mesh.limbs) {
            // The limb's material list with room for its bones, or a new one.
            std::size_t k = lists.size();
            // The loop does not stop at a match, so the last list with the same material and
            // enough room is used. A full palette thus splits one material over several lists.
            for (std::size_t i = 0; i < lists.size(); ++i)
                if (lists[i].material == limb.material &&
                    lists[i].Needs(limb.node, limb.end) <= kEmMaxPaletteBones)
                    k = i;
            if (k == lists.size()) {
                lists.push_back(ListBuild{});
                lists.back().material = limb.material;
                listVertices.emplace_back();
            }
            // The reference is taken only after the list may have been added, since adding can
            // move the vector's elements.
            ListBuild& list = lists[k];
            const uint8_t near = list.Slot(limb.node);
            const uint8_t far = limb.end >= 0 ? list.Slot(limb.end) : near;
            // The box's frame: along the bone (a cube around a node without an end), and two
            // axes across it.
            const Vec3 a = at(limb.node);
            const BoxFrame box = MakeBoxFrame(a, limb.end >= 0 ? at(limb.end) - a : Vec3{},
                                              limb.halfWidth, limb.halfDepth);
            for (int f = 0; f < 6; ++f) {
                const auto first = static_cast<uint16_t>(list.vertices);
                for (int c = 0; c < 4; ++c) {
                    const uint8_t bits = kFaces[f][c];
                    // Corners at the far end follow both bones half and half, so the box bends at
                    // the joint; the near ones follow their own bone fully. The weights sum to 1
                    // either way.
                    const bool farFace = (bits & 4) != 0 && limb.end >= 0;
                    const uint8_t slots[2] = {near, farFace ? far : near};
                    const float weights[2] = {farFace ? 0.5f : 1.0f, farFace ? 0.5f : 0.0f};
                    const Vec3 p = box.Corner(bits);
                    PutVertex(&listVertices[k], p, box.Normal(f), kFaceUv[c], slots, weights);
                    list.sum = list.sum + p;
                    ++list.vertices;
                }
                for (uint16_t i : {0, 1, 2, 0, 2, 3}) list.indices.push_back(static_cast<uint16_t>(first + i));
            }
        }
        EmSubmeshSource sub;
        sub.name = mesh.name;
        sub.vertexFormat = kEmBodyMeshFormat;
        sub.vertexSize = kEmBodyMeshVertexSize;
        if (!mesh.samplers.empty()) sub.samplerBlocks.push_back(mesh.samplers);
        uint32_t base = 0;
        for (std::size_t k = 0; k < lists.size(); ++k) {
            const ListBuild& list = lists[k];
            // Indices and the vertex count are 16 bits wide. At 24 vertices a limb, 2730 limbs
            // (65520) fit and 2731 (65544) do not. This also stops a single list whose own indices
            // have wrapped.
            if (base + static_cast<uint32_t>(list.vertices) > 0xFFFFu) {
                *error = "mesh " + mesh.name + " has too many vertices";
                return false;
            }
            EmTriangleListSource entry;
            entry.material = list.material;
            entry.palette = list.palette;
            for (uint16_t i : list.indices) entry.indices.push_back(static_cast<uint16_t>(base + i));
            const float n = list.vertices > 0 ? 1.0f / static_cast<float>(list.vertices) : 0.0f;
            entry.centre[0] = list.sum.x * n;
            entry.centre[1] = list.sum.y * n;
            entry.centre[2] = list.sum.z * n;
            sub.lists.push_back(entry);
            // Must go in the same order as the base grows, or the shifted indices would point into
            // another list's vertices.
            sub.vertices += listVertices[k];
            base += static_cast<uint32_t>(list.vertices);
        }
        sub.vertexCount = static_cast<uint16_t>(base);
        EmVariantSource variant;
        variant.submeshes.push_back(sub);
        EmMeshSource file;
        file.name = mesh.name;
        file.variants.push_back(variant);
        out->push_back(file);
    }
    return true;
}

}  // namespace Prelk::Eva

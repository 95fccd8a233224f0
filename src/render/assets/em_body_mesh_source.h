// The mesh lines of a model's readable text (em_model_source.h): low-poly bodies built from boxes
// laid along the skeleton's bones and skinned to them, compiled into the skinned meshes of the
// skeletal "#EMO" file. Each box becomes 24 vertices (position, normal, texture coordinates, two
// blend indices and weights) and 12 triangles in the triangle list of its material; a list holds
// at most 24 palette bones, so a material whose boxes need more gets another list.
//
//   mesh <name>                                  a skinned mesh (one variant, one submesh); the
//                                                lines below add to the last one
//   mesh_sampler <texture> <address> <filter> [<scale u> <scale v>]
//                                                a sampler of the mesh: the texture's index in
//                                                the drawing's texture list, the address nibbles
//                                                (U high, V low: 0 wrap, 1 mirror, 2 clamp) and
//                                                the filter nibbles (magnification high,
//                                                minification low: 0 and 1 point, 2 linear)
//   limb <material> <node> <end node | -> <half width> [<half depth>]
//                                                a box from the node's bind position to the end
//                                                node's, skinned whole to the node at its near
//                                                face and half to each at its far face (so joints
//                                                bend smoothly); with "-" a cube around the node
//                                                skinned to it alone. The material is a name the
//                                                drawing binds in the model's set (a name the set
//                                                lacks draws with the default program).
//   prop <name> <material> <node> <half width> [<half depth>]
//                                                a rigid prop: a mesh of its own whose one group
//                                                sits on the node, a cube around the node's origin
//                                                in the node's space with plain vertices (position,
//                                                normal, texture coordinates) and no palette.
//
// A model is skinned or rigid as a whole (its skeleton has inverse bind matrices or not), so the
// props are built apart from the skinned meshes, into a model of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/assets/em_model_writer.h"

namespace Prelk::Eva {

// The vertex layout of the meshes: position, normal, texture coordinate 0, blend indices (four
// bytes, palette slots) and blend weights (three floats).
inline constexpr uint16_t kEmBodyMeshFormat = 0x207;
inline constexpr uint16_t kEmBodyMeshVertexSize = 48;
// The props' vertex layout: position, normal, texture coordinate 0.
inline constexpr uint16_t kEmPropMeshFormat = 0x007;
inline constexpr uint16_t kEmPropMeshVertexSize = 32;

class EmBodyMeshSource {
public:
    // The node names in skeleton order, looked up by the limb lines.
    explicit EmBodyMeshSource(const std::vector<std::string>* nodeNames) : nodeNames_(nodeNames) {}
    // 0 when the words are no mesh line, 1 when taken, -1 with `error` for a bad one.
    int32_t TakeDirective(const std::vector<std::string>& words, std::string* error);
    bool IsEmpty() const { return meshes_.empty(); }
    bool HasProps() const { return !props_.empty(); }
    // The meshes over bind positions (model space, three floats per node in skeleton order).
    // False with `error` when a mesh grows past the vertex count a submesh can hold.
    bool Build(const std::vector<float>& bindPositions, std::vector<EmMeshSource>* out,
               std::string* error) const;
    // The props, each a mesh placed on its node.
    void BuildProps(std::vector<EmMeshSource>* out) const;

private:
    struct Limb {
        std::string material;
        int32_t node = -1;
        int32_t end = -1;
        float halfWidth = 0.0f;
        float halfDepth = 0.0f;
    };
    struct Mesh {
        std::string name;
        std::vector<EmSamplerSource> samplers;
        std::vector<Limb> limbs;
    };
    struct Prop {
        std::string name;
        Limb box;  // the cube around the node's origin: no end node
    };
    int32_t FindNode(const std::string& name) const;
    const std::vector<std::string>* nodeNames_;
    std::vector<Mesh> meshes_;
    std::vector<Prop> props_;
};

}  // namespace Prelk::Eva

// Stage prop text: the renderer's model text for skeleton, materials and motions, and box meshes
// hung on the nodes.
#include "battle/world/stage/stage_prop_source.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Position-only vertices.
constexpr uint16_t kPositionFormat = 0x001;
// Three 4-byte floats make one vertex, so this must equal the bytes BoxSubmesh appends for each
// corner.
constexpr uint16_t kPositionSize = 12;

// One `box` line, held back until the whole text is read, so a box may stand above the node it
// names.
struct Box {
    std::string node;
    float half[3] = {};
    std::string material;
};

// Cuts the line at the first '#' and splits the rest at white space. A blank or comment-only line
// gives no words, hence the empty() tests before w[0].
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts a word only if it is a number to its last character: "1.5" passes, "1.5x" and an empty
// word fail. *out is written even on failure.
bool ToFloat(const std::string& text, float* out) {
    char* end = nullptr;
    *out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

Eva::EmSubmeshSource BoxSubmesh(const Box& box) {
    Eva::EmSubmeshSource sub;
    sub.name = box.node;
    sub.vertexFormat = kPositionFormat;
    sub.vertexSize = kPositionSize;
    sub.vertexCount = 8;
    // The bits of i choose the signs: bit 0 is +x, bit 1 is +y, bit 2 is +z. Corner 5 (binary 101)
    // is thus (+x, -y, +z). kFaces relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        const float v[3] = {(i & 1) != 0 ? box.half[0] : -box.half[0],
                            (i & 2) != 0 ? box.half[1] : -box.half[1],
                            (i & 4) != 0 ? box.half[2] : -box.half[2]};
        sub.vertices.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    Eva::EmTriangleListSource list;
    list.material = box.material;
    // Two triangles on each of the six faces.
    static constexpr uint16_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                              {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Face {0, 2, 3, 1} becomes triangles 0 2 3 and 0 3 1. With positive half sizes each face is
    // wound so that its right-handed normal points out of the box; a reordered row would turn its
    // face inside out.
    for (const auto& f : kFaces)
        for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) list.indices.push_back(i);
    sub.samplerBlocks = {{Eva::EmSamplerSource{}}};
    sub.lists.push_back(list);
    return sub;
}

}  // namespace

// Splits the work in two: materials and motions come from CompileModelSource, run on the text
// without its box lines, while the skeleton and box meshes are built here. *out is written only at
// the end, so a failure leaves it untouched; `error` may be null.
bool CompileStagePropSource(std::string_view text, StagePropFiles* out, std::string* error) {
    std::string rest;
    std::vector<Box> boxes;
    Eva::EmSkeletonSource skeleton;
    std::istringstream lines{std::string(text)};
    int number = 0;
    const auto fail = [&](const char* what) {
        if (error != nullptr) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::vector<std::string> w = Words(line);
        if (!w.empty() && w[0] == "box") {
            Box box;
            if (w.size() != 6) return fail("bad box");
            box.node = w[1];
            for (int k = 0; k < 3; ++k)
                if (!ToFloat(w[2 + k], &box.half[k])) return fail("bad number");
            box.material = w[5];
            boxes.push_back(box);
            rest += '\n';  // keeps the line numbers of the model text
            continue;
        }
        // The line is read twice: here for the bone, and again by the model compiler, since it
        // also falls through to `rest`.
        if (!w.empty() && w[0] == "node" && w.size() == 6) {
            Eva::EmBoneSource bone;
            bone.name = w[1];
            // The parent is sought among the bones read so far, so it has to stand above its child
            // in the text.
            for (size_t b = 0; b < skeleton.bones.size(); ++b)
                if (skeleton.bones[b].name == w[2]) bone.parent = static_cast<int16_t>(b);
            // Elements 12 to 14 are the translation row of the bone's local matrix.
            for (int k = 0; k < 3; ++k) ToFloat(w[3 + k], &bone.local[12 + k]);
            skeleton.bones.push_back(bone);
        }
        rest += line + '\n';
    }
    Eva::EmModelSourceFiles files;
    std::string inner;
    if (!Eva::CompileModelSource(rest, &files, &inner)) {
        if (error != nullptr) *error = inner;
        return false;
    }
    // Linking needs the full bone list and must come before the copy into `model`, which is what
    // gets written.
    skeleton.LinkChildren();
    Eva::EmModelFileSource model;
    model.skeleton = skeleton;
    for (const Box& box : boxes) {
        int16_t node = -1;
        for (size_t b = 0; b < skeleton.bones.size(); ++b)
            if (skeleton.bones[b].name == box.node) node = static_cast<int16_t>(b);
        if (node < 0) return fail("box on an unknown node");
        Eva::EmMeshSource mesh;
        mesh.name = box.node;
        Eva::EmVariantSource variant;
        variant.attachBone = node;
        variant.submeshes.push_back(BoxSubmesh(box));
        mesh.variants.push_back(variant);
        model.meshes.push_back(mesh);
    }
    // The motions' skeleton is the text's: its bones are matched by name.
    out->model = Eva::EmWriteModelFile(model);
    out->materials = files.materials;
    out->motions = files.motions;
    return true;
}

}  // namespace Prelk::Game::Battle::Stage

// Writers of the skeleton block and of "#EMA" animation files from plain descriptions: the tools
// build the sample data with them and tests build their fixtures. What they write is what the
// readers check, so every offset they emit lies inside the file and every name is terminated.
// Bytes the readers never look at (header bytes 8 to 11, bone record bytes 6 to 9 and 14 to 15,
// animation record bytes 4 to 7 and 10 to 11, name block bytes 0 to 9, mirror bytes 6 to 7)
// are written as zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {

struct EmBoneSource {
    std::string name;
    int16_t parent = -1;
    int16_t firstChild = -1;  // filled in by the writer from the parents when left at -2
    int16_t nextSibling = -1;
    uint16_t flags = 0;
    float length = 0.0f;
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct EmNodeGroupSource {
    std::string name;
    std::vector<int16_t> members;
};

struct EmMirrorSource {
    uint32_t codes = 0;
    int16_t partner = -1;
};

struct EmSkeletonSource {
    std::vector<EmBoneSource> bones;
    std::vector<EmNodeGroupSource> nodeGroups;
    std::vector<EmMirrorSource> mirror;  // empty: no mirror table; else one per bone
    std::vector<float> inverseBinds;     // empty: not skinned; else 16 per bone
    std::vector<std::string> ikRecords;  // each a whole record, its size word included
    int16_t cullingBone = -1;
    uint32_t identity[2] = {0, 0};
    // Fills firstChild and nextSibling from the parents (children in index order).
    void LinkChildren();
};

// The block's bytes; every offset in it is relative to its first byte.
std::string EmWriteSkeletonBlock(const EmSkeletonSource& skeleton);

// A two-bone chain or aim record (16 bytes) and a blend constraint record (24 bytes).
std::string EmIkChainRecord(uint8_t subtype, uint8_t flags, int16_t origin, int16_t upper,
                            int16_t lower, int16_t goal, int16_t pole);
std::string EmIkBlendRecord(uint8_t flags, int16_t bone, int16_t sourceA, int16_t sourceB,
                            float positionWeight, float rotationWeight, float scaleWeight);

struct EmTrackSource {
    int16_t record = 0;
    uint8_t component = 0;
    uint8_t axis = 0;  // 0 x, 1 y, 2 z, 3 w
    bool absolute = false;
    bool wideKeys = false;     // u16 key frames
    bool wideEntries = false;  // u32 value entries
    std::vector<uint16_t> frames;
    std::vector<float> values;
    // Empty: no tangents (step 0). Else one incoming and one outgoing tangent per key.
    std::vector<float> inTangents;
    std::vector<float> outTangents;
};

struct EmAnimationSource {
    std::string name;
    uint16_t frameCount = 1;
    uint8_t kind = 0;       // 0 skeletal, 1 camera, 2 light, 3 material
    uint8_t lightType = 0;  // kind 2: the type the light takes
    std::vector<EmTrackSource> tracks;
};

struct EmAnimationFileSource {
    uint16_t components = 3;
    bool hasSkeleton = false;
    EmSkeletonSource skeleton;
    std::vector<EmAnimationSource> animations;
};

std::string EmWriteAnimationFile(const EmAnimationFileSource& file);

struct EmSamplerSource {
    uint8_t texture = 0;
    uint8_t address = 0;  // high nibble U, low nibble V
    uint8_t filter = 0x11;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
};

struct EmTriangleListSource {
    float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint16_t samplerBlock = 0;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> palette;
    std::string material;  // at most 31 characters
};

struct EmSubmeshSource {
    std::string name;
    uint16_t vertexFormat = 0;
    uint16_t vertexSize = 12;
    uint16_t vertexCount = 0;
    std::string vertices;  // vertexCount x vertexSize bytes
    uint16_t primitive = 0;
    std::vector<std::vector<EmSamplerSource>> samplerBlocks;
    std::vector<EmTriangleListSource> lists;
};

struct EmVariantSource {
    int16_t attachBone = -1;
    std::vector<EmSubmeshSource> submeshes;
};

struct EmMeshSource {
    std::string name;
    std::vector<EmVariantSource> variants;
};

struct EmModelFileSource {
    EmSkeletonSource skeleton;
    std::vector<EmMeshSource> meshes;
    int16_t materialSlots = 0;  // 0 or negative: 256
};

std::string EmWriteModelFile(const EmModelFileSource& model);

}  // namespace Prelk::Eva

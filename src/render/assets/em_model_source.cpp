#include "render/assets/em_model_source.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "render/assets/em_model.h"

namespace Prelk::Eva {
namespace {

struct Clip {
    std::string name;
    int32_t frames = 0;
    std::vector<float> keys;  // bones x 6
};

// A bone of the animations: every node, and the animation-only bones in the order declared.
struct Bone {
    std::string name;
    int32_t group = -1;
};

template <class T>
void Append(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Header(const char* signature, uint32_t count, uint32_t recordSize) {
    EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = kEmRecordVersion;
    header.count = count;
    header.recordSize = recordSize;
    std::string bytes;
    Append(&bytes, header);
    return bytes;
}

bool CopyName(const std::string& name, char (&field)[kEmNameLength]) {
    if (name.empty() || name.size() >= kEmNameLength) return false;
    std::memset(field, 0, kEmNameLength);
    std::memcpy(field, name.data(), name.size());
    return true;
}

bool ParseFloat(const std::string& token, float* out) {
    char* end = nullptr;
    *out = std::strtof(token.c_str(), &end);
    return !token.empty() && end != nullptr && *end == '\0';
}

}  // namespace

bool CompileModelSource(std::string_view text, EmModelSourceFiles* out, std::string* error) {
    std::vector<EmNodeRecord> nodes;
    std::vector<EmMaterialRecord> materials;
    std::vector<std::string> groups;
    std::vector<Bone> bones;
    std::vector<Clip> clips;
    auto findNode = [&](const std::string& name) -> int32_t {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (name == nodes[i].name) return static_cast<int32_t>(i);
        return -1;
    };
    auto findBone = [&](const std::string& name) -> int32_t {
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (name == bones[i].name) return static_cast<int32_t>(i);
        return -1;
    };
    auto addBone = [&](const std::string& name) {
        bones.push_back(Bone{name, -1});
        for (Clip& clip : clips) clip.keys.resize(bones.size() * 6, 0.0f);
    };
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        auto fail = [&](const char* what) {
            if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (w[0] == "node") {
            EmNodeRecord node{};
            if (w.size() != 6 || !CopyName(w[1], node.name)) return fail("bad node");
            if (findBone(w[1]) >= 0) return fail("node named twice");
            node.parent = w[2] == "-" ? -1 : findNode(w[2]);
            if (w[2] != "-" && node.parent < 0) return fail("parent not defined before");
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[3 + k], &node.translation[k])) return fail("bad number");
            nodes.push_back(node);
            addBone(w[1]);
        } else if (w[0] == "bone") {
            char field[kEmNameLength];
            if (w.size() != 2 || !CopyName(w[1], field)) return fail("bad bone");
            if (findBone(w[1]) >= 0) return fail("bone named twice");
            addBone(w[1]);
        } else if (w[0] == "material") {
            EmMaterialRecord material{};
            if (w.size() != 3 || !CopyName(w[1], material.name) || !CopyName(w[2], material.shader))
                return fail("bad material");
            materials.push_back(material);
        } else if (w[0] == "group") {
            char field[kEmNameLength];
            if (w.size() != 2 || !CopyName(w[1], field)) return fail("bad group");
            groups.push_back(w[1]);
        } else if (w[0] == "bone_group") {
            if (w.size() != 3) return fail("bad bone_group");
            const int32_t bone = findBone(w[1]);
            int32_t group = -1;
            for (std::size_t g = 0; g < groups.size(); ++g)
                if (groups[g] == w[2]) group = static_cast<int32_t>(g);
            if (bone < 0 || group < 0) return fail("unknown node or group");
            bones[bone].group = group;
        } else if (w[0] == "animation") {
            Clip clip;
            char field[kEmNameLength];
            if (w.size() != 3 || !CopyName(w[1], field)) return fail("bad animation");
            clip.name = w[1];
            clip.frames = std::atoi(w[2].c_str());
            if (clip.frames < 0) return fail("negative frame count");
            clip.keys.assign(bones.size() * 6, 0.0f);
            clips.push_back(clip);
        } else if (w[0] == "key") {
            if (clips.empty()) return fail("key outside an animation");
            if (w.size() != 5 && w.size() != 8) return fail("bad key");
            const int32_t bone = findBone(w[1]);
            if (bone < 0) return fail("unknown node");
            float* key = &clips.back().keys[static_cast<std::size_t>(bone) * 6];
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[2 + k], &key[k])) return fail("bad number");
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(w[w.size() == 8 ? 5 + k : 2 + k], &key[3 + k]))
                    return fail("bad number");
        } else {
            return fail("unknown directive");
        }
    }
    EmModelSourceFiles files;
    files.model = Header("#EMO", static_cast<uint32_t>(nodes.size()), sizeof(EmNodeRecord));
    for (const EmNodeRecord& node : nodes) Append(&files.model, node);
    files.materials =
        Header("#EMM", static_cast<uint32_t>(materials.size()), sizeof(EmMaterialRecord));
    for (const EmMaterialRecord& material : materials) Append(&files.materials, material);

    files.animations =
        Header("#EMA", static_cast<uint32_t>(clips.size()), sizeof(EmAnimationRecord));
    const uint32_t tableBytes = static_cast<uint32_t>(
        sizeof(EmLeastHeader) + clips.size() * sizeof(EmAnimationRecord) + 4 +
        bones.size() * sizeof(EmBoneRecord) + 4 + groups.size() * kEmNameLength);
    const uint32_t clipBytes = static_cast<uint32_t>(bones.size() * 6 * sizeof(float));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EmAnimationRecord record{};
        CopyName(clips[i].name, record.name);
        record.frameCount = clips[i].frames;
        record.dataOffset = tableBytes + static_cast<uint32_t>(i) * clipBytes;
        Append(&files.animations, record);
    }
    Append(&files.animations, static_cast<uint32_t>(bones.size()));
    for (const Bone& bone : bones) {
        EmBoneRecord record{};
        CopyName(bone.name, record.name);
        record.group = bone.group;
        Append(&files.animations, record);
    }
    Append(&files.animations, static_cast<uint32_t>(groups.size()));
    for (const std::string& group : groups) {
        char field[kEmNameLength];
        CopyName(group, field);
        files.animations.append(field, kEmNameLength);
    }
    for (const Clip& clip : clips)
        files.animations.append(reinterpret_cast<const char*>(clip.keys.data()),
                                clip.keys.size() * sizeof(float));
    *out = std::move(files);
    return true;
}

}  // namespace Prelk::Eva

// Fuzzes the fighter's hair-and-cloth data: the first byte picks the external-force file
// (".bef") or the secondary-motion file (".bsr"), the rest is the file. The load-time check
// runs on arbitrary bytes; a file it accepts is then evaluated (every entry, at several frames,
// facing both ways) or built on a small skeleton and stepped, with forces, a zero step, the
// root write-back and a memento round trip. Accepted files must run without a crash, a
// sanitizer report or a hang.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/fighter/extras/ex_force.h"
#include "battle/fighter/extras/secondary.h"

namespace {

using namespace Prelk;
using namespace Prelk::Game::Chara;

class FuzzActor final : public Game::Battle::Action::Actor {
public:
    FuzzActor() {
        for (int i = 0; i < 37; ++i) {
            std::memset(parts_[i], 0, sizeof(parts_[i]));
            for (int k = 0; k < 4; ++k) parts_[i][k][k] = 1.0f;
            parts_[i][3][1] = 0.05f * static_cast<float>(i);
        }
    }
    int32_t GetFacing() const override { return facing; }
    const float* GetPartMatrix(int32_t i) const override { return &parts_[i][0][0]; }
    int32_t GetMirroredPart(int32_t part) const override { return 36 - part; }
    int32_t facing = 0;

private:
    float parts_[37][4][4];
};

// Bones named as the sample data and the special chains name them, in one chain and a side
// branch, with a hold on one of them.
class FuzzModel final : public ISecondaryModel {
public:
    FuzzModel() {
        const char* names[] = {"r",
                               "a",
                               "b",
                               "c",
                               "SCD_00_01_mituami",
                               "SCD_00_04_Cchaindummy",
                               "SCDH_00_00_Cchaindummy",
                               "SCDH_00_00_Rchaindummy",
                               "SCD_00_02_RHandcuffs",
                               "SCD_00_01_RHandcuffs",
                               "SCDH_00_00_RHandcuffs",
                               "body",
                               "arm",
                               "held"};
        for (int i = 0; i < kBones; ++i) {
            names_[i] = names[i];
            EmMatrixIdentity(matrices_[i]);
            matrices_[i].m[3][0] = 0.1f * static_cast<float>(i % 4);
            matrices_[i].m[3][1] = 1.0f - 0.1f * static_cast<float>(i);
        }
    }
    int32_t FindBone(const char* name) const override {
        for (int i = 0; i < kBones; ++i) {
            if (std::strcmp(names_[i], name) == 0) return i;
        }
        return -1;
    }
    int32_t GetParent(int32_t bone) const override { return bone - 1; }
    int32_t GetFirstChild(int32_t bone) const override { return bone + 1 < kBones ? bone + 1 : -1; }
    Eva::EmMatrix GetBoneWorldMatrix(int32_t bone) const override { return matrices_[bone]; }
    bool IsBoneHeld(int32_t bone) const override { return bone == kBones - 1; }
    Eva::EmVector4 GetLocalPoseScale(int32_t bone) const override {
        return bone % 2 == 0 ? Eva::EmVector4{1, 1, 1, 1} : Eva::EmVector4{2, 1, 1, 1};
    }
    Eva::EmMatrix GetInverseWorldMatrix() const override {
        Eva::EmMatrix m;
        return EmMatrixIdentity(m);
    }
    void SetBoneMatrix(int32_t bone, const Eva::EmMatrix& matrix) override {
        matrices_[bone] = matrix;
    }

private:
    static constexpr int kBones = 14;
    const char* names_[kBones];
    Eva::EmMatrix matrices_[kBones];
};

void RunExForce(const uint8_t* data, std::size_t size) {
    if (!CheckExForceFile(data, size, nullptr)) return;
    FuzzActor actor;
    ExForce force;
    if (!force.Attach(&actor, data, size, nullptr)) __builtin_trap();
    BEF_HEADER header;
    std::memcpy(&header, data, sizeof(header));
    const uint32_t entries = header.entryCount < 64 ? header.entryCount : 64;
    ForceElement out[kExForceCapacity];
    for (int32_t facing = 0; facing < 2; ++facing) {
        actor.facing = facing;
        for (uint32_t e = 0; e <= entries; ++e) {
            force.GetElementCount(static_cast<int32_t>(e));
            for (int32_t frame : {-1, 0, 7, 65535}) {
                std::memset(out, 0, sizeof(out));
                force.Evaluate(static_cast<int32_t>(e), frame, out, kExForceCapacity);
            }
        }
    }
}

void RunSecondary(const uint8_t* data, std::size_t size) {
    if (!CheckSecondaryFile(data, size, nullptr)) return;
    FuzzModel model;
    const auto simulation = CreateSecondary(1, data, size, &model);
    simulation->ResetToPose();
    ForceElement wind{};
    wind.direction[0] = 1.0f;
    wind.strength = 3.0f;
    ForceElement point{};
    point.mode = 1;
    point.strength = 2.0f;
    simulation->AddExternalForce(wind, -1);
    simulation->AddExternalForce(point, 0);
    for (int i = 0; i < 4; ++i) simulation->Update(1.0f / 60.0f);
    simulation->Update(0.0f);
    simulation->UpdateRoots(&model, false);
    simulation->FollowRoots();
    simulation->SetFloorClamp(false);
    simulation->Update(2.0f / 60.0f);
    std::vector<uint8_t> memento(simulation->GetMementoSize());
    uint8_t* out = memento.data();
    simulation->SaveMemento(&out);
    if (out != memento.data() + memento.size()) __builtin_trap();
    const uint8_t* in = memento.data();
    simulation->RestoreMemento(&in);
    if (in != memento.data() + memento.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Copied so the readers see a buffer of exactly the file's size.
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        RunExForce(file.data(), file.size());
    } else {
        RunSecondary(file.data(), file.size());
    }
    return 0;
}

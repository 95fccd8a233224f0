// Fuzzes the signal-table files of the effect banks: arbitrary bytes checked as the loader checks
// them; an accepted file is then read everywhere the effects read it in place (every signal and
// variant row's entries, their rows and records, the records' events and keys, the colour-fade
// blocks and their keys, the searches) and every structure must lie inside the file. The colour
// fades of the accepted blocks are run for a while, retriggered and released, which must end.
// Then every signal, every system signal and every variant of the file is dispatched by the
// signal system for owners of each actor kind, with and without parameter words, into
// containers that take whatever they are given: every request they get must name a record of
// the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/world/vfx/vfx_bvs.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_resource.h"
#include "battle/world/vfx/vfx_signal_system.h"
#include "fuzz_check.h"
#include "render/core/em_camera.h"

namespace {

using namespace Prelk::Game::Battle;
using namespace Prelk::Game::Battle::Vfx;
using Prelk::Fuzz::Check;

const uint8_t* gData = nullptr;
std::size_t gSize = 0;

template <class T>
void CheckInside(const T* p, int64_t count = 1) {
    if (p == nullptr || count <= 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    Check(bytes >= gData);
    const auto at = static_cast<std::size_t>(bytes - gData);
    Check(at % 4 == 0);
    Check(at <= gSize && static_cast<std::size_t>(count) * sizeof(T) <= gSize - at);
}

void WalkRecord(const EffectRecord* record) {
    CheckInside(record);
    if (record == nullptr) return;
    CheckInside(GetEvents(record), record->EventCount);
    CheckInside(GetKeys(record), record->KeyCount);
    if (const EffectEvent* events = GetEvents(record))
        for (int32_t i = 0; i < record->EventCount; ++i) (void)events[i].Argument;
}

template <class Row>
void WalkEntries(const Row* row) {
    const SignalEntry* entries = GetEntries(row);
    CheckInside(entries, row->EntryCount);
    if (entries == nullptr) return;
    for (int32_t i = 0; i < row->EntryCount; ++i) {
        const EffectRow* target = GetRow(&entries[i]);
        CheckInside(target);
        if (target == nullptr) continue;
        WalkRecord(GetRecord(target, entries[i].RecordIndex));
    }
}

// A container that takes every start and checks that its record lies in the file.
class CheckingContainer final : public IContainer {
public:
    explicit CheckingContainer(int32_t kind) : kind_(kind) {}
    void Init(int32_t) override {}
    void SetBattleSetup(const Prelk::Game::BattleSetup*) override {}
    void Shutdown() override {}
    int32_t GetKind() const override { return kind_; }
    void SetVisibleByFlags(uint32_t, bool) override {}
    void StopByOwner(uint32_t, const Action::Actor*, int32_t) override {}
    void ClearTransient() override {}
    void ClearAll() override {}
    void UpdateAll(const Prelk::Eva::EmCamera*) override {}
    void DrawAll(const Prelk::Eva::EmCamera*) override {}
    int32_t Emit(uint32_t id, const SpawnRequest&, const EffectRecord* record,
                 const Prelk::Eva::EmCamera*) override {
        Check(static_cast<int32_t>(GetIdKind(id)) == kind_);
        if (record != nullptr) CheckInside(record);
        return -1;
    }
    void KillByHandle(int32_t, int32_t) override {}
    void KillById(uint32_t id, int32_t, int32_t) override {
        Check(static_cast<int32_t>(GetIdKind(id)) == kind_);
    }
    Effect* Get(int32_t) override { return nullptr; }
    void SaveSnapshot(const Prelk::Game::GameMementoKey&) override {}
    void RestoreSnapshot(const Prelk::Game::GameMementoKey&) override {}

private:
    int32_t kind_;
};

// An owner of one actor kind on one side.
class Owner final : public Action::Actor {
public:
    Owner(int32_t kind, int32_t side) : kind_(kind), side_(side) {}
    int32_t GetActorType() const override { return kind_; }
    int32_t GetPlayerIndex() const override { return side_; }
    int32_t GetFacing() const override { return side_; }

private:
    int32_t kind_;
    int32_t side_;
};

void Dispatch(const BVS_HEADER* header) {
    static CheckingContainer objects(0), particles(1), traces(2);
    static Prelk::Eva::EmCamera camera;
    static Owner owners[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    SignalSystem signals({&objects, &particles, &traces});
    signals.SetTableLookup([header](int32_t, int32_t) { return header; });
    signals.SetCamera(&camera);
    const int32_t wordSets[][kSignalParameterWords] = {
        {0}, {1, 3}, {1, 99}, {2, 0x12345}, {3, 100, -50, 20}, {4}, {5, 7}};
    auto each = [&](auto play) {
        for (Owner& owner : owners) {
            play(&owner, static_cast<const int32_t*>(nullptr));
            for (const auto& words : wordSets) play(&owner, words);
        }
    };
    if (const SignalRecord* rows = GetSignalTable(header))
        for (int32_t i = 0; i < header->SignalCount; ++i)
            each([&](const Action::Actor* owner, const int32_t* words) {
                signals.Dispatch(static_cast<uint16_t>(rows[i].Signal), owner, words);
            });
    for (int32_t s = 1000; s <= 1010; ++s)
        each([&](const Action::Actor* owner, const int32_t* words) {
            signals.Dispatch(s, owner, words);
        });
    if (const VariantRecord* rows = GetVariantTable(header))
        for (int32_t i = 0; i < header->VariantCount; ++i)
            for (Owner& owner : owners) {
                SpawnRequest request;
                request.owner = &owner;
                request.ownerPlayer = owner.GetPlayerIndex();
                request.word0 = 1;
                signals.PlayVariantSignal(static_cast<uint16_t>(rows[i].Variant), request);
            }
    for (int32_t s : {1000, 1001, 1002}) signals.PlayVariantSignal(s, SpawnRequest{});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ColorFadeUnit::GetInstance()->Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The loader hands over 4-byte aligned bytes, exactly the file's.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    if (size > 0) std::memcpy(words.data(), data, size);
    gData = reinterpret_cast<const uint8_t*>(words.data());
    gSize = size;
    std::string why;
    if (!ValidateBvs(gData, gSize, &why)) {
        Check(!why.empty());
        return 0;
    }
    const auto* header = reinterpret_cast<const BVS_HEADER*>(gData);
    std::vector<const ColorFadeBlock*> fades;
    if (const SignalRecord* signals = GetSignalTable(header)) {
        CheckInside(signals, header->SignalCount);
        for (int32_t i = 0; i < header->SignalCount; ++i) {
            WalkEntries(&signals[i]);
            const ColorFadeBlock* fade = GetColorFadeBlock(&signals[i]);
            CheckInside(fade);
            if (fade == nullptr) continue;
            CheckInside(GetKeys(fade), fade->KeyCount);
            fades.push_back(fade);
            Check(FindSignal(header, static_cast<uint16_t>(signals[i].Signal)) <= &signals[i]);
        }
    }
    if (const VariantRecord* variants = GetVariantTable(header)) {
        CheckInside(variants, header->VariantCount);
        for (int32_t i = 0; i < header->VariantCount; ++i) {
            WalkEntries(&variants[i]);
            Check(FindVariant(header, static_cast<uint16_t>(variants[i].Variant)) <= &variants[i]);
        }
    }
    if (const EffectRow* rows = GetEffectTable(header)) {
        CheckInside(rows, header->EffectCount);
        for (int32_t i = 0; i < header->EffectCount; ++i) {
            for (int32_t r = 0; r < rows[i].RecordCount; ++r) WalkRecord(GetRecord(&rows[i], r));
            Check(FindEffectRow(header, rows[i].ResourceId) >= &rows[i]);
        }
    }
    // Every fade of the file on one player, advanced, retriggered and released.
    ColorFade fade(0);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (const ColorFadeBlock* block : fades) fade.Request(block);
        for (int32_t frame = 0; frame < 8; ++frame) {
            fade.Update();
            ColorFadeOutput out{};
            (void)fade.GetCurrent(&out);
        }
        fade.ReleaseHolds(3);
    }
    Dispatch(header);
    ColorFadeUnit::GetInstance()->ClearAll();
    return 0;
}

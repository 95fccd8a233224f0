// The signal system: turns a 16-bit signal number into a class and a bank (common, stage or the
// actor's fighter), finds the number's row in that bank's signal table and starts every effect
// the row lists, each with its own chance, attachment point and effect record, in the container
// of its kind. The numbers 1000 to 1009 are system signals with fixed handlers; the variant
// table serves callers that bring a spawn request of their own (the fighters' hit entries, the
// objects' landings).
//
// Every entry of a played row or variant takes one float from the battle's random generator,
// played or not, and a random common variant one word: those draws are part of the battle's
// random sequence, so replays and peers start the same effects. The system reaches the
// containers only through IContainer, and keeps the newest 32 requests it heard for the unit's
// users to read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "battle/world/vfx/vfx_effect.h"

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kSignalParameterWords = 8;
inline constexpr int32_t kStanceSignal = 630;

// Signal classes.
inline constexpr int32_t kSignalClassCommon = 0;
inline constexpr int32_t kSignalClassStage = 1;
inline constexpr int32_t kSignalClassFighter = 2;
inline constexpr int32_t kSignalClassSystem = 15;

// Common objects that system signals 1004 and 1005 start and end.
inline constexpr uint32_t kCommonObjectBase = 0x10100;

// The battle camera's current camera; null outside a battle or without a camera unit.
const Eva::EmCamera* CurrentBattleCamera();

struct DispatchRecord {
    int32_t signal = -1;
    const Action::Actor* actor = nullptr;
    bool hasWords = false;
    int32_t words[kSignalParameterWords] = {};
    bool variant = false;  // a variant play: the request's owner is `actor`
    float position[4] = {};  // a variant play's request position
};
inline constexpr uint32_t kDispatchLogSize = 32;

class SignalSystem {
public:
    // The unit's containers: objects, particles, traces (any may be null).
    explicit SignalSystem(const std::array<IContainer*, 3>& containers);

    static int32_t Classify(int32_t signal);
    // The played signal row; null when nothing was played (system signals always answer null).
    const SignalRecord* Dispatch(int32_t signal, const Action::Actor* actor, const int32_t* words);
    void Play(const SignalRecord* record, const Action::Actor* actor, const int32_t* words,
              const Eva::EmCamera* camera);
    const VariantRecord* PlayVariantSignal(int32_t number, const SpawnRequest& request);
    void PlayVariant(const VariantRecord* record, const SpawnRequest& request,
                     const Eva::EmCamera* camera);
    // The signal fighters 37 and 38 play for their stance signal 630.
    int32_t SelectStanceSignal(const Action::Actor* actor) const;
    static int32_t RemapAfterimageSignal(int32_t signal);
    // Draws one word from the battle's generator; 0xFFFF for a group outside 0..2.
    static int32_t PickRandomCommonSignal(int32_t group);

    // 1 to go on, 0 when the entry cannot start for this owner.
    int32_t FillRequest(SpawnRequest* request, const SignalEntry& entry, const Action::Actor* actor,
                        const int32_t* words) const;
    void FillSystemRequest(SpawnRequest* request, int32_t index, const Action::Actor* actor,
                           const int32_t* words) const;
    // Every entry's effect ended for both sides, or for one.
    void StopRecord(const SignalRecord* record);
    void StopRecordForSide(const SignalRecord* record, int32_t side);

    // Where the banks' signal tables come from: the visual-effects loader unless replaced (the
    // fuzz targets and tests play tables they built themselves), and the camera plays use (the
    // battle's current camera unless given).
    using TableLookup = std::function<const BVS_HEADER*(int32_t signalClass, int32_t owner)>;
    void SetTableLookup(TableLookup lookup) { lookup_ = std::move(lookup); }
    void SetCamera(const Eva::EmCamera* camera) { camera_ = camera; }

    uint32_t GetCount() const { return count_; }
    // `back` 0 is the newest; null past the kept records.
    const DispatchRecord* Get(uint32_t back) const;

private:
    using Handler = void (SignalSystem::*)(const SpawnRequest&);
    void OnStopOwner(const SpawnRequest& request);
    void OnClearTransient(const SpawnRequest& request);
    void OnSystemEvent(const SpawnRequest& request);
    void OnSystemEventEnd(const SpawnRequest& request);
    void OnCommonObject(const SpawnRequest& request);
    void OnCommonObjectEnd(const SpawnRequest& request);
    void OnStopOwnerPersistent(const SpawnRequest& request);
    void OnSetVisible(const SpawnRequest& request);
    void OnStopSignal(const SpawnRequest& request);
    void OnNothing(const SpawnRequest&) {}

    IContainer* ContainerOf(uint32_t resourceId) const;
    // The signal table of a class and owner index; null when the bank has none.
    const BVS_HEADER* TableOf(int32_t signalClass, int32_t owner) const;
    const Eva::EmCamera* Camera() const;
    // Class, owner index and the number with its area id, as Dispatch finds them; false when
    // the signal must not play.
    bool Resolve(int32_t* signal, const Action::Actor* actor, int32_t* signalClass,
                 int32_t* owner) const;
    // The VFX object an effect actor carries; null when none is active.
    const Action::Actor* CarriedObject(const Action::Actor* actor) const;
    void Log(const DispatchRecord& record);

    std::array<IContainer*, 3> containers_;
    TableLookup lookup_;
    const Eva::EmCamera* camera_ = nullptr;
    std::array<Handler, 10> handlers_;
    std::array<DispatchRecord, kDispatchLogSize> log_{};
    uint32_t count_ = 0;
};

}  // namespace Prelk::Game::Battle::Vfx

// Visual-effects loader.
#include "battle/world/vfx/vfx_loader.h"

#include "battle/resource/resource_manager.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// The order matches SetPaths::Files, and Load depends on it: entries 0 to 2 go to the effect bank,
// 3 is the behaviour file and 4 the light file. Reordering one side alone would open files as the
// wrong type.
constexpr const char* kSuffixes[5] = {".vfx.emz", ".vfx.ptex.emz", ".vfx.ttex.emz", ".vfx.bvs",
                                      ".light.emz"};

SetPaths MakePaths(const std::string& base, const char* lightBase = nullptr) {
    SetPaths paths;
    for (int i = 0; i < 5; ++i) paths.Files[i] = base + kSuffixes[i];
    if (lightBase != nullptr) paths.Files[4] = std::string(lightBase) + kSuffixes[4];
    return paths;
}

// Takes the pointer by reference so the slot is null afterwards. A second call on it then does
// nothing, and lookups see an empty set rather than a released resource.
template <class T>
void ReleaseResource(T*& resource) {
    if (resource != nullptr) resource->Release();
    resource = nullptr;
}

// An absent part counts as built because behaviour and light files are optional. A failed part
// does not, so a set holding one stays unloaded and GetSetError tells failure from waiting.
bool IsBuiltOrAbsent(const BaseResource* resource) {
    return resource == nullptr || resource->GetState() == kResourceBuilt;
}

}  // namespace

SetPaths MakeCommonPaths() {
    // The common light file is "CMN.light.emz" beside the bank.
    return MakePaths("battle\\vfx\\CMN");
}

// Stage 3 has the code RUS, so its bank is "battle\stage\RUS.vfx.emz". Stage 30 is one past the
// table and yields five empty strings. Stages that share a code get equal paths.
SetPaths MakeStagePaths(int32_t stage) {
    if (stage < 0 || stage >= kVfxStageCount) return {};
    return MakePaths(std::string("battle\\stage\\") +
                     kStageEffectCodes[static_cast<size_t>(stage)]);
}

SetPaths MakeFighterPaths(int32_t fighter) {
    // The range is tested before the table is asked. The code names both the folder and the files
    // in it.
    const char* code =
        fighter >= 0 && fighter < kVfxFighterCount ? GetFighterCode(fighter) : nullptr;
    if (code == nullptr) return {};
    return MakePaths(std::string("battle\\chara\\") + code + "\\" + code);
}

Loader* Loader::GetInstance() {
    static Loader instance;
    return &instance;
}

int32_t Loader::Initialize() {
    enabled_ = true;
    return 0;
}

// ReleaseAll walks the stage and fighter sets only, so the common set is given back separately.
void Loader::Finalize() {
    UnloadResident();
    ReleaseAll();
    enabled_ = false;
}

void Loader::LoadResident() {
    // Prepare does not reach the common set, so its build is allowed as soon as it is loaded.
    Load(common_, MakeCommonPaths(), kBankCommon);
    AllowBuild(common_);
}

void Loader::UnloadResident() {
    Free(common_);
}

Set* Loader::FindSet(int32_t group, int32_t index) {
    return const_cast<Set*>(GetSet(group, index));
}

const Set* Loader::GetSet(int32_t group, int32_t index) const {
    // The index is ignored for the common group, which is why this test comes before the range
    // checks.
    if (group == kBankCommon) return &common_;
    if (index < 0) return nullptr;
    if (group == kBankStage && index < kVfxStageCount) return &stages_[index];
    if (group == kBankFighter && index < kVfxFighterCount) return &fighters_[index];
    return nullptr;
}

// Common and load-all requests give null, which makes Acquire and Release ignore them.
Set* Loader::SetFor(const LoadRequest& request) {
    if (request.Kind == kLoadFighter) return FindSet(kBankFighter, request.Fighter);
    if (request.Kind == kLoadStage) return FindSet(kBankStage, request.Target);
    return nullptr;
}

void Loader::Acquire(const LoadRequest& request) {
    Set* set = SetFor(request);
    if (set == nullptr) return;
    if (request.Kind == kLoadFighter)
        Load(*set, MakeFighterPaths(request.Fighter), kBankFighter);
    else
        Load(*set, MakeStagePaths(request.Target), kBankStage);
}

void Loader::Release(const LoadRequest& request) {
    if (Set* set = SetFor(request)) Free(*set);
}

void Loader::ReleaseAll() {
    for (Set& set : stages_)
        if (set.UseCount > 0) Free(set);
    for (Set& set : fighters_)
        if (set.UseCount > 0) Free(set);
}

void Loader::Prepare(const LoadRequest& request) {
    if (request.Kind == kLoadAll) {
        for (Set& set : stages_) AllowBuild(set);
        for (Set& set : fighters_) AllowBuild(set);
        return;
    }
    if (Set* set = SetFor(request)) AllowBuild(*set);
}

// The common set is resident, so no request loads it; the common request answers for it, so a
// battle never starts without the common effects it plays.
const Set* Loader::SetAnswering(const LoadRequest& request) {
    if (request.Kind == kLoadCommon) return &common_;
    return SetFor(request);
}

bool Loader::IsLoaded(const LoadRequest& request) {
    // While disabled, the loader answers loaded and error-free, so nobody waits for sets it will
    // not load.
    if (!enabled_) return true;
    const Set* set = SetAnswering(request);
    return set == nullptr || IsSetLoaded(*set);
}

int32_t Loader::GetError(const LoadRequest& request) {
    if (!enabled_) return 0;
    const Set* set = SetAnswering(request);
    return set != nullptr ? GetSetError(*set) : 0;
}

void Loader::Load(Set& set, const SetPaths& paths, int32_t kind) {
    // Only the first user loads. With the count going from 1 to 2 the call ends here, and both
    // users share the same resources.
    if (++set.UseCount > 1) return;
    set.Resource = VfxResource::Create(paths.Files[0].c_str(), paths.Files[1].c_str(),
                                       paths.Files[2].c_str(), kind);
    // A missing behaviour or light file leaves its pointer null, which the set's state checks
    // accept. The bank is created without such a test, so its absence shows as a failure.
    if (ResourceFileExists(paths.Files[3].c_str())) {
        set.Behaviour = BehaviourResource::Create(paths.Files[3].c_str(), kVfxFileFlags);
        ResourceManager::GetInstance()->Add(set.Behaviour);
    }
    if (ResourceFileExists(paths.Files[4].c_str())) {
        set.Light = LightResource::Create(paths.Files[4].c_str(), kVfxFileFlags);
        ResourceManager::GetInstance()->Add(set.Light);
    }
}

void Loader::Free(Set& set) {
    // The pointers go when the count reaches zero. A call on an unused set takes it to -1, finds
    // nothing to release, and the reset below brings it back to 0.
    if (--set.UseCount > 0) return;
    ReleaseResource(set.Behaviour);
    ReleaseResource(set.Resource);
    ReleaseResource(set.Light);
    set.UseCount = 0;
}

// Only the bank gets its build permission here; until then it can be read but does not become
// built.
void Loader::AllowBuild(Set& set) {
    if (set.Resource != nullptr) set.Resource->EnableBuild(0);
}

bool Loader::IsSetLoaded(const Set& set) {
    return IsBuiltOrAbsent(set.Resource) && IsBuiltOrAbsent(set.Behaviour) &&
           IsBuiltOrAbsent(set.Light);
}

// The first failed part in the order bank, behaviour, light decides the answer. A failed part
// whose own code is 0 is reported as -1, since 0 means no error.
int32_t Loader::GetSetError(const Set& set) {
    const BaseResource* resources[] = {set.Resource, set.Behaviour, set.Light};
    for (const BaseResource* resource : resources)
        if (resource != nullptr && resource->GetState() == kResourceFailed)
            return resource->GetError() != 0 ? resource->GetError() : -1;
    return 0;
}

VfxResource* Loader::GetVfxResource(int32_t group, int32_t index) const {
    const Set* set = GetSet(group, index);
    return set != nullptr ? set->Resource : nullptr;
}

const uint8_t* Loader::GetVfxData(int32_t group, int32_t index, std::size_t* size) const {
    const VfxResource* resource = GetVfxResource(group, index);
    // The size is cleared before the early return, so a null result comes with size 0.
    if (size != nullptr) *size = 0;
    if (resource == nullptr || resource->GetState() != kResourceBuilt) return nullptr;
    if (size != nullptr) *size = resource->GetSize();
    return resource->GetData();
}

const ObjectElement* Loader::FindEntryType0(uint32_t id, int32_t index) const {
    // The kind bits are checked first, so an id of another kind is turned away before any set is
    // looked up.
    if (GetIdKind(id) != kElementObject) return nullptr;
    const VfxResource* resource = GetVfxResource(static_cast<int32_t>(GetIdBank(id)), index);
    return resource != nullptr ? resource->FindObject(id) : nullptr;
}

const ParticleElement* Loader::FindEntryType1(uint32_t id, int32_t index) const {
    if (GetIdKind(id) != kElementParticle) return nullptr;
    const VfxResource* resource = GetVfxResource(static_cast<int32_t>(GetIdBank(id)), index);
    return resource != nullptr ? resource->FindParticle(id) : nullptr;
}

const TraceElement* Loader::FindEntryType2(uint32_t id, int32_t index) const {
    if (GetIdKind(id) != kElementTrace) return nullptr;
    const VfxResource* resource = GetVfxResource(static_cast<int32_t>(GetIdBank(id)), index);
    return resource != nullptr ? resource->FindTrace(id) : nullptr;
}

const uint8_t* Loader::GetBehaviourData(int32_t group, int32_t index, std::size_t* size) const {
    const Set* set = GetSet(group, index);
    const BehaviourResource* file = set != nullptr ? set->Behaviour : nullptr;
    if (size != nullptr) *size = file != nullptr ? file->GetSize() : 0;
    return file != nullptr ? file->GetData() : nullptr;
}

const uint8_t* Loader::GetLightData(int32_t group, int32_t index, std::size_t* size) const {
    const Set* set = GetSet(group, index);
    const LightResource* file = set != nullptr ? set->Light : nullptr;
    if (size != nullptr) *size = file != nullptr ? file->GetSize() : 0;
    return file != nullptr ? file->GetData() : nullptr;
}

void Loader::GetMaxima(int32_t* a, int32_t* b, int32_t* c) const {
    // Passes the same three values through each loaded bank, which raises them where its own are
    // larger. The caller must set them beforehand.
    if (common_.Resource != nullptr) common_.Resource->GetPoseSizes(a, b, c);
    for (const Set& set : stages_)
        if (set.Resource != nullptr) set.Resource->GetPoseSizes(a, b, c);
    for (const Set& set : fighters_)
        if (set.Resource != nullptr) set.Resource->GetPoseSizes(a, b, c);
}

}  // namespace Prelk::Game::Battle::Vfx
